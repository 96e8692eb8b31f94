// How fast rd brings a readout into EMS on the host clock: for each speed code, a 1 x 1 full
// frame (bias, no integration) read many times, the wall time from rd's start to the image
// in EMS against the DSP's own readout time, and the FIFO overflows among the readouts. The
// DSP's time is given twice: as words x pixel period, and as the machine time the same rd
// takes on a virtual clock (the whole readout script: conversions and the line shifts). Also
// the CPU that rd takes while it waits for an exposure.
//
//   readout_bench [readouts per speed (20)] [exposure wait seconds (5)]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "camera/at200.h"
#include "camera/camera_startup.h"
#include "camera/cameras.h"
#include "image/ems.h"
#include "interp/command_table.h"
#include "interp/interp_state.h"
#include "interp/parser.h"
#include "interp/symbols.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "sim/station_machine.h"

namespace {

constexpr double kPixelPeriodUs[camera::kSpeedCodes] = {25, 20, 5, 2};
constexpr const char* kRateName[camera::kSpeedCodes] = {"40 KHz", "50 KHz", "200 KHz", "500 KHz"};
constexpr double kWords = 512.0 * 512.0;

void run_line(const std::string& line) {
  interp::Symbol* vector[interp::kVectorSize];
  int count = 0;
  interp::run_state = interp::kRunning;
  interp::clear_line_symbols();
  if (interp::parse_line(line.c_str(), vector, &count)) std::abort();
  interp::execute(vector);
}

// A fresh station machine on the host clock (or a virtual one), both cameras started.
void start_station(bool virtual_clock) {
  platform::Settings settings;
  settings.load_text(virtual_clock ? "clock.virtual = 1\n" : "", "bench settings");
  if (!sim::build_station_machine(settings).problem.empty()) std::abort();
  camera::reset_camera_slots();
  image::ems_startup_checks();
  for (camera::CameraSlot& slot : camera::camera_slots) slot.misc.cam_enable = 3;
  for (int n : {1, 0}) {
    camera::select_camera(n);
    camera::camera_startup();
  }
}

// Exposes a bias frame and waits (outside the measurement) for the DSP to finish it.
void expose_bias() {
  run_line("expose 0");
  while (camera::dsp_busy()) platform::console().wait_idle(platform::Wake::kTime);
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Machine time of one rd on a virtual clock: what the readout script itself takes.
double script_ms(int speed) {
  start_station(true);
  run_line("rr " + std::to_string(speed) + " sb 1 pb 1 roi 0 0 512 512 type 3");
  expose_bias();
  platform::MicroTime start = platform::machine().clock.now();
  run_line("rd");
  return double(platform::machine().clock.now() - start) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int readouts = argc > 1 ? std::atoi(argv[1]) : 20;
  const double wait_s = argc > 2 ? std::atof(argv[2]) : 5.0;
  FILE* quiet = std::fopen("/dev/null", "w");
  platform::console().open(0, quiet, stderr);
  interp::register_commands();

  std::printf("1 x 1 full-frame readouts (262144 words), %d per speed, host clock\n", readouts);
  std::printf("%-8s %12s %12s %12s %12s %10s %10s\n", "speed", "words/rate", "script", "rd mean",
              "rd max", "overhead", "overflows");
  for (int speed = 0; speed < camera::kSpeedCodes; ++speed) {
    const double ideal_ms = kWords * kPixelPeriodUs[speed] / 1000.0;
    const double dsp_ms = script_ms(speed);
    start_station(false);
    run_line("rr " + std::to_string(speed) + " sb 1 pb 1 roi 0 0 512 512 type 3");
    double total_ms = 0, max_ms = 0;
    int overflows = 0;
    for (int i = 0; i < readouts; ++i) {
      expose_bias();
      auto t0 = std::chrono::steady_clock::now();
      run_line("rd");
      double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      total_ms += ms;
      max_ms = ms > max_ms ? ms : max_ms;
      if (camera::current.misc->image_size == 0) ++overflows;
    }
    const double mean_ms = total_ms / readouts;
    std::printf("%-8s %9.1f ms %9.1f ms %9.1f ms %9.1f ms %9.2f%% %6d/%d\n", kRateName[speed],
                ideal_ms, dsp_ms, mean_ms, max_ms, 100.0 * (mean_ms - dsp_ms) / dsp_ms, overflows,
                readouts);
  }

  // The wait: rd through exposures of two lengths, less an rd of the same frame without
  // one. What grows with the exposure is the wait itself; the rest is the scene rendered
  // when the shutter opens (a first exposure builds the lens's geometry beforehand).
  start_station(false);
  run_line("type 1 scale 1 expose 10 rd type 3");
  expose_bias();
  double cpu0 = cpu_seconds();
  run_line("rd");
  const double readout_cpu = cpu_seconds() - cpu0;
  double wall[2], cpu[2];
  for (int n = 0; n < 2; ++n) {
    run_line("type 1 scale 1 expose " + std::to_string(int((n + 1) * wait_s * 1000)));
    cpu0 = cpu_seconds();
    auto t0 = std::chrono::steady_clock::now();
    run_line("rd");
    wall[n] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu[n] = cpu_seconds() - cpu0 - readout_cpu;
  }
  const double per_second = (cpu[1] - cpu[0]) / (wall[1] - wall[0]);
  std::printf(
      "rd waiting through %.0f s and %.0f s exposures: %.3f s and %.3f s CPU;\n"
      "  the wait %.2f%% of one core, the scene at each shutter opening %.3f s\n",
      wait_s, 2 * wait_s, cpu[0], cpu[1], 100.0 * per_second, cpu[0] - per_second * wall[0]);
  std::fclose(quiet);
  return 0;
}
