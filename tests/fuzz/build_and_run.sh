#!/bin/sh
# Builds the 3DO loader's fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a bounded time.
#
#   tests/fuzz/build_and_run.sh <outdir> [<seed dir>] [<seconds>]
#
# <outdir>   gets the fuzzer, its working corpus and any crash files
# <seed dir> the game's model files (the data directory's 3do/); *.3do in
#            it are copied into the corpus, next to seeds made by make_seeds
# <seconds>  total fuzzing time, 60 if not given
# Exits non-zero when the build fails or the fuzzer finds a crash, a leak,
# undefined behaviour or a loaded model that breaks the model checks.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 <outdir> [<seed dir>] [<seconds>]" >&2
  exit 2
fi
OUT=$1
SEEDS=${2:-}
SECONDS_TO_RUN=${3:-60}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
CXX=${FUZZ_CXX:-clang++}

mkdir -p "$OUT/corpus" "$OUT/crashes"
FLAGS="-std=c++17 -g -O1 -Wall -Wextra -fno-sanitize-recover=undefined -I$ROOT/assets -I$HERE"

$CXX $FLAGS -fsanitize=fuzzer,address,undefined \
  "$ROOT/assets/input3DO.cpp" "$HERE/fuzz_input3do.cpp" -o "$OUT/fuzz_input3do"
$CXX $FLAGS "$HERE/make_seeds.cpp" -o "$OUT/make_seeds"

"$OUT/make_seeds" "$OUT/corpus"
found=0
if [ -n "$SEEDS" ] && [ -d "$SEEDS" ]; then
  for f in "$SEEDS"/*.3do; do
    [ -f "$f" ] || continue
    cp "$f" "$OUT/corpus/"
    found=$((found + 1))
  done
fi
echo "fuzz_input3do: $found game model(s) from '${SEEDS}' as seeds, running ${SECONDS_TO_RUN}s"

# libFuzzer exits non-zero on any finding and leaves crash-* in crashes/
"$OUT/fuzz_input3do" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$OUT/crashes/" "$OUT/corpus"
