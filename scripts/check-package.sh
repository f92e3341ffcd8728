#!/usr/bin/env bash
# Uses the SDK as another project would, from a built tree: installs it into a
# temporary prefix, builds the examples against that prefix with
# find_package(VykSdk), runs them and checks what they print, then builds one
# example again with the flags of "pkg-config --cflags --libs vyksdk". Also
# checks what an installed package owes its users: the licence, the headers of
# every exported target, one version everywhere, and pkg-config flags that
# leave the system's headers visible.
#   scripts/check-package.sh BUILD_DIR [COMPILER]   ($VYK_LAUNCHER: e.g. ccache)
# shellcheck source=scripts/check-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/check-common.sh"
prefix=$work/prefix

# expect_line FILE PATTERN: some line of FILE matches the extended regex.
expect_line() {
    grep -Eq -- "$2" "$1" || { cat "$1" >&2; fail "no line matching '$2' in $(basename "$1")"; }
}

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log" >&2; fail "install"; }
for file in include/vyksdk/scene/nodes/VykNode.h bin/vykrunner; do
    [ -e "$prefix/$file" ] || fail "$file not installed"
done
config=$(find "$prefix" -name VykSdkConfig.cmake)
pc=$(find "$prefix" -name vyksdk.pc)
[ -n "$config" ] && [ -e "$(dirname "$config")/VykSdkConfigVersion.cmake" ] || fail "no CMake package installed"
[ -n "$pc" ] || fail "no vyksdk.pc installed"

# The licence and the option reference ship with the package.
cmp -s "$root/LICENSE" "$prefix/share/doc/vyksdk/LICENSE" || fail "share/doc/vyksdk/LICENSE not installed"
cmp -s "$root/docs/options.md" "$prefix/share/doc/vyksdk/options.md" || fail "share/doc/vyksdk/options.md not installed"
# Every header the README's public API names is installed.
bash "$root/scripts/check-public-api.sh" "$prefix" > "$work/public-api.log" 2>&1 ||
    { cat "$work/public-api.log" >&2; fail "the README's public API"; }

# The public headers of release 1.0.0 still compile from their former paths.
mapfile -t former < <(sed -n 's/^  \(vyksdk\/[A-Za-z0-9_/]*\.h\) .*/\1/p' "$root/cmake/VykFormerHeaders.cmake")
[ ${#former[@]} -gt 0 ] || fail "cmake/VykFormerHeaders.cmake lists no header"
dep_flags=$(pkg-config --cflags libxml-2.0 Imath)
# compile_headers NAME HEADER...: one file including the headers compiles
# from the prefix alone. A file rather than standard input, so that the
# launcher can cache the compile.
compile_headers() {
    local name=$1
    shift
    printf '#include "%s"\n' "$@" > "$work/$name.cpp"
    # shellcheck disable=SC2086
    $launcher "$compiler" -std=c++20 -fsyntax-only -I"$prefix/include" $dep_flags "$work/$name.cpp" \
        > "$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; return 1; }
}
compile_headers former "${former[@]}" || fail "the former public header paths do not compile"

# Every exported target's headers are installed, and they compile from the
# prefix alone (one file including all of a target's headers).
targets=$(dirname "$config")/VykSdkTargets.cmake
mapfile -t exported < <(sed -n 's/^add_library(VykSdk::\([A-Za-z0-9_]*\) .*/\1/p' "$targets")
[ ${#exported[@]} -gt 0 ] || fail "no targets in $(basename "$targets")"
# headers_of TARGET: the headers of an exported target, relative to the
# source tree: each library is one folder.
headers_of() {
    local folder
    case "$1" in
        foundation) folder=vyksdk/foundation ;;
        qxutility) folder=components/qx/base/utility ;;
        qxcache) folder=components/qx/qxcache ;;
        vykiff) folder=components/iff ;;
        alembicarchive) folder=components/alembic ;;
        kernel|iocore|scene|conversion|io|formats) folder=vyksdk/$1 ;;
        vyksdk) folder=vyksdk/sdk ;;
        *) return 1 ;;
    esac
    (cd "$root" && find "$folder" -name '*.h' | sort)
}

for target in "${exported[@]}"; do
    list=$(headers_of "$target") || fail "exported target VykSdk::$target: this check does not know its headers' folders"
    [ -n "$list" ] || fail "VykSdk::$target: no headers"
    mapfile -t headers <<< "$list"
    for header in "${headers[@]}"; do
        [ -e "$prefix/include/$header" ] || fail "VykSdk::$target: $header not installed"
    done
    # The SDK's libraries above the kernel are compiled header by header in
    # the tree (check-headers.sh).
    case "$target" in
        foundation|kernel|qxutility|qxcache|vykiff|alembicarchive) ;;
        *) continue ;;
    esac
    compile_headers "headers-$target" "${headers[@]}" || fail "VykSdk::$target: its installed headers do not compile"
done

# The examples as a project of their own, finding the SDK in the prefix only.
cmake -S "$root/examples" -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_COMPILER="$compiler" ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"} \
      > "$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "examples: configure"; }
cmake --build "$work/examples" > "$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "examples: build"; }
print=$work/examples/PrintScene

