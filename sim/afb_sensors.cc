// Sensor model of the auxiliary boards: a station's temperatures and supplies.
#include "sim/afb_sensors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

// Computes temperatures and supply voltages purely from the board number and machine time, so
// nothing is stored and the same arguments give the same values again. The temperatures form a
// chain: outside air sets the dome, the dome sets the enclosure, and the enclosure sets the filter
// wheel and the CCD's starting point. station_climate() and supply_voltages() return physical
// values; turning one into a converter byte takes a separate call to temperature_reading() or
// voltage_reading().
constexpr double kTwoPi = 2 * std::numbers::pi;

constexpr double kNightMeanC = -12.0;   // an arctic winter night
constexpr double kNightSwingC = 4.0;    // warmest at 15:00, coldest at 03:00
constexpr double kHeaterBelowC = 0.0;   // the dome heater runs while it is colder outside
constexpr double kDomeHeatedC = 9.0;    // above the outside air, heater on
constexpr double kDomeUnheatedC = 3.0;  // heater off
constexpr double kEnclosureAboveDomeC = 14.0;
constexpr double kWheelBelowEnclosureC = 2.0;
constexpr double kCcdSetPointC = -30.0;
constexpr double kCoolerTimeConstantS = 300.0;
constexpr double kCoolerSettlingPeriodS = 2400.0;  // a small undershoot before it settles

double seconds(platform::MicroTime t) {
  return static_cast<double>(t) / platform::kMicrosPerSecond;
}

// Slow, repeatable fluctuation of one quantity (amplitude about `size`).
double wobble(int board, int quantity, double t, double size) {
  // The phase shifts each board and quantity so that they do not move in step; a new quantity
  // needs a number of its own (0 to 6 are taken).
  double phase = board * 1.7 + quantity * 2.3;
  return size * (0.6 * std::sin(kTwoPi * t / 97.0 + phase) +
                 0.4 * std::sin(kTwoPi * t / 431.0 + 2 * phase));
}

double outside(int board, double t) {
  double hour = std::fmod(t, 86400.0) / 3600.0;
  return kNightMeanC + kNightSwingC * std::cos(kTwoPi * (hour - 15.0) / 24.0) +
         wobble(board, 0, t, 0.3);
}

bool heater_on(double outside_c) { return outside_c < kHeaterBelowC; }

double dome(int board, double t) {
  double outside_c = outside(board, t);
  return outside_c + (heater_on(outside_c) ? kDomeHeatedC : kDomeUnheatedC) +
         wobble(board, 1, t, 0.2);
}

double enclosure(int board, double t) {
  return dome(board, t) + kEnclosureAboveDomeC + board * 0.5;
}

}  // namespace

Climate station_climate(int board, platform::MicroTime now, platform::MicroTime power_on) {
  double t = seconds(now);
  Climate c{};
  c.external_c = outside(board, t);
  c.heater_on = heater_on(c.external_c);
  c.dome_c = dome(board, t);
  c.internal_c = enclosure(board, t);
  c.wheel_c = c.internal_c - kWheelBelowEnclosureC + wobble(board, 2, t, 0.1);

  double since = std::max(0.0, seconds(now - power_on));
  double start_c = enclosure(board, seconds(power_on));
  double set_point = kCcdSetPointC - board;
  // A damped cosine, equal to start_c at power-on. From 11 C towards -30 C it crosses the set
  // point at 600 s, where the cosine is zero, and is about 0.75 C below it at 1200 s.
  c.ccd_c = set_point +
            (start_c - set_point) * std::exp(-since / kCoolerTimeConstantS) *
                std::cos(kTwoPi * since / kCoolerSettlingPeriodS) +
            wobble(board, 3, t, 0.05);
  return c;
}

Supplies supply_voltages(int board, platform::MicroTime now) {
  double t = seconds(now);
  return Supplies{5.02 + wobble(board, 4, t, 0.02), 15.1 + wobble(board, 5, t, 0.05),
                  -14.9 + wobble(board, 6, t, 0.05)};
}

uint8_t temperature_reading(double celsius) {
  // -30 C gives 10 * 256 / 90 = 28.4, so 28. Full scale would be 256, which the clamp holds at
  // 255.
  double raw = (celsius - kTemperatureZeroC) * 256.0 / (kTemperatureFullC - kTemperatureZeroC);
  return static_cast<uint8_t>(std::clamp(std::lround(raw), 0L, 255L));
}

uint8_t voltage_reading(double volts, double full_scale_volts) {
  // The sign is dropped: -14.9 V on a 20 V scale reads 191, as +14.9 V would.
  double raw = std::fabs(volts) * 256.0 / full_scale_volts;
  return static_cast<uint8_t>(std::clamp(std::lround(raw), 0L, 255L));
}

}  // namespace sim
