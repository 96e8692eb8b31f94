// What the sensors of a camera's auxiliary board see, as functions of the machine time:
// the night outside (coldest before dawn), the dome warmed by its heater, the camera
// enclosure and the filter wheel in it, and the CCD that the cooler takes down from the
// enclosure's temperature after power-on and then holds; the three supplies; and the
// 8-bit readings the board's converters make of them.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace sim {

struct Climate {
  double external_c;  // outside air
  double dome_c;      // under the dome
  double internal_c;  // the camera enclosure, warmed by its electronics
  double wheel_c;     // the filter wheel
  double ccd_c;       // the CCD on its cold finger
  bool heater_on;     // the dome heater's thermostat
};

// `board` 0 or 1 (the two cameras sit a little apart); `power_on` starts the cooler.
Climate station_climate(int board, platform::MicroTime now, platform::MicroTime power_on);

struct Supplies {
  double plus5_v, plus15_v, minus15_v;
};
Supplies supply_voltages(int board, platform::MicroTime now);

// Every temperature channel reads kTemperatureZeroC as 0 and kTemperatureFullC as 256
// (a startup file's "tei 50 -40" and so on converts them back).
constexpr double kTemperatureZeroC = -40.0;
constexpr double kTemperatureFullC = 50.0;
uint8_t temperature_reading(double celsius);

// A supply through its divider: kPlus5FullScaleV or kFifteenFullScaleV reads as 256.
constexpr double kPlus5FullScaleV = 10.0;
constexpr double kFifteenFullScaleV = 20.0;
uint8_t voltage_reading(double volts, double full_scale_volts);

}  // namespace sim
