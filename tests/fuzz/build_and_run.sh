#!/bin/sh
# Builds one of the data-file fuzzers with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a bounded time.
#
#   tests/fuzz/build_and_run.sh <outdir> [<seed dir>] [<seconds>] [<target>]
#
# <outdir>   gets the fuzzer, its working corpus and any crash files
#            (<outdir>/<target>/ for every target but the model loader)
# <seed dir> files of the target's kind in it are copied into the corpus:
#            *.3do for input3do (next to seeds made by make_seeds), *.ini
#            for ini, *.bmp for bmp, *.wav for wav
# <seconds>  total fuzzing time, 60 if not given
# <target>   input3do (the model loader, the default), ini (the init.ini
#            reader), bmp or wav (our picture and sound readers, differential:
#            what they accept is loaded through the game's own path; wav
#            plays it through the library's mixer on ALSA's null device,
#            which needs an X display in DISPLAY)
# Exits non-zero when the build fails or the fuzzer finds a crash, a leak,
# undefined behaviour or an input whose result breaks the fuzzer's checks.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 <outdir> [<seed dir>] [<seconds>] [input3do|ini|bmp|wav]" >&2
  exit 2
fi
OUT=$1
SEEDS=${2:-}
SECONDS_TO_RUN=${3:-60}
TARGET=${4:-input3do}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
CXX=${FUZZ_CXX:-clang++}

FLAGS="-std=c++17 -g -O1 -Wall -Wextra -fno-sanitize-recover=undefined -I$ROOT/assets -I$ROOT/tools -I$ROOT/tests/support -I$HERE"
FUZZ="-fsanitize=fuzzer,address,undefined"
case "$TARGET" in
  input3do)
    BIN=fuzz_input3do; PATTERN='*.3do'; MAXLEN=65536
    ;;
  ini)
    OUT=$OUT/ini; BIN=fuzz_ini; PATTERN='*.ini'; MAXLEN=4096
    ;;
  bmp)
    OUT=$OUT/bmp; BIN=fuzz_bmp; PATTERN='*.bmp'; MAXLEN=262144
    ;;
  wav)
    OUT=$OUT/wav; BIN=fuzz_wav; PATTERN='*.wav'; MAXLEN=131072
    ;;
  *)
    echo "$0: unknown target '$TARGET'" >&2
    exit 2
    ;;
esac
mkdir -p "$OUT/corpus" "$OUT/crashes"

case "$TARGET" in
  input3do)
    $CXX $FLAGS $FUZZ "$ROOT/assets/input3DO.cpp" "$ROOT/assets/datafile.cpp" \
      "$HERE/fuzz_input3do.cpp" -o "$OUT/$BIN"
    $CXX $FLAGS "$HERE/make_seeds.cpp" -o "$OUT/make_seeds"
    "$OUT/make_seeds" "$OUT/corpus"
    ;;
  ini)
    $CXX $FLAGS $FUZZ "$ROOT/assets/inputINI.cpp" "$ROOT/assets/datafile.cpp" \
      "$HERE/fuzz_ini.cpp" -o "$OUT/$BIN"
    ;;
  bmp|wav)
    # Differential: what the reader accepts is loaded through the game's
    # own path, with the graphics library.
    DEFINE=-DFUZZ_$(echo "$TARGET" | tr a-z A-Z)
    $CXX $FLAGS $FUZZ $DEFINE "$ROOT/assets/headercheck.cpp" "$ROOT/assets/media.cpp" "$HERE/fuzz_media.cpp" \
      $(pkg-config --cflags --libs allegro) -o "$OUT/$BIN"
    # Seeds of what the game's own files do not use: paletted pictures,
    # 8-bit and stereo sounds, padded chunks, chunks after the data.
    $CXX $FLAGS "$HERE/make_seeds.cpp" -o "$OUT/make_seeds"
    "$OUT/make_seeds" "$OUT/corpus" "$TARGET"
    ;;
esac

found=0
if [ -n "$SEEDS" ] && [ -d "$SEEDS" ]; then
  for f in "$SEEDS"/$PATTERN; do
    [ -f "$f" ] || continue
    cp "$f" "$OUT/corpus/"
    found=$((found + 1))
  done
fi
echo "$BIN: $found file(s) from '${SEEDS}' as seeds, running ${SECONDS_TO_RUN}s"

# libFuzzer exits non-zero on any finding and leaves crash-* in crashes/.
# A hang is an input that uses more than 10 s of CPU time (cpu_limit.h):
# CPU time, not wall time, so that a busy machine, where an honest input
# waits for the CPU, stops no run. libFuzzer's own limit counts wall time;
# it stays as a backstop for an input that blocks without using the CPU,
# far above the slowest honest input seen on a busy machine (1.3 s).
"$OUT/$BIN" -max_total_time="$SECONDS_TO_RUN" -timeout=600 -rss_limit_mb=2048 \
  -max_len="$MAXLEN" -print_final_stats=1 -artifact_prefix="$OUT/crashes/" "$OUT/corpus"
