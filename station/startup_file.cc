// Startup-file reader: keyword tables and their effects.
#include "station/startup_file.h"

#include <cstdlib>
#include <string_view>

#include "afb/afb_tables.h"
#include "camera/cameras.h"
#include "interp/program.h"
#include "interp/report.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/program_exit.h"
#include "station/command_log.h"
#include "station/date_time.h"
#include "station/directories.h"
#include "station/site.h"
#include "station/site_keywords.h"
#include "station/startup_keywords.h"
#include "station/startup_words.h"
#include "station/station_settings.h"
#include "station/temperature_log.h"

namespace station {

namespace {

// The text after a word's first character (normally its '-'); empty for the empty word "".
std::string_view after_first(const std::string& word) {
  return word.empty() ? std::string_view() : std::string_view(word).substr(1);
}

// C's atoi on the leading '-' and digits: "--5" gives 0, "1-2" gives 1.
int16_t convert(const std::string& word) { return static_cast<int16_t>(std::atoi(word.c_str())); }

// Works with one word of look-ahead. A block or an optional value can only tell that it is over by
// reading the word after it, so that word stays in word_ with have_word_ true and run() takes it
// as the next keyword. Whoever uses up the word must leave have_word_ false, or it would be read
// as a keyword again.
class Reader {
 public:
  // The word source keeps a reference to the file, so the file must outlive the Reader.
  Reader(platform::DosFile& file, const std::string& path, OrderlyEnd orderly_end)
      : words_([&file] { return file.getc(); }, show_line),
        path_(path),
        orderly_end_(orderly_end) {}
  void run();

 private:
  [[noreturn]] void fatal(const std::string& message, int qxb_status = 255);
  bool read(std::string& word) { return words_.next(word); }
  // A word the keyword needs: the end of the file here is fatal.
  std::string value(const char* keyword);
  int16_t number(const char* keyword);
  // A number value within [low, high]; `range_message` when outside.
  int16_t number_within(const char* keyword, int low, int high, const char* range_message);
  // The optional file name of a log keyword; false when the next word (kept) is a keyword.
  std::string file_name(const char* fallback);
  // Opens a log keyword's file, unless it is the other log's.
  void open_temperature_log(const std::string& path);
  void open_command_log(const std::string& path);
  // The log's name is looked up once, for the check and the open.
  void refuse_shared_log(const std::string& path, const platform::DosName& name,
                         const std::string& other_log);
  void camera_block();
  void afb_block();
  void site_values();
  // Each line is shown as a normal message (which also reaches the command log once it
  // is open).
  static void show_line(const std::string& line) {
    // The line is passed as an argument of "%s", so a percent sign in the startup file is plain
    // text; a line too long for the buffer is cut.
    std::snprintf(interp::msg_buf, sizeof interp::msg_buf, "%s", line.c_str());
    interp::report(interp::kNormal);
  }

