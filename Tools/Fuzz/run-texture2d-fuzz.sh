#!/usr/bin/env bash
# Builds the Texture2D reader's fuzz target with clang (libFuzzer and
# AddressSanitizer) and runs it for a bounded time. Not part of CI.
#
#   Tools/Fuzz/run-texture2d-fuzz.sh [seconds]       (default 120)
#
# Environment: QUARN_FUZZ_BUILD (build folder, default build-fuzz),
# QUARN_FUZZ_JOBS (parallel fuzzing processes, default 1).
# The corpus lives in $QUARN_FUZZ_BUILD/texture2d-corpus and grows from run to
# run; crashes are written to $QUARN_FUZZ_BUILD/texture2d-crashes.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${QUARN_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-120}"
jobs="${QUARN_FUZZ_JOBS:-1}"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is needed (apt-get install -y clang)" >&2
    exit 1
fi

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUARN_SANITIZE=address -DQUARN_FUZZ=ON \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" --target Texture2DFuzz
target="$build/bin/Texture2DFuzz"

corpus="$build/texture2d-corpus"
crashes="$build/texture2d-crashes"
mkdir -p "$corpus" "$crashes"
if [ -z "$(ls -A "$corpus")" ]; then
    QUARN_FUZZ_WRITE_SEEDS="$corpus" "$target" -runs=0 "$corpus"
fi

parallel=()
if [ "$jobs" -gt 1 ]; then
    cd "$build"
    parallel=(-jobs="$jobs" -workers="$jobs")
fi
# A stored texture may ask for up to 2 GiB of zero-filled pixels (a readable
# texture without bytes). Allocations above 256 MiB fail instead (the reader
# then refuses the texture for want of memory, a path worth fuzzing too), so
# that no run spends its time filling gigabytes.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1:max_allocation_size_mb=256"
"$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
    "${parallel[@]}" -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus"
