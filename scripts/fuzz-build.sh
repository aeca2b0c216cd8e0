#!/usr/bin/env bash
# Configures build-fuzz with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# builds the harnesses named (fuzz_<name>), or all of them. Used by fuzz.sh and fuzz-campaign.sh.
# Usage: scripts/fuzz-build.sh [name...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# UndefinedBehaviorSanitizer's reports end the run through UBSAN_OPTIONS=halt_on_error=1, set by
# the scripts that run the harnesses.
CC=clang CXX=clang++ cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKV_BUILD_FUZZ=ON -DKV_BUILD_UI=OFF -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
targets=()
for n in "$@"; do targets+=("fuzz_$n"); done
[ ${#targets[@]} -gt 0 ] || targets=(kv_fuzzers)
cmake --build "$here/build-fuzz" --parallel "$(nproc)" --target "${targets[@]}"
