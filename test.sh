#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test. The tests that open
# native windows run on a private Xvfb server started here.
#
# Arguments (-R regex, ...) go to that ctest run. Without arguments, as CI runs it, two more
# runs follow, each in a build folder of its own:
#   build-asan  the tests without windows (platform, comm, database, app) under ASan and UBSan;
#   build-fuzz  every libFuzzer target of tests/fuzz, TALVANE_FUZZ_SECONDS (default 20) each.
# TALVANE_EXTRA_CHECKS=1 adds them to a run with arguments (the sanitizer run then takes the
# same arguments); TALVANE_EXTRA_CHECKS=0 leaves them out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" "$root/build" Release
jobs=$(nproc 2>/dev/null || echo 2)
extra_checks="${TALVANE_EXTRA_CHECKS:-$(($# == 0))}"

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

# Configures a build folder once with the given options, then builds it. -O1 with line tables
# keeps the instrumented builds quick and their reports readable.
build_tree() {
    local dir="$1"
    shift
    if [[ ! -f "$dir/CMakeCache.txt" ]]; then
        cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "$@"
    fi
    cmake --build "$dir" --parallel "$jobs"
}

status=0
(cd "$root/build" && ctest --output-on-failure --parallel "$jobs" --timeout 300 "$@") || status=1

if [[ "$extra_checks" == 1 ]]; then
    echo "== Tests without windows under AddressSanitizer and UndefinedBehaviorSanitizer"
    build_tree "$root/build-asan" -DTALVANE_SANITIZE=ON -DTALVANE_WITH_GUI=OFF
    (cd "$root/build-asan" &&
        ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1}" \
        LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
        ctest --output-on-failure --parallel "$jobs" --timeout 300 "$@") || status=1

    echo "== Fuzz targets, ${TALVANE_FUZZ_SECONDS:-20} s each"
    CC=clang CXX=clang++ build_tree "$root/build-fuzz" -DTALVANE_FUZZ=ON
    fuzz_timeout=$((${TALVANE_FUZZ_SECONDS:-20} + 120))
    (cd "$root/build-fuzz" &&
        ctest --output-on-failure --parallel "$jobs" --timeout "$fuzz_timeout") || status=1
fi
exit "$status"
