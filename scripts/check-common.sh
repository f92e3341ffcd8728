# What the checks of a built tree share, sourced after their usage line:
# the source tree, the build folder and compiler from the arguments
# (BUILD_DIR [COMPILER]), the compiler launcher ($VYK_LAUNCHER), a work
# folder removed on exit, and fail. The work folder is $VYK_CHECK_DIR when set,
# emptied first: at the same path each run, the launcher's cache finds the
# compiles of the run before.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1
compiler=${2:-${CXX:-c++}}
launcher=${VYK_LAUNCHER:-}
if [ -n "${VYK_CHECK_DIR:-}" ]; then
    work=$VYK_CHECK_DIR
    rm -rf "$work"
    mkdir -p "$work"
else
    work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
