#!/usr/bin/env bash
# Compiles every header of the SDK on its own (a file that includes only that
# header), so each header includes what it uses. Prints the headers that fail
# with their first errors; exits 1 if any does.
#   scripts/check-headers.sh [COMPILER] [WORK_DIR] [INDEX/COUNT]   ($VYK_LAUNCHER: e.g. ccache)
# The compiles are one Ninja build of one edge per header, run with the jobs of
# vyk_jobs. In a kept WORK_DIR, a header whose inclusions and command have not
# changed since it last compiled is not compiled again; without one, a
# temporary folder is used and removed. INDEX/COUNT (e.g. 2/3) checks every
# COUNT-th header from the INDEX-th only, so that several runs share the
# headers (default 1/1: all).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

root=$VYK_ROOT
compiler=${1:-${CXX:-c++}}
work=${2:-}
shard=${3:-1/1}
index=${shard%/*}
count=${shard#*/}
[[ $index =~ ^[0-9]+$ && $count =~ ^[0-9]+$ && $index -ge 1 && $index -le $count ]] ||
    { echo "FAIL: INDEX/COUNT expected, not $shard" >&2; exit 2; }
launcher=${VYK_LAUNCHER:-}
command -v ninja > /dev/null || { echo "FAIL: ninja is needed to compile the headers" >&2; exit 1; }
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
# The include paths of the headers' own dependencies (libxml2, Imath).
dep_flags=$(pkg-config --cflags libxml-2.0 Imath)

# The compiler's own file: a header is compiled again when the compiler
# changes, not only when its command or inclusions do.
compiler_file=$(readlink -f "$(command -v "$compiler")" || true)

cd "$root"
mapfile -t headers < <(find vyksdk -name '*.h' | sort | awk -v i="$index" -v n="$count" '(NR - i) % n == 0')

# One source per header, rewritten only when its text changes so that Ninja
# sees it as it was.
ninja_file=$work/build.ninja.new
{
    printf 'rule check\n'
    printf '  command = %s %s -std=c++20 -fsyntax-only -I\"%s\" %s -MD -MT $out -MF $out.d -x c++ $in && touch $out\n' \
        "$launcher" "$compiler" "$root" "$dep_flags"
    printf '  depfile = $out.d\n  deps = gcc\n  description = $in\n'
} > "$ninja_file"
for header in "${headers[@]}"; do
    source_file=$work/src/$header.cpp
    text="#include \"$header\""
    if [ ! -e "$source_file" ] || [ "$(< "$source_file")" != "$text" ]; then
        mkdir -p "$(dirname "$source_file")"
        printf '%s\n' "$text" > "$source_file"
    fi
    printf 'build ok/%s: check src/%s.cpp%s\n' "$header" "$header" "${compiler_file:+ | $compiler_file}" >> "$ninja_file"
done
mv "$ninja_file" "$work/build.ninja"

start=$SECONDS
status=0
ninja -C "$work" -k 0 -j "$(vyk_jobs)" > "$work/ninja.log" 2>&1 || status=1
if [ $status -ne 0 ]; then
    # Ninja's "FAILED: ok/HEADER" names each failing header; its errors follow.
    awk 'BEGIN { errors = 5 }
         /^FAILED: ok\// { sub(/^FAILED: ok\//, ""); sub(/ +$/, ""); print "FAIL " $0; errors = 0; next }
         /error/ && !/^ninja: / && errors < 5 { print; errors++ }' "$work/ninja.log"
fi
echo "${#headers[@]} headers checked in $((SECONDS - start)) s with $(vyk_jobs) jobs"
exit $status
