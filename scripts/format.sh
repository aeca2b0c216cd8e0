#!/usr/bin/env bash
# Formats every tracked C++ file with the repository's .clang-format.
# Usage: scripts/format.sh           rewrites the files in place
#        scripts/format.sh --check   changes nothing; lists what differs and fails if anything does
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.cc' '*.h' '*.hpp')
if [ ${#files[@]} -eq 0 ]; then
  echo "No C++ files to format." >&2
  exit 1
fi
if [ "${1:-}" = "--check" ]; then
  if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "Formatting differs from .clang-format; run scripts/format.sh to apply it." >&2
    exit 1
  fi
  echo "Formatting matches .clang-format (${#files[@]} files)."
else
  clang-format -i "${files[@]}"
fi
