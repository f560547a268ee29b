# Shared by scripts/run and scripts/test: Debian packages and the build.
# shellcheck shell=bash
set -euo pipefail

LAPSMITH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export LAPSMITH_ROOT

# Installs the Debian packages from the arguments that are not installed yet.
lapsmith_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

LAPSMITH_BUILD_PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-multimedia-dev qt6-svg-dev libqt6svg6
    libgl-dev fonts-dejavu-core gstreamer1.0-plugins-base gstreamer1.0-plugins-good desktop-file-utils libxcb1-dev python3)

# Configures the build folder $1 with any further CMake arguments.
lapsmith_configure() {
    local dir=$1
    shift
    cmake -S "$LAPSMITH_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# Configures and builds everything (the program, the tests) into the folder $1 with any further
# CMake arguments.
lapsmith_build() {
    lapsmith_configure "$@"
    cmake --build "$1" --parallel "$(nproc)"
}
