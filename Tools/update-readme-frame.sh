#!/usr/bin/env bash
# Renders the README's picture of the run command, docs/run-frame.png, again:
# runs the run command's first picture headless and keeps its last frame,
# enlarged three times (each pixel a 3 x 3 block, so the picture holds exactly
# the frame's pixels; needs python3). The end-to-end test
# Player_EndToEnd.readme-frame checks that the picture still shows what the
# run shows.
#
#   bash Tools/update-readme-frame.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD_DIR="${QUARN_BUILD_DIR:-build}"
QUARN_HOST=headless QUARN_RUN_FIRST_PICTURE=1 QUARN_FRAMES=10 bash build.sh run -frame-step 60 >/dev/null
last=$(ls "$BUILD_DIR"/frames/frame*.png | sed 's/.*frame\([0-9]*\)\.png/\1/' | sort -n | tail -1)
mkdir -p docs
python3 Tools/enlarge-png.py "$BUILD_DIR/frames/frame$last.png" docs/run-frame.png 3
echo "docs/run-frame.png: frame $last of the run command, enlarged three times"
