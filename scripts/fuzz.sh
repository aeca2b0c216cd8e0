#!/usr/bin/env bash
# Builds every libFuzzer harness with clang (AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for a while from its seeds (fuzz/seeds/<name>) and regression inputs (fuzz/regressions/<name>).
# Usage: scripts/fuzz.sh [seconds-per-harness]   (default 60)
# For one long run with a result row, see scripts/fuzz-campaign.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
secs="${1:-60}"
"$here/scripts/fuzz-build.sh"
status=0
for src in "$here"/fuzz/fuzz_*.cpp; do
  name="$(basename "$src" .cpp)"; name="${name#fuzz_}"
  work="$here/build-fuzz/corpus-$name"; mkdir -p "$work"
  inputs=("$work")
  for d in "$here/fuzz/seeds/$name" "$here/fuzz/regressions/$name"; do
    [ -d "$d" ] && inputs+=("$d")
  done
  echo "== fuzz_$name for ${secs}s =="
  if ! ASAN_OPTIONS=detect_leaks=1 \
       LSAN_OPTIONS="suppressions=$here/fuzz/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "$here/build-fuzz/bin/fuzz_$name" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 \
       -artifact_prefix="$here/build-fuzz/crashes-$name-" "${inputs[@]}" >"$here/build-fuzz/fuzz-$name.log" 2>&1; then
    status=1
    echo "fuzz_$name found a fault; see build-fuzz/fuzz-$name.log"
  fi
  tail -n 2 "$here/build-fuzz/fuzz-$name.log"
done
exit $status
