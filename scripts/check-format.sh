#!/usr/bin/env bash
# Fails when a C++ file of the repository does not follow .clang-format.
# With --fix, formats the files instead.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "== the files above do not follow .clang-format; scripts/check-format.sh --fix formats them" >&2
    exit 1
fi
echo "== format: ${#files[@]} files follow .clang-format"
