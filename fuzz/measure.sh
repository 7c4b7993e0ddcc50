#!/usr/bin/env bash
# Runs every fuzz target for a fixed time, each pinned to a core of its own,
# from the seeds and regression inputs, with the flags CI uses, and prints a
# line per target: executions, executions a second, and libFuzzer's final
# coverage (cov: edges, ft: features).
#   fuzz/measure.sh BUILD_DIR SECONDS WORK_DIR [FIRST_CORE]
# BUILD_DIR holds the fuzz_<target> programs (build/fuzz/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$1 seconds=$2 work=$3 core=${4:-0}
targets=(peltra_gif peltra_png lzw_decoder orvaq dorn_vik peltra_sprites peltra_fit peltra_reverse peltra_border)
rm -rf "$work"
python3 fuzz/make_seeds.py "$work/seeds"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target" "$work/seeds/$target"
  cp -r "$work/seeds/$target/." fuzz/regressions/$target/. "$work/$target/"
  dict=()
  [ "$target" = peltra_gif ] && dict=(-dict=fuzz/gif.dict)
  taskset -c "$core" "$bin/fuzz_$target" "$work/$target" "${dict[@]}" -max_len=4096 \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$work/$target-" \
    -print_final_stats=1 > "$work/$target.log" 2>&1 &
  pids+=($!)
  core=$((core + 1))
done
status=0
for k in "${!pids[@]}"; do
  wait "${pids[$k]}" || status=1
  log="$work/${targets[$k]}.log"
  runs=$(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  speed=$(grep -o 'average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  last=$(grep -E '(pulse|NEW|REDUCE|DONE|INITED) +cov:' "$log" | tail -n 1 || true)
  cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*$' || true)
  ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*$' || true)
  printf '%-12s %10s runs %7s exec/s  cov %5s  ft %6s\n' "${targets[$k]}" "$runs" "$speed" "$cov" "$ft"
  grep -q 'ERROR: libFuzzer\|==ERROR\|property failed\|runtime error' "$log" && echo "  ${targets[$k]} found a fault: $log"
done
exit $status
