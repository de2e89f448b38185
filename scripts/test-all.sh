#!/usr/bin/env bash
# Builds and runs every test:
#   build/asan  - all tests but the JVM ones under AddressSanitizer + UndefinedBehaviorSanitizer
#   build/plain - the tests that host a JVM (HotSpot and ASan do not mix), benchmarks compiled and
#                 checked for quiet output
#   build/debug-jvm - the end-to-end tests built at -O0, not run
#   build/tsan  - the concurrency tests under ThreadSanitizer
#   build/fuzz  - each libFuzzer target for a short, bounded time (clang)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$PWD/build/.ccache}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
status=0

passed=0
failed=0
failures=$(mktemp) || exit 1
trap 'rm -f "$failures"' EXIT
run_ctest() { # dir, ctest args...
  local dir=$1; shift
  local log="$dir/ctest-summary.log"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --no-tests=ignore "$@" | tee "$log" || status=1
  # "N% tests passed, F tests failed out of T"
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$line" ]; then
    local f t
    f=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    t=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/')
    failed=$((failed + f))
    passed=$((passed + t - f))
  fi
  # A failing test's output scrolls far up in a long run; keep what tells why for the summary:
  # all of a short output, else its assertion and sanitizer lines and its last lines.
  awk -v dir="$dir" '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / || / Start +[0-9]+: / { if (keep) flush(); keep = 0 }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception|Not Run)/ { keep = 1; n = 0; head = dir ": " $0; next }
    keep { line[n++] = $0 }
    function flush(  i, shown) {
      print "---- " head
      if (n <= 60) { for (i = 0; i < n; i++) print line[i]; return }
      for (i = 0; i < n - 20 && shown < 40; i++)
        if (line[i] ~ /Failure|Expected|Actual|Which is|Value of|FAILED|ERROR|Sanitizer|SUMMARY|[Tt]imeout|error:|ZEV[0-9]+[ESW] /) { print line[i]; shown++ }
      print "  ..."
      for (i = n - 20; i < n; i++) print line[i]
    }
    END { if (keep) flush() }' "$log" >> "$failures"
}

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEV_SANITIZE=address -DZEV_BENCH=OFF
cmake --build build/asan -j "$jobs"
run_ctest build/asan -LE 'jvm|fuzz'

cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_SANITIZE=none -DZEV_ONLY_LABEL=jvm
cmake --build build/plain -j "$jobs"
run_ctest build/plain -L 'jvm|bench'

# The JVM tests also link unoptimised, where a constant whose address is taken needs its
# definition; build/plain runs them, so here the end-to-end tests are only built.
cmake -S . -B build/debug-jvm -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEV_SANITIZE=none -DZEV_ONLY_LABEL=jvm -DZEV_BENCH=OFF
cmake --build build/debug-jvm --target e2e -j "$jobs"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_SANITIZE=thread -DZEV_ONLY_LABEL=tsan -DZEV_BENCH=OFF
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest build/tsan -L tsan

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_FUZZ=ON -DZEV_TESTS=OFF -DZEV_BENCH=OFF
cmake --build build/fuzz -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 run_ctest build/fuzz -L fuzz

echo
if [ -s "$failures" ]; then
  echo "failed tests, the last lines of each:"
  cat "$failures"
  echo
fi
echo "total: $passed passed, $failed failed"
exit $status
