#!/usr/bin/env bash
# Runs every end-to-end test of the real window under a private X server.
#   run_e2e.sh PATH/TO/welm E2E_DIR [FILE_PATTERN]
set -euo pipefail
export WELM_PROGRAM=$1
exec xvfb-run -a -s "-screen 0 1920x1080x24" python3 -m unittest discover -s "$2" -p "${3:-test_*.py}" -v
