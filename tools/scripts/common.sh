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
        step "installing packages: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq &&
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
                "${missing[@]}" >/dev/null || { echo "package installation failed"; return 1; }
    fi
}

# Parallel jobs of builds and test runs; VELMORA_JOBS lowers it on a shared machine.
JOBS=${VELMORA_JOBS:-$(nproc)}

# step TEXT: one line as a long step begins.
step() {
    echo "$*"
}

# show_progress LABEL: shows the build's own progress lines ("[ 42%] Building
# ...") read from stdin: on one updating line in a terminal, otherwise as
# plain lines, one whenever the percentage changes.
show_progress() {
    local label=$1 line percent last="" width
    if [ -t 1 ]; then
        width=$(tput cols 2>/dev/null || echo 80)
        ((width > 10)) || width=80
        while IFS= read -r line; do
            [[ $line =~ ^\[\ *([0-9]+)%\] ]] || continue
            line="$label $line"
            printf '\r\033[K%s' "${line:0:width-1}"
        done
        printf '\r\033[K'
    else
        while IFS= read -r line; do
            [[ $line =~ ^\[\ *([0-9]+)%\] ]] || continue
            percent=${BASH_REMATCH[1]}
            [ "$percent" = "$last" ] && continue
            last=$percent
            echo "$label $line"
        done
    fi
}

# build DIR [cmake options...] [--targets TARGET...]: configures and builds
# DIR (only the targets, when given). The whole output goes to
# DIR.configure.log and to BUILD_LOG (default DIR.build.log); the progress
# is shown as it goes.
build() {
    local dir=$1
    shift
    local options=() targets=()
    while (($#)); do
        if [ "$1" = --targets ]; then
            shift
            targets=("$@")
            break
        fi
        options+=("$1")
        shift
    done
    local log=${BUILD_LOG:-$dir.build.log}
    if ((${#targets[@]})); then
        step "building ${targets[*]} in $dir/ (the whole log in $log)"
    else
        step "building $dir/ (the whole log in $log)"
    fi
    cmake -S . -B "$dir" -G "Unix Makefiles" "${options[@]}" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; return 1; }
    local build_args=(--build "$dir" -j "$JOBS")
    ((${#targets[@]})) && build_args+=(--target "${targets[@]}")
    local status=0
    cmake "${build_args[@]}" 2>&1 | tee "$log" | show_progress "  $dir:" || status=${PIPESTATUS[0]}
    if [ "$status" -ne 0 ]; then
        grep -E -A5 'error|Error' "$log" | head -80
        return 1
    fi
}
