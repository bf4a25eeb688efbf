#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang-14 (ASan+UBSan) in build/fuzz and runs each
# for a bounded time, all at once (another target costs no wall time). Prints executions and
# crashes per target and exits non-zero when a target crashed (a crasher is saved in
# build/fuzz/artifacts/).
#   FUZZ_SECONDS  seconds per target (default 60)
# The figures also land in build/fuzz/results.txt, which scripts/reliability-report.sh reads.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=build/fuzz
targets=(snapshot_decoder actions_decoder event_decoder)

if ! command -v clang++-14 >/dev/null; then
  echo "fuzz.sh: clang++-14 is missing (run scripts/install-deps.sh)" >&2
  exit 1
fi

# Only the decoders and what they link are built; the rest of the project is configured but not compiled.
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DBRELLAN_WERROR=ON -DBRELLAN_BUILD_TESTS=OFF -DBRELLAN_BUILD_BENCH=OFF -DBRELLAN_BUILD_HOST=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

# Crashers of this run only; copy one into fuzz/findings/<target>/ once its fault is mended.
rm -rf "$build/artifacts"
mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
  # libFuzzer adds what it finds to the first corpus folder: a scratch copy, so fuzz/corpus stays the seed set.
  mkdir -p "$build/corpus/$target"
  # (Newer coreutils make `cp -n` fail when it skips a file that is already there.)
  cp -n fuzz/corpus/"$target"/* fuzz/findings/"$target"/* "$build/corpus/$target/" 2>/dev/null || true
  dict=fuzz/$target.dict
  [ -f "$dict" ] || dict=fuzz/json.dict
  (
    rc=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/fuzz/fuzz_$target" "$build/corpus/$target" \
      -dict="$dict" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      >"$build/$target.log" 2>&1 || rc=$?
    echo "$rc" >"$build/$target.rc"
  ) &
done
wait

status=0
: >"$build/results.txt"
for target in "${targets[@]}"; do
  rc=$(cat "$build/$target.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log" | tail -1)
  crashes=$(find "$build/artifacts" -name "$target-*" | wc -l)
  printf '%s executions=%s crashes=%s seconds=%s exit=%s\n' "$target" "${runs:-0}" "$crashes" "$seconds" "$rc" |
    tee -a "$build/results.txt"
  if [ "$rc" != 0 ] || [ "$crashes" != 0 ]; then
    status=1
    tail -40 "$build/$target.log" >&2
  fi
done
exit "$status"
