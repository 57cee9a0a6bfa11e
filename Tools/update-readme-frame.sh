#!/usr/bin/env bash
# Renders the README's pictures of the run command again:
# - docs/run-frame.png: the first picture's run (QUARN_RUN_FIRST_PICTURE=1)
#   headless, its last frame enlarged three times (each pixel a 3 x 3 block,
#   so the picture holds exactly the frame's pixels; needs python3);
# - docs/level-101.png and docs/level-102.png: frames of the sample level's
#   run (QUARN_RUN_LEVEL=1) at 480 x 320, level 101 with the hero on its walk
#   to the gate, carried up on the station's lift beside it (frame 574), and
#   level 102 once the hero has arrived (its last frame);
# - docs/title.png and docs/flow-level-101.png: frames 300 and 740 of the run
#   command's flow, the title menu and level 101 in the level scene with its
#   HUD once the information panel has closed.
# Both runs step a fixed 1/60 s a frame, so they draw the same frames every
# time. The end-to-end test Player_EndToEnd.readme-frame checks that the
# pictures still show what the runs show.
#
#   bash Tools/update-readme-frame.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD_DIR="${QUARN_BUILD_DIR:-build}"
last_frame() { ls "$BUILD_DIR"/frames/frame*.png | sed 's/.*frame\([0-9]*\)\.png/\1/' | sort -n | tail -1; }
mkdir -p docs
QUARN_HOST=headless QUARN_RUN_FIRST_PICTURE=1 QUARN_FRAMES=10 bash build.sh run >/dev/null
last=$(last_frame)
python3 Tools/enlarge-png.py "$BUILD_DIR/frames/frame$last.png" docs/run-frame.png 3
echo "docs/run-frame.png: frame $last of the first picture's run, enlarged three times"
# The level run starts afresh: a save a former run left would change it.
home=$(mktemp -d "${TMPDIR:-/tmp}/quarn-readme-home-XXXXXX")
trap 'rm -rf "$home"' EXIT
QUARN_HOST=headless QUARN_RUN_LEVEL=1 QUARN_RUN_HOME="$home" bash build.sh run >/dev/null
last=$(last_frame)
cp "$BUILD_DIR/frames/frame574.png" docs/level-101.png
cp "$BUILD_DIR/frames/frame$last.png" docs/level-102.png
echo "docs/level-101.png: frame 574 of the level run; docs/level-102.png: its frame $last"
rm -rf "$home"/*
QUARN_HOST=headless QUARN_RUN_HOME="$home" bash build.sh run >/dev/null
cp "$BUILD_DIR/frames/frame300.png" docs/title.png
cp "$BUILD_DIR/frames/frame740.png" docs/flow-level-101.png
echo "docs/title.png and docs/flow-level-101.png: frames 300 and 740 of the run command's flow"
