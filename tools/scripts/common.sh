# Shared by ./test and ./run: installs what is missing and builds.

PACKAGES=(cmake make g++ clang clang-format pkg-config libsdl2-dev libsdl2-mixer-dev
          libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev libmp3lame-dev
          xvfb xauth xfonts-base xfonts-baekmuk libfreetype-dev libfontconfig-dev fontconfig
          fonts-nanum)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq &&
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
                "${missing[@]}" >/dev/null || { echo "package installation failed"; return 1; }
    fi
}

# Parallel jobs of builds and test runs; VELMORA_JOBS lowers it on a shared machine.
JOBS=${VELMORA_JOBS:-$(nproc)}

# build DIR [cmake options...]
build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G "Unix Makefiles" "$@" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; return 1; }
    cmake --build "$dir" -j "$JOBS" >"$dir.build.log" 2>&1 ||
        { grep -E -A5 'error|Error' "$dir.build.log" | head -80; return 1; }
}
