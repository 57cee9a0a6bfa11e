#!/usr/bin/env bash
# Builds every fuzz target of Tools/Fuzz with Debian's clang (libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, every report fatal) and
# runs each for a bounded time. Not part of CI.
#
#   bash Tools/Fuzz/run-fuzz.sh [seconds per target] [target ...]
#
# Without target names every target runs (default 120 seconds each).
# Environment: QUARN_FUZZ_BUILD (build folder, default build-fuzz),
# QUARN_FUZZ_JOBS (parallel fuzzing processes per target, default 1),
# QUARN_JOBS (parallel compiles).
# Each target's corpus lives in $QUARN_FUZZ_BUILD/corpus/<target> and grows
# from run to run (seeded by the target itself the first time); crashes are
# written to $QUARN_FUZZ_BUILD/crashes/<target>. The script exits non-zero when
# a target failed to build or found a fault.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${QUARN_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-120}"
shift || true
jobs="${QUARN_FUZZ_JOBS:-1}"

# Debian's clang and its libFuzzer runtime.
missing=()
for package in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# The engine libraries, instrumented for coverage, addresses and undefined
# behaviour, and the fuzz targets linked against them.
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUARN_SANITIZE=address,undefined -DQUARN_FUZZ=ON \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" --target QuarnFuzzTargets -j "${QUARN_JOBS:-$(nproc)}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for program in "$build"/bin/fuzz/*Fuzz; do
        targets+=("$(basename "$program")")
    done
fi

# The collector behind managed code scans stacks: keep frames on the real stack.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

# Targets whose inputs or seeds differ from the defaults (65536-byte inputs,
# 10 seconds a run, seeds written by the target itself).
max_len_of() {
    case "$1" in
        Texture2DFuzz) echo 8192 ;;
        TextureDecompressionFuzz) echo 40000 ;;
        SpriteOutlineFuzz) echo 4200 ;;
        LightingAssetFuzz|MeshFuzz|BinarySubProgramFuzz|SpriteFuzz) echo 4096 ;;
        ShaderTextFuzz|ShaderAssetFuzz) echo 16384 ;;
        *) echo 65536 ;;
    esac
}
timeout_of() {
    case "$1" in
        Texture2DFuzz|SpriteOutlineFuzz) echo 20 ;;
        *) echo 10 ;;
    esac
}
asan_options_of() {
    case "$1" in
        # A stored texture may ask for up to 2 GiB of zero-filled pixels (a
        # readable texture without bytes). Allocations above 256 MiB fail
        # instead (the reader then refuses the texture for want of memory, a
        # path worth fuzzing too), so that no run spends its time filling
        # gigabytes.
        Texture2DFuzz) echo "$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=256" ;;
        *) echo "$ASAN_OPTIONS" ;;
    esac
}
write_seeds() {
    local name="$1" target="$2" corpus="$3"
    case "$name" in
        SpriteOutlineFuzz)
            # A 16 x 16 disc-like blob with hole detection, a 64 x 64 checker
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
            ;;
        *) QUARN_FUZZ_WRITE_SEEDS="$corpus" ASAN_OPTIONS="$(asan_options_of "$name")" "$target" -runs=0 "$corpus" ;;
    esac
}

failed=()
for name in "${targets[@]}"; do
    target="$build/bin/fuzz/$name"
    if [ ! -x "$target" ]; then
        echo "No fuzz target $name in $build/bin/fuzz" >&2
        failed+=("$name")
        continue
    fi
    corpus="$build/corpus/$name"
    crashes="$build/crashes/$name"
    mkdir -p "$corpus" "$crashes"
    # Writing the seeds runs them: a fault there fails the target, and the
    # others still run.
    if [ -z "$(ls -A "$corpus")" ] && ! (cd "$crashes" && write_seeds "$name" "$target" "$corpus"); then
        failed+=("$name")
        continue
    fi
    parallel=()
    if [ "$jobs" -gt 1 ]; then
        parallel=(-jobs="$jobs" -workers="$jobs")
    fi
    echo "== $name: $seconds seconds"
    # Parallel jobs log to fuzz-<n>.log in the working folder: keep them with
    # the crashes.
    if ! (cd "$crashes" && ASAN_OPTIONS="$(asan_options_of "$name")" "$target" -max_total_time="$seconds" \
            -timeout="$(timeout_of "$name")" -rss_limit_mb=2048 -max_len="$(max_len_of "$name")" \
            "${parallel[@]}" -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus"); then
        failed+=("$name")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzz targets that failed: ${failed[*]}" >&2
    exit 1
fi
echo "Every fuzz target ran $seconds seconds without a fault: ${targets[*]}"
