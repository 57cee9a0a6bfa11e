#!/usr/bin/env bash
# Builds Quarn and every test under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer, each in a build
# folder of its own, and runs the whole test suite in each. Every sanitizer
# report ends the test process with an error, so a suite passes only when no
# test leaks, overruns, races or meets undefined behaviour.
#
#   bash Tools/run-sanitizer-suites.sh [address|thread|all]    (default all)
#
# Environment: QUARN_ASAN_BUILD (default build-asan), QUARN_TSAN_BUILD
# (default build-tsan), QUARN_JOBS (parallel compiles and tests). Packages
# are installed as by build.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

which="${1:-all}"
case "$which" in
    address|thread|all) ;;
    *) echo "usage: bash Tools/run-sanitizer-suites.sh [address|thread|all]" >&2; exit 2 ;;
esac

# The collector behind managed code scans thread stacks for references: keep
# frames on the real stack. Leaks are checked at the end of every test.
# GCC 12's sanitizer runtime guesses the extent of a block of dynamic
# thread-local storage (a library loaded at run time, such as Mesa's driver)
# from a header that glibc 2.36 no longer writes: a block that malloc placed
# 16 bytes into a page is given the extent of whatever lies before it, and the
# leak checker's tracer dies reading it at exit ("Tracer caught signal 11").
# Without the interception those blocks are found as what they are, heap
# blocks that each thread's TLS vector points to.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=0:detect_leaks=1:intercept_tls_get_addr=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/Tools/lsan-suppressions.txt}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# Reports that lie wholly inside a third-party library are suppressed (see
# the file for each entry and why).
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1:suppressions=$PWD/Tools/tsan-suppressions.txt}"

# ThreadSanitizer's runtime expects the address layout of a kernel with at
# most 28 random mmap bits; with more, run the tests without address
# randomisation.
run_tests() {
    local folder="$1" sanitize="$2"
    local prefix=()
    if [ "$sanitize" = thread ] && [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ] \
        && command -v setarch >/dev/null 2>&1; then
        prefix=(setarch "$(uname -m)" -R)
    fi
    QUARN_BUILD_DIR="$folder" QUARN_CMAKE_ARGS="-DQUARN_SANITIZE=$sanitize" "${prefix[@]}" bash build.sh test
}

status=0
if [ "$which" = address ] || [ "$which" = all ]; then
    echo "== AddressSanitizer and UndefinedBehaviorSanitizer (${QUARN_ASAN_BUILD:-build-asan})"
    run_tests "${QUARN_ASAN_BUILD:-build-asan}" "address,undefined" || status=1
fi
if [ "$which" = thread ] || [ "$which" = all ]; then
    echo "== ThreadSanitizer (${QUARN_TSAN_BUILD:-build-tsan})"
    run_tests "${QUARN_TSAN_BUILD:-build-tsan}" thread || status=1
fi
exit $status
