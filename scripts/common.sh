# Shared by scripts/play, scripts/test, scripts/bench and scripts/package:
# packages and build.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the game, its tests and its benchmarks need. `llvm` brings
# llvm-symbolizer, so sanitizer and fuzzer reports name their functions.
PACKAGES_PLAY="build-essential cmake pkg-config liballegro4-dev liballeggl4-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri xvfb xauth xdotool imagemagick"
PACKAGES_TEST="$PACKAGES_PLAY libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev libfcl-dev libbullet-dev libcgal-dev libembree-dev valgrind llvm clang-format"
# Building the Debian package: dpkg-shlibdeps (dpkg-dev) finds the library
# packages, file tells CPack which files are programs. The tests build the
# package too and check it with lintian.
PACKAGES_PACKAGE="build-essential cmake pkg-config liballegro4-dev liballeggl4-dev libgl-dev libglu1-mesa-dev dpkg-dev file"
PACKAGES_TEST="$PACKAGES_TEST dpkg-dev file lintian"

missing_packages() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      printf '%s ' "$p"
    fi
  done
}

# Installs what is missing (as root), or says the exact commands and stops.
# Both ways install the same set: the listed packages without the ones they
# merely recommend.
ensure_packages() {
  local missing
  # shellcheck disable=SC2086
  missing="$(missing_packages $*)"
  missing="${missing% }"
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
  else
    echo "Parallax needs these Debian packages first:"
    echo "  sudo apt-get update && sudo apt-get install --no-install-recommends $missing"
    exit 1
  fi
}

# Configures and builds into $1 with the remaining arguments passed to cmake.
build_into() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

# Starts a private X server; sets DISPLAY and XVFB_PID.
start_xvfb() {
  local n
  for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":$n"
      local i
      for i in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && return 0
        sleep 0.1
      done
      kill "$XVFB_PID" 2>/dev/null
    fi
  done
  echo "Could not start Xvfb" >&2
  return 1
}
