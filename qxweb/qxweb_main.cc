// qxweb: the station seen from afar. Serves the station's dashboard, status and files over
// HTTP (loopback unless given a token), publishes its status, images and alarms to an MQTT
// broker, or, with --fleet, shows every station that publishes there. It only reads the
// station's files and never changes anything of the station.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>

#include "qxweb/fleet_book.h"
#include "qxweb/mqtt_link.h"
#include "qxweb/station_dirs.h"
#include "qxweb/status_watch.h"
#include "qxweb/web_server.h"

namespace {

// Reads and checks the options, then connects the parts: a StatusWatch for one station, or a
// FleetBook filled from the broker for a fleet, with a WebServer showing whichever is in use.
// Option values rejected here exit with 2, a failed MQTT set-or-bind step with 1. serve blocks
// until a signal handler stops it through g_server, after which the watch and then the link are
// taken down.
qxweb::WebServer* g_server = nullptr;

void on_signal(int) {
  // Null again once serve has returned, so a signal during shutdown does nothing.
  if (g_server) g_server->stop();
}

std::optional<std::string> read_token(const std::string& path) {
  std::ifstream in(path);
  std::string token;
  // Only the first line counts. Trailing white space is cut below, so the carriage return of a
  // CRLF file does not become part of the token; a blank line counts as no token.
  if (!std::getline(in, token)) return std::nullopt;
  while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) token.pop_back();
  if (token.empty()) return std::nullopt;
  return token;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"qxweb: the station's dashboard, status and files over HTTP, and MQTT", "qxweb"};
  std::string station, listen = "127.0.0.1:8080", token_file, mqtt;
  bool fleet = false;
  qxweb::MqttOptions mqtt_options;
  std::string cafile, credentials;
  app.add_option("--station", station,
                 "station directory (its logs/, images/, files/); QX_LOG, QX_IMAGE, QX_FILES, "
                 "QX_STATUS and QX_SCREEN name them instead");
  app.add_option("--listen", listen, "ADDR:PORT to serve on (default 127.0.0.1:8080; port 0: any)");
  app.add_option("--token", token_file,
                 "file holding the bearer token every request must carry (needed to listen "
                 "beyond loopback)");
  app.add_option("--mqtt", mqtt,
                 "HOST:PORT of an MQTT broker to publish to (or, with --fleet, read)");
  app.add_option("--mqtt-cafile", cafile, "CA certificate: TLS to the broker");
  app.add_option("--mqtt-credentials", credentials,
                 "file: MQTT user on line 1, password on line 2");
  app.add_option("--topic-prefix", mqtt_options.topic_prefix,
                 "topics under this prefix (default qx/<station name>)");
  app.add_option("--on-alarm", mqtt_options.on_alarm,
                 "command run (by /bin/sh) at each alarm start and end, the alarm in QX_ALARM_* "
                 "variables");
  app.add_flag("--fleet", fleet, "show every station publishing on the broker (needs --mqtt)");
  CLI11_PARSE(app, argc, argv);

  qxweb::ServerOptions server_options;
  const auto where = qxweb::host_and_port(listen);
  if (!where) {
    std::fprintf(stderr, "qxweb: --listen wants ADDR:PORT, not '%s'\n", listen.c_str());
    return 2;
  }
  server_options.host = where->first;
  server_options.port = where->second;
  if (!token_file.empty()) {
    server_options.token = read_token(token_file);
    if (!server_options.token) {
      std::fprintf(stderr, "qxweb: no token in %s\n", token_file.c_str());
      return 2;
    }
  }
  // Comes after the token is read: a file without one has already ended the program, so an address
  // beyond loopback gets past here only with a token.
  if (!qxweb::is_loopback(server_options.host) && !server_options.token) {
    std::fprintf(stderr, "qxweb: listening on %s needs --token FILE (loopback needs none)\n",
                 server_options.host.c_str());
    return 2;
  }
  if (fleet && mqtt.empty()) {
    std::fprintf(stderr, "qxweb: --fleet needs --mqtt HOST:PORT\n");
    return 2;
  }
  if (!mqtt.empty()) {
    const auto broker = qxweb::host_and_port(mqtt);
    if (!broker) {
      std::fprintf(stderr, "qxweb: --mqtt wants HOST:PORT, not '%s'\n", mqtt.c_str());
      return 2;
    }
    mqtt_options.host = broker->first;
    mqtt_options.port = broker->second;
    // Left unset when the option is empty, since make_client sets up TLS and the login only for
    // options that hold a value.
    if (!cafile.empty()) mqtt_options.cafile = cafile;
    if (!credentials.empty()) mqtt_options.credentials = credentials;
  }

  const qxweb::StationDirs dirs = qxweb::station_dirs(station);
  std::unique_ptr<qxweb::StatusWatch> watch;
  // Declared before link and so destroyed after it: the broker's thread writes into the book for
  // as long as the link lives.
  qxweb::FleetBook book;
  std::unique_ptr<qxweb::MqttLink> link;
  std::string error;
  if (fleet) {
    link = qxweb::MqttLink::fleet(mqtt_options, book, &error);
  } else {
    watch = std::make_unique<qxweb::StatusWatch>(dirs.status);
    if (!mqtt.empty()) link = qxweb::MqttLink::publisher(mqtt_options, *watch, &error);
  }
  // A null link is an error only when a broker was asked for; without --mqtt it is the normal
  // case.
  if (!mqtt.empty() && !link) {
    std::fprintf(stderr, "qxweb: MQTT: %s\n", error.c_str());
    return 1;
  }

  qxweb::WebServer server(server_options, dirs, watch.get(), fleet ? &book : nullptr);
  // Binding apart from serving lets the real port be printed before serve blocks, which matters
  // with port 0.
  const int port = server.bind();
  if (port < 0) {
    std::fprintf(stderr, "qxweb: cannot listen on %s\n", listen.c_str());
    return 1;
  }
  std::printf("qxweb: serving on http://%s:%d/\n", server_options.host.c_str(), port);
  // Output to a pipe or file is buffered, so without the flush a program waiting for this line
  // might not see it while the server runs.
  std::fflush(stdout);
  // Set before the handlers are installed, so that the first signal already finds the server.
  g_server = &server;
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  // Writing to a connection the client has closed would otherwise end the process; ignored, the
  // write just fails.
  std::signal(SIGPIPE, SIG_IGN);
  server.serve();
  g_server = nullptr;
  watch.reset();  // no more documents for the publisher before it goes
  link.reset();   // the publisher says "offline"
  return 0;
}
