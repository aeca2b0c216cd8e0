#!/usr/bin/env bash
# Runs one harness for a fixed time with clang's AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer, from its seeds and regression inputs, and prints one table row at the end:
#   harness | executions | coverage (edges) | features | crash files
# The work corpus grows in build-fuzz/corpus-NAME (kept between runs); crash, leak, timeout and
# out-of-memory inputs land in build-fuzz/crashes-NAME/. The full log is build-fuzz/campaign-NAME.log.
# Usage: scripts/fuzz-campaign.sh NAME SECONDS     (NAME: bmp, qrv, dirs, ... as in fuzz/fuzz_NAME.cpp)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 NAME SECONDS" >&2
  exit 2
fi
name="$1" secs="$2"
if [ ! -f "$here/fuzz/fuzz_$name.cpp" ]; then
  echo "no harness fuzz/fuzz_$name.cpp" >&2
  exit 2
fi
"$here/scripts/fuzz-build.sh" "$name" >/dev/null

out="$here/build-fuzz"
work="$out/corpus-$name" crashes="$out/crashes-$name" log="$out/campaign-$name.log"
mkdir -p "$work" "$crashes"
inputs=("$work")
for d in "$here/fuzz/seeds/$name" "$here/fuzz/regressions/$name"; do
  [ -d "$d" ] && inputs+=("$d")
done

# libFuzzer stops at the first finding; the run goes on from the grown corpus until the time is
# spent, so one campaign can collect several findings.
start=$SECONDS execs=0 cov="" ft=""
while :; do
  left=$((secs - (SECONDS - start)))
  [ "$left" -gt 0 ] || break
  before="$(find "$crashes" -type f | wc -l)"
  set +e
  ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$here/fuzz/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$out/bin/fuzz_$name" -max_total_time="$left" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$crashes/" "${inputs[@]}" >"$log.part" 2>&1
  rc=$?
  set -e
  cat "$log.part" >>"$log"
  # The last status line: "#N ... cov: E ft: F corp: ..."; the final stats give the total runs.
  line="$(grep -E '^#[0-9]+.*cov: ' "$log.part" | tail -n 1 || true)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log.part" | tail -n 1)"
  [ -n "$runs" ] || runs="$(sed -E -n 's/^#([0-9]+).*/\1/p' <<<"$line")"
  execs=$((execs + ${runs:-0}))
  if [ -n "$line" ]; then
    cov="$(sed -E -n 's/.* cov: ([0-9]+).*/\1/p' <<<"$line")"
    ft="$(sed -E -n 's/.* ft: ([0-9]+).*/\1/p' <<<"$line")"
  fi
  rm -f "$log.part"
  # A clean end (time spent) or a fault of the harness setup ends the campaign.
  [ "$rc" -eq 0 ] && break
  if [ "$(find "$crashes" -type f | wc -l)" -eq "$before" ]; then
    echo "fuzz_$name failed without leaving a new input (exit $rc); see $log" >&2
    break
  fi
done

found="$(find "$crashes" -type f | wc -l)"
printf '%-10s | %12s | %8s | %9s | %s\n' harness executions "cov" features "crash files"
printf '%-10s | %12s | %8s | %9s | %s\n' "$name" "$execs" "${cov:-?}" "${ft:-?}" "$found"
if [ "$found" -gt 0 ]; then
  find "$crashes" -type f | sed 's/^/  /'
fi
