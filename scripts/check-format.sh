#!/usr/bin/env bash
# Fails when a C or C++ file of the tree is not formatted as .clang-format says.
#   scripts/check-format.sh          check every tracked source file
#   scripts/check-format.sh --fix    format them in place
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.c')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if clang-format --dry-run --Werror "${files[@]}"; then
  echo "format: ${#files[@]} files formatted"
else
  echo "format: the files above differ from .clang-format (scripts/check-format.sh --fix)" >&2
  exit 1
fi
