#!/usr/bin/env bash
# Runs one fuzz target for TALVANE_FUZZ_SECONDS seconds (default 20): seeds from the tree, new
# inputs in a work folder of the build. A crash, a broken invariant, a leak, an input that runs
# over 10 s or a process over 2 GB fails the run; the input is kept in TALVANE_ARTIFACTS (or the
# work folder) for replay: <target> <input>.
# Usage: run_fuzz_target.sh <target> <seed-dir> <work-dir>
set -euo pipefail
target="$1" seeds="$2" work="$3"
artifacts="${TALVANE_ARTIFACTS:-$work}/fuzz"
mkdir -p "$work" "$artifacts"
seed_dirs=()
[[ -d "$seeds" ]] && seed_dirs=("$seeds")
exec "$target" -max_total_time="${TALVANE_FUZZ_SECONDS:-20}" -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$(basename "$target")-" \
    "$work" "${seed_dirs[@]}"
