// Storage of the auxiliary-board tables.
#include "afb/afb_tables.h"

#include <cstring>

namespace afb {

AfbCalibration afb_table[kAfbEntries];
char filter_names[2 * kFilterPositions][kFilterNameSize];

void clear_afb_tables() {
  std::memset(afb_table, 0, sizeof afb_table);
  for (auto& name : filter_names) name[0] = '\0';
}

}  // namespace afb
