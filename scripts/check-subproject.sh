#!/usr/bin/env bash
# Configures a tiny project that adds the SDK's source tree with
# add_subdirectory() and links VykSdk::vyksdk: the SDK's build files must work
# below another project, with its runner, tests and benchmarks left out.
#   scripts/check-subproject.sh [COMPILER]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
compiler=${1:-${CXX:-c++}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/app"
cat > "$work/app/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(UsesVykSdk LANGUAGES CXX)
add_subdirectory("$root" vyksdk)
add_executable(app main.cpp)
target_link_libraries(app PRIVATE VykSdk::vyksdk)
foreach(_target vyksdk VykSdk::foundation)
  if(NOT TARGET \${_target})
    message(FATAL_ERROR "no target \${_target}")
  endif()
endforeach()
foreach(_target vykrunner vyktest_foundation)
  if(TARGET \${_target})
    message(FATAL_ERROR "\${_target} is built in a sub-project")
  endif()
endforeach()
CMAKE
printf '#include "vyksdk/kernel/VykManager.h"\nint main() { VykManager::Create()->Destroy(); }\n' \
    > "$work/app/main.cpp"

if ! cmake -S "$work/app" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" > "$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "FAIL: the SDK does not configure as a sub-project" >&2
    exit 1
fi
echo "sub-project: configured"
