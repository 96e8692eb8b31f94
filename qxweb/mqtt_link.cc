// The broker link: connection, will, republishing, subscriptions.
#include "qxweb/mqtt_link.h"

#include <mosquitto.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>

#include "qxweb/alarm_command.h"
#include "qxweb/status_events.h"

namespace qxweb {

namespace {

// Connects to an MQTT broker through libmosquitto's own thread, either publishing one station's
// documents or feeding a fleet's messages into a FleetBook. make_client prepares the client and
// its callbacks, start sets the will and launches the loop, and on_connect subscribes or
// republishes at each accepted connection. A publisher starts only when a first document has
// settled its prefix, because the will's topic depends on it. on_status and the connection
// callbacks share the Impl and its mutex.
constexpr int kKeepAliveSeconds = 10;
constexpr unsigned kFirstDelay = 1, kLongestDelay = 30;  // seconds between reconnections
constexpr int kQos = 1;

std::string host_name() {
  // gethostname may leave a truncated name unterminated; the zeroed last byte, kept out of its
  // reach, ends the string.
  char name[256] = {};
  return gethostname(name, sizeof name - 1) == 0 && name[0] ? name : "station";
}

void library() {
  // A static local is initialised once even with several threads, so the library is set up once
  // per process.
  static const int once = [] { return mosquitto_lib_init(); }();
  (void)once;
}

}  // namespace

std::optional<std::pair<std::string, int>> host_and_port(const std::string& text) {
  const size_t colon = text.rfind(':');
  std::string host = colon == std::string::npos ? text : text.substr(0, colon);
  int port = 1883;
  if (colon != std::string::npos) {
    try {
      size_t used = 0;
      // stoi throws on "broker:" and on overflow, but accepts "80x" after reading two characters;
      // comparing used with the length rejects that.
      port = std::stoi(text.substr(colon + 1), &used);
      if (used != text.size() - colon - 1) return std::nullopt;
    } catch (...) {
      return std::nullopt;
    }
  }
  // Port 0 passes because --listen uses it to ask for any free port.
  if (host.empty() || port < 0 || port > 65535) return std::nullopt;
  return std::pair{host, port};
}

// The library's callbacks and the watch hold this object's raw address. It lives behind a
// unique_ptr, so moving the owner does not move it.
struct MqttLink::Impl {
  MqttOptions options;
  mosquitto* client = nullptr;
  FleetBook* book = nullptr;  // fleet mode
  std::mutex mutex;
  std::string prefix;         // publisher: once the first document named the station
  std::string latest_status;  // publisher: republished at every connection
  nlohmann::json last_document;
  bool connected = false;
  bool started = false;

  ~Impl() {
    if (!client) return;
    if (started) {
      // A clean disconnect makes the broker drop the will, so "offline" has to be published
      // explicitly. A fleet link has no prefix and publishes nothing.
      if (!prefix.empty()) publish(prefix + "/state", "offline", true);
      mosquitto_disconnect(client);
      // Without force, this waits for the loop thread to end, which needs the disconnect before
      // it. Afterwards no callback can touch the Impl while its members are destroyed.
      mosquitto_loop_stop(client, false);
    }
    mosquitto_destroy(client);
  }

  void publish(const std::string& topic, const std::string& payload, bool retain) {
    mosquitto_publish(client, nullptr, topic.c_str(), int(payload.size()), payload.data(), kQos,
                      retain);
  }

  bool start(const std::string& will_topic, std::string* error) {
    // The will travels in the connection request, so it must be set before connecting. The 7 is
    // the length of "offline".
    if (!will_topic.empty())
      mosquitto_will_set(client, will_topic.c_str(), 7, "offline", kQos, true);
    mosquitto_reconnect_delay_set(client, kFirstDelay, kLongestDelay, true);
    int rc = mosquitto_loop_start(client);
    if (rc == MOSQ_ERR_SUCCESS)
      rc = mosquitto_connect_async(client, options.host.c_str(), options.port, kKeepAliveSeconds);
    // A broker that is not there yet is retried by the loop; only a bad set-up stops here.
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO) {
      *error = mosquitto_strerror(rc);
      return false;
    }
    started = true;
    return true;
  }

  void on_connect(int rc) {
    std::lock_guard lock(mutex);
    connected = rc == 0;
    if (!connected) {
      std::fprintf(stderr, "qxweb: the MQTT broker refused the connection: %s\n",
                   mosquitto_connack_string(rc));
      return;
    }
    // The client uses clean sessions, so the broker forgets subscriptions when the connection ends
    // and they are made again here.
    if (book) {
      mosquitto_subscribe(client, nullptr, "qx/+/status", kQos);
      mosquitto_subscribe(client, nullptr, "qx/+/state", kQos);
      return;
    }
    // This runs with the mutex held, which works because publish takes no lock itself; the mutex
    // is not recursive.
    publish(prefix + "/state", "online", true);
    if (!latest_status.empty()) publish(prefix + "/status", latest_status, true);
  }

