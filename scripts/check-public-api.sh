#!/usr/bin/env bash
# Checks the README's "Public API" section against the tree: every header it
# lists exists, and with a prefix, is installed there; the section lists at
# least the classes of "Start here". With a compiler, the README's C++
# snippets, in their order as the body of one function, compile with
# warnings as errors seeing only the headers listed: they are code a reader
# can copy, and those headers are all such a program needs.
#   scripts/check-public-api.sh [--compiler CXX] [PREFIX]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
compiler=""
if [ "${1:-}" = "--compiler" ]; then
    compiler=$2
    shift 2
fi
prefix=${1:-}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The headers named in the section, from its heading to the next one.
mapfile -t headers < <(sed -n '/^## Public API$/,/^## /p' "$root/README.md" |
    grep -o '`vyksdk/[A-Za-z0-9_/]*\.h`' | tr -d '`' | sort -u)
[ ${#headers[@]} -gt 0 ] || fail "README.md: no headers in a \"Public API\" section"
for header in "${headers[@]}"; do
    [ -f "$root/$header" ] || fail "README.md lists $header, which does not exist"
    if [ -n "$prefix" ]; then
        [ -f "$prefix/include/$header" ] || fail "README.md lists $header, which is not installed"
    fi
done
# Matched in the shell: a pipe into "grep -q" can fail under pipefail when
# grep stops reading before the writer is done.
listed() {
    local header
    for header in "${headers[@]}"; do
        [[ $header == */"$1".h ]] && return 0
    done
    return 1
}
for class in VykManager VykScene VykImporter VykExporter VykIOSettings VykNode VykIssueLog; do
    listed "$class" || fail "the public API lists no header of $class"
done
if [ -n "$compiler" ]; then
    snippets=$(awk '/^```cpp$/ { inside = 1; next } /^```/ { inside = 0 } inside' "$root/README.md")
    [ -n "$snippets" ] || fail "README.md holds no C++ snippet"
    program=$({
        printf '#include <cstdio>\n'
        printf '#include "%s"\n' "${headers[@]}"
        printf 'void ReadmeSnippets()\n{\n%s\n}\n' "$snippets"
    })
    # The include paths of the headers' own dependencies (libxml2, Imath).
    # shellcheck disable=SC2046
    if ! output=$(printf '%s\n' "$program" |
                  "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$root" \
                      $(pkg-config --cflags libxml-2.0 Imath) -x c++ - 2>&1); then
        printf '%s\n' "$output" | grep -m 10 'error' >&2 || true
        fail "the README's snippets do not compile with the public headers alone"
    fi
fi
echo "public API: ${#headers[@]} headers listed${prefix:+ and installed}${compiler:+; snippets compiled}"
