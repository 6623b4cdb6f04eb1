#!/usr/bin/env bash
# Installs what the project needs on Debian 12, builds it, and then
#   run   - installs the data directory beside the build and starts the editor
#   test  - runs every test
#   bench - runs the benchmarks
# Works as root and, through sudo, as an ordinary user.
set -euo pipefail

mode="${1:-test}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOVAREL_BUILD_DIR:-$here/build}"

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

packages=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n qt6-l10n-tools
    libarchive-dev libhunspell-dev hunspell-ru hunspell-en-us libssl-dev openssl
    fonts-liberation2 fonts-dejavu-core
    p7zip-full poppler-utils zlib1g-dev python3-docx libreoffice-writer-nogui
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"

case "$mode" in
test)
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
    ;;
run)
    export ALLUSERSPROFILE="$build/allusers"
    exec "$build/app/sovarel" "${@:2}"
    ;;
bench)
    cd "$build"
    exec "$here/bench/run.sh" "$build"
    ;;
*)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
