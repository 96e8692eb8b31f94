// qxweb under load beside a working station: qx on the host clock takes an image pair
// every few seconds (1 s exposures, both cameras) while CLIENTS clients (50) ask qxweb for
// the status, both latest images, the night's list and the page, as fast as they get
// answers, for SECONDS (10). Reports the answers (and any failure), qxweb's resident memory
// over the run, the images the station filed and its FIFO overflows (which must stay 0).
// Usage: build/qxweb_load_bench [BUILD_DIR [SECONDS [CLIENTS]]], from the source tree.
#include <httplib.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Runs a station on a pseudo-terminal and the web server behind a pipe, both as children, and
// loads the server from client threads while the station takes images. Order matters: main waits
// for the station's prompt, types the exposure loop, learns the server's port from its output, and
// starts the clients once both cameras have an image. From then on the main thread samples memory
// and keeps reading the terminal, because a full one would block the station. The terminal text
// gathers in one string, where overflow messages are counted at the end. The exit status is 0 only
// without failed requests or overflows.
long rss_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Reads what is there on `fd` within `ms` into `into`.
void drain(int fd, std::string& into, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  // The whole wait goes into the microseconds field, so ms must stay below 1000; the longest used
  // here is 500.
  timeval tv{0, ms * 1000};
  char buf[4096];
  // One read at most, so a call takes up to 4096 bytes and returns early once data is there.
  // Callers loop for more; end of file or an error adds nothing.
  if (select(fd + 1, &set, nullptr, nullptr, &tv) > 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) into.append(buf, size_t(n));
  }
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search moves on by one character, so overlapping matches count: "aa" is found twice in
  // "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string build = argc > 1 ? argv[1] : "build";
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10;
  const int clients = argc > 3 ? std::atoi(argv[3]) : 50;
  char dir_template[] = "/tmp/qxweb-load-XXXXXX";
  // mkdtemp writes the final name into its argument, hence the writable array.
  const std::string dir = mkdtemp(dir_template);
  for (const char* sub : {"logs", "images", "files", "scripts"})
    fs::create_directories(dir + "/" + sub);
  fs::copy_file("tools/demo/files/night.dat", dir + "/files/QX_START.DAT");
  std::ofstream(dir + "/files/sim.txt") << "sky.site = 69.65 18.96 100\n";

  int station_fd;
  // The child gets the terminal as its stdin, stdout and stderr; the parent types and reads
  // through station_fd.
  const pid_t station = forkpty(&station_fd, nullptr, nullptr, nullptr);
  if (station == 0) {
    // Set after the fork, so these variables reach the station but not the web server, which is
    // forked from the parent.
    for (const auto& [k, sub] : {std::pair{"QX_LOG", "logs"},
                                 {"QX_IMAGE", "images"},
                                 {"QX_FILES", "files"},
                                 {"QX_SCRIPT", "scripts"}})
      setenv(k, (dir + "/" + sub).c_str(), 1);
    setenv("QX_SIM", (dir + "/files/sim.txt").c_str(), 1);
    unsetenv("DISPLAY");
    const std::string qx = build + "/qx";
    execl(qx.c_str(), qx.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string console;
  while (console.find('*') == std::string::npos) drain(station_fd, console, 100);
  // The carriage return acts as the Enter key. The 10000 rounds far outlast the default ten
  // seconds of load; the loop is ended by SIGINT.
  const std::string session =
      "sel 0 type 1 scale 1000 sfw 2 sel 1 type 1 scale 1000 sfw 1 do 10000 { sel 0 expose 1 "
      "sel 1 expose 1 sel 0 rd wthd sel 1 rd wthd }\r";
  if (write(station_fd, session.data(), session.size()) < 0) return 1;

  int web_out[2];
  if (pipe(web_out) != 0) return 1;
  const pid_t web = fork();
  if (web == 0) {
    // The server's stdout goes into the pipe so that the parent can read the port from it.
    dup2(web_out[1], 1);
    const std::string qxweb = build + "/qxweb";
    // Port 0 lets the system pick a free port.
    execl(qxweb.c_str(), qxweb.c_str(), "--station", dir.c_str(), "--listen", "127.0.0.1:0",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string web_text;
  std::smatch port_match;
  static const std::regex kServing(R"(serving on http://[^:]+:(\d+)/)");
  while (!std::regex_search(web_text, port_match, kServing)) drain(web_out[0], web_text, 100);
  const int port = std::stoi(port_match[1]);

  // Wait until qxweb shows both cameras' first images, so that every route has something.
  httplib::Client probe("127.0.0.1", port);
  auto both_filed = [&] {
    auto res = probe.Get("/api/status");
    // A failed request counts as not ready and is tried again, so the server may still be
    // starting.
    return res && count(res->body, "\"last_image\":{") == 2;
  };
  while (!both_filed()) drain(station_fd, console, 100);

  // Written by all client threads and read by main, hence atomic.
  std::atomic<long> answers{0}, failures{0}, bytes{0};
  std::atomic<bool> running{true};
  const long rss_start = rss_kb(web);
  long rss_max = rss_start;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      httplib::Client client("127.0.0.1", port);
      // A server that stops answering turns into a counted failure, and the thread can still be
      // joined.
      client.set_read_timeout(std::chrono::seconds(30));
      const char* paths[] = {"/api/status", "/api/latest/0.png", "/api/latest/1.png", "/api/images",
                             "/"};
      // Each client starts at the first path and sends its next request only after the last one is
      // answered, so at most one per client is open.
      for (size_t i = 0; running; ++i) {
        auto res = client.Get(paths[i % std::size(paths)]);
        if (res && res->status == 200) {
          ++answers;
          bytes += long(res->body.size());
        } else {
          ++failures;
          // The first few, to tell why.
          if (failures <= 3)
            std::fprintf(
                stderr, "%s: %s %s\n", paths[i % std::size(paths)],
                res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str(),
                res ? res->body.c_str() : "");
        }
      }
    });
  }
  const auto start = Clock::now();
  const size_t images_before = std::distance(fs::recursive_directory_iterator(dir + "/images"),
                                             fs::recursive_directory_iterator());
  // Zero also means "not taken yet", so the value is read once; it stays 0 if the load ends before
  // a second has passed.
  long rss_warm = 0;  // after the first second of load
  while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
    // Also paces the loop: it waits up to 200 ms when the station is silent.
    drain(station_fd, console, 200);
    rss_max = std::max(rss_max, rss_kb(web));
    if (!rss_warm && Clock::now() - start > std::chrono::seconds(1)) rss_warm = rss_kb(web);
  }
  // A client sees this only between requests, so join waits for the answers still under way.
  running = false;
  for (auto& t : threads) t.join();
  // Must be read before the server is stopped, as its /proc entry goes with it.
  const long rss_end = rss_kb(web);
  const size_t images_after = std::distance(fs::recursive_directory_iterator(dir + "/images"),
                                            fs::recursive_directory_iterator());
  kill(web, SIGTERM);
  waitpid(web, nullptr, 0);
  kill(station, SIGINT);  // breaks the loop
  drain(station_fd, console, 500);
  if (write(station_fd, "stop\r", 5) < 0) return 1;
  // Reads on for up to two seconds, so that late overflow messages are still counted.
  for (int i = 0; i < 20; ++i) drain(station_fd, console, 100);
  waitpid(station, nullptr, 0);
  // Both children have been reaped by now, so neither can still be writing here.
  fs::remove_all(dir);

  std::printf("qxweb, %d clients for %.0f s beside a station taking images:\n", clients, seconds);
  std::printf("  %ld answers (%.0f a second, %.1f MB), %ld failed\n", answers.load(),
              answers / seconds, bytes / 1e6, failures.load());
  std::printf(
      "  qxweb resident memory: %ld kB idle, %ld kB after 1 s of load, %ld kB at most, %ld kB at "
      "the end\n",
      rss_start, rss_warm, rss_max, rss_end);
  std::printf("  the station filed %zu images meanwhile, %zu FIFO overflows\n",
              images_after - images_before, count(console, "FIFO overflow"));
  return failures == 0 && count(console, "FIFO overflow") == 0 ? 0 : 1;
}
