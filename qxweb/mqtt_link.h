// qxweb on an MQTT broker (libmosquitto). A station's publisher puts its status document,
// retained, on PREFIX/status at every change and again at every (re)connection, so the
// broker always holds the latest; each new image on PREFIX/image and each alarm that
// starts or ends on PREFIX/alarm; PREFIX/state "online", retained, with "offline" as its
// will. A fleet's subscriber takes qx/+/status and qx/+/state into a FleetBook. Both
// reconnect on their own, waiting 1 s, then longer, up to 30 s, while the broker is away.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "qxweb/fleet_book.h"
#include "qxweb/status_watch.h"

namespace qxweb {

struct MqttOptions {
  std::string host = "127.0.0.1";
  int port = 1883;
  std::optional<std::string> cafile;  // TLS with this CA
  std::optional<std::string>
      credentials;           // a file: the user on its first line, the password on its second
  std::string topic_prefix;  // publisher: empty for qx/<station name>
  std::string on_alarm;      // publisher: a command for each alarm event
};

// "HOST:PORT" (PORT 1883 when left out); none when malformed.
std::optional<std::pair<std::string, int>> host_and_port(const std::string& text);

class MqttLink {
 public:
  // A publisher of `watch`'s documents.
  static std::unique_ptr<MqttLink> publisher(const MqttOptions& options, StatusWatch& watch,
                                             std::string* error);
  // A fleet subscriber.
  static std::unique_ptr<MqttLink> fleet(const MqttOptions& options, FleetBook& book,
                                         std::string* error);
  ~MqttLink();
  // Connected to the broker now.
  bool connected() const;

  struct Impl;

 private:
  explicit MqttLink(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qxweb
