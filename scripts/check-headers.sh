#!/usr/bin/env bash
# Compiles every header of the SDK on its own (a file that includes only that
# header), so each header includes what it uses. Prints the headers that fail
# with their first errors; exits 1 if any does.
#   scripts/check-headers.sh [COMPILER]   (default: $CXX, else c++)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

root=$VYK_ROOT
compiler=${1:-${CXX:-c++}}
# The include paths of the headers' own dependencies (libxml2, Imath).
dep_flags=$(pkg-config --cflags libxml-2.0 Imath)
export root compiler dep_flags

check_one() {
    local header=$1 output
    # shellcheck disable=SC2086
    if ! output=$(printf '#include "%s"\n' "$header" |
                  "$compiler" -std=c++20 -fsyntax-only -I"$root" $dep_flags -x c++ - 2>&1); then
        printf 'FAIL %s\n%s\n' "$header" "$(printf '%s\n' "$output" | grep -m 5 'error')"
        return 1
    fi
}
export -f check_one

cd "$root"
mapfile -t headers < <(find vyksdk -name '*.h' | sort)
start=$SECONDS
status=0
# A few headers per shell: one compiler run per header all the same.
printf '%s\n' "${headers[@]}" |
    xargs -P "$(vyk_jobs)" -n 8 bash -c 'failed=0; for h; do check_one "$h" || failed=1; done; exit $failed' _ ||
    status=1
echo "${#headers[@]} headers checked in $((SECONDS - start)) s with $(vyk_jobs) jobs"
exit $status
