#!/usr/bin/env bash
# Times the real window with 50, 1,000 and 5,000 generated leads and a search of 20,000 businesses.
#   tests/bench/window_bench.sh [PATH/TO/welm]    (default build/welm)
# WELM_BENCH_SIZES="50 1000 5000", WELM_BENCH_STARTS=5 and WELM_BENCH_SEARCH=20000 (0: no search) choose the sizes.
set -euo pipefail
cd "$(dirname "$0")/../.."
export WELM_PROGRAM=${1:-build/welm}
exec xvfb-run -a -s "-screen 0 1920x1080x24" python3 tests/bench/window_bench.py
