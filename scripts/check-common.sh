# What the checks of a built tree share, sourced after their usage line:
# the source tree, the build folder and compiler from the arguments
# (BUILD_DIR [COMPILER]), the compiler launcher ($VYK_LAUNCHER), a work
# folder removed on exit, and fail.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1
compiler=${2:-${CXX:-c++}}
launcher=${VYK_LAUNCHER:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
