// Start-up and shutdown sequences.
#include "station/startup.h"

#include <string>

#include "afb/afb_protocol.h"
#include "afb/link_health.h"
#include "afb/serial.h"
#include "camera/camera_startup.h"
#include "camera/cameras.h"
#include "camera/readout_outcome.h"
#include "display/video_mode.h"
#include "image/ems.h"
#include "image/filed_image.h"
#include "interp/interp_state.h"
#include "interp/parser.h"
#include "interp/program.h"
#include "interp/report.h"
#include "platform/console.h"
#include "platform/program_exit.h"
#include "station/command_log.h"
#include "station/data_file.h"
#include "station/date_time.h"
#include "station/directories.h"
#include "station/sample_history.h"
#include "station/site.h"
#include "station/startup_file.h"
#include "station/station_settings.h"
#include "station/status_file.h"
#include "station/temperature_log.h"
#include "station/view_mask.h"

namespace station {

namespace {

// Brings the station from program start to the first prompt and takes it down again. startup()
// puts cameras, directories, settings and site to their defaults, lets the startup file override
// them, and only then resets each camera's AFB and runs the script named with -Xeq. shutdown()
// gets its closing record into the command log before that log is closed. The startup-file reader
// is handed shutdown() as its orderly end, so a bad startup file goes through the same closing
// steps as a normal end.
struct CommandLine {
  std::string startup_file = "QX_START.DAT";
  std::string xeq_line;  // "xeq NAME" for -Xeq, else empty
};

// Arguments are taken in pairs, and only the letter after the dash decides: -S, -s and -start all
// name the startup file. An option without its value, or an unknown one, goes to usage(), which
// does not return.
CommandLine read_command_line(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; i += 2) {
    const char* arg = argv[i];
    if (arg[0] != '-' || i + 1 >= argc) usage();
    switch (arg[1]) {
      case 'S':
      case 's':
        line.startup_file = argv[i + 1];
        break;
      case 'X':
      case 'x':
        line.xeq_line = std::string("xeq ") + argv[i + 1];
        break;
      default:
        usage();
    }
  }
  return line;
}

void write_record(const char* what, const DateRecord& date, const TimeRecord& time) {
  char line[80];
  std::snprintf(line, sizeof line, "QX %s: %2d/%2d/%2d  %2d:%2d\n", what, date.year, date.month,
                date.day, time.hour, time.minute);
  command_log_append(line);
}

void run_xeq_line(const std::string& xeq_line) {
  if (xeq_line.empty()) return;
  interp::Symbol* vector[interp::kVectorSize];
  int count = 0;
  // A null result means the line was parsed and the vector is ready to execute; otherwise the
  // result is the message to show, and nothing runs.
  if (const char* message = interp::parse_line(xeq_line.c_str(), vector, &count)) {
    platform::con_printf("%s", message);
    return;
  }
  interp::execute(vector);
}

void stamp_exposure_times() {
  for (auto& slot : camera::camera_slots) {
    slot.misc.exp_date = date_now;
    slot.misc.exp_time = time_now;
  }
}

}  // namespace

void startup(int argc, char** argv) {
  connect_message_output();
  read_date_now();
  read_time_now();
  // Copied now because the command log is opened while the startup file is read, and the "started"
  // record must still carry the time of program start.
  const DateRecord started_date = date_now;
  const TimeRecord started_time = time_now;
  stamp_exposure_times();

  interp::console_on = 1;
  history_index = 0;
  history_count = 0;
  for (auto& slot : camera::camera_slots) slot.compress_flag = 0;

  image::ems_startup_checks();
  for (auto& slot : camera::camera_slots) slot.misc.cam_enable = 3;
  for (int n : {1, 0}) {
    camera::select_camera(n);
    camera::camera_startup();
  }

  read_directories();
  open_data_file();
  build_view_mask();
  reset_station_settings();
  reset_site();
  afb::reset_link_health();
  camera::reset_last_readouts();
  image::reset_filed_images();
  interp::quiet_errors = 0;

  CommandLine command_line = read_command_line(argc, argv);
  read_startup_file(directories.files + command_line.startup_file, shutdown);
  start_status_file();

  afb::serial_install();
  // This order leaves camera 0 selected, whichever camera the startup file's last camera block
  // chose.
  for (int n : {1, 0}) {
    camera::select_camera(n);
    afb::reset_afb();
  }

  if (command_log_is_open()) write_record("started", started_date, started_time);
  run_xeq_line(command_line.xeq_line);
}

void connect_message_output() {
  interp::set_message_log(command_log_append);
  interp::set_before_error(display::return_to_text_mode);
}

void shutdown() {
  stop_status_file();
  // The status file's last write was the last look at them; a later start in the same
  // process (a test's, a fuzz input's) then finds none left over.
  image::reset_filed_images();
  if (command_log_is_open()) {
    read_date_now();
    read_time_now();
    write_record("ended", date_now, time_now);
    command_log_close();
  }
  temperature_log_close();
  close_data_file();
  image::release_camera_buffers();
  afb::serial_remove();
  display::set_video_mode(display::kTextMode);
  // QX ends here with 255; qxb returns, so a fatal startup-file error there can still end with its
  // own status.
  if (!interp::is_qxb()) platform::exit_program(255);
}

void usage() {
  platform::con_printf(
      "\nUsage: QX [-Start filename1] [-Xeq filename2]\n\n"
      "  where: '-Start filename1\tName of QX start/config file.\n"
      "         '-Xeq   filename2    Name of script file to execute.\n");
  platform::exit_program(1);
}

}  // namespace station
