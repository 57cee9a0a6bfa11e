#!/usr/bin/env bash
# Runs a test program whole, all its tests in one process in a shuffled
# order: a test that depends on what another left behind, or on running
# alone, fails here. The seed is drawn for each run and printed;
# QUARN_TEST_SEED=N picks it, and the printed command replays the order.
#   bash RunTestProgramShuffled.sh <test program> [gtest options]
set -u
program="$1"
shift
seed="${QUARN_TEST_SEED:-$(( ((RANDOM << 15) | RANDOM) % 99999 + 1 ))}"
echo "Shuffled with seed $seed; to replay: $program --gtest_shuffle --gtest_random_seed=$seed"
exec "$program" --gtest_shuffle --gtest_random_seed="$seed" "$@"