  // A new status document of the station.
  void on_status(const StatusSnapshot& snapshot, std::string* error) {
    // prefix and latest_status must be filled before start, since on_connect may run on the loop
    // thread at once and publishes both. The lock is released before start and the alarm commands
    // so that they do not hold up the callbacks.
    std::unique_lock lock(mutex);
    const bool first = prefix.empty();
    if (first) {
      prefix = options.topic_prefix.empty() ? "qx/" + station_name(snapshot.document, host_name())
                                            : options.topic_prefix;
    }
    // Compared before last_document is overwritten, or there would be no difference left to
    // report.
    const StatusEvents events = events_between(last_document, snapshot.document);
    last_document = snapshot.document;
    latest_status = snapshot.document.dump();
    lock.unlock();
    if (first) {
      std::string why;
      if (!start(prefix + "/state", error ? error : &why)) return;
    }
    publish(prefix + "/status", latest_status, true);
    // Images and alarms are not retained: they are events, and a later subscriber should not
    // receive an old one as new.
    for (const nlohmann::json& image : events.images)
      publish(prefix + "/image", image.dump(), false);
    for (const nlohmann::json& alarm : events.alarms) {
      publish(prefix + "/alarm", alarm.dump(), false);
      // The station name is what follows the prefix's last slash: "qx/north" gives "north".
      // Without a slash, npos + 1 wraps to 0 and the whole prefix is used.
      if (!options.on_alarm.empty() &&
          !run_alarm_command(options.on_alarm, alarm, prefix.substr(prefix.rfind('/') + 1)))
        std::fprintf(stderr, "qxweb: cannot start the alarm command\n");
    }
  }
};

namespace {

// Each failure sets *error and returns null. started is still false then, so the destructor only
// destroys the client.
std::unique_ptr<MqttLink::Impl> make_client(const MqttOptions& options, std::string* error) {
  library();
  auto impl = std::make_unique<MqttLink::Impl>();
  impl->options = options;
  impl->client = mosquitto_new(nullptr, true, impl.get());
  if (!impl->client) {
    *error = "no MQTT client";
    return nullptr;
  }
  if (options.credentials) {
    std::ifstream in(*options.credentials);
    std::string user, password;
    if (!std::getline(in, user) || !std::getline(in, password)) {
      *error = "cannot read user and password from " + *options.credentials;
      return nullptr;
    }
    mosquitto_username_pw_set(impl->client, user.c_str(), password.c_str());
  }
  if (options.cafile && mosquitto_tls_set(impl->client, options.cafile->c_str(), nullptr, nullptr,
                                          nullptr, nullptr) != MOSQ_ERR_SUCCESS) {
    *error = "cannot use the CA file " + *options.cafile;
    return nullptr;
  }
  mosquitto_connect_callback_set(impl->client, [](mosquitto*, void* self, int rc) {
    static_cast<MqttLink::Impl*>(self)->on_connect(rc);
  });
  mosquitto_disconnect_callback_set(impl->client, [](mosquitto*, void* self, int) {
    auto* me = static_cast<MqttLink::Impl*>(self);
    std::lock_guard lock(me->mutex);
    me->connected = false;
  });
  return impl;
}

}  // namespace

MqttLink::MqttLink(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MqttLink::~MqttLink() = default;

bool MqttLink::connected() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connected;
}

std::unique_ptr<MqttLink> MqttLink::publisher(const MqttOptions& options, StatusWatch& watch,
                                              std::string* error) {
  std::unique_ptr<Impl> impl = make_client(options, error);
  if (!impl) return nullptr;
  Impl* raw = impl.get();
  std::unique_ptr<MqttLink> link(new MqttLink(std::move(impl)));
  const StatusSnapshot now = watch.latest();
  // With no document yet, the link is returned unconnected and the first change starts it.
  if (now.generation > 0) {
    raw->on_status(now, error);
    if (!raw->started) return nullptr;
  }
  // The callback keeps a raw pointer, so the watch must stop calling before the link is destroyed;
  // main resets them in that order.
  watch.on_change([raw](const StatusSnapshot& snapshot) { raw->on_status(snapshot, nullptr); });
  return link;
}

std::unique_ptr<MqttLink> MqttLink::fleet(const MqttOptions& options, FleetBook& book,
                                          std::string* error) {
  std::unique_ptr<Impl> impl = make_client(options, error);
  if (!impl) return nullptr;
  // The book and the message callback are set before start: on_connect chooses its role by book,
  // and retained messages can arrive right after subscribing. The book must outlive the link.
  impl->book = &book;
  mosquitto_message_callback_set(
      impl->client, [](mosquitto*, void* self, const mosquitto_message* message) {
        auto* me = static_cast<MqttLink::Impl*>(self);
        // The payload is not zero-terminated, so its length is passed along.
        me->book->take(message->topic, std::string(static_cast<const char*>(message->payload),
                                                   size_t(message->payloadlen)));
      });
  if (!impl->start("", error)) return nullptr;
  return std::unique_ptr<MqttLink>(new MqttLink(std::move(impl)));
}

}  // namespace qxweb
