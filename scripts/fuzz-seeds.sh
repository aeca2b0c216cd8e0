#!/usr/bin/env bash
# Rebuilds fuzz/seeds/NAME from candidate files: libFuzzer's -merge=1 keeps the smallest set that
# covers what all of them cover, and the kept files are copied under names that say where they
# came from (their path below the folder given, with '/' as '-'), so their licences can be traced.
# Usage: scripts/fuzz-seeds.sh NAME FOLDER...   (candidates over MAX_SEED bytes, 64 KiB unless set,
#        are left out)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
name="$1"; shift
bin="$here/build-fuzz/bin/fuzz_$name"
[ -x "$bin" ] || "$here/scripts/fuzz-build.sh" "$name" >/dev/null
pool="$(mktemp -d)" kept="$(mktemp -d)"
trap 'rm -rf "$pool" "$kept"' EXIT
declare -A origin
for folder in "$@"; do
  base="$(basename "$folder")"
  while IFS= read -r -d '' f; do
    [ "$(stat -c %s "$f")" -le "${MAX_SEED:-65536}" ] || continue
    sum="$(sha1sum "$f" | cut -d' ' -f1)"
    [ -n "${origin[$sum]:-}" ] && continue
    rel="${f#"$folder"/}"
    origin[$sum]="$base-${rel//\//-}"
    cp "$f" "$pool/$sum"
  done < <(find "$folder" -type f -print0 | sort -z)
done
LSAN_OPTIONS="suppressions=$here/fuzz/lsan.supp" UBSAN_OPTIONS=halt_on_error=1 \
  "$bin" -merge=1 -rss_limit_mb=2048 -timeout=10 "$kept" "$pool" >/dev/null 2>&1
rm -rf "$here/fuzz/seeds/$name"
mkdir -p "$here/fuzz/seeds/$name"
for f in "$kept"/*; do
  sum="$(basename "$f")"
  cp "$f" "$here/fuzz/seeds/$name/${origin[$sum]:-$sum}"
done
echo "fuzz/seeds/$name: $(ls "$here/fuzz/seeds/$name" | wc -l) of ${#origin[@]} files," \
  "$(du -sk "$here/fuzz/seeds/$name" | cut -f1) KiB"
