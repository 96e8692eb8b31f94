// The pictures qxweb draws from the station's files, on demand and kept while their
// sources do not change: an image with the stretch of the data tool and its time burnt
// in, the keogram of a night's images of one camera and filter, the temperature chart of
// a night from the temperature log. Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "station/site.h"

namespace qxweb {

using Png = std::vector<uint8_t>;

// An image file (raw or compressed) as a PNG with a caption line under it: camera, filter,
// type, exposure and its start on the station clock. None when the file is no image.
std::optional<Png> image_png(const std::string& path, std::string* why);
// The image as FITS (raw counts, the whole header, the site's keywords when it is known);
// none when it is no image.
std::optional<std::vector<uint8_t>> image_fits(const std::string& path,
                                               const station::SiteRecord& site, std::string* why);

// The night of a date: from its noon to the next noon on the station clock.
struct Night {
  int64_t from = 0, to = 0;  // seconds since 1970 on the station clock
  std::string date;          // "YYYY-MM-DD"
};
// "YYYY-MM-DD"; none when not a date.
std::optional<Night> night_of(const std::string& date);
// The night that holds a time on the station clock (seconds since 1970).
Night night_at(int64_t clock_seconds);

struct NightImage {
  std::string file;  // below the image directory, '/' between levels
  std::string path;  // on the host
  int camera = 0, filter = 0, type = 0;
  int64_t start = 0;  // exposure start, seconds since 1970 on the station clock
};

class Renders {
 public:
  // The station image files below `images` whose exposures started in `night`, in time
  // order (each file's header read once, then kept while the file is unchanged).
  std::vector<NightImage> night_images(const std::string& images, const Night& night);
  // The keogram of `images` of one camera and filter; none when there is none.
  std::optional<Png> keogram(const std::vector<NightImage>& images, int camera, int filter);
  // The temperatures of the log's records within `night`; none when there are none.
  std::optional<Png> temperature_chart(const std::string& log, const Night& night);
  // image_png, kept per file.
  std::optional<Png> image(const std::string& path, std::string* why);

 private:
  std::mutex mutex_;
  // what -> (source key, PNG), at most kKept of them: the latest images, a keogram, a chart.
  static constexpr size_t kKept = 16;
  std::map<std::string, std::pair<std::string, Png>> cache_;
  std::vector<std::string> kept_order_;  // oldest first
  struct Header {
    int64_t mtime_ns;
    std::optional<NightImage> image;
  };
  std::map<std::string, Header> headers_;  // by host path
  std::optional<Png> cached(const std::string& what, const std::string& key);
  void keep(const std::string& what, const std::string& key, const Png& png);
};

}  // namespace qxweb
