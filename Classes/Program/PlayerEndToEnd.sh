#!/usr/bin/env bash
# Runs the player as a process on sample data made by SampleData and checks
# its output and exit status.
#   PlayerEndToEnd.sh <bin folder> <case>
# Cases: loose, packed, missing-managers, script-quit, cancelled-quit, forced-quit,
# batchmode.
set -uo pipefail
BIN="$1"
CASE="$2"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/quarn-player-e2e-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share"
mkdir -p "$HOME"
OUT="$WORK/out.txt"

fail() { echo "FAILED ($CASE): $*"; echo "--- player output ---"; cat "$OUT" 2>/dev/null; exit 1; }
has() { grep -qxF -- "$1" "$OUT" || fail "missing line: $1"; }
lacks() { ! grep -qF -- "$1" "$OUT" || fail "unexpected: $1"; }
count() { local n; n=$(grep -cxF -- "$1" "$OUT"); [ "$n" -eq "$2" ] || fail "'$1' seen $n times, expected $2"; }

make_data() { "$BIN/SampleData" "$WORK/bundle" "$@" >/dev/null || fail "SampleData failed"; }
play() { QUARN_BUNDLE="$WORK/bundle" "$BIN/Quarn" "$@" >"$OUT" 2>&1; }

startup_lines() {
  has "-> applicationDidFinishLaunching()"
  has "Initialize engine version: 6.2.7x4"
  count "SampleScript: Awake" 1
  count "SampleScript: Start" 1
}

case "$CASE" in
  loose)
    make_data
    play -frames 5; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    for i in 1 2 3 4 5; do count "SampleScript: Update $i" 1; done
    lacks "SampleScript: Update 6"
    has "-> applicationWillTerminate()"
    count "SampleScript: OnApplicationQuit" 1
    # Headless frames are rendered and shown off-screen.
    has "Player ran 5 frames, 5 presented"
    ;;
  packed)
    make_data -pack
    [ -f "$WORK/bundle/Data/data.quarn3d" ] || fail "no data.quarn3d"
    [ ! -e "$WORK/bundle/Data/level0" ] || fail "loose level0 left beside the archive"
    play -frames 3; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    count "SampleScript: Update 3" 1
    # A bundle named relative to the working folder plays the same.
    (cd "$WORK" && QUARN_BUNDLE=bundle "$BIN/Quarn" -frames 2 >"$OUT" 2>&1) || fail "relative bundle: exit status $?"
    count "SampleScript: Update 2" 1
    ;;
  missing-managers)
    make_data
    rm -f "$WORK/bundle/Data/globalgamemanagers"
    play -frames 5; status=$?
    [ $status -eq 1 ] || fail "exit status $status, expected 1"
    has "No GlobalGameManagers file was found, quitting player!"
    has "   engine intialization failed"
    lacks "SampleScript:"
    ;;
  script-quit)
    make_data
    QUARN_SAMPLE_QUIT_AT_FRAME=3 play -frames 10; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    has "SampleScript: Application.Quit"
    count "SampleScript: OnApplicationQuit" 1
    has "-> applicationQuit()"
    lacks "SampleScript: Update 4"
    lacks "applicationWillTerminate"
    ;;
  cancelled-quit)
    make_data
    QUARN_SAMPLE_QUIT_AT_FRAME=2 QUARN_SAMPLE_CANCEL_QUITS=1 play -frames 4; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    has "SampleScript: Application.CancelQuit"
    count "SampleScript: Update 4" 1
    lacks "-> applicationQuit()"
    # The frame limit ends the run as a termination: a forced quit.
    has "-> applicationWillTerminate()"
    count "SampleScript: OnApplicationQuit" 2
    ;;
  forced-quit)
    make_data
    QUARN_BUNDLE="$WORK/bundle" QUARN_SAMPLE_CANCEL_QUITS=5 "$BIN/Quarn" >"$OUT" 2>&1 &
    pid=$!
    for _ in $(seq 1 600); do grep -qF "SampleScript: Update 3" "$OUT" && break; sleep 0.1; done
    kill -TERM "$pid"
    wait "$pid"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    has "-> applicationWillTerminate()"
    # The script's cancel does not hold a forced quit.
    count "SampleScript: OnApplicationQuit" 1
    has "SampleScript: Application.CancelQuit"
    ;;
  batchmode)
    make_data
    play -batchmode -frames 3; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    count "SampleScript: Update 3" 1
    has "Player ran 3 frames, 0 presented"
    ;;
  *) echo "unknown case $CASE"; exit 2 ;;
esac
echo "passed: $CASE"
