#!/usr/bin/env bash
# Builds and runs the tests under a sanitizer, in its own build folder next to the normal one:
#   scripts/sanitizers.sh address   ASan + UBSan, build-asan: every unit and integration test
#   scripts/sanitizers.sh thread    TSan, build-tsan: the concurrency tests only
# The concurrency tests are those with the CTest label `concurrency`: tests/CMakeLists.txt gives it to
# the tests of each program that run threads against each other (add a new one to its patterns there).
# Any report fails the run. Nothing in the product's code is suppressed; tests/sanitizers/ holds the few
# suppressions for libraries we only call (each one says why).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitizer="${1:?usage: $0 address|thread}"
jobs="${JOBS:-$(nproc)}"
supp="$PWD/tests/sanitizers"

case "$sanitizer" in
    address) preset=asan ;;
    thread)  preset=tsan ;;   # its test preset selects the label
    *) echo "unknown sanitizer '$sanitizer' (address or thread)" >&2; exit 2 ;;
esac

cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1:history_size=4"

run=(ctest --preset "$preset" -j "$jobs")
if [ -n "${DISPLAY:-}" ]; then
    "${run[@]}"
else
    xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
fi
