# Shared by run.sh and test.sh: installs what is missing, then configures and builds.
set -euo pipefail

VYK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VYK_PACKAGES=(build-essential cmake ninja-build ccache pkg-config
              libgtest-dev libgmock-dev libbenchmark-dev
              zlib1g-dev libdeflate-dev libxml2-dev libminizip-dev libimath-dev
              gzip ncompress
              lib3ds-dev     # tests only: a second reader of the 3DS files the toolkit writes
              assimp-utils   # tests only: a second reader of exported files
              python3-tinyobjloader # tests only: a second reader of exported OBJ files
              python3-collada opencollada-tools docbook5-xml # tests only: COLLADA checks
              python3-ezdxf unzip # tests only: DXF and zip checks
              libassimp-dev) # benchmarks only: import speed compared with a second reader

vyk_install_missing() {
    local missing=()
    for pkg in "${VYK_PACKAGES[@]}" "$@"; do
        if [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" != "install ok installed" ]; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}" >&2
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq >&2
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
    fi
}

# VYK_JOBS caps the parallel jobs (default: every core).
vyk_jobs() {
    echo "${VYK_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# vyk_build BUILD_DIR [cmake options...]
vyk_build() {
    local dir=$1; shift
    cmake -S "$VYK_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >&2
    cmake --build "$dir" -j "$(vyk_jobs)" >&2
}
