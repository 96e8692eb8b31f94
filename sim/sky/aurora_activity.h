// How active the aurora is at a moment of the night, a pure function of seed and time:
// where the auroral oval stands over the station, how wide its arc system is, and the phases
// of the night's substorms (growth, onset flash, poleward expansion, recovery).
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// Phases of the night's substorms summed with their strengths (each phase 0..1 per storm).
struct SubstormPhase {
  double growth;     // the oval pushed equatorward, before onset and just after
  double flash;      // onset: sudden brightening of the equatorward arc (minutes)
  double expansion;  // poleward spreading; bright, folded, rayed arcs (tens of minutes)
  double recovery;   // diffuse, patchy glow afterwards (an hour or more)
};

// A poleward bulge of the arcs between two eastward positions, widening from the onset.
struct Surge {
  double west_km;
  double east_km;
  double bulge_km;
};

struct AuroralActivity {
  double night_activity;   // 0.5..1: how lively this night is
  double equator_edge_km;  // northward position of the equatorward arc
  double span_km;          // from the equatorward to the poleward arc
  SubstormPhase phase;
  std::vector<Surge> surges;
  double drift_km_per_s;  // eastward drift of structure along the arcs
};

AuroralActivity auroral_activity(uint64_t seed, double local_seconds);

}  // namespace sim
