#!/usr/bin/env bash
# Checks the README's "Public API" section against the tree: every header it
# lists exists, and with a prefix, is installed there; the section lists at
# least the classes of "Start here".
#   scripts/check-public-api.sh [PREFIX]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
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
echo "public API: ${#headers[@]} headers listed${prefix:+ and installed}"
