// AddressSanitizer's defaults for the fuzz targets: allocation stacks four frames deep,
// since recording thirty on every allocation of a run costs more than the run's own work
// (a replay with ASAN_OPTIONS=malloc_context_size=30 shows the whole stack of a finding);
// and a quarantine of freed memory of 64 MB, not 256: it still holds many runs' frees, and
// a smaller one lets new allocations land on pages already in memory instead of fresh
// ones (a trivial station run spends a sixth of its time in page faults with 256 MB).
extern "C" const char* __asan_default_options() {
  return "malloc_context_size=4:quarantine_size_mb=64";
}
