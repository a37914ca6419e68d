#!/usr/bin/env bash
# The main job: builds both programs for Windows, assembles an installation in a Wine prefix of
# its own, starts a local provider on 127.0.0.1 and the configuration program's window (on
# $DISPLAY, or on an Xvfb of its own, with screenshots in build/win/run-screenshots), installs
# and starts the service from the window and shows the provider's requests, the service log and
# the window's status live. Ctrl+C stops and uninstalls the service and closes the window.
# Without a terminal it ends by itself once the account is green. The Linux edition
# (vorlanek-updater and its .deb) is built first, next to the Windows build.
#   bash tools/run.sh [--duration SECONDS] [--codes 200,401,...] [--no-tls]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}

bash "$root/tools/setup.sh"
mkdir -p "$build"
cmake -S "$root" -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVK_LINUX_PACKAGE=ON \
    >/dev/null
cmake --build "$build/linux" -- -j2
(cd "$build/linux" && cpack -G DEB >/dev/null)
echo "Linux package: $(ls "$build"/linux/vorlanek-updater_*.deb)"
# The OpenSSL libraries go next to service.exe; without them the service runs without TLS.
openssl_dir=$(bash "$root/tools/build_openssl.sh" | tail -n 1) || openssl_dir=
mkdir -p "$build"
cmake -S "$root" -B "$build/win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
    ${openssl_dir:+-DVK_OPENSSL_DIR="$openssl_dir"} >/dev/null
# The installer (setup.exe in the build folder) is built too, so this command makes the delivery.
cmake --build "$build/win" --target installation vorlanek_project installer -- -j2
[ -f "$build/win/setup.exe" ] && echo "installer: $build/win/setup.exe"

exec python3 "$root/tools/run_demo.py" --install "$build/win/install" \
    --prefix "$build/win/run-wineprefix" --screenshots "$build/win/run-screenshots" "$@"
