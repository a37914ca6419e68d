#!/usr/bin/env bash
# The benchmark against ddclient and inadyn: installs them from Debian when missing, builds our
# Linux edition (and service.exe for the Wine figures), and runs tools/bench.py in a network
# namespace of its own. Prints the Markdown table and writes docs/benchmark.md and
# docs/benchmark.png. A benchmark, not a test: CI never runs it. Root on Debian 12, after the
# README's commands; the measuring takes about 18 minutes.
#   bash tools/bench.sh [--runs N] [--no-wine] [--out DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}

runs=3
wine=1
out=$root/docs
readme=$root/README.md
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --no-wine) wine=0; shift ;;
        --out) out=$2; readme=; shift 2 ;;
        *) echo "usage: bash tools/bench.sh [--runs N] [--no-wine] [--out DIR]" >&2; exit 2 ;;
    esac
done
if [ "$(id -u)" -ne 0 ]; then
    echo "bench: run as root (it installs packages and makes a network namespace)" >&2
    exit 1
fi

# --- the peers and the chart's tool, from Debian -----------------------------------------------
missing() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}
apt_install() {  # extra apt-get options..., then packages
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q "$@" >&2
}
peers=$(missing ddclient inadyn)
tools=$(missing gnuplot-nox iproute2 util-linux python3)
if [ -n "$peers$tools" ]; then
    apt-get -o DPkg::Lock::Timeout=600 update -q >&2 || true
    # The peers' packages start their daemons with the settings of their own installation
    # questions, which would reach out to real services: no service starts while they are
    # installed, and neither is started at boot afterwards. The bench runs its own copies.
    guard=
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
        chmod 755 /usr/sbin/policy-rc.d
        guard=1
    fi
    status=0
    # As a user installs them: apt's defaults, recommendations included.
    [ -z "$peers" ] || apt_install $peers || status=$?
    [ -z "$tools" ] || apt_install --no-install-recommends $tools || status=$?
    [ -z "$guard" ] || rm -f /usr/sbin/policy-rc.d
    [ $status -eq 0 ] || exit $status
    for unit in ddclient inadyn; do
        if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
            systemctl disable --now "$unit" >/dev/null 2>&1 || true
        elif command -v update-rc.d >/dev/null; then
            update-rc.d "$unit" disable >/dev/null 2>&1 || true
        fi
    done
fi

# --- ours, as the package ships it (the build's output goes to standard error: standard output
# carries the table) ---------------------------------------------------------------------------
mkdir -p "$build"
cmake -S "$root" -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVK_LINUX_PACKAGE=ON \
    >"$build/linux.configure.log"
cmake --build "$build/linux" --target vorlanek-updater manpage -- -j2 >&2
(cd "$build/linux" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/linux/vorlanek-updater_*.deb)
unpacked=$build/linux/bench-deb
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"

bench_args=(--program "$unpacked/usr/sbin/vorlanek-updater" --deb "$deb" --runs "$runs"
            --out "$out" ${readme:+--readme "$readme"})
if [ $wine -eq 1 ]; then
    # service.exe alone: the Wine figures run it with plain HTTP, so no OpenSSL is needed.
    openssl_dir=/var/cache/vorlanek/openssl
    [ -f "$openssl_dir/libssl-1_1.dll" ] || openssl_dir=
    cmake -S "$root" -B "$build/win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
        ${openssl_dir:+-DVK_OPENSSL_DIR="$openssl_dir"} >"$build/win.configure.log"
    cmake --build "$build/win" --target service -- -j2 >&2
    bench_args+=(--service-exe "$build/win/service.exe"
                 --wine-prefix "$build/win/bench-wineprefix")
fi

# --- the measuring, in a network namespace (and mount namespace, for its hosts file) ----------
exec env VK_BENCH_NAMESPACE=1 unshare --net --mount \
    python3 "$root/tools/bench.py" "${bench_args[@]}"