  StartupWords words_;
  std::string path_;
  OrderlyEnd orderly_end_;
  std::string word_;  // the word in hand
  bool have_word_ = false;
  std::string temperature_log_path_, command_log_path_;  // as last named
};

// With shutdown() as the orderly end, QX already ends inside that call; the exit below it is
// reached in qxb. An unknown keyword passes 1 as qxb_status, so it ends qxb with 1 and QX with
// 255.
void Reader::fatal(const std::string& message, int qxb_status) {
  platform::con_printf("%s", message.c_str());
  orderly_end_();
  platform::exit_program(interp::is_qxb() ? qxb_status : 255);
}

std::string Reader::value(const char* keyword) {
  std::string w;
  // fatal() never returns, so a caller always gets a word that was really read and needs no check
  // of its own.
  if (!read(w)) fatal(missing_value_message(keyword, path_));
  return w;
}

// Checks the characters, not the form: "1o" is fatal, while "--5" passes and converts to 0. A
// decimal point or a plus sign is refused too.
int16_t Reader::number(const char* keyword) {
  std::string w = value(keyword);
  if (w.find_first_not_of("-0123456789") != std::string::npos)
    fatal("ERROR: Numeric value expected.\n");
  return convert(w);
}

// Both limits are allowed values: with 0 and 1000, the value 1000 is accepted and -1 ends the
// program with range_message.
int16_t Reader::number_within(const char* keyword, int low, int high, const char* range_message) {
  const int16_t n = number(keyword);
  if (n < low || n > high) fatal(range_message);
  return n;
}

// Latitude and longitude, then the elevation when the next word is a number (else that
// word is the next keyword).
void Reader::site_values() {
  SiteValues v = read_site_values(words_, path_, site);
  if (!v.error.empty()) fatal(v.error);
  // A word that turned out to be no elevation has already left the word source, so it is kept as
  // the word in hand. In "-site 78 16 -interval 5 50" that is "-interval"; dropping it would make
  // "5" the next keyword.
  have_word_ = v.next.has_value();
  if (have_word_) word_ = *v.next;
}

// One file for both logs would mix text lines into the records (and the record log would
// cut the text it took for a torn record): the start-up stops before the second is opened.
void Reader::refuse_shared_log(const std::string& path, const platform::DosName& name,
                               const std::string& other_log) {
  // An empty other_log means the other log has not been named yet, so there is nothing to compare.
  // Both open functions call this, so the clash is found whichever log comes first.
  if (!other_log.empty() && platform::dos_same_file(name, other_log))
    fatal("ERROR: The command log and the temperature log cannot be one file: '" + path +
          "' in startup file '" + path_ + "'\n");
}

void Reader::open_temperature_log(const std::string& path) {
  const platform::DosName name(path);
  refuse_shared_log(path, name, command_log_path_);
  // Remembered for the check made when a later -log names its file.
  temperature_log_path_ = path;
  temperature_log_open(name);
}

void Reader::open_command_log(const std::string& path) {
  const platform::DosName name(path);
  refuse_shared_log(path, name, temperature_log_path_);
  command_log_path_ = path;
  command_log_open(name);
}

std::string Reader::file_name(const char* fallback) {
  have_word_ = read(word_);
  if (!have_word_ || word_[0] == '-') return fallback;
  have_word_ = false;
  return word_;
}

// Takes the camera and port numbers, then sub-keywords in any order until a word matches none of
// them. The camera stays selected afterwards.
void Reader::camera_block() {
  int16_t c = number("camera");
  if (c != 0 && c != 1) fatal("ERROR: Camera number must be 0 or 1\n");
  camera::select_camera(c);
  int16_t port = number("camera");
  if (port < 1 || port > 4) fatal("ERROR: AFB port number must be 1 thru 4\n");
  camera::camera_slots[c].misc.afb_port = static_cast<uint8_t>(port);
  camera::MISC& misc = camera::camera_slots[c].misc;
  while ((have_word_ = read(word_))) {
    int k = match_keyword(after_first(word_), kCameraKeywords);
    // have_word_ is still true here, so run() goes on with this word; if it is no keyword there
    // either, as the 7 in "-lens x 7", the program ends.
    if (k < 0) return;
    const char* name = kCameraKeywords[k];
    if (k == kFilter) {
      int16_t n = number(name);
      if (n < 0 || n > 4) fatal("ERROR: Filter number must be 0 thru 4\n");
      std::string text = value(name);
      // The table holds five names for each camera in a row: filter 1 of camera 1 is entry 5 * 1 +
      // 1 = 6. The format below keeps at most five characters of the name.
      char* entry = afb::filter_names[5 * c + n];
      std::snprintf(entry, afb::kFilterNameSize, "%.5s", text.c_str());
    } else if (k == kLens) {
      camera::set_text_field(misc.lens, value(name));
    } else if (k == kAzimuth) {
      camera::set_text_field(misc.azimuth, value(name));
    } else {
      camera::set_text_field(misc.operator_, value(name));
    }
  }
}

void Reader::afb_block() {
  int16_t n = number("afb");
  if (n != 0 && n != 1) fatal("ERROR: AFB number must be 0 or 1\n");
  // Values go straight into the live table as they are read, so a sub-keyword given twice keeps
  // its last values.
  afb::AfbCalibration& entry = afb::afb_table[n];
  entry.id = number("afb");
  struct Pair {
    int16_t* full;
    int16_t* zero;
  };
  // Indexed by the keyword number, so the rows must stand in the order of kAfbKeywords. Keywords
  // after kTfw take one value and index scales from kPlus5 on: "-plus1 150" is one past kPlus5 and
  // sets plus15_scale.
  const Pair pairs[] = {{&entry.tei_full, &entry.tei_zero},
                        {&entry.tee_full, &entry.tee_zero},
                        {&entry.td_full, &entry.td_zero},
                        {&entry.tcf_full, &entry.tcf_zero},
                        {&entry.tfw_full, &entry.tfw_zero}};
  int16_t* scales[] = {&entry.plus5_scale, &entry.plus15_scale, &entry.minus15_scale};
  while ((have_word_ = read(word_))) {
    int k = match_keyword(after_first(word_), kAfbKeywords);
    if (k < 0) return;
    if (k <= kTfw) {
      *pairs[k].full = number(kAfbKeywords[k]);
      *pairs[k].zero = number(kAfbKeywords[k]);
    } else {
      *scales[k - kPlus5] = number(kAfbKeywords[k]);
    }
  }
}

void Reader::run() {
  have_word_ = read(word_);
  while (have_word_) {
    int k = keyword_of_word(word_);
    // qxb has no quick look, so there the keyword is treated as unknown and ends the program.
    if (k == kQlook && interp::is_qxb()) k = -1;
    if (k < 0) fatal("ERROR: Unknown keyword '" + word_ + "' in startup file '" + path_ + "'\n", 1);
    const char* name = kKeywords[k];
    // The keyword is used up. Cases that read ahead set this again, and the read at the end of the
    // loop is then skipped so that their word is not lost.
    have_word_ = false;
    switch (k) {
      case kTemperatureLog:
        open_temperature_log(directories.log + file_name("QX_TEMP.LOG"));
        break;
      case kLog:
        open_command_log(directories.log + file_name("QX_CMND.LOG"));
        break;
      case kQlook: {
        settings.qlook[0] = number(name);
        settings.qlook[1] = number(name);
        // Two zeros leave the quick-look path as it was and create no file.
        if (settings.qlook[0] || settings.qlook[1]) {
          char file[16];
          std::snprintf(file, sizeof file, "QLOOK.%02d", date_now.day);
          settings.quick_look_path = directories.log + file;
          // Opened just so that the day's file exists; the handle is dropped at once. On the 15th
          // the name is QLOOK.15.
          platform::DosFile::open(settings.quick_look_path, platform::FileMode::kAppend, true);
        }
        break;
      }
      case kDisplay:
        settings.display = true;
        break;
      case kInterval:
        // The cast back to unsigned restores intervals above 32767: 40000 is -25536 as int16_t and
        // 40000 again here.
        settings.sampling_interval = static_cast<uint16_t>(number(name));
        settings.status_interval = static_cast<uint16_t>(number(name));
        break;
      case kLocation: {
        std::string text = value(name);
        for (auto& slot : camera::camera_slots) camera::set_text_field(slot.misc.location, text);
        break;
      }
      case kCamera:
        camera_block();
        break;
      case kAfb:
        afb_block();
        break;
      case kStop:
        // Converted without the digit check of number(), so a word such as "x" counts as 0 instead
        // of ending the program.
        settings.stop[0] = convert(value(name));
        settings.stop[1] = convert(value(name));
        break;
      case kSite:
        site_values();
        break;
      case kUtcOffset:
        if (std::string error = read_utc_offset(words_, path_, site); !error.empty()) fatal(error);
        break;
      case kAlarmBoard:
        settings.alarms.board_exchanges =
            number_within(name, 0, 1000, "ERROR: Board alarm must be 0 thru 1000 exchanges\n");
        break;
      case kAlarmCcd:
        settings.alarms.ccd_degrees =
            number_within(name, -100, 50, "ERROR: CCD alarm must be -100 thru 50 degrees\n");
        settings.alarms.ccd_minutes =
            number_within(name, 0, 1440, "ERROR: CCD alarm must be 0 thru 1440 minutes\n");
        break;
      case kAlarmDisk:
        settings.alarms.disk_mb =
            number_within(name, 0, 32767, "ERROR: Disk alarm must be 0 thru 32767 MB\n");
        break;
      case kAlarmImages:
        settings.alarms.image_minutes =
            number_within(name, 0, 1440, "ERROR: Image alarm must be 0 thru 1440 minutes\n");
        settings.alarms.sun_degrees =
            number_within(name, -90, 90, "ERROR: Image alarm sun must be -90 thru 90 degrees\n");
        break;
    }
    if (!have_word_) have_word_ = read(word_);
  }
}

}  // namespace

// The path is used as given, and its file stays open until run() has returned. A file that cannot
// be opened still goes through the orderly end, and the status is 255 in both programs.
void read_startup_file(const std::string& path, OrderlyEnd orderly_end) {
  auto file = platform::DosFile::open(path, platform::FileMode::kRead, true);
  if (!file) {
    platform::con_printf("ERROR: Unable to open startup file: %s\n", path.c_str());
    orderly_end();
    platform::exit_program(255);
  }
  Reader(*file, path, orderly_end).run();
}

}  // namespace station
