#!/usr/bin/env bash
# Sets up, builds and starts the desktop program from a portable folder:
# build/portable/.zolv/ holds the program and the upgrader; its settings,
# ban lists and the game server's folder live there too (build/portable/server).
# Arguments go to the program. ZOLV_API_HOST (host:port) points it at another
# account service, such as the one scripts/demo.sh starts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake ninja-build g++ qt6-base-dev qt6-qpa-plugins fonts-wqy-microhei unzip \
  default-jre-headless
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQK_TESTS=OFF -DQK_BENCH=OFF >/dev/null
cmake --build build/run -j "$(nproc)" --target ZOLV Upgrader
portable=build/portable/.zolv
mkdir -p "$portable"
cp build/run/ui/ZOLV build/run/upgrader/Upgrader "$portable/"
exec "$portable/ZOLV" "$@"
