#!/usr/bin/env bash
# Sets up, builds and runs every check: the tests of a normal build, the
# repository's clang-format and clang-tidy rules, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer, and
# each libFuzzer target for QK_FUZZ_SECONDS (30 s unless set).
#
# Each phase has a build folder of its own under build/test-* and passes every
# option it relies on, so no earlier configure of another folder (or of the
# same one by hand) changes what runs. A phase that runs nothing fails. Every
# phase runs even after an earlier one failed; the last two lines count what
# ran, per phase and in all, and the exit status is 1 when anything failed.
#
# QK_JOBS sets the parallel build and test jobs (all processors unless set).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)
jobs=${QK_JOBS:-$(nproc)}
fuzz_seconds=${QK_FUZZ_SECONDS:-30}

# Debian packages that building and checking need.
TEST_DEPS=(
  cmake ninja-build g++ clang clang-format clang-tidy libclang-rt-14-dev
  libgtest-dev libgmock-dev nlohmann-json3-dev
  python3 locales unzip qt6-base-dev libxcb1-dev fonts-wqy-microhei tinyproxy default-jdk-headless
  libsodium-dev
)
scripts/deps.sh "${TEST_DEPS[@]}" || exit 1

# Exported, so the programs the tests start run under the same options. The
# suppressions cover what the system's own libraries do (tests/sanitizers).
export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp

# Options every test build states, whatever the cache of its folder holds.
COMMON_OPTIONS=(-G Ninja -DQK_TESTS=ON -DQK_UI=ON -DQK_FUZZ=OFF)

summary=()   # "normal 621 tests", ... for the closing line
failures=()  # "asan: TunnelChannelTest.X", ... shown again above the closing line
failure_tails=() # files with the end of each failed test's output
passed=0
failed=0
skipped=0

note() { # <label> <passed> <failed> <skipped>
  summary+=("$1")
  passed=$((passed + $2))
  failed=$((failed + $3))
  skipped=$((skipped + $4))
}

# What failed, named once more at the end, where a reader of the last lines
# of a long log sees it.
failure() { # <phase: what>
  failures+=("$1")
}

configure_and_build() { # <build dir> <cmake options...> [-- <build arguments...>]
  local dir=$1
  shift
  local options=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  cmake -S "$root" -B "$dir" "${options[@]}" >/dev/null && cmake --build "$dir" -j "$jobs" "$@"
}

# Runs a build folder's tests; counts them from ctest's JUnit report, so a
# skipped test is not counted as passed and a run of nothing is a failure.
run_ctest() { # <label> <build dir> <per-test time-out s>
  local label=$1 dir=$2 timeout=$3 report
  report="$root/$dir/ctest-report.xml"
  local tails="$root/$dir/ctest-failed.txt"
  rm -f "$report" "$tails"
  local start=$SECONDS
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --no-tests=error --timeout "$timeout" \
    --output-junit "$report")
  local status=$?
  local counts
  counts=$(python3 - "$report" "$tails" <<'EOF'
import sys
import xml.etree.ElementTree as ET
try:
    root = ET.parse(sys.argv[1]).getroot()
except (OSError, ET.ParseError):
    print("0 0 0")
    sys.exit()
cases = root.iter("testcase")
ok = bad = notrun = 0
failed = []
for case in cases:
    status = case.get("status", "")
    if status in ("notrun", "disabled"):
        notrun += 1
    elif status == "run" and case.find("failure") is None:
        ok += 1
    else:
        bad += 1
        failed.append(case)
print(ok, bad, notrun)
# Each failed test's name with the last lines of its output, for the end of
# the log.
with open(sys.argv[2], "w") as out:
    for case in failed:
        print(case.get("name", "?"), file=out)
        text = case.findtext("system-out") or ""
        for line in text.rstrip().splitlines()[-25:]:
            print("    " + line, file=out)
EOF
)
  local ok bad notrun
  read -r ok bad notrun <<<"$counts"
  if [ $((ok + bad + notrun)) -eq 0 ]; then
    echo "$label: no test ran"
    bad=1
  elif [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then
    echo "$label: ctest failed (status $status) without a failed test"
    bad=1
  fi
  if [ -s "$tails" ]; then
    local line
    while read -r line; do
      failure "$label: $line"
    done < <(grep -v '^    ' "$tails")
    failure_tails+=("$tails")
  elif [ "$bad" -gt 0 ]; then
    failure "$label: see its output above"
  fi
  echo "$label: $ok passed, $bad failed, $notrun skipped ($((SECONDS - start)) s)"
  note "$label $((ok + bad + notrun)) tests" "$ok" "$bad" "$notrun"
}

