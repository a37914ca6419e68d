#!/usr/bin/env bash
# Installs what building, running and testing need on a Debian 12 machine. Run as root; a
# machine that already has everything is left alone.
set -euo pipefail

packages=(
    cmake ninja-build g++ make python3 openssl perl dpkg-dev file
    googletest libgtest-dev libgmock-dev
    clang-14 libclang-rt-14-dev libfuzzer-14-dev
    mingw-w64 gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
    wine wine64 wine32:i386
    xvfb xauth x11-utils xdotool imagemagick
    python3-pil
    fonts-liberation fonts-dejavu fonts-wine
    nsis fp-utils libchm-bin ca-certificates
    libssl3 iproute2 groff-base passwd util-linux
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: run as root to install the missing packages" >&2
        exit 1
    fi
    # 32-bit Wine needs the i386 architecture.
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update -q || true
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
