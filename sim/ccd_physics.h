// Physical constants of the simulated TH 7895B CCD and its conversion chain, for the CCD
// controller model: dark current by temperature, bias, read noise and conversion gain.
#pragma once

namespace sim {

constexpr double kBiasAdu = 500.0;           // output level of an empty pixel
constexpr double kReadNoiseElectrons = 8.0;  // rms, added once per read pixel
constexpr double kElectronsPerAdu = 2.0;     // conversion gain at controller gain 1
constexpr double kAdcMax = 16383.0;          // 14-bit converter
constexpr double kFullWellElectrons = 300000.0;

// Thermal electrons per second per unbinned pixel at `ccd_temperature_c`: doubling every
// 6 degrees, 0.01 at -40 C and about 1 at 0 C.
double dark_current(double ccd_temperature_c);

}  // namespace sim
