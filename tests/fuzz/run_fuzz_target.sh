#!/usr/bin/env bash
# Runs one fuzz target: PROGRAM SEEDS WORK RUNS.
# First every seed on its own, whole (a seed that ever crashed must keep
# passing; each failing one is named, and nothing else runs), then RUNS
# inputs of its own from a fixed seed, so that each run tries the same inputs.
# With WELM_FUZZ_SECONDS set (`make fuzz`) it fuzzes that long instead, keeps
# what it finds in WORK/corpus for the next time, and writes an input that
# crashes into SEEDS, so that it stays in the checked-in corpus.
# Inputs of its own stay below WELM_FUZZ_MAX_LEN bytes (default 8192): the
# large seeds (deep nesting) are run whole, but fuzzing on them would be slow.
set -uo pipefail
program=$1 seeds=$2 work=$3 runs=$4
max_len=${WELM_FUZZ_MAX_LEN:-8192}

# A thread gets 1 MiB of stack on Windows, the product's own platform: with
# no more here, recursion that outside input can drive deep shows up.
ulimit -s 1024

mkdir -p "$work"
failed=()
for seed in "$seeds"/*; do
  "$program" -timeout=30 "$seed" >"$work/seed.log" 2>&1 || { cat "$work/seed.log"; failed+=("$(basename "$seed")"); }
done
if ((${#failed[@]})); then
  echo "Seeds that fail: ${failed[*]}"
  exit 1
fi

if [ -n "${WELM_FUZZ_SECONDS:-}" ]; then
  mkdir -p "$work/corpus"
  exec "$program" -max_total_time="$WELM_FUZZ_SECONDS" -max_len="$max_len" -timeout=30 -report_slow_units=30 -print_final_stats=1 \
    -artifact_prefix="$seeds/crash-" "$work/corpus" "$seeds"
fi

rm -rf "$work/corpus"
mkdir -p "$work/corpus"
exec "$program" -runs="$runs" -seed=1 -max_len="$max_len" -timeout=30 -artifact_prefix="$work/" \
  "$work/corpus" "$seeds"
