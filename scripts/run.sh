#!/usr/bin/env bash
# Sets up, builds and starts the desktop program from a portable folder:
# build/portable/.zolv/ holds the program and the upgrader (built beside it); its settings,
# ban lists and the game server's folder live there too (build/portable/server);
# build/portable/launcher starts it the way a user would.
# Arguments go to the program. ZOLV_API_HOST (host:port) points it at another
# account service, such as the one scripts/demo.sh starts.
#
# It builds in build/run, a folder of its own that passes every option it
# relies on, so it never changes what the test command's builds run.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian packages that building and running the program need (no test
# libraries): Qt 6 Widgets and its platform plugins, XCB for asking the X
# server whether a compositing manager runs, the CJK font the window
# substitutes for its Chinese faces, unzip for the Java and server package
# archives, libsodium for the remembered password and the upgrader's
# checksums, and a Java runtime for the game server.
RUN_DEPS=(cmake ninja-build g++ qt6-base-dev qt6-qpa-plugins libxcb1-dev fonts-wqy-microhei unzip libsodium-dev
  libsodium23 default-jre-headless)
scripts/deps.sh "${RUN_DEPS[@]}"

cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQK_TESTS=OFF -DQK_BENCH=OFF \
  -DQK_FUZZ=OFF -DQK_SANITIZE=OFF -DQK_TSAN=OFF -DQK_UI=ON >/dev/null
cmake --build build/run -j "${QK_JOBS:-$(nproc)}" --target ZOLV Upgrader launcher
portable=build/portable/.zolv
mkdir -p "$portable"
cp build/run/ui/ZOLV build/run/ui/Upgrader "$portable/"
cp build/run/launcher/launcher build/portable/
exec "$portable/ZOLV" "$@"
