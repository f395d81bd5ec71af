#!/usr/bin/env bash
# Starts the stand-in services of the tests as one local service, so that the
# program can be tried end to end on this machine: the account web API with a
# demo account, a tunnel server behind it, and a resource folder with one
# server package (a small stand-in game server built here from
# scripts/demo/DemoServer.java). Runs until Ctrl-C.
#
#   bash scripts/demo.sh            # then, in another terminal:
#   ZOLV_API_HOST=127.0.0.1:8710 bash scripts/run.sh
#
# Log in with demo / demo123. DEMO_PORT chooses another port for the API.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
port=${DEMO_PORT:-8710}
scripts/deps.sh python3 default-jdk-headless

work=$root/build/demo
resources=$work/resources
rm -rf "$work"
mkdir -p "$work/classes" "$resources/servers"

# Class files of Java 8, so that the demo runs on every runtime the program
# takes (1.8 and later).
javac --release 8 -d "$work/classes" scripts/demo/DemoServer.java
printf 'Main-Class: DemoServer\n' > "$work/manifest.txt"
jar cfm "$work/demo-server.jar" "$work/manifest.txt" -C "$work/classes" .

# The package index names "[category]name.zip"; the archive holds the jar.
package='[演示]本地演示服务端'
python3 - "$resources/servers" "$package" "$work/demo-server.jar" <<'PY'
import os, sys, zipfile
folder, package, jar = sys.argv[1:4]
with zipfile.ZipFile(os.path.join(folder, package + ".zip"), "w", zipfile.ZIP_DEFLATED) as archive:
    archive.write(jar, "demo-server.jar")
    archive.writestr("eula.txt", "eula=true\n")
with open(os.path.join(folder, "index.txt"), "w", encoding="utf-8") as index:
    index.write(package + ".zip\r\n")
PY

echo "Starting the stand-in services; stop them with Ctrl-C."
exec python3 tests/webtask/support/api_stand_in.py --serve --port "$port" --resources "$resources"
