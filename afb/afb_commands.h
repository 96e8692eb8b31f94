// The auxiliary-board commands of the command language: camera selection, filter wheel,
// sensor queries, the status dump and the board reset. Query handlers take no
// arguments and may be called directly with interp::kNoArguments.
#pragma once

#include "interp/symbols.h"

namespace afb {

using interp::Position;

Position cmd_sel(Position p);
Position cmd_sfw(Position p);
Position cmd_camid(Position p);
Position cmd_rfw(Position p);
Position cmd_tei(Position p);
Position cmd_tee(Position p);
Position cmd_td(Position p);
Position cmd_tcf(Position p);
Position cmd_tfw(Position p);
Position cmd_heater(Position p);
Position cmd_acpower(Position p);
Position cmd_plus5(Position p);
Position cmd_plus15(Position p);
Position cmd_minus15(Position p);
Position cmd_stat(Position p);
Position cmd_fstat(Position p);
Position cmd_afbx(Position p);

}  // namespace afb
