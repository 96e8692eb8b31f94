#!/usr/bin/env bash
# Installs what QX needs to build (Debian packages, when missing), then configures and
# builds it in build/. Used by run-station.sh and run-tests.sh. QX_WERROR=ON (or OFF) in the
# environment sets whether warnings are errors; unset, the build keeps its setting.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang libclang-rt-dev pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev libsdl2-dev ncompress libcli11-dev libcfitsio-dev fitsverify python3-astropy
          libnova-dev systemd python3 clang-format ffmpeg
          libcpp-httplib-dev libmosquitto-dev nlohmann-json3-dev mosquitto mosquitto-clients
          chromium chromium-driver)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QX_WERROR:+-DQX_WERROR=$QX_WERROR} \
  >/dev/null
cmake --build build
