#!/usr/bin/env bash
# The main job: sets the machine up and builds both programs for Windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}

bash "$root/tools/setup.sh"
# The OpenSSL libraries go next to service.exe; without them the service runs without TLS.
openssl_dir=$(bash "$root/tools/build_openssl.sh" | tail -n 1) || openssl_dir=
mkdir -p "$build"
cmake -S "$root" -B "$build/win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
    ${openssl_dir:+-DVK_OPENSSL_DIR="$openssl_dir"} >/dev/null
cmake --build "$build/win" --target service vorlanek_project
echo "Built:"
ls -l "$build/win/service.exe" "$build/win/vorlanek_project.exe"
