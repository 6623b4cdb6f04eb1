#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz beside the build
# folder) and runs each on a copy of its seed corpus, `nproc` targets at a
# time. Any crash, leak, timeout or sanitizer finding fails the run and names
# the input that reproduces it. Nothing is written into the tree.
#
#   scripts/fuzz-smoke.sh [--time SECONDS] [TARGET...]
#
# Default: every target below, 60 s each. Longer runs of one target:
#   scripts/fuzz-smoke.sh --time 600 fuzz_rtf_reader
# Environment: SOVAREL_FUZZ_BUILD_DIR (default build-fuzz), SOVAREL_JOBS.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOVAREL_FUZZ_BUILD_DIR:-$here/build-fuzz}"
jobs="${SOVAREL_JOBS:-$(nproc)}"
seconds=60

# Every fuzz target: its seed folder below fuzz/corpus/ and its libFuzzer
# options (dictionaries relative to the repository). The one place that says
# how each target runs; fuzz/README.md refers here.
targets_table="
fuzz_document_reader document   -dict=fuzz/document.dict -max_len=20000
fuzz_card_reader     card       -dict=fuzz/card.dict -max_len=200000
fuzz_ini_reader      ini        -dict=fuzz/ini.dict -max_len=4096 -timeout=10
fuzz_phrase_list     phrases    -dict=fuzz/phrases.dict -max_len=65536
fuzz_update_list     updatelist -max_len=256
fuzz_rtf_reader      rtf        -dict=fuzz/rtf.dict -max_len=65536
"

declare -A corpus_of options_of
all=()
while read -r name corpus opts; do
    [ -n "$name" ] || continue
    all+=("$name")
    corpus_of[$name]="$corpus"
    options_of[$name]="${opts//-dict=/-dict=$here/}"
done <<<"$targets_table"

chosen=()
while [ $# -gt 0 ]; do
    case "$1" in
    --time)
        seconds="$2"
        shift 2
        ;;
    -h | --help)
        sed -n '2,11p' "${BASH_SOURCE[0]}"
        exit 0
        ;;
    *)
        [ -n "${corpus_of[$1]:-}" ] || {
            echo "unknown fuzz target: $1 (known: ${all[*]})" >&2
            exit 2
        }
        chosen+=("$1")
        shift
        ;;
    esac
done
[ "${#chosen[@]}" -gt 0 ] || chosen=("${all[@]}")

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSOVAREL_FUZZ=ON -DSOVAREL_BUILD_TESTS=OFF -DSOVAREL_BUILD_BENCH=OFF -DSOVAREL_WERROR=ON
fi
cmake --build "$build" --parallel "$jobs" --target "${chosen[@]}"

work="$(mktemp -d "${TMPDIR:-/tmp}/sovarel-fuzz.XXXXXX")"

# Runs one target; its output goes to <work>/<target>.log, its findings to
# <work>/<target>/, its exit status to <work>/<target>.rc.
run_one() {
    local name="$1" dir="$work/$1" rc=0
    mkdir -p "$dir/artifacts"
    cp -r "$here/fuzz/corpus/${corpus_of[$name]}" "$dir/corpus"
    # shellcheck disable=SC2086 # the options are words
    (cd "$dir" && "$build/fuzz/$name" "$dir/corpus" ${options_of[$name]} \
        -max_total_time="$seconds" -artifact_prefix="$dir/artifacts/" -print_final_stats=1 \
        >"$work/$name.log" 2>&1 </dev/null) || rc=$?
    echo "$rc" >"$work/$name.rc"
}

echo "== fuzz smoke run: ${chosen[*]}, ${seconds} s each, $jobs at a time (work folder $work)"
running=0
for name in "${chosen[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_one "$name" &
    running=$((running + 1))
done
wait || true

failed=0
for name in "${chosen[@]}"; do
    log="$work/$name.log"
    rc="$(cat "$work/$name.rc" 2>/dev/null || echo lost)"
    done_line="$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1 || true)"
    if [ "$rc" = 0 ] && [ -n "$done_line" ]; then
        seeds="$(find "$here/fuzz/corpus/${corpus_of[$name]}" -type f | wc -l)"
        grown="$(find "$work/$name/corpus" -type f | wc -l)"
        echo "== $name: ${done_line#Done }, corpus $seeds -> $grown"
    else
        failed=1
        echo "== $name FAILED (exit $rc); the end of its output:" >&2
        tail -n 60 "$log" >&2
        for input in "$work/$name"/artifacts/*; do
            [ -e "$input" ] || continue
            echo "== reproduce: $build/fuzz/$name $input" >&2
        done
    fi
done

if [ "$failed" -ne 0 ]; then
    echo "== fuzz smoke run failed; logs and inputs kept in $work" >&2
    exit 1
fi
rm -rf "$work"
