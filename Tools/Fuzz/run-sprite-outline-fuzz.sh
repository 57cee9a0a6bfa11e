#!/usr/bin/env bash
# Builds the sprite outline fuzz target (generation, simplification and
# triangulation over alpha bitmaps up to 64 x 64) with clang (libFuzzer and
# AddressSanitizer) and runs it for a bounded time. Not part of CI.
#
#   Tools/Fuzz/run-sprite-outline-fuzz.sh [seconds]       (default 120)
#
# Environment: QUARN_FUZZ_BUILD (build folder, default build-fuzz),
# QUARN_FUZZ_JOBS (parallel fuzzing processes, default 1).
# The corpus lives in $QUARN_FUZZ_BUILD/sprite-outline-corpus and grows from
# run to run; crashes are written to $QUARN_FUZZ_BUILD/sprite-outline-crashes.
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
cmake --build "$build" --target SpriteOutlineFuzz
target="$build/bin/SpriteOutlineFuzz"

corpus="$build/sprite-outline-corpus"
crashes="$build/sprite-outline-crashes"
mkdir -p "$corpus" "$crashes"
if [ -z "$(ls -A "$corpus")" ]; then
    # Seeds: a 16 x 16 disc-like blob with hole detection, a 64 x 64 checker
    # with automatic detail, and a 9 x 9 ring.
    python3 - "$corpus" <<'PY'
import os, sys
folder = sys.argv[1]
def seed(name, header, alpha):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(header) + bytes(alpha))
seed("blob", [15, 15, 0, 1, 60, 1], [255 if (x - 8) ** 2 + (y - 8) ** 2 < 40 else 0 for y in range(16) for x in range(16)])
seed("checker", [63, 63, 100, 2, 250, 3], [255 if (x // 4 + y // 4) % 2 else 0 for y in range(64) for x in range(64)])
seed("ring", [8, 8, 0, 0, 0, 255], [0 if 2 <= x <= 6 and 2 <= y <= 6 else 200 for y in range(9) for x in range(9)])
PY
fi

parallel=()
if [ "$jobs" -gt 1 ]; then
    # Each job logs to fuzz-<n>.log in the current folder: keep them in the
    # build folder.
    cd "$build"
    parallel=(-jobs="$jobs" -workers="$jobs")
fi
"$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=4200 \
    "${parallel[@]}" -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus"
