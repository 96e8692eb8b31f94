// qxweb beside a simulated station for end-to-end tests: the station (the real qx on its
// virtual clock) leaves its files in the scratch directory, qxweb is started on them on a
// free loopback port, and the test talks to it over HTTP.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/background_process.h"
#include "tests/site_fixture.h"

namespace qx_test {

class QxwebTest : public SiteTest {
 protected:
  // Runs qx through `lines` (both cameras' first images by default) and lets it end.
  void run_station(const std::string& lines = kTwoImages);
  // qxweb with `args` on the scratch station; nullptr (the test failed) when it does not
  // say where it serves. port() is then its port.
  std::unique_ptr<BackgroundProcess> start_qxweb(std::vector<std::string> args = {},
                                                 const std::string& name = "qxweb");
  int port() const { return port_; }
  std::unique_ptr<httplib::Client> client() const;
  std::map<std::string, std::string> station_env() const;

  static constexpr const char* kTwoImages =
      "sel 0 type 1 scale 1000 sfw 2 expose 1 rd wthd\n"
      "sel 1 compress 1 sel 1 type 1 scale 1000 sfw 1 expose 1 rd wthd\n"
      "sleep 130\n";

 private:
  int port_ = -1;
};

// Whether `bytes` is a PNG file, and its width and height.
bool png_size(const std::string& bytes, int* width, int* height);

}  // namespace qx_test
