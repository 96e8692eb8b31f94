// qxweb's HTTP side: the dashboard page, the status as JSON and as server-sent events,
// a night's images, the pictures drawn on demand, and the station's own files (raw, PNG
// or FITS) below its directories, read-only. With a token every request must carry it
// ("Authorization: Bearer TOKEN", or token=TOKEN in the query for a browser's page),
// compared in constant time. Refused requests are logged on standard error.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "qxweb/station_dirs.h"

namespace qxweb {

class StatusWatch;
class FleetBook;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  std::optional<std::string> token;
};

// Serves until stop(). Station mode: `watch` and `dirs` are the station's; fleet mode:
// `fleet` is the book of stations seen on the broker.
class WebServer {
 public:
  WebServer(ServerOptions options, StationDirs dirs, StatusWatch* watch, FleetBook* fleet);
  ~WebServer();
  // Binds; the port (the one chosen when asked for any), or -1 when it cannot.
  int bind();
  // Serves on the thread that calls it until stop().
  void serve();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether `host` is a loopback address (127.0.0.0/8, ::1, localhost).
bool is_loopback(const std::string& host);
// Equal texts, in time that depends on their lengths only.
bool same_token(const std::string& a, const std::string& b);

}  // namespace qxweb
