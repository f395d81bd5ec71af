#!/usr/bin/env bash
# Sets up, builds and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake ninja-build g++ libgtest-dev libgmock-dev
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQK_TESTS=OFF -DQK_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -x build/release/ui/ZOLV ]; then
  exec build/release/ui/ZOLV "$@"
fi
echo "The libraries are built; the desktop window is not part of the build yet, so there is nothing to start."
