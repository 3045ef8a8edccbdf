#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test. The tests that open
# native windows run on a private Xvfb server started here.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" "$root/build" Release
jobs=$(nproc 2>/dev/null || echo 2)

display=""
for n in $(seq 90 140); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
export DISPLAY="$display"
export TALVANE_ARTIFACTS="${TALVANE_ARTIFACTS:-$root/build/artifacts}"
mkdir -p "$TALVANE_ARTIFACTS"

cd "$root/build"
ctest --output-on-failure --parallel "$jobs" --timeout 300 "$@"
