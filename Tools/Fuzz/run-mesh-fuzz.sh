#!/usr/bin/env bash
# Builds the serialized mesh reader's fuzz target with clang (libFuzzer and
# AddressSanitizer) and runs it for a bounded time. Not part of CI.
#
#   Tools/Fuzz/run-mesh-fuzz.sh [seconds]       (default 120)
#
# Environment: QUARN_FUZZ_BUILD (build folder, default build-fuzz),
# QUARN_FUZZ_JOBS (parallel fuzzing processes, default 1).
# The corpus lives in $QUARN_FUZZ_BUILD/mesh-corpus and grows from
# run to run; crashes are written to $QUARN_FUZZ_BUILD/mesh-crashes.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${QUARN_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-120}"
jobs="${QUARN_FUZZ_JOBS:-1}"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is needed (apt-get install -y clang)" >&2
    exit 1
fi

# The engine libraries, instrumented for coverage and addresses, and the
# fuzz target linked against them.
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUARN_SANITIZE=address -DQUARN_FUZZ=ON \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" --target MeshFuzz
target="$build/bin/MeshFuzz"

corpus="$build/mesh-corpus"
crashes="$build/mesh-crashes"
mkdir -p "$corpus" "$crashes"
if [ -z "$(ls -A "$corpus")" ]; then
    QUARN_FUZZ_WRITE_SEEDS="$corpus" "$target" -runs=0 "$corpus"
fi

parallel=()
if [ "$jobs" -gt 1 ]; then
    # Each job logs to fuzz-<n>.log in the current folder: keep them in the
    # build folder.
    cd "$build"
    parallel=(-jobs="$jobs" -workers="$jobs")
fi
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    "${parallel[@]}" -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus"
