#!/usr/bin/env bash
# Builds every fuzz target of Tools/Fuzz with Debian's clang (libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, every report fatal) and
# runs each for a time budget of its own: a night's campaign is one command.
# Not part of CI.
#
#   bash Tools/Fuzz/run-fuzz.sh [seconds per target] [target ...]
#
# Without target names every target runs (default 120 seconds each).
# Environment: QUARN_FUZZ_BUILD (build folder, default build-fuzz),
# QUARN_FUZZ_PARALLEL (targets fuzzed at the same time, default 1),
# QUARN_FUZZ_JOBS (parallel fuzzing processes per target, default 1),
# QUARN_JOBS (parallel compiles).
# Each target's corpus lives in $QUARN_FUZZ_BUILD/corpus/<target> and grows
# from run to run (seeded by the target itself the first time, with files
# the project's own writers make); crashes are written to
# $QUARN_FUZZ_BUILD/crashes/<target> and the run's log to
# $QUARN_FUZZ_BUILD/logs/<target>.log. The run ends with a table of each
# target's figures (runs, runs per second, coverage, corpus, peak memory).
# The script exits non-zero when a target failed to build or found a fault.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${QUARN_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-120}"
shift || true
jobs="${QUARN_FUZZ_JOBS:-1}"
parallel_targets="${QUARN_FUZZ_PARALLEL:-1}"
case "$seconds" in ''|*[!0-9]*) echo "run-fuzz.sh: the time budget must be a whole number of seconds" >&2; exit 2 ;; esac
case "$parallel_targets" in ''|0|*[!0-9]*) echo "run-fuzz.sh: QUARN_FUZZ_PARALLEL must be at least 1" >&2; exit 2 ;; esac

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
        PolygonColliderFuzz) echo 4096 ;;
        LightingAssetFuzz|MeshFuzz|BinarySubProgramFuzz|SpriteFuzz|BaseLibTextFuzz|TextAssetFuzz|AnimationCurveFuzz|ParticleSystemFuzz|CanvasFuzz|UIFieldsFuzz) echo 4096 ;;
        AnimationClipFuzz|AnimatorControllerFuzz|ProceduralMaterialFuzz) echo 8192 ;;
        ShaderTextFuzz|ShaderAssetFuzz) echo 16384 ;;
        # Whole font files: the built-in font's is about 400 KiB.
        FontFuzz) echo 524288 ;;
        # Settings and up to 4096 UTF-16 code units.
        RichTextFuzz) echo 8204 ;;
        SceneLoadFuzz) echo 8192 ;;
        # Timelines of a few hundred steps.
        TouchTimelineFuzz) echo 16384 ;;
        # Network packets: a message, a call or a host list of a few KiB.
        NetPacketFuzz) echo 8192 ;;
        # Sample banks from the writer's seeds: a few KiB each.
        SampleBankFuzz) echo 65536 ;;
        # Cooked meshes from the kit's seeds: up to a few KiB each.
        PhysicsMeshFuzz) echo 16384 ;;
        *) echo 65536 ;;
    esac
}
timeout_of() {
    case "$1" in
        Texture2DFuzz|SpriteOutlineFuzz|FontFuzz|RichTextFuzz) echo 20 ;;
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
        # The player's engine runs for the whole process and the managed
        # runtime's metadata and objects live in the collector's heap, which
        # the leak checker does not scan (the collector shows its blocks only
        # at the runtime's clean-up, which a fuzzing process never reaches):
        # every one of them would count as a leak. The game's save-text
        # and document targets load the engine's and the game's assemblies
        # the same way.
        SceneLoadFuzz|UIFieldsFuzz|GameSaveTextFuzz|GameDocumentFuzz|SaveFileFuzz) echo "$ASAN_OPTIONS:detect_leaks=0" ;;
        *) echo "$ASAN_OPTIONS" ;;
    esac
}
# Every target writes its own seeds when QUARN_FUZZ_WRITE_SEEDS names a
# folder; writing them also runs them once.
write_seeds() {
    local name="$1" target="$2" corpus="$3"
    QUARN_FUZZ_WRITE_SEEDS="$corpus" ASAN_OPTIONS="$(asan_options_of "$name")" "$target" -runs=0 "$corpus"
}

