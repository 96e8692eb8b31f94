// AddressSanitizer's defaults for the fuzz targets: allocation stacks four frames deep,
// since recording thirty on every allocation of a run costs more than the run's own work
// (a replay with ASAN_OPTIONS=malloc_context_size=30 shows the whole stack of a finding).
extern "C" const char* __asan_default_options() { return "malloc_context_size=4"; }
