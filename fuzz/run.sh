#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer and runs each for a
# bounded time. Exits non-zero when a target crashes, leaks or hangs.
#   fuzz/run.sh [seconds per target, default 60] [build directory]
set -eu

seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-$here/../build-fuzz}
timeout_per_input=10

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target xml_load_fuzz query_fuzz expression_compile_fuzz \
  model_compile_fuzz server_fuzz

status=0
for pair in xml_load_fuzz:xml query_fuzz:query expression_compile_fuzz:expression \
    model_compile_fuzz:xml server_fuzz:server; do
  target=${pair%%:*}
  seeds=$here/corpus/${pair##*:}
  work=$build/corpus/${pair##*:}
  artifacts=$build/artifacts/$target/
  dict=$here/$target.dict
  [ -f "$dict" ] || dict=$here/model.dict
  mkdir -p "$work" "$artifacts"
  echo "== $target for ${seconds}s"
  if ! "$build/$target" -max_total_time="$seconds" -timeout="$timeout_per_input" \
      -rss_limit_mb=2048 -dict="$dict" -artifact_prefix="$artifacts" \
      -print_final_stats=1 "$work" "$seeds"; then
    echo "$target failed; reproducer in $artifacts" >&2
    status=1
  fi
done
exit $status
