#!/usr/bin/env bash
# Sets up and builds QX, prepares the demo directory demo/ (startup file, logs, scripts)
# and starts the station there on its simulated hardware.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh >/dev/null
top=$(pwd)
demo="$top/demo"
mkdir -p "$demo"/{logs,images,scripts,files}
cp -n tools/demo/files/* "$demo/files/" 2>/dev/null || true
cp -n tools/demo/scripts/* "$demo/scripts/" 2>/dev/null || true
cd "$demo"
export QX_LOG="$demo/logs" QX_IMAGE="$demo/images" QX_SCRIPT="$demo/scripts" QX_FILES="$demo/files"
export QX_SIM="${QX_SIM:-$demo/files/sim.txt}"
export PATH="$top/build:$PATH"  # qxfile for the scripts
exec "$top/build/qx" "$@"
