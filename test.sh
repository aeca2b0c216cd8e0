#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test headless; prints the
# ctest summary and the time of each stage. Two more builds repeat tests under sanitizers: every
# headless suite under AddressSanitizer and UndefinedBehaviorSanitizer (the UI tests on Qt's
# offscreen platform), and the batch tool's tests under ThreadSanitizer. Each sanitizer build makes
# only the targets its suites need.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

stage_names=()
stage_secs=()
stage_start=0
stage() {
  stage_end
  echo "== $1 =="
  stage_names+=("$1")
  stage_start=$SECONDS
}
stage_end() {
  if [ ${#stage_names[@]} -gt ${#stage_secs[@]} ]; then stage_secs+=($((SECONDS - stage_start))); fi
}
report_times() {
  stage_end
  echo "== Stage times =="
  for i in "${!stage_secs[@]}"; do
    printf '%6ds  %s\n' "${stage_secs[$i]}" "${stage_names[$i]}"
  done
  printf '%6ds  total\n' "$SECONDS"
}
trap report_times EXIT

stage "Dependencies"
"$here/scripts/install-deps.sh"

stage "Format check"
"$here/scripts/format.sh" --check

stage "Build"
"$here/scripts/build.sh"

# Leak detection stays on for every suite. Its one suppression is fontconfig's configuration, which
# the library keeps for the life of the process once text is drawn (tests/lsan.supp).
sanitizer_env=(
  ASAN_OPTIONS=detect_leaks=1:strict_init_order=1
  LSAN_OPTIONS=suppressions=$here/tests/lsan.supp
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
)
asan_suites="core_tests document_tests effects_tests adjust_tests frames_tests styles_tests print_tests app_tests artgen_tests ui_tests"
stage "ASan+UBSan build"
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON \
      -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build-asan" --parallel "$jobs" --target $asan_suites kv_replays
stage "ASan+UBSan tests"
for t in $asan_suites; do
  echo "-- $t"
  env "${sanitizer_env[@]}" "$here/build-asan/bin/$t" --gtest_brief=1
done
# Every fuzz harness once over its seeds and the inputs that once found a fault: a reader that
# crashes, leaks or misbehaves on any of them fails the run.
stage "Fuzz replays"
for src in "$here"/fuzz/fuzz_*.cpp; do
  name="$(basename "$src" .cpp)"; name="${name#fuzz_}"
  inputs=()
  for d in "$here/fuzz/seeds/$name" "$here/fuzz/regressions/$name"; do
    [ -d "$d" ] && inputs+=("$d")
  done
  if [ ${#inputs[@]} -eq 0 ]; then
    echo "fuzz/seeds/$name is missing" >&2
    exit 1
  fi
  printf -- '-- replay_%s: ' "$name"
  env "${sanitizer_env[@]}" "$here/build-asan/bin/replay_$name" "${inputs[@]}" 2>"$here/build-asan/replay-$name.log" ||
    { cat "$here/build-asan/replay-$name.log" >&2; exit 1; }
done

# The batch tool processes files on worker threads and splits pixel loops over cores; its tests run
# the tool itself, built with ThreadSanitizer too.
stage "TSan build"
cmake -S "$here" -B "$here/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TSAN=ON \
      -DKV_BUILD_UI=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build-tsan" --parallel "$jobs" --target app_tests
stage "TSan tests"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/tsan.supp" "$here/build-tsan/bin/app_tests" --gtest_brief=1

stage "Tests"
cd "$here/build"
ctest --output-on-failure --parallel "$jobs" --timeout 600
