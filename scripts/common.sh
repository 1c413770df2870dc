# Shared by scripts/play, scripts/test, scripts/bench and scripts/package:
# packages and build.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the game, its tests and its benchmarks need. `llvm` brings
# llvm-symbolizer, so sanitizer and fuzzer reports name their functions.
PACKAGES_PLAY="build-essential cmake pkg-config liballegro4-dev liballeggl4-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri xvfb xauth xdotool imagemagick"
PACKAGES_TEST="$PACKAGES_PLAY libxtst-dev libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev libfcl-dev libbullet-dev libcgal-dev libembree-dev valgrind llvm clang-format"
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
    echo "Reading the package lists (apt-get update) ..."
    apt-get update -qq
    # apt-get says each package as it is fetched, unpacked and set up.
    # shellcheck disable=SC2086
    apt-get install -y --no-install-recommends $missing
  else
    echo "Parallax needs these Debian packages first:"
    echo "  sudo apt-get update && sudo apt-get install --no-install-recommends $missing"
    exit 1
  fi
}

# Configures and builds into $1 with the remaining arguments passed to cmake;
# the build's own progress lines ("[ 42%] Building ...") go to the output.
build_into() {
  configure_into "$@"
  build_in "$1"
}
configure_into() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
}
build_in() {
  cmake --build "$1" -j"$(nproc)"
}

# Waits until the file $1 holds a line matching the pattern $2, while the
# process $3 runs; patience as long as a busy machine needs (PATIENCE
# seconds, 300 by default). False when the process ended or patience ran out.
wait_for_line() {
  local file="$1" pattern="$2" pid="$3" end=$((SECONDS + ${PATIENCE:-300}))
  until grep -q -- "$pattern" "$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# Starts a private X server; sets DISPLAY and XVFB_PID. The server picks a
# free display number itself (-displayfd) and writes it once it listens: a
# number guessed from lock files may belong to a server that left none.
# Its screen is 1280x1024x24 unless the first argument names another.
start_xvfb() {
  local numfile
  numfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  # Waited for as long as a busy machine needs; only a server that ends gives up.
  while [ ! -s "$numfile" ]; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      rm -f "$numfile"
      echo "Could not start Xvfb" >&2
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$numfile")"
  rm -f "$numfile"
}

# The sanitizers' settings for running a sanitizer build's tests.
# intercept_tls_get_addr=0: the leak checker's own record of the dynamic
# thread-local blocks of the X and GL libraries goes wrong in the window
# tests (a block "at 0xb3d"), and its tracer then crashes at exit after a
# test has passed; static TLS and every thread's stack are still scanned,
# and no leak hides there (the suppressions file stays as it was).
sanitizer_env() {
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}
