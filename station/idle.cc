// Idle routine: schedule, midnight turn-over, disk figures, status line, qxb's pulse.
#include "station/idle.h"

#include <cstdio>

#include "camera/exposure_start.h"
#include "display/bottom_line.h"
#include "interp/interp_state.h"
#include "interp/program.h"
#include "interp/report.h"
#include "platform/console.h"
#include "platform/pc.h"
#include "station/clock_steps.h"
#include "station/command_log.h"
#include "station/data_file.h"
#include "station/date_time.h"
#include "station/sensor_sampling.h"
#include "station/station_settings.h"
#include "station/status_file.h"
#include "station/temperature_log.h"

namespace station {

namespace {

uint32_t g_last_now = 0;
uint32_t g_next_sample = 0;
uint32_t g_next_status = 0;

constexpr uint16_t kPulsePort = 0x181;

void print_status_line() {
  std::snprintf(interp::msg_buf, sizeof interp::msg_buf,
                "%02d:%02d:%02d.%02d   %4llu/%-4llu MB available", time_now.hour, time_now.minute,
                time_now.second, time_now.hundredths,
                static_cast<unsigned long long>(disk_figures().free_mb),
                static_cast<unsigned long long>(disk_figures().total_mb));
  if (interp::console_on == 1) {
    platform::con_printf("%s\n", interp::msg_buf);
  } else {
    display::draw_status_line(interp::msg_buf);
  }
  if (!interp::is_qxb()) command_log_line(interp::msg_buf);
}

// The scheduled part, once the temperature log is on.
void housekeeping(uint32_t now) {
  if (now > g_next_sample) {
    g_next_sample = now + settings.sampling_interval;
    sample_sensors();
  }
  if (now <= g_next_status) return;
  g_next_status = now + settings.status_interval;
  print_status_line();
  write_status_file();  // with the interval's temperature statistics, before they start anew
  write_temperature_records();
}

// A counted delay loop, as the pulse's timing is set on the station PC.
void busy_count(int n) {
  volatile int i = n;
  while (i > 0) {
    int v = i;
    i = v - 1;
  }
}

// qxb tells the outside world that its housekeeping runs: a pulse on port 0x181.
void pulse_watchdog() {
  platform::out8(kPulsePort, 1);
  busy_count(1000);
  platform::out8(kPulsePort, 0);
  busy_count(10000);
}

}  // namespace

void idle_tasks() {
  camera::note_delayed_exposure_starts();
  note_clock_steps();
  read_date_now();
  if (data_record.date.day != date_now.day) start_new_day_record();
  uint8_t minute = time_now.minute;
  read_time_now();
  uint32_t now = seconds_of_day(time_now);
  // Once a minute, and at the first call, so that no status line shows unmeasured figures.
  if (time_now.minute != minute || !disk_figures_measured()) measure_disk();
  if (now < g_last_now) {
    g_last_now = now;
    g_next_sample = 0;
    g_next_status = 0;
    return;
  }
  g_last_now = now;
  status_file_pass(now);
  if (!temperature_log_on()) return;
  housekeeping(now);
  if (interp::is_qxb()) pulse_watchdog();
}

void reset_idle_schedule() {
  g_last_now = g_next_sample = g_next_status = 0;
  reset_disk_figures();
}

}  // namespace station
