// Dark current of the simulated CCD.
#include "sim/ccd_physics.h"

#include <cmath>

namespace sim {

namespace {
constexpr double kDarkAtMinus40 = 0.01;  // e-/s/pixel
constexpr double kDoublingDegrees = 6.0;
}  // namespace

double dark_current(double ccd_temperature_c) {
  return kDarkAtMinus40 * std::exp2((ccd_temperature_c + 40.0) / kDoublingDegrees);
}

}  // namespace sim
