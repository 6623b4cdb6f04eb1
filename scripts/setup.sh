#!/usr/bin/env bash
# Sets Sovarel up on Debian 12 and then does one of:
#   run   - installs the programs and the data directory into build/install
#           and starts the editor on that data directory
#   test  - checks the format, builds with warnings as errors (which runs
#           the layer check), runs every test (offscreen) and prints CTest's
#           summary; then the extras: the unit tests of the libraries below
#           the widgets under AddressSanitizer and UndefinedBehaviorSanitizer
#           (build-asan) and a fuzz smoke run of every fuzz target
#           (build-fuzz, scripts/fuzz-smoke.sh). SOVAREL_CI_EXTRAS=0 skips
#           the extras locally; CI always runs them.
#   bench - runs the benchmarks
#   package - makes the Debian package build/sovarel_<version>_<arch>.deb
# Packages come from scripts/debian-packages.txt. Works as root and, through
# sudo, as an ordinary user; it never reads standard input.
set -euo pipefail

mode="${1:-test}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOVAREL_BUILD_DIR:-$here/build}"
jobs="${SOVAREL_JOBS:-$(nproc)}"
extras="${SOVAREL_CI_EXTRAS:-1}"
[ "${CI:-}" = true ] && extras=1

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$here/scripts/debian-packages.txt")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
fi

# Compiler cache keys relative to the checkout, so a fresh clone in another
# folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# Prints how long the phase that began at `phase_start` took.
phase_start=$SECONDS
phase_done() {
    echo "== $1: $((SECONDS - phase_start)) s"
    phase_start=$SECONDS
}

# The tests start with the cheap check: every C++ file follows .clang-format.
if [ "$mode" = test ]; then
    "$here/scripts/check-format.sh"
    phase_done "format check"
fi

# Configure once; later runs only rebuild what changed.
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOVAREL_WERROR=ON
fi
cmake --build "$build" --parallel "$jobs"

case "$mode" in
test)
    phase_done "build"
    (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" </dev/null)
    phase_done "tests"
    if [ "$extras" = 0 ]; then
        echo "== SOVAREL_CI_EXTRAS=0: sanitizer tests and fuzz smoke run skipped"
        exit 0
    fi
    # The libraries below the widgets with AddressSanitizer and
    # UndefinedBehaviorSanitizer: only their unit tests (label "lower").
    asan="$build-asan"
    if [ ! -f "$asan/build.ninja" ]; then
        cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOVAREL_WERROR=ON \
            -DSOVAREL_SANITIZE=ON -DSOVAREL_BUILD_BENCH=OFF
    fi
    cmake --build "$asan" --target lower_tests --parallel "$jobs"
    (cd "$asan" && QT_QPA_PLATFORM=offscreen ctest -L lower --no-tests=error --output-on-failure \
        --parallel "$jobs" </dev/null)
    phase_done "sanitizer tests"
    SOVAREL_FUZZ_BUILD_DIR="$build-fuzz" "$here/scripts/fuzz-smoke.sh"
    phase_done "fuzz smoke run"
    ;;
run)
    prefix="$build/install"
    export ALLUSERSPROFILE="$prefix/allusers"
    cmake --install "$build" --prefix "$prefix" >/dev/null
    echo "== data directory: $ALLUSERSPROFILE/ЗИВ Веленор"
    # The user's side of the installation: menu entries, desktop shortcut and
    # the uninstall record the uninstaller removes.
    "$prefix/libexec/sovarel/sovarel-uninstall" --register-installation \
        --editor "$ALLUSERSPROFILE/ЗИВ Веленор/sovarel" ||
        echo "== menu entries were not created; the editor starts anyway" >&2
    exec "$ALLUSERSPROFILE/ЗИВ Веленор/sovarel" "${@:2}"
    ;;
bench)
    exec "$here/bench/run.sh" "$build"
    ;;
package)
    # The package's data directory is the system's: /var/lib/ЗИВ Веленор.
    cd "$build"
    rm -f "$build"/sovarel_*.deb
    env -u ALLUSERSPROFILE cpack -G DEB --config "$build/CPackConfig.cmake" </dev/null
    rm -rf "$build/_CPack_Packages"
    ls "$build"/sovarel_*.deb
    ;;
*)
    echo "usage: $0 run|test|bench|package" >&2
    exit 2
    ;;
esac
