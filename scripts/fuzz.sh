#!/usr/bin/env bash
# Runs every libFuzzer target (build-fuzz: clang, ASan + UBSan) for a fixed number of inputs from a
# fixed seed, starting from the committed corpus; any finding fails the run and is left in
# build-fuzz/fuzz-findings/. Fix it, then add the input to tests/fuzz/corpus/ (see tests/fuzz/README.md).
#   FUZZ_RUNS  inputs per target (default 50000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
runs="${FUZZ_RUNS:-50000}"

cmake --preset fuzz   # binaryDir build-fuzz
targets=$(cmake --build "$build" --target help | grep -o 'nimbravox_fuzz_[A-Za-z0-9_]*' | grep -v '_replay$' | sort -u)
[ -n "$targets" ] || { echo "no fuzz targets" >&2; exit 1; }
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target $targets

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
findings="$build/fuzz-findings"
mkdir -p "$findings"

found=0
for name in $targets; do
    target="$build/$name"
    corpus="tests/fuzz/corpus/${name#nimbravox_fuzz_}"
    scratch="$(mktemp -d)"   # new inputs stay out of the committed corpus
    echo "== $name: $runs inputs"
    if ! (cd "$scratch" && "$OLDPWD/$target" -runs="$runs" -seed=1 -max_len=8192 -timeout=10 \
              -artifact_prefix="$OLDPWD/$findings/$name-" "$scratch" "$OLDPWD/$corpus"); then
        found=1
    fi
    rm -rf "$scratch"
done
exit $found
