// Disk figures of drive C.
#include "station/disk_figures.h"

#include "platform/disk.h"

namespace station {

namespace {
// Keeps the last measured disk space with a flag that tells a real zero from no measurement;
// measuring sets both, a reset clears both.
DiskFigures g_disk;
bool g_measured = false;
}  // namespace

const DiskFigures& disk_figures() { return g_disk; }
bool disk_figures_measured() { return g_measured; }

void measure_disk() {
  platform::DiskFree d = platform::dos_disk_free();
  // Widened to 64 bits before multiplying, so large disks do not overflow.
  uint64_t cluster_bytes = uint64_t{d.sectors_per_cluster} * d.bytes_per_sector;
  g_disk.free_mb = d.available_clusters * cluster_bytes / (1024 * 1024);
  g_disk.total_mb = d.total_clusters * cluster_bytes / (1024 * 1024);
  g_measured = true;
}

void reset_disk_figures() {
  g_disk = DiskFigures{};
  g_measured = false;
}

}  // namespace station
