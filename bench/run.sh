#!/usr/bin/env bash
# Runs every benchmark executable of the build tree (bench/*/bench_*) and
# prints their figures. Usage: bench/run.sh <build-dir>
set -euo pipefail
build="${1:?build directory}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
status=0
for exe in $(find "$build/bench" -type f -name 'bench_*' -perm -u+x | sort); do
    echo "== $(basename "$exe")"
    "$exe" || status=1
done
exit $status
