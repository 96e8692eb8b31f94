// The camera commands of the command language: set-up of the current camera between
// exposures, and exposure and readout.
#pragma once

#include "interp/symbols.h"

namespace camera {

using interp::Position;

// Set-up.
Position cmd_cfifo(Position p);
Position cmd_fccd(Position p);
Position cmd_gain(Position p);
Position cmd_pb(Position p);
Position cmd_pre(Position p);
Position cmd_rm(Position p);
Position cmd_roi(Position p);
Position cmd_rr(Position p);
Position cmd_sb(Position p);
Position cmd_sh(Position p);
Position cmd_unload(Position p);
Position cmd_opmode(Position p);
Position cmd_compress(Position p);

// Exposure and readout.
Position cmd_type(Position p);
Position cmd_scale(Position p);
Position cmd_expose(Position p);
Position cmd_tp(Position p);
Position cmd_rd(Position p);

}  // namespace camera
