// Free-space service on the host file system.
#include "platform/disk.h"

#include <sys/statvfs.h>

#include "platform/machine.h"

namespace platform {

DiskFree dos_disk_free() {
  Machine& m = machine();
  m.tick();
  if (m.fixed_disk_mb) {
    // One-megabyte clusters give exactly the figures asked for.
    return DiskFree{m.fixed_disk_mb->total, m.fixed_disk_mb->free, 2048, 512};
  }
  struct statvfs st {};
  if (statvfs(".", &st) != 0) return DiskFree{0, 0, 1, 512};
  // Report the file system's fragment size as one-sector clusters.
  return DiskFree{st.f_blocks, st.f_bavail, 1, static_cast<uint32_t>(st.f_frsize)};
}

}  // namespace platform
