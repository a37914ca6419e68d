#!/usr/bin/env bash
# Runs every test: sets the machine up, builds natively and for Windows, runs the native unit
# tests, the Linux edition's package and daemon tests, every fuzz target briefly, and then the
# Windows tests under Wine. Exits non-zero when any test fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}

bash "$root/tools/setup.sh" || exit 1

status=0
run_suite() {  # name, build folder, extra configure arguments...
    local name=$1 dir=$2
    shift 2
    echo "=== $name: configure and build"
    if ! cmake -S "$root" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1; then
        cat "$dir.configure.log"
        echo "=== $name: configure FAILED"
        status=1
        return
    fi
    if ! cmake --build "$dir"; then
        echo "=== $name: build FAILED"
        status=1
        return
    fi
    echo "=== $name: tests"
    (cd "$dir" && ctest --output-on-failure -j2 --timeout 600) || status=1
}

# The OpenSSL libraries for the TLS tests, built once per machine into a cache.
openssl_dir=$(bash "$root/tools/build_openssl.sh" | tail -n 1) || openssl_dir=
if [ -z "$openssl_dir" ]; then
    echo "=== OpenSSL libraries FAILED to build: the TLS tests are skipped"
    status=1
fi

# The window tests need an X display: a private Xvfb on a free display number, ended on exit.
xvfb_pid=
stop_xvfb() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; }
trap stop_xvfb EXIT
start_xvfb() {
    local n
    for n in $(seq 90 199); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 1 100); do
            if [ -e "/tmp/.X11-unix/X$n" ]; then
                export DISPLAY=":$n"
                echo "=== Xvfb on display $DISPLAY"
                return 0
            fi
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    done
    echo "=== Xvfb did not start: the window tests are skipped"
    status=1
}
start_xvfb

mkdir -p "$build"
run_suite "native" "$build/native" -DCMAKE_BUILD_TYPE=Debug
# The Linux edition as it ships: a release build without sanitizers, its .deb, the package's
# tests and the daemon against the local provider.
run_suite "linux edition" "$build/linux" -DCMAKE_BUILD_TYPE=Release -DVK_LINUX_PACKAGE=ON
# Every fuzz target over its seed corpus (the regression inputs) and for a few seconds more.
echo "=== fuzz: seed corpora and a short run per target"
VK_BUILD_DIR=$build bash "$root/tools/fuzz.sh" 3 || status=1
run_suite "windows (under Wine)" "$build/win" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
    ${openssl_dir:+-DVK_OPENSSL_DIR="$openssl_dir"}

if [ $status -eq 0 ]; then echo "=== all tests passed"; else echo "=== some tests FAILED"; fi
exit $status
