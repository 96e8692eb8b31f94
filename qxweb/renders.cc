// Image, keogram and chart pictures; a night's images from their headers.
#include "qxweb/renders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "image/lzw_codec.h"
#include "platform/clock.h"
#include "qxfile/fits_writer.h"
#include "qxfile/keogram.h"
#include "qxfile/picture.h"
#include "qxfile/station_file.h"
#include "qxfile/station_names.h"
#include "qxfile/stretch.h"
#include "qxfile/templog.h"
#include "qxfile/text.h"

namespace qxweb {

namespace {

namespace fs = std::filesystem;

// Draws pictures from station files and lists a night's images, rereading a source only when its
// kept result no longer matches. night_of and night_at give the noon-to-noon span by which
// night_images picks files and temperature_chart picks log records; keogram then takes such a list
// and narrows it to one camera and filter. The picture methods of Renders form a key from the
// source, ask cached, draw on a miss and pass the PNG to keep. The mutex is held around lookups
// and stores but not while files are read or drawn, so two threads may draw the same picture and
// the later store wins.
constexpr int64_t kDay = 86400;
constexpr int64_t kNoon = kDay / 2;
constexpr int kCaptionLine = 11;  // pixels a caption line takes
// Two lines of 11 pixels and 2 spare, so 24 rows are added below an image.
constexpr int kCaptionHeight = 2 * kCaptionLine + 2;
constexpr qxfile::Rgb kBlack{0, 0, 0}, kCaptionText{255, 255, 160};

// A file that cannot be examined gives -1, which callers compare like any other stamp.
int64_t mtime_ns(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// The first bytes of an image file: raw as they are, compressed expanded just that far.
std::optional<std::vector<uint8_t>> header_bytes(const std::string& path, bool compressed) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> header;
  if (!compressed) {
    header.resize(camera::kHeaderSize);
    in.read(reinterpret_cast<char*>(header.data()), std::streamsize(header.size()));
    if (in.gcount() != std::streamsize(header.size())) return std::nullopt;
    return header;
  }
  // Expanded pieces are appended as they come, so the header may overshoot its size by part of a
  // piece; the last resize cuts it back.
  auto decoder = image::LzwDecoder::create([&](std::span<const uint8_t> piece) {
    header.insert(header.end(), piece.begin(), piece.end());
    return header.size() < camera::kHeaderSize;  // enough: stop
  });
  if (!decoder) return std::nullopt;
  char buffer[4096];
  // read() sets the fail state on a short last block, so gcount() decides whether there was data:
  // a 5000-byte file gives 4096 bytes, then 904, then 0.
  while (header.size() < camera::kHeaderSize && in.read(buffer, sizeof buffer).gcount() > 0)
    if (!decoder->write({reinterpret_cast<uint8_t*>(buffer), size_t(in.gcount())})) break;
  // Reached with a short header when the input ended or was refused early. finish() may still add
  // bytes through the callback, so the size is tested once more after it.
  if (header.size() < camera::kHeaderSize) decoder->finish();
  if (header.size() < camera::kHeaderSize) return std::nullopt;
  header.resize(camera::kHeaderSize);
  return header;
}

// None when the name, the header or the exposure start is unusable; night_images remembers that
// answer too.
std::optional<NightImage> read_night_image(const fs::path& path, const std::string& below) {
  const std::string name = path.filename().string();
  const qxfile::NameKind kind = qxfile::name_kind(name);
  if (kind == qxfile::NameKind::kOther) return std::nullopt;
  const auto bytes = header_bytes(path.string(), kind == qxfile::NameKind::kCompressed);
  if (!bytes) return std::nullopt;
  const qxfile::HeaderRecords records = qxfile::read_header(*bytes);
  const std::optional<int64_t> start = qxfile::exposure_start(records.misc);
  if (!start) return std::nullopt;
  NightImage image;
  image.file = below;
  image.path = path.string();
  image.camera = records.misc.cam_no;
  image.filter = records.misc.filter_wheel;
  image.type = records.misc.exp_type;
  // exposure_start counts hundredths of a second, NightImage whole seconds: 12345 becomes 123.
  image.start = *start / 100;
  return image;
}

// Two lines that fit the narrowest image (64 pixels at 8 x 8 binning shows what fits):
// what it is, and when its exposure started on the station clock.
std::pair<std::string, std::string> caption(const qxfile::LoadedImage& loaded) {
  const camera::MISC& m = loaded.image.records.misc;
  const qxfile::ExposureType* type = qxfile::exposure_type(m.exp_type);
  const std::optional<double> seconds = qxfile::exposure_seconds(loaded.image.records);
  std::string start = qxfile::exposure_start_iso(m).value_or("no time");
  std::replace(start.begin(), start.end(), 'T', ' ');
  // An unknown exposure type shows as "?" and an unknown length as "0s", so neither keeps the
  // caption from being made.
  return {qxfile::strprintf("cam %d f%d %s %s %gs", m.cam_no, m.filter_wheel,
                            qxfile::field_text(m.filter_name).c_str(), type ? type->name : "?",
                            seconds.value_or(0)),
          start};
}

}  // namespace

std::optional<Png> image_png(const std::string& path, std::string* why) {
  qxfile::LoadResult result = qxfile::load_image_file(path);
  if (!result.loaded) {
    *why = result.error;
    return std::nullopt;
  }
  // Refers into `result`, which has to stay alive until the picture is drawn.
  const qxfile::StationImage& image = result.loaded->image;
  qxfile::Histogram counts;
  counts.add(image.pixels);
  // The stretch comes from this image's own counts and its converter's ceiling, so two images of
  // one night may be scaled differently.
  const qxfile::Picture grey = qxfile::grey_picture(
      image, qxfile::auto_stretch(counts, qxfile::converter_ceiling(image.records.sys)));
  // The caption gets rows of its own and covers no pixels: an image 512 high gives a canvas of
  // 536, with text at rows 515 and 526.
  qxfile::Canvas canvas(grey.width, grey.height + kCaptionHeight, kBlack);
  canvas.paste(grey, 0, 0);
  const auto [what, when] = caption(*result.loaded);
  canvas.text(3, grey.height + 3, what, kCaptionText);
  canvas.text(3, grey.height + 3 + kCaptionLine, when, kCaptionText);
  return qxfile::encode_png(canvas.picture());
}

std::optional<std::vector<uint8_t>> image_fits(const std::string& path,
                                               const station::SiteRecord& site, std::string* why) {
  qxfile::LoadResult result = qxfile::load_image_file(path);
  if (!result.loaded) {
    *why = result.error;
    return std::nullopt;
  }
  // cfitsio writes files: one of our own in the temporary directory, gone afterwards.
  std::string scratch = (fs::temp_directory_path() / "qxweb-fits-XXXXXX").string();
  // mkstemp creates the file and writes the final name over the X's in `scratch`, so calls running
  // at the same time get different files.
  const int fd = mkstemp(scratch.data());
  if (fd < 0) {
    *why = "no temporary file";
    return std::nullopt;
  }
  close(fd);
  std::optional<std::vector<uint8_t>> fits;
  qxfile::FitsContext context;
  context.site = site;
  if (qxfile::write_fits(scratch, *result.loaded, why, context))
    fits = qxfile::read_whole_file(scratch, why);
  // Reached after a failed write or read as well, so the scratch file goes in those cases too.
  std::remove(scratch.c_str());
  return fits;
}

std::optional<Night> night_of(const std::string& date) {
  int y, m, d;
  char tail;
  // The extra %c catches trailing text: "2026-03-15x" gives four conversions instead of three and
  // is refused.
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  const std::optional<platform::MicroTime> midnight =
      platform::from_civil_checked(y, m, d, 0, 0, 0);
  if (!midnight) return std::nullopt;
  const int64_t noon = *midnight / platform::kMicrosPerSecond + kNoon;
  return Night{noon, noon + kDay, date};
}

Night night_at(int64_t clock_seconds) {
  // Rounds down to the last noon. The remainder of a negative number is negative in C++, hence the
  // added day and second remainder: for 100, -43100 has the remainder 43300 after that, and -43100
  // - 43300 + 43200 gives -43200, noon of 1969-12-31.
  const int64_t noon =
      (clock_seconds - kNoon) - ((clock_seconds - kNoon) % kDay + kDay) % kDay + kNoon;
  // The night is named by the day of its first noon, so 01:00 on the 16th belongs to the night of
  // the 15th.
  const platform::CivilTime c = platform::to_civil(noon * platform::kMicrosPerSecond);
  return Night{noon, noon + kDay, qxfile::strprintf("%04d-%02d-%02d", c.year, c.month, c.day)};
}

std::vector<NightImage> Renders::night_images(const std::string& images, const Night& night) {
  std::vector<NightImage> found;
  std::error_code error;
  // Errors of the walk end it without an exception: a missing directory gives an empty list, a
  // later error what was found until then.
  for (auto it = fs::recursive_directory_iterator(images, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file()) continue;
    const std::string path = it->path().string();
    // Taken before the header is read: a file rewritten in between is stored under its older stamp
    // and read again next time.
    const int64_t stamp = mtime_ns(path);
    std::optional<NightImage> image;
    bool known = false;
    {
      std::lock_guard lock(mutex_);
      auto header = headers_.find(path);
      // An entry without an image also counts as known, so files that are no images are not opened
      // again until their time changes.
      known = header != headers_.end() && header->second.mtime_ns == stamp;
      if (known) image = header->second.image;
    }
    if (!known) {
      image = read_night_image(it->path(), fs::relative(it->path(), images).generic_string());
      std::lock_guard lock(mutex_);
      headers_[path] = Header{stamp, image};
    }
    // The night is tested after the header is stored, so asking for another night needs no new
    // reading. The end is exclusive: an exposure starting exactly at noon belongs to the later
    // night.
    if (image && image->start >= night.from && image->start < night.to) found.push_back(*image);
  }
  std::sort(found.begin(), found.end(), [](const NightImage& a, const NightImage& b) {
    // Equal starts are ordered by file name, which keeps the order, and with it the key keogram
    // builds, the same from call to call.
    return a.start != b.start ? a.start < b.start : a.file < b.file;
  });
  return found;
}

std::optional<Png> Renders::cached(const std::string& what, const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = cache_.find(what);
  // An entry with another key is out of date but stays until keep overwrites it.
  if (it != cache_.end() && it->second.first == key) return it->second.second;
  return std::nullopt;
}

void Renders::keep(const std::string& what, const std::string& key, const Png& png) {
  std::lock_guard lock(mutex_);
  // Must come before the assignment below, which inserts the name. A redrawn picture keeps its old
  // place in the order.
  if (!cache_.contains(what)) kept_order_.push_back(what);
  cache_[what] = {key, png};
  // A call adds at most one name, so dropping one is enough: the 17th pushes out the one first
  // stored. Both containers must lose the same name.
  if (kept_order_.size() > kKept) {
    cache_.erase(kept_order_.front());
    kept_order_.erase(kept_order_.begin());
  }
}

std::optional<Png> Renders::image(const std::string& path, std::string* why) {
  const std::string key = std::to_string(mtime_ns(path));
  if (auto png = cached("image " + path, key)) return png;
  std::optional<Png> png = image_png(path, why);
  // Failures are not kept, so the next request tries the file again and sets `why` anew.
  if (png) keep("image " + path, key, *png);
  return png;
}

std::optional<Png> Renders::keogram(const std::vector<NightImage>& images, int camera, int filter) {
  std::vector<const NightImage*> chosen;
  std::string key;
  for (const NightImage& image : images) {
    if (image.camera != camera || image.filter != filter) continue;
    // Points into the caller's vector, which must not change during the call.
    chosen.push_back(&image);
    // The names in order make the key, so one more image in the night leads to a new drawing.
    key += image.file + ";";
  }
  if (chosen.empty()) return std::nullopt;
  // The night is not in the name: each camera and filter has one entry, holding the keogram drawn
  // last.
  const std::string what = qxfile::strprintf("keogram %d %d", camera, filter);
  if (auto png = cached(what, key)) return png;
  qxfile::Channel channel;
  channel.name = qxfile::strprintf("filter %d", filter);
  channel.colour = {255, 255, 255};
  for (const NightImage* image : chosen) {
    qxfile::LoadResult loaded = qxfile::load_image_file(image->path);
    // An image that does not load or has no start gives no line; the rest are still drawn.
    if (!loaded.loaded) continue;
    const std::optional<int64_t> start = qxfile::exposure_start(loaded.loaded->image.records.misc);
    if (start)
      channel.lines.push_back(
          qxfile::sky_line(loaded.loaded->image, *start, qxfile::SkyAxis::kNorthSouth));
  }
  if (channel.lines.empty()) return std::nullopt;
  qxfile::KeogramPanels panels;
  panels.axes = {qxfile::SkyAxis::kNorthSouth};
  panels.channels = {{std::move(channel)}};
  qxfile::KeogramStyle style;
  style.title = qxfile::strprintf("camera %d", camera);
  const Png png = qxfile::encode_png(qxfile::render_keogram(panels, style));
  keep(what, key, png);
  return png;
}

std::optional<Png> Renders::temperature_chart(const std::string& log, const Night& night) {
  // All nights share the one "chart" entry, so the date has to be in the key beside the log's
  // time.
  const std::string key = std::to_string(mtime_ns(log)) + " " + night.date;
  if (auto png = cached("chart", key)) return png;
  std::string why;
  const auto bytes = qxfile::read_whole_file(log, &why);
  if (!bytes) return std::nullopt;
  qxfile::TemperatureLog records = qxfile::parse_temperature_log(*bytes);
  // Drops records without a time and those outside the night, with the same hundredths and
  // exclusive end as for images.
  std::erase_if(records.records, [&](const camera::MISC& m) {
    const std::optional<int64_t> at = qxfile::exposure_start(m);
    return !at || *at / 100 < night.from || *at / 100 >= night.to;
  });
  if (records.records.empty()) return std::nullopt;
  const Png png = qxfile::encode_png(qxfile::temperature_plot(records));
  keep("chart", key, png);
  return png;
}

}  // namespace qxweb