# A fixture read by the example: the node tree, the material, the stack.
"$print" "$root/tests/data/collada/box_nested_animation.dae" > "$work/fixture.txt" || fail "PrintScene on the fixture"
expect_line "$work/fixture.txt" '^RootNode \[-\]$'
expect_line "$work/fixture.txt" '^  Armature \[-\]$'
expect_line "$work/fixture.txt" '^    Bone \[LimbNode\]$'
expect_line "$work/fixture.txt" '^    Cube \[Mesh\]$'
expect_line "$work/fixture.txt" '^material Material \[VykSurface(Lambert|Phong)\]$'
expect_line "$work/fixture.txt" '^animation stack .+: 1 layer\(s\)'

# What an import reported, each message with its severity: the example makes
# the issue log and prints the messages of its import (here a statement the
# OBJ reader does not know).
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nzz odd\nf 1 2 3\n' > "$work/warned.obj"
"$print" "$work/warned.obj" > "$work/warned.txt" || fail "PrintScene on warned.obj"
expect_line "$work/warned.txt" '^warning: Reading or writing file\. Object not supported : zz$'

# The scene made in code, saved in both formats and read back. COLLADA keeps
# no stack name or time span: its reader makes one stack of the animations.
"$work/examples/MakeScene" "$work/square" || fail "MakeScene"
for file in square.vyk square.dae; do
    "$print" "$work/$file" > "$work/$file.txt" || fail "PrintScene on $file"
    expect_line "$work/$file.txt" '^  Square \[Mesh\]$'
    expect_line "$work/$file.txt" '^material Red \[VykSurfacePhong\]$'
    expect_line "$work/$file.txt" '^animation stack .+: 1 layer\(s\)'
done
expect_line "$work/square.vyk.txt" '^animation stack Turn: 1 layer\(s\), 0 s to 2 s$'

# The same example built with pkg-config's flags alone.
export PKG_CONFIG_PATH=$(dirname "$pc")
read -r -a flags <<< "$(pkg-config --cflags --libs vyksdk)"
# A program links what it uses by ordinary references: neither the package nor
# pkg-config makes the linker keep symbols of its own.
[[ " ${flags[*]} " != *--undefined* ]] || fail "pkg-config's flags hold --undefined: ${flags[*]}"
! grep -rq -- --undefined "$(dirname "$config")" || fail "the CMake package passes --undefined"
$launcher "$compiler" -std=c++20 "$root/examples/PrintScene.cpp" "${flags[@]}" -o "$work/PrintScenePc" \
    > "$work/pc.log" 2>&1 || { cat "$work/pc.log" >&2; fail "PrintScene with pkg-config's flags"; }
# A shared SDK is found beside the prefix's other libraries.
LD_LIBRARY_PATH=$(dirname "$(dirname "$pc")")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
    "$work/PrintScenePc" "$root/tests/data/collada/box_nested_animation.dae" > "$work/pc.txt" ||
    fail "PrintScene built with pkg-config"
cmp -s "$work/fixture.txt" "$work/pc.txt" || fail "the two builds of PrintScene print different trees"

# pkg-config's flags hide no system header: a consumer that includes <crypt.h>
# gets the C library's. It prints the versions the headers and the library
# give, which agree with the package's.
cat > "$work/consumer.cpp" <<'CPP'
#include <crypt.h>

#include "vyksdk/foundation/VykVersion.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstdio>

static_assert(sizeof(crypt_data) > 0, "<crypt.h> is the C library's");

int main()
{
    std::printf("%s %d.%d.%d %s %s\n", VYK_SDK_VERSION_STRING, VYK_SDK_VERSION_MAJOR, VYK_SDK_VERSION_MINOR,
                VYK_SDK_VERSION_PATCH, VYK_SDK_CREATOR_VERSION, VykManager::GetVersion(false));
}
CPP
$launcher "$compiler" -std=c++20 "$work/consumer.cpp" "${flags[@]}" -o "$work/consumer" \
    > "$work/consumer.log" 2>&1 || { cat "$work/consumer.log" >&2; fail "a consumer including <crypt.h> with pkg-config's flags"; }
LD_LIBRARY_PATH=$(dirname "$(dirname "$pc")")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
    "$work/consumer" > "$work/consumer.txt" || fail "the consumer including <crypt.h>"
read -r version numbers creator runtime < "$work/consumer.txt"
[ "$version" = "$numbers" ] || fail "VYK_SDK_VERSION_STRING $version, but the numbers say $numbers"
[ "$creator" = "$runtime" ] || fail "VYK_SDK_CREATOR_VERSION $creator, but VykManager::GetVersion() says $runtime"
[ "$(pkg-config --modversion vyksdk)" = "$version" ] || fail "vyksdk.pc says $(pkg-config --modversion vyksdk), VykVersion.h $version"
grep -q "^set(PACKAGE_VERSION \"$version\")" "$(dirname "$config")/VykSdkConfigVersion.cmake" ||
    fail "the CMake package's version is not $version"
echo "package: installed with its licence and every target's headers, examples built with find_package and pkg-config and showing the issue log, versions agree"
