// Routes, token check, refusals, server-sent events.
#include "qxweb/web_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "qxweb/fleet_book.h"
#include "qxweb/page.h"
#include "qxweb/renders.h"
#include "qxweb/status_watch.h"

namespace qxweb {

namespace {

using nlohmann::json;

// Answers HTTP requests on a pool of worker threads, for either one station or a fleet. Each
// request first meets the pre-routing handler, which checks the token and then the path, and only
// then reaches a route. Station handlers take the latest snapshot from the status watch, work out
// a night, camera or file from the request, and leave the drawing to renders; fleet mode has just
// a page and a summary. The routes are registered in the constructor; the caller then needs
// bind(), then serve(), which blocks until stop() is called from elsewhere.
constexpr auto kEventWait = std::chrono::seconds(10);  // a keep-alive comment at least this often
constexpr size_t kWorkers = 64;                        // requests served at once (events included)

std::string lower(std::string text) {
  // std::tolower is defined only for EOF and unsigned char values, so a negative char, as in UTF-8
  // text, has to be cast first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Encoded forms that no station file needs and that traversal attempts use: a dot, a
// slash, a backslash or a NUL written as %xx.
bool encoded_trick(const std::string& target) {
  // Hex digits may come in either case: %2E becomes %2e here and then matches the list.
  const std::string t = lower(target);
  // %25 is the percent sign itself: %252e matches none of the other forms, yet one decoding turns
  // it into %2e.
  for (const char* trick : {"%2e", "%2f", "%5c", "%00", "%25"})
    if (t.find(trick) != std::string::npos) return true;
  return false;
}

void send_json(httplib::Response& res, const json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// no-cache makes a browser ask again before it reuses the picture, since the same path can give a
// new picture later.
void send_png(httplib::Response& res, const std::vector<uint8_t>& png) {
  res.set_content(reinterpret_cast<const char*>(png.data()), png.size(), "image/png");
  res.set_header("Cache-Control", "no-cache");
}

// Reads the whole file into memory. Nothing is returned when it cannot be opened; an empty file
// gives an empty string, so callers test the optional and not the text.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An absent parameter gives the fallback. One that std::stoi rejects, being no number or too large
// for an int, gives -1 instead, so it is not answered as if it had been left out.
int int_param(const httplib::Request& req, const char* name, int fallback) {
  if (!req.has_param(name)) return fallback;
  try {
    return std::stoi(req.get_param_value(name));
  } catch (...) {
    return -1;
  }
}

}  // namespace

bool is_loopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool same_token(const std::string& a, const std::string& b) {
  // A length difference is noted up front because missing characters read as 0 below; without it a
  // text with a trailing NUL would equal the same text without one.
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  const std::string& longer = a.size() >= b.size() ? a : b;
  for (size_t i = 0; i < longer.size(); ++i) {
    const unsigned char x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    // Differences are gathered with no early exit, so the time does not tell where the first one
    // is: t against T leaves 0x20, which later equal characters cannot clear.
    difference |= x ^ y;
  }
  return difference == 0;
}

// State shared by the handlers, which run on several worker threads at once and capture a pointer
// to it. The watch and the fleet book are borrowed: nothing here deletes them, and they must
// outlive the server.
struct WebServer::Impl {
  ServerOptions options;
  StationDirs dirs;
  StatusWatch* watch;
  FleetBook* fleet;
  Renders renders;
  httplib::Server server;
  // Set by stop() on one thread and read by event streams on the workers, hence atomic.
  std::atomic<bool> stopping{false};

  // The client gets a plain 404, the same whatever the reason; the reason itself goes to standard
  // error only.
  void refuse(const httplib::Request& req, httplib::Response& res, const std::string& why) {
    std::fprintf(stderr, "qxweb: refused %s %s from %s: %s\n", req.method.c_str(),
                 req.target.c_str(), req.remote_addr.c_str(), why.c_str());
    res.status = 404;
    res.set_content("not found\n", "text/plain");
  }

  bool authorised(const httplib::Request& req) const {
    if (!options.token) return true;
    const std::string header = req.get_header_value("Authorization");
    const std::string bearer = "Bearer ";
    if (header.rfind(bearer, 0) == 0 && same_token(header.substr(bearer.size()), *options.token))
      return true;
    // A missing or wrong header does not settle the matter: the query's token is still tried.
    return req.has_param("token") && same_token(req.get_param_value("token"), *options.token);
  }

  // The night asked for, else the one the station's clock is in.
  std::optional<Night> night(const httplib::Request& req) const {
    // A night that was asked for is never replaced by the current one; an empty result becomes a
    // 400 in the handlers.
    if (req.has_param("night")) return night_of(req.get_param_value("night"));
    // This computer's clock is only the fallback, for when the status has no station_clock that
    // can be parsed.
    int64_t clock = std::time(nullptr);
    const json status = watch ? watch->latest().document : json();
    if (status.is_object()) {
      const std::string text = status.value("station_clock", "");
      if (auto t = platform::parse_civil(text.c_str())) clock = *t / platform::kMicrosPerSecond;
    }
    return night_at(clock);
  }

  // The station's site as its status gives it (none known: no site).
  station::SiteRecord site() const {
    station::SiteRecord record;
    const json status = watch ? watch->latest().document : json();
    // contains() comes before the brackets because reading a missing key of a const json object is
    // undefined.
    if (!status.is_object() || !status.contains("site") || !status["site"].is_object())
      return record;
    const json& s = status["site"];
    record.known = true;
    record.place = {s.value("latitude", 0.0), s.value("longitude", 0.0), s.value("elevation", 0.0)};
    record.utc_offset = s.value("utc_offset", 0.0);
    return record;
  }

  void routes();
  void station_routes();
  void file_route();
  void events(const httplib::Request& req, httplib::Response& res);
};

void WebServer::Impl::routes() {
  // httplib takes ownership of the pool. An event stream holds its worker for as long as it is
  // open, so streams count against the pool's size.
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // Returning Handled ends the request here with the response already filled in; Unhandled lets it
  // go on to the routes.
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!authorised(req)) {
      std::fprintf(stderr, "qxweb: refused %s %s from %s: no valid token\n", req.method.c_str(),
                   req.target.c_str(), req.remote_addr.c_str());
      res.status = 401;
      res.set_header("WWW-Authenticate", "Bearer");
      res.set_content("token needed\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    // The path part names files; the query carries values (a picture's key may hold '/').
    const std::string path = req.target.substr(0, req.target.find('?'));
    if (path.find("..") != std::string::npos || encoded_trick(path)) {
      refuse(req, res, "traversal attempt");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The station routes use the watch without a null check, so fleet mode must return before they
  // are registered.
  if (fleet) {
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(fleet_page(), "text/html; charset=utf-8");
    });
    server.Get("/api/fleet", [this](const httplib::Request&, httplib::Response& res) {
      send_json(res, fleet->summary());
    });
    return;
  }
  station_routes();
  file_route();
}

void WebServer::Impl::station_routes() {
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(station_page(), "text/html; charset=utf-8");
  });
  server.Get("/api/status", [this](const httplib::Request&, httplib::Response& res) {
    const StatusSnapshot latest = watch->latest();
    // Generation 0 means that no whole status has been read yet.
    if (latest.generation == 0) return send_json(res, {{"error", "no status file yet"}}, 503);
    // The text goes out as it was read, not serialised again, so its layout and key order are
    // kept.
    res.set_content(latest.text, "application/json");
  });
  server.Get("/api/events",
             [this](const httplib::Request& req, httplib::Response& res) { events(req, res); });
  server.Get("/api/images", [this](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Night> n = night(req);
    if (!n) return send_json(res, {{"error", "night=YYYY-MM-DD"}}, 400);
    json list = json::array();
    for (const NightImage& image : renders.night_images(dirs.images, *n)) {
      const platform::CivilTime c = platform::to_civil(image.start * platform::kMicrosPerSecond);
      // The text takes 19 characters and a NUL, as in 2026-01-15 18:00:00.
      char start[24];
      std::snprintf(start, sizeof start, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
                    c.hour, c.minute, c.second);
      list.push_back({{"file", image.file},
                      {"camera", image.camera},
                      {"filter", image.filter},
                      {"type", image.type},
                      {"start", start}});
    }
    send_json(res, {{"night", n->date}, {"images", list}});
  });
  server.Get(
      R"(/api/latest/([01])\.png)", [this](const httplib::Request& req, httplib::Response& res) {
        // The pattern admits only the characters 0 and 1, so the subtraction gives camera 0 or 1.
        const int camera = req.matches[1].str()[0] - '0';
        // A member that is not there reads as none (one of another type is a 500).
        const json status = watch->latest().document;
        std::string file;
        // value() with a pointer throws on anything but an object, and the document may still be
        // null.
        if (status.is_object()) {
          const json& last = status.value(
              json::json_pointer("/cameras/" + std::to_string(camera) + "/last_image"), json());
          if (last.is_object()) file = last.value("file", "");
        }
        // Each step below runs only if the one before it succeeded, and can replace this reason
        // with its own; the 404 reports the last one.
        std::string why = "no image yet";
        std::optional<std::string> path;
        if (!file.empty()) path = file_below(dirs.images, file, &why);
        std::optional<Png> png;
        if (path) png = renders.image(*path, &why);
        if (!png) return send_json(res, {{"error", why}}, 404);
        send_png(res, *png);
      });
  server.Get("/api/keogram.png", [this](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Night> n = night(req);
    if (!n) return send_json(res, {{"error", "night=YYYY-MM-DD"}}, 400);
    const json status = watch->latest().document;
    int filter = 0;
    // This is only the default: a filter in the query takes precedence over it.
    if (status.is_object())
      filter = status.value(json::json_pointer("/cameras/0/last_image/filter"), 0);
    const std::optional<Png> png =
        renders.keogram(renders.night_images(dirs.images, *n), int_param(req, "camera", 0),
                        int_param(req, "filter", filter));
    if (!png) return send_json(res, {{"error", "no images of that camera and filter"}}, 404);
    send_png(res, *png);
  });
  server.Get("/api/chart.png", [this](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Night> n = night(req);
    if (!n) return send_json(res, {{"error", "night=YYYY-MM-DD"}}, 400);
    const std::optional<Png> png = renders.temperature_chart(dirs.logs + "/QX_TEMP.LOG", *n);
    if (!png) return send_json(res, {{"error", "no temperature records that night"}}, 404);
    send_png(res, *png);
  });
  server.Get("/api/screen.png", [this](const httplib::Request&, httplib::Response& res) {
    const std::optional<std::string> png = read_file(dirs.screen);
    if (!png) return send_json(res, {{"error", "no screen picture"}}, 404);
    res.set_content(*png, "image/png");
    res.set_header("Cache-Control", "no-cache");
  });
}

void WebServer::Impl::file_route() {
  server.Get(R"(/files/(logs|images|files)/(.*))",
             [this](const httplib::Request& req, httplib::Response& res) {
               const std::string tree = req.matches[1];
               // The pattern admits three names, so what is neither logs nor images is files.
               const std::string& root = tree == "logs"     ? dirs.logs
                                         : tree == "images" ? dirs.images
                                                            : dirs.files;
               std::string why;
               const std::optional<std::string> path = file_below(root, req.matches[2], &why);
               if (!path) return refuse(req, res, why);
               const std::string as = req.has_param("as") ? req.get_param_value("as") : "";
               if (as == "png" || as == "fits") {
                 std::optional<std::vector<uint8_t>> bytes =
                     as == "png" ? renders.image(*path, &why) : image_fits(*path, site(), &why);
                 // The file was found but could not be turned into the form asked for, hence 415
                 // and not 404.
                 if (!bytes) return send_json(res, {{"error", why}}, 415);
                 res.set_content(reinterpret_cast<const char*>(bytes->data()), bytes->size(),
                                 as == "png" ? "image/png" : "application/fits");
                 return;
               }
               // An unknown form is an error, not a reason to send the raw file; only an absent or
               // empty value does that.
               if (!as.empty()) return send_json(res, {{"error", "as=png or as=fits"}}, 400);
               const std::optional<std::string> bytes = read_file(*path);
               if (!bytes) return refuse(req, res, "cannot be read");
               res.set_content(*bytes, "application/octet-stream");
             });
}

// One event per new status document ("event: status", the document as its data), and a
// comment line while nothing changes, so that a dead client is noticed.
void WebServer::Impl::events(const httplib::Request&, httplib::Response& res) {
  res.set_header("Cache-Control", "no-cache");
  // Each connection has its own count, shared so that it survives between calls of the provider.
  // Starting at 0, a new client gets the current document at once, if there is one.
  auto generation = std::make_shared<uint64_t>(0);
  res.set_chunked_content_provider(
      "text/event-stream", [this, generation](size_t, httplib::DataSink& sink) {
        if (stopping) return false;
        // Blocks for up to kEventWait, so a stream may take that long to notice stop().
        const StatusSnapshot latest = watch->wait_newer(*generation, kEventWait);
        std::string message;
        if (latest.generation > *generation) {
          *generation = latest.generation;
          // dump() without indentation gives a single line. The file's own text may hold line
          // breaks, which would cut the data field short.
          message = "event: status\ndata: " + latest.document.dump() + "\n\n";
        } else {
          message = ": still here\n\n";
        }
        // stopping is looked at again because it may have changed during the wait. Returning false
        // ends the stream, also when the client no longer takes data.
        return !stopping && sink.write(message.data(), message.size());
      });
}

// The braces fill Impl in the order of its members, so a member added there needs its place here
// too. The handlers keep Impl's address, which stays put on the heap.
WebServer::WebServer(ServerOptions options, StationDirs dirs, StatusWatch* watch, FleetBook* fleet)
    : impl_(new Impl{std::move(options), std::move(dirs), watch, fleet, {}, {}, {}}) {
  impl_->routes();
}

// stop() is asked for here, but nothing joins the thread in serve(); its owner must see it return
// before the server is destroyed.
WebServer::~WebServer() { stop(); }

int WebServer::bind() {
  // bind_to_any_port already returns the port or -1, while bind_to_port gives only a bool, which
  // is turned into the same form.
  if (impl_->options.port == 0) return impl_->server.bind_to_any_port(impl_->options.host);
  return impl_->server.bind_to_port(impl_->options.host, impl_->options.port) ? impl_->options.port
                                                                              : -1;
}

void WebServer::serve() { impl_->server.listen_after_bind(); }

void WebServer::stop() {
  // The flag is set first, so a stream that wakes while the server is stopping ends instead of
  // waiting again.
  impl_->stopping = true;
  impl_->server.stop();
}

}  // namespace qxweb