test_phase() { # <label> <build dir> <per-test time-out s> <cmake options...>
  local label=$1 dir=$2 timeout=$3
  shift 3
  echo "== $label: $dir"
  local start=$SECONDS
  if ! configure_and_build "$dir" "${COMMON_OPTIONS[@]}" "$@"; then
    echo "$label: build failed"
    failure "$label: the build failed"
    note "$label build failed" 0 1 0
    return 1
  fi
  echo "$label: built in $((SECONDS - start)) s"
  run_ctest "$label" "$dir" "$timeout"
}

# clang-format over every tracked C++ file, clang-tidy with the repository's
# .clang-tidy over every translation unit of the normal build.
lint_phase() { # <normal build dir>
  local dir=$1 start=$SECONDS
  echo "== lint: clang-format and clang-tidy"
  local files=()
  mapfile -t files < <(git -C "$root" ls-files '*.cpp' '*.h')
  local bad_format
  bad_format=$(clang-format --dry-run -Werror "${files[@]}" 2>&1 |
    grep -Eo '^[^:]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u)
  local format_failed=0
  [ -n "$bad_format" ] && format_failed=$(wc -l <<<"$bad_format")
  if [ ${#files[@]} -eq 0 ]; then
    echo "clang-format: no tracked C++ file found"
    failure "format: no tracked C++ file found"
    note "format 0 files" 0 1 0
  else
    if [ "$format_failed" -gt 0 ]; then
      echo "clang-format: $format_failed files differ from .clang-format (clang-format -i fixes them):"
      while read -r file; do
        echo "  $file"
        failure "format: $file"
      done <<<"$bad_format"
    fi
    note "format ${#files[@]} files" $((${#files[@]} - format_failed)) "$format_failed" 0
  fi

  local units=() tidy_failed=0
  if [ -f "$dir/compile_commands.json" ]; then
    mapfile -t units < <(python3 - "$dir/compile_commands.json" "$root" <<'EOF'
import json
import os
import sys
root = os.path.realpath(sys.argv[2]) + os.sep
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    rel = path[len(root):] if path.startswith(root) else None
    if rel and not rel.startswith("build") and rel not in seen:
        seen.add(rel)
        print(rel)
EOF
)
  fi
  if [ ${#units[@]} -eq 0 ]; then
    echo "clang-tidy: no translation unit in $dir/compile_commands.json"
    failure "tidy: no translation unit"
    note "tidy 0 files" 0 1 0
    tidy_failed=1
  else
    local logs="$root/$dir/clang-tidy"
    rm -rf "$logs"
    mkdir -p "$logs"
    # One clang-tidy per unit, in parallel; each leaves a log only when it
    # found something, so the failures are the logs left. Every tracked
    # header is checked too, through the units that include it: the filter
    # names each top folder that holds one, so a new folder is never left
    # out, and the build folders (generated forms and moc files) always are.
    # The inner shell expands its own arguments.
    local headers folders
    folders=$(git -C "$root" ls-files '*.h' | grep / | cut -d/ -f1 | sort -u | paste -sd'|')
    headers="^$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')/($folders)/"
    # shellcheck disable=SC2016
    printf '%s\0' "${units[@]}" | xargs -0 -P "$jobs" -n 1 sh -c '
      log="$2/$(printf %s "$4" | tr / _).log"
      clang-tidy -p "$1" --quiet --warnings-as-errors="*" --header-filter="$3" "$4" >"$log" 2>&1 || exit 0
      rm -f "$log"' tidy "$root/$dir" "$logs" "$headers"
    local left=("$logs"/*.log)
    if [ -e "${left[0]}" ]; then
      tidy_failed=${#left[@]}
      echo "clang-tidy: findings in $tidy_failed files:"
      cat "${left[@]}"
      local log
      for log in "${left[@]}"; do
        failure "tidy: $(basename "$log" .log)"
      done
    fi
    note "tidy ${#units[@]} files" $((${#units[@]} - tidy_failed)) "$tidy_failed" 0
  fi
  echo "lint: $format_failed format and $tidy_failed tidy failures ($((SECONDS - start)) s)"
  tree_rules_check
}

# Rules of the tree that neither clang tool checks, each finding shown as
# file:line. The system is called only through core/platform and net/socket
# (tests and benchmarks may call it directly), and every GoogleTest suite is named
# <Class>Test (a <Class>DeathTest too).
tree_rules_check() {
  local sources=() tests=()
  mapfile -t sources < <(git -C "$root" ls-files '*.cpp' '*.h' ':!:core/platform/*' ':!:net/socket/*' \
    ':!:tests/*' ':!:bench/*')
  mapfile -t tests < <(git -C "$root" ls-files 'tests/*.cpp' 'tests/*.h')
  note_findings "system headers" "system calls outside core/platform and net/socket" ${#sources[@]} \
    "$(cd "$root" && grep -nE /dev/null "${sources[@]}" \
      -e '^\s*#\s*include\s*<(unistd\.h|sys/.*|dirent\.h|fcntl\.h|signal\.h|csignal|spawn\.h|errno\.h|cerrno)>' \
      -e '^\s*[^/[:space:]].*\berrno\b')"
  note_findings "suite names" "GoogleTest suites whose name does not end in \"Test\"" ${#tests[@]} \
    "$(cd "$root" && grep -nE /dev/null "${tests[@]}" \
      -e '^\s*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*\w+\s*,' |
      grep -vE '^[^:]+:[0-9]+:\s*\w+\s*\(\s*\w*Test\s*,')"
}

# Shows the file:line findings under the heading and counts the files they
# lie in as failed.
note_findings() { # <label> <heading> <files checked> <findings>
  local bad=0 line
  if [ -n "$4" ]; then
    bad=$(cut -d: -f1 <<<"$4" | sort -u | wc -l)
    echo "$2:"
    while read -r line; do
      echo "  $line"
      failure "$1: $line"
    done <<<"$4"
  fi
  note "$1 $3 files" $(($3 - bad)) "$bad" 0
}

fuzz_phase() {
  local dir=build/test-fuzz start=$SECONDS
  echo "== libFuzzer: $dir, $fuzz_seconds s a target"
  if ! configure_and_build "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DQK_FUZZ=ON -DQK_SANITIZE=ON -DQK_TSAN=OFF -DQK_BENCH=OFF \
    -DQK_TESTS=OFF -DQK_UI=OFF -- --target fuzzers; then
    echo "fuzz: build failed"
    failure "fuzz: the build failed"
    note "fuzz build failed" 0 1 0
    return 1
  fi
  local pids=() exe name work seeds
  for exe in "$dir"/tests/fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    name=$(basename "$exe")
    name=${name#fuzz_}
    work=$dir/work/$name
    rm -rf "$work"
    mkdir -p "$work"
    seeds=()
    [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
    "$exe" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work.log" 2>&1 &
    pids+=("$!:$name")
  done
  local ok=0 bad=0 entry pid
  for entry in "${pids[@]}"; do
    pid=${entry%%:*}
    name=${entry#*:}
    if wait "$pid"; then
      echo "fuzz $name: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$dir/work/$name.log" | tail -1)"
      ok=$((ok + 1))
    else
      echo "fuzz $name: FAILED"
      tail -40 "$dir/work/$name.log"
      failure "fuzz: $name (its log: $dir/work/$name.log)"
      bad=$((bad + 1))
    fi
  done
  if [ ${#pids[@]} -eq 0 ]; then
    echo "fuzz: no target was built"
    failure "fuzz: no target was built"
    bad=1
  fi
  echo "fuzz: $ok passed, $bad failed ($((SECONDS - start)) s)"
  note "fuzz ${#pids[@]} targets" "$ok" "$bad" 0
}

test_phase normal build/test-release 300 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DQK_BENCH=ON -DQK_SANITIZE=OFF -DQK_TSAN=OFF
lint_phase build/test-release
test_phase asan build/test-asan 600 -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ \
  -DQK_BENCH=OFF -DQK_SANITIZE=ON -DQK_TSAN=OFF
test_phase tsan build/test-tsan 600 -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ \
  -DQK_BENCH=OFF -DQK_SANITIZE=OFF -DQK_TSAN=ON
fuzz_phase

echo "== all phases done in $((SECONDS / 60)) min $((SECONDS % 60)) s"
if [ ${#failures[@]} -gt 0 ]; then
  for tails in "${failure_tails[@]}"; do
    echo "== the end of each failed test's output (${tails#"$root"/})"
    cat "$tails"
  done
  echo "== what failed"
  for entry in "${failures[@]}"; do
    echo "  $entry"
  done
fi
line=""
for part in "${summary[@]}"; do
  line+="${line:+, }$part"
done
# CI reads the closing count only in its plain form, alone on the last line.
echo "$line"
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
