// The commands that follow the sun at the station's site: `dusk A` waits until the sun is
// at or below A degrees, `dawn A` ends the running sequence once it is above, `sun`
// shows the sun, the moon and tonight's dusk and dawn. Without a site `dusk` and `dawn`
// report an error and break, so that a night script never runs blind.
#pragma once

#include "interp/symbols.h"

namespace station {

interp::Position cmd_dusk(interp::Position p);
interp::Position cmd_dawn(interp::Position p);
interp::Position cmd_sun(interp::Position p);

}  // namespace station