# One target: seeds on an empty corpus, then the fuzzing run. Its output goes
# to its log; its result to <logs>/<target>.result.
fuzz_target() {
    local name="$1"
    local target="$build/bin/fuzz/$name"
    local corpus="$build/corpus/$name"
    local crashes="$build/crashes/$name"
    local log="$build/logs/$name.log"
    mkdir -p "$corpus" "$crashes"
    : > "$log"
    if [ ! -x "$target" ]; then
        echo "No fuzz target $name in $build/bin/fuzz" | tee -a "$log" >&2
        echo missing > "$build/logs/$name.result"
        return
    fi
    # Writing the seeds runs them: a fault there fails the target, and the
    # others still run.
    if [ -z "$(ls -A "$corpus")" ] && ! (cd "$crashes" && write_seeds "$name" "$target" "$corpus") >> "$log" 2>&1; then
        echo "seeds" > "$build/logs/$name.result"
        return
    fi
    local parallel=()
    if [ "$jobs" -gt 1 ]; then
        parallel=(-jobs="$jobs" -workers="$jobs")
    fi
    # Parallel jobs log to fuzz-<n>.log in the working folder: keep them with
    # the crashes.
    if (cd "$crashes" && ASAN_OPTIONS="$(asan_options_of "$name")" "$target" -max_total_time="$seconds" \
            -timeout="$(timeout_of "$name")" -rss_limit_mb=2048 -max_len="$(max_len_of "$name")" \
            "${parallel[@]}" -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus") >> "$log" 2>&1; then
        echo ok > "$build/logs/$name.result"
    else
        echo fault > "$build/logs/$name.result"
    fi
}

# A figure of a target's log: the last value of a final statistic, or of a
# field of libFuzzer's status lines ("cov:", "ft:").
final_stat() {
    grep -a "^stat::$2:" "$1" 2>/dev/null | tail -1 | awk '{print $2}'
}
status_field() {
    grep -a -o "$2: *[0-9]*" "$1" 2>/dev/null | tail -1 | awk '{print $2}'
}

mkdir -p "$build/logs"
echo "== Fuzzing ${#targets[@]} targets, $seconds seconds each, $parallel_targets at a time"
running=0
for name in "${targets[@]}"; do
    rm -f "$build/logs/$name.result"
    if [ "$running" -ge "$parallel_targets" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    echo "-- $name"
    fuzz_target "$name" &
    running=$((running + 1))
done
wait || true

failed=()
printf '%-26s %7s %12s %9s %8s %8s %7s %8s  %s\n' target seconds runs "runs/s" cov features corpus "rss MB" result
for name in "${targets[@]}"; do
    log="$build/logs/$name.log"
    result="$(cat "$build/logs/$name.result" 2>/dev/null || echo fault)"
    corpus_files="$(find "$build/corpus/$name" -type f 2>/dev/null | wc -l)"
    printf '%-26s %7s %12s %9s %8s %8s %7s %8s  %s\n' "$name" "$seconds" \
        "$(final_stat "$log" number_of_executed_units)" "$(final_stat "$log" average_exec_per_sec)" \
        "$(status_field "$log" cov)" "$(status_field "$log" ft)" "$corpus_files" \
        "$(final_stat "$log" peak_rss_mb)" "$result"
    [ "$result" = ok ] || failed+=("$name")
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzz targets that failed (see $build/logs/<target>.log and $build/crashes/<target>): ${failed[*]}" >&2
    exit 1
fi
echo "Every fuzz target ran $seconds seconds without a fault: ${targets[*]}"
