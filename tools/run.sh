#!/usr/bin/env bash
# The main job: sets the machine up and builds both programs for Windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}

bash "$root/tools/setup.sh"
mkdir -p "$build"
cmake -S "$root" -B "$build/win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" >/dev/null
cmake --build "$build/win" --target service vorlanek_project
echo "Built:"
ls -l "$build/win/service.exe" "$build/win/vorlanek_project.exe"
