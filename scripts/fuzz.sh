#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds.
#   bash scripts/fuzz.sh SECONDS [TARGET...]
# Each target starts from its seed corpus in tests/fuzz/corpus/<target>/ (copied into the build
# folder, so the repository's seeds stay as they are). Prints one line per target with its
# executions and findings; exits non-zero when a target found a crash or a broken property.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz.sh SECONDS [TARGET...]}
shift
build_dir=$(pwd)/${FUZZ_BUILD_DIR:-build-fuzz}
# FUZZ_NO_BUILD=1 runs what was built before, so that several runs can share one build.
if [[ "${FUZZ_NO_BUILD:-}" != 1 ]]; then
  bash scripts/setup.sh
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DKESTRANE_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$build_dir" --target fuzz_all
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(ls tests/fuzz/corpus)
fi
failed=0
for target in "${targets[@]}"; do
  work="$build_dir/corpus/$target"
  mkdir -p "$work" "$build_dir/findings/$target"
  cp -n tests/fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
  log="$build_dir/findings/$target/log.txt"
  status=0
  (cd "$build_dir/findings/$target" &&
    ASAN_OPTIONS=detect_leaks=1 "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 "$work" > "$log" 2>&1) || status=$?
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
  rate=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
  if ((status != 0)); then
    failed=1
    echo "fuzz: $target: FOUND A FAULT after $runs runs (see $log)"
    grep -E 'ERROR|property violated|SUMMARY' "$log" | head -5 || true
  else
    echo "fuzz: $target: $runs runs, $rate exec/s, no findings"
  fi
done
exit $failed
