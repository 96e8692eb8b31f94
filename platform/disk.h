// The DOS free-space service for the station's drive C: cluster counts and sizes, as
// the service reports them (but with counts wide enough for a modern disk).
#pragma once

#include <cstdint>

namespace platform {

struct DiskFree {
  uint64_t total_clusters;
  uint64_t available_clusters;
  uint32_t sectors_per_cluster;
  uint32_t bytes_per_sector;
};

// The file system of the current directory, or the figures the machine was set to.
DiskFree dos_disk_free();

}  // namespace platform
