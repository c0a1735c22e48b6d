#!/usr/bin/env bash
# Formats every C++ file of the project with clang-format; with --check it changes nothing and
# fails, naming the places, when a file is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests tools bench \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
  echo "format-check: ${#files[@]} files formatted"
else
  clang-format -i "${files[@]}"
fi
