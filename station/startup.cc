// Start-up and shutdown sequences.
#include "station/startup.h"

#include <string>

#include "afb/afb_protocol.h"
#include "afb/serial.h"
#include "camera/cameras.h"
#include "interp/interp_state.h"
#include "interp/parser.h"
#include "interp/program.h"
#include "platform/console.h"
#include "platform/program_exit.h"
#include "station/command_log.h"
#include "station/date_time.h"
#include "station/directories.h"

namespace station {

namespace {

// The script named by -Xeq, as the line "xeq NAME"; empty when none was given.
std::string g_xeq_line;

void read_command_line(int argc, char** argv) {
  g_xeq_line.clear();
  for (int i = 1; i < argc; i += 2) {
    const char* arg = argv[i];
    if (arg[0] != '-' || i + 1 >= argc) usage();
    switch (arg[1]) {
      case 'S':
      case 's':
        break;  // the startup file is read by the startup-file reader
      case 'X':
      case 'x':
        g_xeq_line = std::string("xeq ") + argv[i + 1];
        break;
      default:
        usage();
    }
  }
}

void write_record(const char* what) {
  char line[80];
  std::snprintf(line, sizeof line, "QX %s: %2d/%2d/%2d  %2d:%2d\n", what, date_now.year,
                date_now.month, date_now.day, time_now.hour, time_now.minute);
  command_log_append(line);
}

void run_xeq_line() {
  if (g_xeq_line.empty()) return;
  interp::Symbol* vector[interp::kVectorSize];
  int count = 0;
  if (const char* message = interp::parse_line(g_xeq_line.c_str(), vector, &count)) {
    platform::con_printf("%s", message);
  } else {
    vector[count] = nullptr;
    interp::execute(vector);
  }
  g_xeq_line.clear();
}

}  // namespace

void startup(int argc, char** argv) {
  read_date_now();
  read_time_now();
  interp::console_on = 1;
  // Until the camera start-up sequence is in: both cameras enabled, with their defaults.
  for (camera::CameraSlot& slot : camera::camera_slots) slot.misc.cam_enable = 3;
  for (int n : {1, 0}) {
    camera::select_camera(n);
    camera::set_record_defaults();
  }
  read_directories();
  read_command_line(argc, argv);
  afb::serial_install();
  for (int n : {1, 0}) {
    camera::select_camera(n);
    afb::reset_afb();
  }
  if (command_log_is_open()) write_record("started");
  run_xeq_line();
}

void shutdown() {
  if (command_log_is_open()) {
    read_date_now();
    read_time_now();
    write_record("ended");
    command_log_close();
  }
  afb::serial_remove();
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
