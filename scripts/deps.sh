# Sourced by the other scripts: installs with apt-get only the Debian packages that are missing.
# Packages the build and the tests need.
TOVALUX_BUILD_PACKAGES="cmake ninja-build g++ pkg-config ccache qt6-base-dev fonts-nanum qt6-translations-l10n nlohmann-json3-dev zlib1g-dev libzip-dev libmspack-dev libsodium-dev libgtest-dev libgmock-dev xvfb xauth xdotool dpkg-dev"

ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures (once) and builds a build folder: build_tree DIR [cmake options...]
# Options after "--" go to the build step (for example: -- --target NAME...).
build_tree() {
    local dir="$1"
    shift
    local configure=() build=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do configure+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    build=("$@")
    # Paths below the checkout are hashed relative to it, so another clone reuses the cache.
    export CCACHE_BASEDIR="$TOVALUX_ROOT"
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$TOVALUX_ROOT" -B "$dir" -G Ninja "${configure[@]}"
    fi
    cmake --build "$dir" "${build[@]}"
}
