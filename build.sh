#!/usr/bin/env bash
# Sets up what a fresh Debian 12 machine lacks, configures and builds Quarn.
#   bash build.sh run    build, write the sample Data and play it: in a window when
#                        a display is there (until it is closed), else headless
#                        for a bounded number of frames
#   bash build.sh test   build and run every test
#   bash build.sh build  only build
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# Debian packages the build needs. Each area adds its own here.
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev libtbb-dev
  libgc-dev libicu-dev
  liblz4-dev lzma-dev liblzma-dev
  libstb-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libastcenc-dev
  libglu1-mesa-dev
  libbox2d-dev libbullet-dev
  libssl-dev
  libenet-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  flex bison
  libsdl2-dev
  rapidjson-dev libpugixml-dev libcurl4-openssl-dev
  libmpg123-dev libvorbis-dev libogg-dev libmp3lame-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  xvfb xdotool x11-apps
  tzdata
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

BUILD_DIR="${QUARN_BUILD_DIR:-build}"
BUILD_TYPE="${QUARN_BUILD_TYPE:-RelWithDebInfo}"
JOBS="${QUARN_JOBS:-$(nproc)}"

# Builds the given targets (and what they link), or everything without any.
configure_and_build() {
  install_missing
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" ${QUARN_CMAKE_ARGS:-} >/dev/null
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$BUILD_DIR" -j "$JOBS" "${targets[@]}"
}

case "${1:-test}" in
  build) configure_and_build ;;
  run)
    # Only the player and the sample data program: tests and benchmarks are
    # built by "test" and "build".
    configure_and_build Quarn SampleData
    shift || true
    # The sample bundle: Data with the global managers and their assets, the
    # built-in shaders, level0 (the sample game's script and the first
    # picture's cameras, sprites and GUI texture), packed into data.quarn3d.
    BUNDLE="$BUILD_DIR/sample-bundle"
    rm -rf "$BUNDLE"
    "$BUILD_DIR/bin/SampleData" "$BUNDLE" -pack
    # By default the run plays the sample game's flow as a newcomer sees it:
    # the splash, the title menu, the level menu and its world map, level
    # 101 in the level scene with its HUD and first-visit panel, and back to
    # the map, tapped by the bundle's "flow-touches.txt" (each tap 20 frames
    # after its screen settles), 1500 frames of a fixed 1/60 s step at the
    # game's design size of 480x320 (a window of twice that, 960x640, whose
    # canvases scale up), every tenth frame written.
    # QUARN_RUN_LEVEL=1 plays the sample level instead: level 101 from left
    # of its pond, "level-touches.txt" (a double tap that runs the hero past
    # the pond to a holder, the HUD's button A held to gather its tokens,
    # then a touch held right of it that walks it into the station, whose
    # lift carries it up, and another that walks it off the lift into the
    # gate) and 1146 frames, enough for the
    # level change to level 102, its walk in through gate 1 and the passage
    # the hero goes through there, every frame written.
    # QUARN_RUN_FIRST_PICTURE=1 plays the first picture instead, 10 frames
    # of the same step, at the Data's 128x128 (a window's 320x240).
    # Headless (no display, QUARN_HOST=headless, or no window could be
    # opened) the run stops after
    # QUARN_FRAMES frames (1500 for the flow, 1146 for the level, 10 for the first picture) and
    # writes the shown frames as PNG into build/frames, with the audio mix as
    # build/frames/audio.wav; a window plays until it is closed unless
    # QUARN_FRAMES is set. Never in batch mode: that renders nothing.
    if [ "${QUARN_RUN_FIRST_PICTURE:-0}" = 1 ]; then
      # A fixed 1/60 s step too: its last frame is the README's picture.
      PLAY=(-frame-step 60)
      DEFAULT_FRAMES=10
    else
      SIZE=(-screen-width 480 -screen-height 320)
      if [ "${QUARN_HOST:-}" != headless ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
        SIZE=(-screen-width 960 -screen-height 640)
      fi
      if [ "${QUARN_RUN_LEVEL:-0}" = 1 ]; then
        PLAY=(-sample-level -touch-script "$BUNDLE/level-touches.txt" -frame-step 60 "${SIZE[@]}")
        DEFAULT_FRAMES=1146
      else
        PLAY=(-sample-flow -touch-script "$BUNDLE/flow-touches.txt" -frame-step 60 "${SIZE[@]}" -frame-every 10)
        DEFAULT_FRAMES=1500
      fi
    fi
    FRAMES=()
    [ -n "${QUARN_FRAMES:-}" ] && FRAMES=(-frames "$QUARN_FRAMES")
    rm -rf "$BUILD_DIR/frames"
    mkdir -p "$BUILD_DIR/frames"
    # The game's save and preferences go to a home of the run's own, the
    # folder QUARN_RUN_HOME or build/run-home: the user's home is left alone,
    # and the next run loads the save this one wrote (delete the folder for a
    # first run again). The X server's authority stays the user's.
    RUN_HOME="${QUARN_RUN_HOME:-$BUILD_DIR/run-home}"
    mkdir -p "$RUN_HOME"
    RUN_HOME="$(cd "$RUN_HOME" && pwd)"
    export XAUTHORITY="${XAUTHORITY:-${HOME:-/root}/.Xauthority}"
    status=0
    HOME="$RUN_HOME" XDG_DATA_HOME="$RUN_HOME/.local/share" XDG_CONFIG_HOME="$RUN_HOME/.config" \
      XDG_CACHE_HOME="$RUN_HOME/.cache" QUARN_BUNDLE="$BUNDLE" \
      "$BUILD_DIR/bin/Quarn" "${PLAY[@]}" -headless-frames "${QUARN_FRAMES:-$DEFAULT_FRAMES}" "${FRAMES[@]}" \
      -frame-output "$BUILD_DIR/frames/frame%d.png" -audio-capture "$BUILD_DIR/frames/audio.wav" "$@" || status=$?
    written=$(find "$BUILD_DIR/frames" -maxdepth 1 -name 'frame*.png' | wc -l)
    if [ "$written" -gt 0 ]; then
      echo "Frames written: $written PNG files in $(cd "$BUILD_DIR/frames" && pwd)"
    fi
    exit "$status"
    ;;
  test)
    configure_and_build
    cd "$BUILD_DIR"
    ctest --output-on-failure -j "$JOBS" --timeout 600
    ;;
  *) echo "usage: bash build.sh [run|test|build]" >&2; exit 2 ;;
esac
