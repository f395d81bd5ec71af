#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, then the same tests
# under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer, and each libFuzzer target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/deps.sh cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev \
  libbenchmark-dev nlohmann-json3-dev python3 locales unzip qt6-base-dev fonts-wqy-microhei tinyproxy \
  default-jdk-headless

configure() { # <build dir> <cmake options...>
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

echo "== normal build"
configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$jobs"
(cd build/release && ctest -j "$jobs" --output-on-failure --timeout 300)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure build/asan -DCMAKE_BUILD_TYPE=Debug -DQK_SANITIZE=ON -DQK_BENCH=OFF
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build/asan && ctest -j "$jobs" --output-on-failure --timeout 600)

# Tests that start threads are listed, one ctest regex a line, in tests/tsan.regex.
if [ -s tests/tsan.regex ]; then
  echo "== ThreadSanitizer"
  regex=$(grep -v '^#' tests/tsan.regex | grep -v '^$' | paste -sd'|')
  configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DQK_TSAN=ON -DQK_BENCH=OFF
  cmake --build build/tsan -j "$jobs"
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  (cd build/tsan && ctest -j "$jobs" --output-on-failure --timeout 600 -R "$regex")
fi

if ls tests/fuzz/*.cpp >/dev/null 2>&1; then
  echo "== libFuzzer (${QK_FUZZ_SECONDS:-30} s a target)"
  configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DQK_FUZZ=ON -DQK_SANITIZE=ON -DQK_BENCH=OFF -DQK_TESTS=OFF -DQK_UI=OFF
  cmake --build build/fuzz -j "$jobs" --target fuzzers
  pids=()
  for exe in build/fuzz/tests/fuzz/fuzz_*; do
    name=$(basename "$exe"); name=${name#fuzz_}
    work=build/fuzz/work/$name
    rm -rf "$work"; mkdir -p "$work"
    seeds=tests/fuzz/corpus/$name
    [ -d "$seeds" ] || seeds=""
    "$exe" -max_total_time="${QK_FUZZ_SECONDS:-30}" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/" "$work" $seeds >"$work.log" 2>&1 &
    pids+=("$!:$name")
  done
  failed=0
  for entry in "${pids[@]}"; do
    pid=${entry%%:*}; name=${entry#*:}
    if wait "$pid"; then
      echo "fuzz $name: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "build/fuzz/work/$name.log" | tail -1)"
    else
      echo "fuzz $name: FAILED"; tail -40 "build/fuzz/work/$name.log"; failed=1
    fi
  done
  [ $failed -eq 0 ]
fi
echo "== all tests passed"
