#!/usr/bin/env bash
# Runs the player as a process on sample data made by SampleData and checks
# its output and exit status.
#   PlayerEndToEnd.sh <bin folder> <case>
# Cases: loose, packed, empty-bundle, missing-managers, script-quit, cancelled-quit, forced-quit, hero-lands,
# batchmode, windowed, headless-by-request, no-display, first-picture, lit-mesh, error-shader,
# fresh-folder, damaged-scene, missing-scene, unreadable-scene, bad-options, unwritable-frames,
# shared-frame-folder, no-x-server, help, readme-frame, windowed-play, former-names, mouse-events, world-map, tap-marker, cursor-overlay, sample-sound, sparks, game-boot, water, touch-timeline, sample-net, sample-physics, reproducible-frames, hostile-files, audio-capture-failures, damaged-stream, connect-session, connect-analytics, metal-frames, metal-parity, game-flow, settings-menu, game-centre, procedural-cache, gi-debug, first-stage, gles-render-thread. The windowed cases start their own X server (Xvfb) and are
# skipped (exit status 77) without one. Runs that could hang are bounded by a time limit.
set -uo pipefail
BIN="$1"
CASE="$2"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/quarn-player-e2e-XXXXXX")"
XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
# Every case but the windowed ones runs without a display, whatever the caller has.
unset DISPLAY WAYLAND_DISPLAY QUARN_HOST
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share"
mkdir -p "$HOME"
OUT="$WORK/out.txt"
# Time bounds (a hang fails the case) are for a normal build; a build whose
# code runs several times slower (the sanitizers') multiplies them.
BOUND_SCALE="${QUARN_TIME_BOUND_SCALE:-1}"

fail() { echo "FAILED ($CASE): $*"; echo "--- player output ---"; cat "$OUT" 2>/dev/null; exit 1; }
has() { grep -qxF -- "$1" "$OUT" || fail "missing line: $1"; }
lacks() { ! grep -qF -- "$1" "$OUT" || fail "unexpected: $1"; }
count() { local n; n=$(grep -cxF -- "$1" "$OUT"); [ "$n" -eq "$2" ] || fail "'$1' seen $n times, expected $2"; }

# Starts a private X server on a display it picks itself and names it in
# DISPLAY; its screen is 640 x 480 unless another size is given.
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "skipped ($CASE): Xvfb is not installed (Debian package xvfb)"; exit 77; }
  Xvfb -displayfd 3 -screen 0 "${1:-640x480}x24" -nolisten tcp -noreset 3>"$WORK/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 300); do grep -q '^[0-9]' "$WORK/display" 2>/dev/null && break; sleep 0.1; done
  grep -q '^[0-9]' "$WORK/display" 2>/dev/null || fail "Xvfb did not report a display"
  export DISPLAY=":$(head -n 1 "$WORK/display")"
  # A private display has no session bus: nothing looks for one.
  export DBUS_SESSION_BUS_ADDRESS="disabled:"
}

make_data() { "$BIN/SampleData" "$WORK/bundle" "$@" >/dev/null || fail "SampleData failed"; }
# Waits up to a minute for a line of the player's output matching the
# extended regular expression; fails the case with what it waited for.
await_line() {
  for _ in $(seq 1 $((600 * BOUND_SCALE))); do grep -qE -- "$1" "$OUT" && return 0; sleep 0.1; done
  fail "waited a minute for a line like: $1"
}
# The window's picture as a PNG (FramePixelCheck reads it): the X server's
# dump of the window (xwd) turned into 8-bit RGB.
window_shot() {
  xwd -id "$1" -silent >"$WORK/shot.xwd" || fail "xwd cannot dump the window"
  python3 - "$WORK/shot.xwd" "$2" <<'PY' || fail "cannot read the window's dump"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
fields = struct.unpack(">25I", data[:100])
header, width, height, order, bpp, stride = fields[0], fields[4], fields[5], fields[7], fields[11], fields[12]
masks, colours = fields[14:17], fields[19]
if bpp != 32:
    sys.exit("%d bits a pixel" % bpp)
pixels = data[header + 12 * colours:]
shifts = [(m & -m).bit_length() - 1 for m in masks]
rows = bytearray()
for y in range(height):
    rows.append(0)
    for (v,) in struct.iter_unpack("<I" if order == 0 else ">I", pixels[y * stride:y * stride + width * 4]):
        rows += bytes((v & m) >> s for m, s in zip(masks, shifts))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
with open(sys.argv[2], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
              chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))
PY
}
# Waits up to a minute for the window to show a picture: dumps it as the
# PNG given and checks it with FramePixelCheck's arguments that follow until
# they hold. A frame the player has drawn reaches the window a little later,
# the more so the slower the machine (or a sanitizer build) runs; the last
# check's complaints go into the case's failure.
await_window() {
  local window="$1" png="$2"
  shift 2
  for _ in $(seq 1 $((300 * BOUND_SCALE))); do
    window_shot "$window" "$png"
    "$BIN/FramePixelCheck" "$png" "$@" >"$WORK/window-check.txt" 2>&1 && return 0
    sleep 0.2
  done
  cat "$WORK/window-check.txt" >>"$OUT"
  return 1
}
play() { QUARN_BUNDLE="$WORK/bundle" "$BIN/Quarn" "$@" >"$OUT" 2>&1; }
# The same, killed after a minute (status 137): a hang fails the case.
# Cases whose touches make taps, drags and clicks play with a fixed frame
# step (-frame-step): 1/30 s over the first picture, the sample script's
# frame rate, 1/60 s in the level run, the game's; their gestures' windows
# then move by frames, whatever else runs on the machine. So do the cases
# whose lines depend on how far play has got (hero-lands, sample-sound,
# game-boot, water, effects).
# A longer run names its own limit in PLAY_LIMIT (seconds, before the
# build's scale).
play_bounded() { QUARN_BUNDLE="$WORK/bundle" timeout -s KILL $((${PLAY_LIMIT:-60} * BOUND_SCALE)) "$BIN/Quarn" "$@" >"$OUT" 2>&1; }
# Flips one bit of one byte of a serialized file: bit 14 of the path ID of
# the first Camera entry (class 20) that follows a component list's
# Transform entry in the object data, past every object of the scene
# (camera-entry), or bit 1 of the second byte
# of the first object's data, the high byte of a game object's component
# count (component-count).
damage() {
  python3 - "$1" "$2" <<'PY' || fail "cannot damage $1 ($2)"
import re, sys
path, which = sys.argv[1], sys.argv[2]
with open(path, "r+b") as f:
    data = f.read()
    start = int.from_bytes(data[12:16], "big")
    if which == "camera-entry":
        # The entry right after a Transform entry (class 4), which heads every
        # component list: a Transform whose own path ID is 20 would otherwise
        # look like a Camera entry.
        entry = re.compile(rb"\x04\x00\x00\x00\x00\x00\x00\x00.{8}\x14\x00\x00\x00\x00\x00\x00\x00(.)\x00{7}",
                           re.S).search(data, start)
        if entry is None:
            sys.exit("no camera entry")
        # Bit 6 of the path ID's second byte: 16384 more than any scene
        # of the sample holds, so the entry names no object.
        at = entry.start(1) + 1
        flip = 0x40
    else:
        at = start + 1
        flip = 2
    f.seek(at)
    f.write(bytes([data[at] ^ flip]))
PY
}
# Every PNG of a folder is whole: its last chunk is there and libpng reads
# every row, and no temporary file is left beside them. The frames are
# 128 x 128 unless a width and a height follow the folder.
whole_pngs() {
  local n=0 w="${2:-128}" h="${3:-128}"
  for f in "$1"/*.png; do
    [ -e "$f" ] || continue
    n=$((n + 1))
    [ "$(tail -c 8 "$f" | od -An -tx1 | tr -d ' \n')" = "49454e44ae426082" ] || fail "$f lacks its end chunk"
    # Every pixel of the frame matches the region probe's colour at
    # tolerance 255: it holds once libpng decodes every row, whatever the
    # frame shows (a loaded machine reaches later scenes in the same frames).
    "$BIN/FramePixelCheck" "$f" "$w" "$h" 0 "find:0,0,$((w - 1)),$((h - 1))=128,128,128~255@$w-$w,$h-$h" >>"$OUT" 2>&1 ||
      fail "$f cannot be read whole"
  done
  [ "$n" -gt 0 ] || fail "no frames in $1"
  ! ls "$1" | grep -v '\.png$' | grep -q . || fail "files left beside the frames: $(ls "$1" | grep -v '\.png$' | head -3)"
}

# The errors, warnings and exceptions a run of the sample data may log, each
# by its line in the run's problem list (-log-problems): the sample's sound
# table lacks the effects the game asks for, its solved holder is no level
# object, no report endpoint is configured, its loop clip is shorter than
# the lead time, and its script logs three warnings of its own. Any other
# line fails the case: the log says only what happened.
EXPECTED_PROBLEMS='error: LevelController: the solved object is not a level object
error: SoundPlayer: no effect in the sound table named CarrierStart
error: SoundPlayer: no effect in the sound table named Footstep
error: SoundPlayer: no effect in the sound table named HeroActionStart
error: SoundPlayer: no effect in the sound table named HintShown
error: SoundPlayer: no effect in the sound table named LevelCompleted
error: SoundPlayer: no effect in the sound table named ObjectSolved
error: SoundPlayer: no effect in the sound table named PairShow
error: SoundPlayer: no effect in the sound table named SavePoint
error: SoundPlayer: no effect in the sound table named SfxHint
error: SoundPlayer: no effect in the sound table named StationArrive
error: SoundPlayer: no effect in the sound table named Tap
error: WebRequestHelper: no https report endpoint and constant pair are configured; web requests are off
warning: Audio: the loop clip is not longer than its lead time: LevelLoop
warning: SampleScript: a warning through the default logger
warning: SampleScript: a warning through the script logger
warning: a warning for the handlers'
only_expected_problems() {
  [ -f "$WORK/problems.txt" ] || fail "no problem list written"
  local unexpected
  unexpected=$(grep -vxF -f <(printf '%s\n' "$EXPECTED_PROBLEMS") "$WORK/problems.txt")
  [ -z "$unexpected" ] || fail "unexpected log entries: $unexpected"
}

startup_lines() {
  has "-> applicationDidFinishLaunching()"
  has "Initialize engine version: 6.2.7x4"
  count "SampleScript: Awake" 1
  count "SampleScript: Start" 1
  # The Data's start-up methods run around the first scene's awakening: one
  # before any of its objects wakes, one once all woke.
  count "SampleStartup: before the first scene's objects awake" 1
  count "SampleStartup: after the first scene's objects awoke" 1
  before=$(grep -nxF "SampleStartup: before the first scene's objects awake" "$OUT" | cut -d: -f1)
  awake=$(grep -nxF "SampleScript: Awake" "$OUT" | cut -d: -f1)
  after=$(grep -nxF "SampleStartup: after the first scene's objects awoke" "$OUT" | cut -d: -f1)
  [ "$before" -lt "$awake" ] && [ "$awake" -lt "$after" ] || fail "start-up methods out of order around SampleScript: Awake"
  # The scripting API's internal calls were registered at start-up.
  count "SampleScript: this is Hero (SampleScript)" 1
  # The scripts' math values and random numbers reach the engine.
  count "SampleScript: seeded draw 0.41586, rotation (0.0, 0.0, 270.0)" 1
  count "SampleScript: Hero's parent is World with 2 children" 1
  # The hero's components through the untyped search; a box grown to a point
  # and yellow in bytes.
  count "SampleScript: Hero has 4 components, box Center: (2.0, 0.0, 0.0), Extents: (3.0, 2.0, 3.0), tint RGBA(255, 235, 4, 255)" 1
  # The hero's 2D rigid body through the scripting API: an auto-mass body
  # whose mass comes from its 1 x 2 box collider's fixture.
  count "SampleScript: Hero's 2D body has mass 2" 1
  # The box collider through its own internal calls.
  count "SampleScript: Hero's box collider 1 x 2, trigger False, on its own body True" 1
  # 2D queries through Physics2D: a ray down through the hero meets its box
  # first, then the valley's floor; a point query at the body finds the box.
  count "SampleScript: Physics2D ray down from (0, 10) hits Hero (its body True); all hits Hero, Ground; OverlapPoint at the hero's body finds Hero" 1
  # The scene's speaker, an audio source, plays the chime clip on awake.
  count "SampleScript: Speaker plays Chime, playing True" 1
  # A script warning reaches the engine log with the script's managed stack
  # trace; the logger's filter drops the plain log.
  count "SampleScript: a warning through the script logger" 1
  count "SampleScript: a warning through the default logger" 1
  has "SampleScript:Start()"
  lacks "SampleScript: filtered out"
  # Input and the shell's on-screen keyboard through the scripting API.
  count "SampleScript: touches 0" 1
  count "SampleScript: keyboard active True, text Hero" 1
  # A log handler of the application hears the script's warning (through the
  # engine's log); the animator hashes "Run"; no splash screen; the mouse on display 0.
  count 'SampleScript: the log handler heard "a warning for the handlers" (type 2)' 1
  count "SampleScript: Run hashes to 1748754976, splash screen False, mouse on display 0" 1
  # The application, the screen, the display and the device through the
  # scripting API: the bundle's version, its streaming-assets folder, the
  # build list's scene, the headless screen of the Data's size at 60 Hz, the
  # idle timer turned off, the OpenGL ES renderer and the built-in layers.
  count "SampleScript: platform 8, version 1.0, editor False, playing True" 1
  count "SampleScript: scene Sample can be loaded True, Missing False" 1
  count "SampleScript: layer UI 5, mask of Default, UI and an unknown layer 33" 1
  grep -qE '^SampleScript: device type 1, graphics' "$OUT" || fail "no device line"
  # The frame clock counts the first update's frame.
  grep -qE '^SampleScript: first update in frame [1-9][0-9]*$' "$OUT" || fail "no first frame count"
  # Resources, the text asset (its text ends at its zero byte), the clip and the
  # active scene through the scripting API.
  count "SampleScript: text asset says \"Hello from the sample's resources\" (47 bytes)" 1
  # The animation clip of the resources, read with its muscle clip.
  count "SampleScript: resource Animations/Hop is Hop" 1
  # The hero's controller, whose clips the animation module binds as it loads.
  count "SampleScript: resource Animations/Hero is Hero" 1
  count "SampleScript: resource Audio/Chime is Chime" 1
  count "SampleScript: active scene Sample (0)" 1
  count "SampleScript: coroutine step 1" 1
  # The game's "Game.dll": its event hub delivers to the script while it
  # listens (once: it stops before it sends again), the save cipher reads
  # its own text back, and the preferences load from the shell's store.
  count "SampleScript: the event hub delivered SampleStarted (1) to the script" 1
  lacks "SampleScript: the event hub delivered SampleStarted (2)"
  count 'SampleScript: a save text of 11 characters enciphers to 24 and reads back {"level":1}' 1
  grep -qE '^SampleScript: preferences music 0\.6, sound 0\.4, language [0-3], window row 1, full screen True$' "$OUT" ||
    fail "no preferences line"
  # The shell's URL transport serves the bundle's own Info.plist through a
  # file URL on its file queue.
  count "SampleScript: the bundle's Info.plist came through the URL transport: status 200, 636 bytes" 1
  # The same file through a QuarnEngine.WWW that a coroutine waits for.
  count "SampleScript: the bundle's Info.plist came through QuarnEngine.WWW: isDone True, error none, bytes.Length 636" 1
  # And through a QuarnWebRequest on the web workers, its operation yielded on.
  count "SampleScript: the bundle's Info.plist came through QuarnWebRequest: isError False, responseCode 200, downloadedBytes 636" 1
  # The game's tween engine: a value tween on the script's object.
  count "SampleScript: a value tween from 0 to 1 started, 1 running" 1
  # The other tween kinds on an object of their own.
  count "SampleScript: a path, a punch and a colour tween started on TweenTraveller, 3 running there" 1
  # The game's level file and data tables in the data's resources.
  count "SampleScript: level file Level1 has a hero at (-4, 1.5), 2 towers, 1 story teller and a gate to level 2 needing 1 tower" 1
  # The second level's file, its gate 1's prefab with the spawn point a hero
  # arriving through it stands at, and its scene prefab with its background.
  count "SampleScript: level file Level102 has a hero at (0, 0) and gate 1 to gate 2 of level 101 at (3, 0); its gate's spawn point sits at x -1.5 from it, and its scene has a background: True" 1
  count "SampleScript: tables say level 1 is in group 1 of 12 collectables, story 1 has 2 lines, 2 sets, title Quarn, Level 1 of 2" 1
  # The game's save in the persistent data folder (new on a container's
  # first run), the level state restored from it, and a save at the
  # script's object as a save node, read back from the file.
  grep -qE '^SampleScript: the save was (new|read from its file) and resumes in level 101 of group 1$' "$OUT" ||
    fail "no save line"
  count "SampleScript: saved at node 3; the file reads back level 101, node 3 reached True, resume valid True, level step 2" 1
  has "SaveManager: progress saved"
  lacks "SaveManager: the save file"
  # The game's behaviours: an analytics event through the sample's sink (which
  # hands it on to the player's), the script's own event answered 2 by the
  # engine's analytics (off in the run's data), and
  # a play-session record appended to the log (which grows run by run); a
  # build without a report endpoint says once that web requests are off.
  count "SampleScript: analytics event LevelStart levelID=101" 1
  count "SampleScript: analytics result 2" 1
  # The player's sink wrote the same event, with its argument, into the event
  # log of the persistent data folder.
  events=$(find "$HOME" -path '*/Logs/analytics.log' | head -n 1)
  [ -n "$events" ] || fail "no analytics event log"
  grep -qxF "LevelStart levelID=101" "$events" || fail "the event log lacks the level event"
  grep -qE '^SampleScript: the play-session log holds [0-9]+ record\(s\); the last is level 101 with 1 failure\(s\) in round 1$' "$OUT" ||
    fail "no play-session line"
  [ "$(grep -c 'WebRequestHelper: no https report endpoint' "$OUT")" -le 1 ] || fail "the endpoint error is repeated"
  # The game's audio: the sound table's chime loaded for level 1 and played
  # on the sound player's pool (the table's other two effects are the
  # tutorial hints' sounds); GameAudio's music and level-2 level loop.
  count "SampleScript: the sound table has 6 effect(s); level 1 loaded Chime True; it plays on the pool True at volume 0.20" 1
  count "SampleScript: GameAudio started the music Chime True, fading in True; the level loop of level 2 plays on LoopFirst at level 0.1" 1
  ready_event_lines
  gesture_lines
  level_lines
  token_holder_lines
}

# The token holder: made by the script with two tokens from the Data's token
# prefab, its start fills its top slot, posts ObjectSolved, and the level
# controller counts it. The prefab's script component, read at start-up in
# "resources.assets" with its script asset (stored before it in the file,
# reached only through the component), is read with its script's class.
token_holder_lines() {
  count "SampleScript: token holder Holder started solved True with 1 top and 1 listed token(s); the level counts 1 of 1 required solved" 1
  lacks "The referenced script on this Behaviour (Game Object 'Token') is missing!"
  lacks "has a different serialization layout when loading"
  lacks "Recursive Serialization is not supported"
}

# The gesture kit: a touch on the hero through the touch manager reaches its
# press gesture at touch-down and its tap gesture at release. In batch mode
# there is no screen, so no pixel shows the hero and the touch hits nothing.
gesture_lines() {
  heard="press, then tap"
  [ "$CASE" = batchmode ] && heard="none"
  count "SampleScript: a touch on Hero reached the touch manager (began 1, ended 1) and its gestures: $heard" 1
}

# The level controller: the level begun through the gameplay world's table
# turns the touch targets' input on; a touch on the hero's touch target
# presses it at touch-down and repeats at the tap; a solved-object event
# whose data is no level object is logged and not counted. In batch mode the
# touch hits nothing.
level_lines() {
  heard="pressed, then repeated"
  target="Hero"
  if [ "$CASE" = batchmode ]; then heard="none"; target="none"; fi
  count "SampleScript: the level began with touch input on; a touch on Hero's touch target: $heard; the pressed target is $target; a solved non-level object left 0 solved" 1
  grep -qF "LevelController: the solved object is not a level object" "$OUT" || fail "the wrong solved-object data was not logged"
}

# The script's ready event: the scene's stored listeners in their order, then
# the script's runtime listener.
ready_event_lines() {
  count "SampleScript: the ready event called OnReadyValue with 1.5" 1
  count "SampleScript: the ready event called OnReadyStored with 0.5" 1
  count "SampleScript: the ready event called OnReadyNamed with from the scene" 1
  count "SampleScript: the ready event called OnReadyObject with Hero" 1
  count "SampleScript: the ready event called its runtime listener with 1.5" 1
  first=$(grep -nxF "SampleScript: the ready event called OnReadyValue with 1.5" "$OUT" | cut -d: -f1)
  last=$(grep -nxF "SampleScript: the ready event called its runtime listener with 1.5" "$OUT" | cut -d: -f1)
  [ "$((last - first))" -eq 4 ] || fail "the ready event's listeners out of order"
}

case "$CASE" in
  former-names)
    # A scene whose script data names the event's stored listeners by their
    # former field names (with type trees) calls the same listeners.
    make_data -former-names
    play -frames 2; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    ready_event_lines
    count "SampleScript: Update 2" 1
    ;;
  loose)
    make_data
    play -frames 5 -frame-output "$WORK/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    for i in 1 2 3 4 5; do count "SampleScript: Update $i" 1; done
    lacks "SampleScript: Update 6"
    # The hero's 2D rigid body fell in the first frame's fixed step, and the
    # script saw its transform move and its velocity point down.
    count "SampleScript: the hero falls under 2D gravity" 1
    # The scene's spherical wind zone pulls the drift's particles toward it
    # through their external forces module; the script sees the drift's
    # renderer bounds move.
    count "SampleScript: Drift's particles drift toward the wind zone" 1
    # The prewarmed embers can be reconstructed in closed form: their bounds
    # come from their settings and hold the whole flight from the start.
    count "SampleScript: Embers' bounds hold their whole flight" 1
    # The scene's "Shards" start their particles on the faces of the cube
    # mesh through the mesh shape and draw them as small cubes; the script
    # sees the renderer's bounds (its particles': the system is stepped)
    # spread past the emitter.
    count "SampleScript: Shards start on the cube's faces" 1
    # Invoked once, on a pass of delayed calls after Start.
    count "SampleScript: invoked Greet" 1
    # The mouse rests at the lower left, over the GUI texture "Inset": it is
    # entered in the first frame and hovered (said once), nothing is pressed.
    count "SampleScript: mouse messages go to Inset (colour RGBA(1.000, 1.000, 1.000, 1.000)) and Stone" 1
    count "SampleMouse: Inset OnMouseEnter" 1
    count "SampleMouse: Inset OnMouseHover" 1
    lacks "SampleMouse: Inset OnMousePress"
    lacks "SampleMouse: Stone"
    # The lit cube's material and renderer through the scripting API: its
    # colour by name, a copy tinted by property ID while the shared one keeps
    # its colour, the sorting order's 16 bits, shaders by name, and a mesh
    # the script builds from a list.
    count "SampleScript: LitCube draws with LitCube, colour RGBA(0.800, 0.400, 0.200, 1.000); a copy tinted RGBA(0.000, 1.000, 0.000, 1.000), the shared one still RGBA(0.800, 0.400, 0.200, 1.000); sorting order 40000 reads -25536" 1
    count "SampleScript: Shader.Find Sample/Diffuse found, supported True; Missing null" 1
    count "SampleScript: a script mesh of 3 vertices, 1 submesh, 3 indices" 1
    # The caption's text laid out again by a script's text generator with the
    # built-in font (four vertices a character and four more, one line; an
    # unchanged request answered without a new layout), and the caption's
    # own copy of the font material.
    count "SampleScript: TextGenerator laid out Quarn: valid True, 24 vertices, 5 visible characters, 1 line, preferred width 44, unchanged request kept True" 1
    count "SampleScript: Caption draws with Font Material (Instance)" 1
    # Textures and sprites made by the script: a 4 x 4 texture's pixels
    # written, applied and read back at levels 0 and 2, a sprite of its right
    # half, the first picture's SpriteB read and tinted and put back, and a
    # blit of the texture into a render texture read back on the OpenGL ES
    # device, upright (rows 4 and 11 show its bottom and top halves).
    count "SampleScript: a 4 x 4 texture holds 16 pixels, the top-left RGBA(1.000, 0.502, 0.000, 1.000); level 2 holds 1" 1
    count "SampleScript: a run-time sprite at 100 pixels per unit, outer UV (0.5, 0, 1, 1)" 1
    count "SampleScript: SpriteB shows a 16 x 16 sprite of a 16 x 16 texture, flipped False, tinted RGBA(1.000, 0.000, 0.000, 1.000) and back" 1
    count "SampleScript: a blit into a 16 x 16 render texture reads back 256 pixels" 1
    # A playable graph through the director's handles: a generic mixer of two
    # weighted inputs, destroyed (its input goes at the next phase run).
    count "SampleScript: a generic mixer of 2 inputs at weights 0.25 and 0.75; destroyed, the mixer is valid False, its input valid True until the director's next phase" 1
    count "SampleScript: the blit's read-back rows 4 and 11 are RGBA(0.000, 0.502, 0.502, 1.000) and RGBA(1.000, 0.502, 0.000, 1.000)" 1
    # The hero's rig through the skeleton kit: the turn starts and completes
    # with walk queued, walk starts in the next frame with its event key at
    # its start, an unknown name raises, and the rig's mesh is built.
    count "SampleScript: the hero's rig starts turn on track 0" 1
    count "SampleScript: the hero's rig completed turn (1) with walk next" 1
    count "SampleScript: the hero's rig has no fly: Animation not found: fly" 1
    count "SampleScript: the hero's rig starts walk on track 0" 1
    count "SampleScript: the hero's rig event step (1)" 1
    count "SampleScript: the hero's rig draws 20 vertices in 10 triangles, tint RGBA(1.000, 0.900, 0.900, 1.000)" 1
    # The scene's cameras through their script calls, the camera list's
    # refusals, a UI quad split into vertex streams, and the render events:
    # the canvases' will-render event comes once a frame before the cameras,
    # each camera culled, rendered and done in turn. After the off-screen
    # cameras the first frame's probe update renders the scene's sky into the
    # default reflection through the hidden probe camera, one face at a time,
    # and the first picture's stage probe renders its six faces with it.
    count "SampleScript: 2 cameras: Camera (orthographic size 2, 128x128 pixels, on the screen), OffscreenCamera (orthographic size 1, 64x64 pixels, into a render texture); main camera none" 1
    count "SampleScript: GetAllCameras with a short array raises ArgumentException (Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.); without one NullReferenceException ((null))" 1
    count "SampleScript: a UI quad splits into 4 positions (the last at (1.0, 1.0, 0.0)) and 4 indices" 1
    count "SampleScript: the canvases' will-render event came before the frame's cameras: OffscreenCamera pre-cull, OffscreenCamera pre-render, OffscreenCamera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Reflection Probes Camera pre-cull, Reflection Probes Camera pre-render, Reflection Probes Camera post-render, Camera pre-cull, Camera pre-render, Camera post-render" 1
    # The coroutine started by name goes on in the next two frames.
    count "SampleScript: coroutine step 2" 1
    count "SampleScript: coroutine done" 1
    # The level cameras the script makes at x 200: the main one fitted by the
    # game's OrthoSizeFitter, the background one published by ComponentRefs,
    # and two parallax layers under a CameraFollow that move against the
    # main camera as the script moves it.
    count "SampleScript: the level cameras fit the screen (at most 20.48 units across: True), the background camera is published: True" 1
    count "SampleScript: the parallax layers moved against the camera: True, the far one farther: True" 1
    count "SampleScript: the image effect without a shader copies the level camera's 16 x 16 picture: True" 1
    has "-> applicationWillTerminate()"
    count "SampleScript: OnApplicationQuit" 1
    # Headless frames are rendered and shown off-screen; the first frame is
    # not shown.
    has "Player host: headless"
    # The launch picture of the bundle stood in until the first frame.
    has "Player launch screen: Assets/LaunchImage"
    has "Player ran 5 frames, 4 presented"
    count "SampleScript: screen 128x128, 128 x 128 @ 60Hz, display 128x128, sleep timeout -1" 1
    count "SampleScript: streaming assets in $WORK/bundle/Data/Raw" 1
    grep -qE '^SampleScript: device type 1, graphics llvmpipe' "$OUT" || fail "not the OpenGL ES renderer of llvmpipe"
    # Each shown frame was written as PNG.
    for i in 1 2 3 4; do
      [ "$(head -c 8 "$WORK/frame$i.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "frame$i.png is not a PNG"
    done
    [ ! -e "$WORK/frame5.png" ] || fail "the first frame was shown"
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
  empty-bundle)
    # The empty bundle (every manager at its defaults, one scene without
    # objects) plays to its first presented frame, as the start-up benchmark
    # plays it.
    make_data -empty
    [ -f "$WORK/bundle/Data/level0" ] || fail "no level0"
    [ ! -e "$WORK/bundle/Data/sharedassets1.assets" ] || fail "a second scene in the empty bundle"
    play -headless-frames 1; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    has "Player ran 2 frames, 1 presented"
    lacks "SampleScript:"
    lacks "Failed to load"
    lacks "Error"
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
  hero-lands)
    # Two seconds of play at the script's 30 frames a second: the hero's box
    # falls into the valley; its first contact reaches the script as a 2D
    # collision message (once: later enters are not printed) before it comes
    # to rest.
    # On the frame step the fall, the rain and the tweens land in the same
    # frames however loaded the machine is.
    make_data
    play_bounded -frame-step 30 -frames 60; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleScript: the hero falls under 2D gravity" 1
    count "SampleScript: OnCollisionEnter2D: the hero's box meets the 2D ground" 1
    count "SampleScript: the hero lands on the 2D ground" 1
    # The rain's drops meet the falling hero's box through the particles'
    # 2D collision casts; the first message pair reaches the hero's script.
    count "SampleScript: OnParticleCollision: the rain meets the hero's box" 1
    # The half-second value tween handed the script its values and ended
    # with the exact end value, no value tween left in the registry.
    count "SampleScript: the value tween ended at 1 after several updates, 0 running" 1
    # The path tween ended exactly at its last point, after the punch had
    # swung the scale back and the colour tween had tinted the sprite
    # renderer.
    count "SampleScript: the path tween ended at (2.0, 2.0, 0.0), the punch left the scale at (1.0, 1.0, 1.0), the sprite's tint is RGBA(0.000, 0.500, 1.000, 1.000)" 1
    # Then the screen fade from black over the scene, back to transparent
    # in 0.3 s, while a scale-from grows the traveller back.
    count "SampleScript: a screen fade from black started on TweenScreenFade at depth 999999, the traveller's scale is (0.0, 0.0, 0.0)" 1
    count "SampleScript: the screen fade ended at RGBA(0.500, 0.500, 0.500, 0.000), the traveller grew back to (1.0, 1.0, 1.0)" 1
    # The sample's bundle in the streaming assets, streamed through the URL
    # transport into its load (converted into a "mem:/" archive), detached
    # by a frame of the player loop and made a loaded bundle by the preload
    # manager; the script loads its text asset by name.
    grep -qE '^SampleScript: the streamed bundle came through the URL transport: [1-9][0-9]* bytes fed, detached by the player loop, not cached$' "$OUT" ||
      fail "no streamed bundle line"
    count 'SampleScript: the streamed bundle'"'"'s asset greeting says "Hello from the streamed bundle."' 1
    lacks "SampleScript: the streamed bundle failed"
    collision=$(grep -nxF "SampleScript: OnCollisionEnter2D: the hero's box meets the 2D ground" "$OUT" | cut -d: -f1)
    landing=$(grep -nxF "SampleScript: the hero lands on the 2D ground" "$OUT" | cut -d: -f1)
    [ "$collision" -lt "$landing" ] || fail "the collision message comes after the landing"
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
    for _ in $(seq 1 $((600 * BOUND_SCALE))); do grep -qF "SampleScript: Update 3" "$OUT" && break; sleep 0.1; done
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
  windowed)
    start_xvfb
    make_data
    # The frame limit of headless runs does not hold a window. A window that
    # never gets its frames is terminated after two minutes.
    QUARN_BUNDLE="$WORK/bundle" timeout -s TERM $((120 * BOUND_SCALE)) "$BIN/Quarn" -frames 4 -headless-frames 2 >"$OUT" 2>&1; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    has "Player host: window 320x240"
    has "Player launch screen: Assets/LaunchImage"
    count "SampleScript: screen 320x240, 320 x 240 @ 60Hz, display 320x240, sleep timeout -1" 1
    count "SampleScript: Update 4" 1
    lacks "SampleScript: Update 5"
    has "-> applicationWillTerminate()"
    has "Player ran 4 frames, 3 presented"
    ;;
  windowed-play)
    # The run command's sample level in a window of 960 x 640, twice the
    # design size (its UI canvases scale with it: 100 pixels a unit, the hero
    # in the middle), on the real clock, played with synthetic mouse events
    # (xdotool through the X server's test extension) once the hero stands
    # left of the pond and the first picture's screen fade is over: a double
    # click one unit right of the hero runs it there; a click on the UI
    # overlay's button (its centre 64 pixels in from the lower-left corner)
    # clicks it and leaves the hero where it stopped; the button held down
    # near the top right walks the hero past the holder into the station's
    # zone, and the station's lift carries it up; once the station has let
    # it off at the top, the button let go and held down again walks it off
    # the lift into the gate, and level 102
    # follows. The window's pictures (dumped by xwd) show the level's day
    # sky, the hero, the button's purple, then its yellow, the hero up on
    # the lift, then level 102's dusk with its hero. Window coordinates,
    # origin top-left.
    command -v xdotool >/dev/null || { echo "skipped ($CASE): xdotool is not installed (Debian package xdotool)"; exit 77; }
    command -v xwd >/dev/null || { echo "skipped ($CASE): xwd is not installed (Debian package x11-apps)"; exit 77; }
    start_xvfb 1024x768
    make_data -pack
    QUARN_BUNDLE="$WORK/bundle" timeout -s KILL $((200 * BOUND_SCALE)) "$BIN/Quarn" -sample-level -screen-width 960 -screen-height 640 \
      -log-problems "$WORK/problems.txt" >"$OUT" 2>&1 &
    player=$!
    await_line "^SampleLevel: the hero stands at \(72\.3, 0\.0\)"
    await_line "^SampleScript: the screen fade ended"
    window=$(xdotool search --onlyvisible --name Quarn | head -n 1)
    [ -n "$window" ] || fail "no window named Quarn"
    await_window "$window" "$WORK/before.png" 960 640 8 480,4=77,128,203 "find:320,120,640,520=230,115,26~8@48-80,72-108" \
      64,576=153,51,204 || fail "the window does not show level 101 with the hero and the button"
    # The two clicks of a double click fall within the gestures' half a
    # second only while the frames are quick: on a busy machine a try may
    # be two single taps, each of which walks the hero a little while held.
    # So the double click is tried up to five times, each aimed one unit
    # right of where the hero stands then, until the hero runs there.
    ran=""
    for _ in 1 2 3 4 5; do
      seen=$(wc -l <"$OUT")
      xdotool mousemove --window "$window" 580 320 mousedown 1 sleep 0.05 mouseup 1 sleep 0.1 mousedown 1 sleep 0.05 mouseup 1
      for _ in $(seq 1 80); do
        tail -n +"$((seen + 1))" "$OUT" | grep -qE "^SampleLevel: the hero stopped at x 7[234]\.[0-9] in level 101" && break
        sleep 0.1
      done
      stop=$(tail -n +"$((seen + 1))" "$OUT" | grep -E "^SampleLevel: the hero stopped at x 7[234]\.[0-9] in level 101" | tail -n 1)
      # A run to the point covers the unit; a single tap's walk does not.
      case "$stop" in *" x 73."[1-9]* | *" x 74."*) ran=yes; break ;; esac
    done
    [ -n "$ran" ] || fail "no double click ran the hero one unit right"
    xdotool mousemove --window "$window" 64 576 mousedown 1 sleep 0.3 mouseup 1
    await_line "^Sample UI: SampleButton clicked \(1\)$"
    await_window "$window" "$WORK/clicked.png" 960 640 12 64,576=255,229,51 ||
      fail "the window does not show the clicked button"
    # The station takes the hero's control while it boards and carries it:
    # the held button walks it no further; let off at the top (its rig 130
    # pixels higher, 1.3 units), the hero walks on with a new press. The
    # button is let go once level 102 has come, before gate 1's walk gives
    # the hero back its control.
    xdotool mousemove --window "$window" 900 80 mousedown 1
    await_line "^SampleLevel: at end B the station lets the hero off "
    await_window "$window" "$WORK/lifted.png" 960 640 8 "find:320,100,640,270=230,115,26~8@48-80,72-108" ||
      fail "the window does not show the hero up on the lift"
    xdotool mouseup 1 sleep 0.2 mousedown 1
    await_line "^SampleLevel: level 102's hero LevelHero\(Clone\) comes in at "
    xdotool mouseup 1
    await_line "^SampleLevel: level 102's hero LevelHero\(Clone\) stands at \(1\.50, 0\.00\)$"
    # The level change's fade-in lasts about a second of game time.
    await_line "^SampleFaderWatcher: the panel InfoPanel\(Clone\) is shown, alpha 1\.00$"
    # The level's message window opens and closes by frames, after the hero.
    await_line "^SampleLevel: level 102's message window closed at frame [0-9]+$"
    # The passage after gate 1's walk takes the hero to its other end, 3
    # units (300 pixels) left of the middle, where it stays.
    await_line "^SampleSigns: the passage brought the hero through to its other end \(-1\.50, 0\.00\)"
    await_window "$window" "$WORK/after.png" 960 640 8 480,4=102,57,114 "find:60,120,320,460=230,115,26~8@48-80,72-108" ||
      fail "the window does not show level 102 with its hero at the passage's other end"
    kill -TERM "$player"; wait "$player"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    has "Player host: window 960x640"
    count "Sample UI: SampleButton clicked (1)" 1
    lacks "Sample UI: SampleButton clicked (2)"
    count "SampleLevel: the hub carried GateEntered 1 time(s) before level 102" 1
    grep -qE "^SampleLevel: the lift carried the hero 1\.30 up to end B in [0-9]+ frames, 1\.50 above end A$" "$OUT" ||
      fail "the lift did not carry the hero 1.3 units up"
    has "-> applicationWillTerminate()"
    # A machine without a sound card (the test's) has the window's audio
    # fall back to the null output, which the log tells; nothing else.
    grep -vE '^(warning: Audio kit: SDL could not open the audio device|error: FMOD failed to initialize the output device)' \
      "$WORK/problems.txt" >"$WORK/problems-heard.txt"
    mv "$WORK/problems-heard.txt" "$WORK/problems.txt"
    only_expected_problems
    ;;
  headless-by-request)
    start_xvfb
    make_data
    QUARN_HOST=headless play -headless-frames 3; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    has "Player host: headless"
    has "Player ran 3 frames, 2 presented"
    ;;
  no-display)
    # What the README's run command does where there is no display: headless,
    # bounded.
    make_data -pack
    play -headless-frames 3; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    has "Player host: headless"
    count "SampleScript: Update 3" 1
    lacks "SampleScript: Update 4"
    ;;
  first-picture)
    # The README's run command: packed data, headless at the settings' screen
    # size, a bounded run, the shown frames written as PNG.
    make_data -pack
    mkdir -p "$WORK/frames"
    play -headless-frames 4 -frame-output "$WORK/frames/frame%d.png" -log-problems "$WORK/problems.txt"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    only_expected_problems
    has "Player ran 4 frames, 3 presented"
    [ -f "$WORK/frames/frame3.png" ] || fail "no frame3.png"
    # Image coordinates, origin top-left. The render texture shown by the GUI
    # texture in the lower-left 64x64 corner, upright: red over blue; sprite
    # A's red quarter seen by the on-screen camera; the background below the
    # broken quad; in the far corner the procedural material's generated
    # checker, 4-pixel squares of orange (its lower-left one) and blue (the
    # cached material's noise lies under the inset).
    for i in 1 3; do
      "$BIN/FramePixelCheck" "$WORK/frames/frame$i.png" 128 128 2 \
        24,87=255,0,0 24,103=0,0,255 88,23=255,0,0 100,124=64,64,64 \
        114,125=240,140,20 118,125=20,90,200 114,121=20,90,200 118,121=240,140,20 >>"$OUT" 2>&1 ||
        fail "frame$i.png does not show the picture"
    done
    # The caption "Quarn" in the built-in font, yellow, pixel correct with
    # its block's lower-left corner at (4, 67) from the bottom: one line about 45
    # pixels wide in the free band between the lit cube and the GUI texture
    # (rows 48 to 63 of the left half), and no yellow anywhere else in the
    # frame.
    for i in 1 3; do
      "$BIN/FramePixelCheck" "$WORK/frames/frame$i.png" 128 128 2 \
        find:0,48,63,63=255,255,0~60@40-56,8-16 find:0,0,127,127=255,255,0~60@40-56,8-16 >>"$OUT" 2>&1 ||
        fail "frame$i.png does not show the caption in its band"
    done
    # The shards' cyan copies of the cube lie on the faces of the cube around
    # their emitter, below the view's centre: together about 16 pixels each
    # way (copies left at the emitter would cover about 3).
    for i in 1 3; do
      "$BIN/FramePixelCheck" "$WORK/frames/frame$i.png" 128 128 2 \
        find:48,96,95,127=0,255,255~60@12-20,12-20 >>"$OUT" 2>&1 ||
        fail "frame$i.png does not show the shards on the cube's faces"
    done
    # The hero's rig, drawn from its mesh by the skeleton kit's component with
    # the tint (1, 0.9, 0.9), in the free band right of the view's middle
    # above the sprites: the head region's (1, 0.85, 0.7) tinted, 8 pixels
    # square (the hand, of the same colour, swings near it: only the head's
    # rows are looked at), over the body's (0.9, 0.45, 0.1) tinted, the right
    # arm's (0.2, 0.4, 0.9) tinted at the body's right.
    for i in 1 3; do
      "$BIN/FramePixelCheck" "$WORK/frames/frame$i.png" 128 128 2 \
        find:104,44,127,56=255,195,161~6@7-9,5-7 118,54=255,195,161 117,61=230,103,23 \
        find:119,57,127,63=51,92,207~6@2-7,2-7 >>"$OUT" 2>&1 ||
        fail "frame$i.png does not show the hero's rig"
    done
    ;;
  first-stage)
    # The first picture's lit stage in the upper-left quarter, 10 frames on a
    # 1/60 s step, played twice with homes of their own: both runs write the
    # same frames (the GI solve, the probe and the cube's shadow settle
    # within them, from frame 3 on). In the last frame (image coordinates,
    # origin top-left): the floor darker in the cube's soft shadow (right of
    # the cube, towards the front) than beside it further back; redder near
    # the red wall at the floor's right edge than at its far left (the GI
    # bounce); the cube's top, lit from above, leaning red with what the
    # stage's probe sees of the wall and the floor; its face towards the sun
    # and the face away from it; the background left of the floor; and the
    # projector's generated checker on the floor's front right, orange in
    # its lower-left square, blue above it and right of it, the floor's own
    # colour just below its square.
    make_data -pack
    for run in a b; do
      mkdir -p "$WORK/frames-$run" "$WORK/home-$run"
      HOME="$WORK/home-$run" XDG_DATA_HOME="$WORK/home-$run/.local/share" QUARN_BUNDLE="$WORK/bundle" \
        timeout -s KILL $((60 * BOUND_SCALE)) "$BIN/Quarn" -frame-step 60 -headless-frames 10 -frame-output "$WORK/frames-$run/frame%d.png" \
        >"$OUT" 2>&1 || fail "run $run: exit status $?"
    done
    for i in 1 3 5 9; do
      cmp -s "$WORK/frames-a/frame$i.png" "$WORK/frames-b/frame$i.png" || fail "frame$i.png differs between the runs"
    done
    for i in 3 9; do
      "$BIN/FramePixelCheck" "$WORK/frames-a/frame$i.png" 128 128 2 \
        36,49=122,112,112 44,36=165,159,159 60,37=170,152,152 3,37=163,162,162 \
        24,36=247,144,107 16,44=189,122,88 30,44=55,55,55 0,40=64,64,64 \
        49,58=240,140,20 49,56=20,90,200 53,58=20,90,200 51,61=168,157,157 >>"$OUT" 2>&1 ||
        fail "frame$i.png does not show the stage"
    done
    # The stage's device-skinned strip on the floor's back left, its clip
    # over by then (frame 9, the hopper gone right of it): its right end at
    # its root on the floor, its left end bent up above the floor's back edge,
    # where a straight strip would lie on the floor.
    "$BIN/FramePixelCheck" "$WORK/frames-a/frame9.png" 128 128 2 14,37=0,255,255 3,27=0,255,255 4,37=163,162,162 \
      >>"$OUT" 2>&1 || fail "frame9.png does not show the bent strip"
    ;;
  gles-render-thread)
    # The first picture with its stage (the strip skinned on the device, the
    # generated checker's upload, the GI atlas uploads, the probe's faces and
    # the stage's shadow) drawn by the player on OpenGL ES directly and by
    # its test build (QuarnGLESBehindClient) with "-force-gfx-mt", which runs
    # the same OpenGL ES device behind the device client on the render
    # thread: on a fixed frame step the two write the same frames, byte for
    # byte, and the threaded run shows the stage where the direct one does.
    [ -x "$BIN/QuarnGLESBehindClient" ] || fail "no QuarnGLESBehindClient beside the player"
    make_data -pack
    for run in direct threaded; do
      program="$BIN/Quarn" options=""
      [ $run = threaded ] && program="$BIN/QuarnGLESBehindClient" options="-force-gfx-mt"
      mkdir -p "$WORK/frames-$run" "$WORK/home-$run"
      HOME="$WORK/home-$run" XDG_DATA_HOME="$WORK/home-$run/.local/share" QUARN_BUNDLE="$WORK/bundle" \
        timeout -s KILL $((60 * BOUND_SCALE)) "$program" $options -frame-step 60 -headless-frames 10 \
        -frame-output "$WORK/frames-$run/frame%d.png" >"$OUT" 2>&1 || fail "$run: exit status $?"
      has "Player ran 10 frames, 9 presented"
      has "Player: 0 skinned meshes skin on the CPU and 1 on the device"
      has "SubstanceSystem: 2 procedural outputs computed, 0 read from the output cache"
      cp "$OUT" "$WORK/out-$run.txt"
    done
    grep -qxF "GfxDevice: creating device client; threaded=1" "$WORK/out-threaded.txt" ||
      fail "the test build did not put the OpenGL ES device behind a threaded client"
    ! grep -qF "GfxDevice: creating device client" "$WORK/out-direct.txt" || fail "the player made a device client"
    grep -qF "Creating OpenGL ES" "$WORK/out-threaded.txt" || fail "the threaded run did not draw on OpenGL ES"
    ! grep -qF "Gfx command not handled" "$WORK/out-threaded.txt" || fail "the render thread met a command it cannot play"
    for i in 1 2 3 4 5 6 7 8 9; do
      [ -f "$WORK/frames-threaded/frame$i.png" ] || fail "the threaded run wrote no frame$i.png"
      cmp -s "$WORK/frames-direct/frame$i.png" "$WORK/frames-threaded/frame$i.png" ||
        fail "frame$i.png differs between the direct and the threaded run"
    done
    # The stage in the threaded run's last frame (the first-stage case's
    # probes): the shadow, the GI bounce, the checker, the cube's top and the
    # bent strip.
    "$BIN/FramePixelCheck" "$WORK/frames-threaded/frame9.png" 128 128 2 \
      36,49=122,112,112 44,36=165,159,159 60,37=170,152,152 3,37=163,162,162 24,36=247,144,107 \
      49,58=240,140,20 49,56=20,90,200 14,37=0,255,255 3,27=0,255,255 >>"$OUT" 2>&1 ||
      fail "the threaded frame9.png does not show the stage"
    ;;
  procedural-cache)
    # The first picture twice with one home: the first run computes both
    # procedural outputs and writes the cached material's noise into the
    # output cache under the home's caches; the second computes only the
    # generated checker, reads the noise from the cache and leaves its file
    # as it was; both runs show the generated checker exactly (the rest of
    # the frame follows the save the first run left).
    make_data -pack
    mkdir -p "$WORK/frames-1" "$WORK/frames-2"
    play -headless-frames 4 -frame-output "$WORK/frames-1/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status (first run)"
    has "SubstanceSystem: 2 procedural outputs computed, 0 read from the output cache"
    cached=$(find "$HOME" -name '201.cache' | head -n 1)
    [ -n "$cached" ] || fail "no cache file of the noise under $HOME"
    before=$(sha256sum "$cached" | cut -d' ' -f1)
    play -headless-frames 4 -frame-output "$WORK/frames-2/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status (second run)"
    has "SubstanceSystem: 1 procedural outputs computed, 1 read from the output cache"
    [ "$(sha256sum "$cached" | cut -d' ' -f1)" = "$before" ] || fail "the cache file changed"
    for run in 1 2; do
      "$BIN/FramePixelCheck" "$WORK/frames-$run/frame3.png" 128 128 0 114,125=240,140,20 118,125=20,90,200 \
        114,121=20,90,200 118,121=240,140,20 >>"$OUT" 2>&1 ||
        fail "run $run does not show the generated checker"
    done
    ;;
  readme-frame)
    # The README's pictures (docs/title.png, docs/level-101.png and
    # docs/level-102.png; docs/run-frame.png and docs/flow-level-101.png it
    # links) still show what the runs show. The first picture (written by
    # Tools/update-readme-frame.sh: the frame enlarged three times, each pixel
    # a 3 x 3 block) still shows what the run command shows:
    # the first picture, the lit cube's two faces, the caption, the error
    # shader's magenta quad, the orange sparks above the cube and the
    # hopper's sprite turned red, part of the way along its hop.
    frame="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/docs/run-frame.png"
    [ -f "$frame" ] || fail "no $frame"
    "$BIN/FramePixelCheck" "$frame" 128 128 2 scale:3 \
      24,87=255,0,0 24,103=0,0,255 88,23=255,0,0 100,124=64,64,64 114,125=240,140,20 16,44=189,122,88 30,44=55,55,55 96,96=255,0,255 \
      find:0,48,63,63=255,255,0~60@40-56,8-16 find:20,0,63,15=160,112,64~60@1-44,1-16 \
      find:0,0,95,15=255,0,0~60@32-32,16-16 0,8=64,64,64 >>"$OUT" 2>&1 ||
      fail "docs/run-frame.png does not show the run command's picture"
    # Its pictures of the sample level (docs/level-101.png and
    # docs/level-102.png, frames of the run command at 480 x 320): level
    # 101's day sky, the hero's rig in the middle carried up on the
    # station's lift (its plank under the rig's feet, 1.3 units above the
    # ground), the grass edge of the ground right of the pond, the gate's
    # light right of the hero and the clicked button of the UI overlay;
    # level 102's dusk, its hero at
    # the far door of the passage it went through, gate 1's light, the
    # passage's near door's dimmed light and the overlay's light blue quad.
    "$BIN/FramePixelCheck" "$(dirname "$frame")/level-101.png" 480 320 8 5,5=79,130,204 \
      "find:160,55,320,121=230,115,26~8@24-40,36-54" "find:213,186,479,200=92,172,64~4@240-267,6-12" \
      "find:200,119,290,140=176,118,60~4@46-54,8-10" \
      "find:241,100,479,200=255,240,180~6@10-24,20-34" 32,288=255,229,51 >>"$OUT" 2>&1 ||
      fail "docs/level-101.png does not show level 101 with the hero on its walk"
    "$BIN/FramePixelCheck" "$(dirname "$frame")/level-102.png" 480 320 8 240,2=102,57,114 \
      "find:30,60,150,230=230,115,26~8@24-40,36-54" "find:280,120,360,200=255,240,180~6@10-24,20-34" \
      "find:160,100,220,200=178,152,130~8@16-30,30-48" \
      "find:0,250,47,319=51,153,255~6@24-24,24-24" >>"$OUT" 2>&1 ||
      fail "docs/level-102.png does not show level 102 with its hero"
    # Its title picture (docs/title.png, frame 250 of the run command's
    # flow): language 0's orange artwork (300 x 120) and the green Start
    # button (140 x 44) below it.
    "$BIN/FramePixelCheck" "$(dirname "$frame")/title.png" 480 320 8 "find:0,0,479,319=255,128,0~8@300-300,120-120" \
      "find:0,140,479,260=51,179,77~8@140-140,44-44" >>"$OUT" 2>&1 || fail "docs/title.png does not show the title menu"
    # Its picture of the flow (docs/flow-level-101.png): level 101 in the
    # level scene, the hero under the day sky, with the HUD's button A and
    # menu opener, the information panel closed.
    "$BIN/FramePixelCheck" "$(dirname "$frame")/flow-level-101.png" 480 320 8 240,2=78,129,203 \
      "find:160,60,320,220=230,115,26~8@24-40,36-54" "find:0,0,479,319=128,0,255~8@16-16,16-16" "find:400,60,479,140=255,255,255~8@32-32,32-32" >>"$OUT" 2>&1 ||
      fail "docs/flow-level-101.png does not show level 101 with its HUD"
    ;;
  lit-mesh)
    # The run command's frames show the sample's lit cube on the stage in the
    # upper-left quarter: the face towards the directional light is its colour
    # (0.8, 0.4, 0.2) times the light's cosine there (0.66) plus the flat ambient (0.5 grey
    # in gamma space, 0.214 as the ambient probe carries it), the face away
    # from the light the ambient alone, the background left of the stage's
    # floor (below the hopping sprite's path).
    make_data -pack
    mkdir -p "$WORK/frames"
    play -headless-frames 4 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    for i in 1 3; do
      "$BIN/FramePixelCheck" "$WORK/frames/frame$i.png" 128 128 2 \
        16,44=189,122,88 30,44=55,55,55 0,40=64,64,64 >>"$OUT" 2>&1 ||
        fail "frame$i.png does not show the lit cube"
    done
    ;;
  error-shader)
    # The quad in the lower-right quarter uses a shader whose fragment
    # program does not compile on OpenGL ES: the failure is reported once
    # and the quad draws with the engine's error shader (magenta) in every
    # frame.
    make_data -pack
    mkdir -p "$WORK/frames"
    play -headless-frames 4 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    count "-------- Shader compilation failed" 1
    count "Note: Creation of internal variant of shader 'Sample/Broken' failed." 1
    lacks "there is no error shader"
    for i in 1 2 3; do
      "$BIN/FramePixelCheck" "$WORK/frames/frame$i.png" 128 128 2 96,96=255,0,255 >>"$OUT" 2>&1 ||
        fail "frame$i.png does not show the error shader's colour"
    done
    ;;
  fresh-folder)
    # A bundle copied into a fresh folder with the player beside it (no
    # QUARN_BUNDLE: the bundle is the program's folder) finds its Data,
    # keeps its preferences in the shell's store and its persistent data in
    # the shell's documents folder, and a second run reads the preferences
    # back.
    make_data -pack
    mkdir -p "$WORK/copy"
    cp -R "$WORK/bundle/." "$WORK/copy/" || fail "cannot copy the bundle"
    cp "$BIN/Quarn" "$WORK/copy/Quarn" || fail "cannot copy the player"
    container="$XDG_DATA_HOME/quarn3d"
    # The first run takes the game's language from the device's first
    # preferred language (Japanese: 3) and stores it; the second keeps it
    # whatever the device says then.
    languages=(ja-JP en-US)
    for run in 0 1; do
      (cd "$WORK" && QUARN_PREFERRED_LANGUAGE="${languages[$run]}" "$WORK/copy/Quarn" -frames 3 >"$OUT" 2>&1); status=$?
      [ $status -eq 0 ] || fail "run $run: exit status $status"
      startup_lines
      has "SampleScript: runs before this one: $run"
      has "SampleScript: preferences music 0.6, sound 0.4, language 3, window row 1, full screen True"
      has "SampleScript: persistent data in $container/Documents"
      # The game's start (the level scene's entry, before the script's
      # start) makes a new save on the first run, writing it at once; the
      # second reads it back and writes nothing while it boots. The script
      # then finds the file either way.
      has "SampleScript: the save was read from its file and resumes in level 101 of group 1"
      booted=$(grep -nxF "LevelSceneEntry: the game booted; level 101 is next" "$OUT" | head -n 1 | cut -d: -f1)
      saved=$(grep -nxF "SaveManager: progress saved" "$OUT" | head -n 1 | cut -d: -f1)
      [ -n "$booted" ] && [ -n "$saved" ] || fail "run $run: no boot or no save line"
      if [ $run -eq 0 ]; then
        [ "$saved" -lt "$booted" ] || fail "run 0: the game's start did not write the new save"
      else
        [ "$saved" -gt "$booted" ] || fail "run 1: the game's start wrote the save instead of reading it"
      fi
      [ -s "$container/Documents/progress.sav" ] || fail "run $run: no save file in $container/Documents"
      [ ! -e "$container/Documents/progress.sav.bak" ] || fail "run $run: the save was replaced"
      has "SampleScript: streaming assets in $WORK/copy/Data/Raw"
    done
    # A script's URL is handed to the shell as one text; headless, it is only
    # recorded. A text that is no URL opens nothing.
    (cd "$WORK" && QUARN_SAMPLE_OPEN_URL='https://example.org/level?id=2&x=%20' "$WORK/copy/Quarn" -frames 2 >"$OUT" 2>&1) ||
      fail "URL run failed"
    count "Player host: opened URL https://example.org/level?id=2&x=%20" 1
    (cd "$WORK" && QUARN_SAMPLE_OPEN_URL='https://example.org/$(touch x); rm' "$WORK/copy/Quarn" -frames 2 >"$OUT" 2>&1) ||
      fail "second URL run failed"
    lacks "Player host: opened URL"
    [ -f "$container/Library/Preferences/UserDefaults" ] || fail "no preferences in $container/Library/Preferences"
    [ -d "$container/Documents" ] || fail "no documents folder in $container"
    ;;
  damaged-scene)
    # One byte of level0 changed, found by what it means rather than where it
    # is: the path ID of the camera's entry in its game object's component
    # list (bit 14 flipped) points it at no object, so the camera is dropped
    # from the list and then re-added by its own consistency check, whose
    # awake asks for the position of a Transform not awoken yet. That read
    # the node index before the transform's record was built (-1, before the
    # arrays) and crashed or hung; now the run plays on. Several runs, since
    # the fault depended on stale memory.
    make_data
    damage "$WORK/bundle/Data/level0" camera-entry
    for run in 1 2 3 4; do
      play_bounded -frames 5; status=$?
      [ $status -eq 0 ] || fail "run $run: exit status $status"
      has "Component Camera could not be loaded when loading game object. Cleaning up!"
      has "CheckConsistency: GameObject does not reference component Camera. Fixing."
      has "Player ran 5 frames, 4 presented"
    done
    # The first game object's component count damaged: its list cannot be
    # read, so it gets a whole new Transform, and its loaded Transform, which
    # still names it, comes back and is kept with its children.
    make_data
    damage "$WORK/bundle/Data/level0" component-count
    play_bounded -frames 5; status=$?
    [ $status -eq 0 ] || fail "lost Transform: exit status $status"
    has "Transform component could not be found on game object. Adding one!"
    has "GameObject has multiple Transform components! Merged into single one."
    has "Player ran 5 frames, 4 presented"
    ;;
  missing-scene)
    make_data
    rm -f "$WORK/bundle/Data/level0"
    play_bounded -frames 5; status=$?
    [ $status -eq 1 ] || fail "exit status $status, expected 1"
    has "The first scene \"level0\" was not found ($WORK/bundle/Data/level0), quitting player!"
    has "   first scene loading failed"
    lacks "SampleScript: Awake"
    lacks "Player ran"
    ;;
  unreadable-scene)
    # A level0 that is no serialized file at all.
    make_data
    head -c 40 /dev/zero >"$WORK/bundle/Data/level0"
    play_bounded -frames 5; status=$?
    [ $status -eq 1 ] || fail "exit status $status, expected 1"
    grep -qF "The first scene \"level0\" could not be loaded ($WORK/bundle/Data/level0): " "$OUT" ||
      fail "no message naming level0 and why"
    has "   first scene loading failed"
    lacks "Player ran"
    ;;
  help)
    # -h and --help print the usage text (every option of docs/running.md's table)
    # and exit with 0 before anything starts; another option beside them is
    # still checked first.
    for flag in -h --help -H; do
      play_bounded $flag; status=$?
      [ $status -eq 0 ] || fail "'$flag': exit status $status, expected 0"
      has "Usage: Quarn [options]"
      grep -q -- "^  -frames N " "$OUT" || fail "'$flag': the usage lacks -frames"
      grep -q -- "^  --help " "$OUT" || fail "'$flag': the usage lacks --help"
      lacks "applicationDidFinishLaunching"
    done
    play_bounded -h -frames 0; status=$?
    [ $status -eq 2 ] || fail "'-h -frames 0': exit status $status, expected 2"
    ;;
  bad-options)
    make_data
    while IFS='|' read -r args message; do
      # shellcheck disable=SC2086
      play_bounded $args; status=$?
      [ $status -eq 2 ] || fail "'$args': exit status $status, expected 2"
      has "Quarn: $message"
      has "Usage: Quarn [options]"
      lacks "applicationDidFinishLaunching"
    done <<'LIST'
-frames -1|-frames does not take '-1'; it takes a whole number from 1 to 2147483647
-frames 0|-frames does not take '0'; it takes a whole number from 1 to 2147483647
-frames abc|-frames does not take 'abc'; it takes a whole number from 1 to 2147483647
-frames 1e12|-frames does not take '1e12'; it takes a whole number from 1 to 2147483647
-frames 99999999999|-frames does not take '99999999999'; it takes a whole number from 1 to 2147483647
-frames|-frames lacks its value; it takes a whole number from 1 to 2147483647
-headless-frames 0|-headless-frames does not take '0'; it takes a whole number from 1 to 2147483647
-screen-width 0|-screen-width does not take '0'; it takes a whole number from 1 to 4096
-screen-width -1|-screen-width does not take '-1'; it takes a whole number from 1 to 4096
-screen-height 100000|-screen-height does not take '100000'; it takes a whole number from 1 to 4096
-frame-output|-frame-output lacks its value; it takes a path
-frame 5|unknown option '-frame'
LIST
    ;;
  unwritable-frames)
    make_data -pack
    # A missing folder is made.
    play_bounded -frames 3 -frame-output "$WORK/made/here/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    whole_pngs "$WORK/made/here"
    # Every third shown frame, each under its own number.
    play_bounded -frames 7 -frame-every 3 -frame-output "$WORK/every/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    [ "$(cd "$WORK/every" && ls | sort | tr '\n' ' ')" = "frame3.png frame6.png " ] || fail "frames written: $(ls "$WORK/every")"
    # A folder that cannot be made (a file is in the way): the first failed
    # write ends the run with status 3.
    : >"$WORK/blocked"
    play_bounded -frames 50 -frame-output "$WORK/blocked/frame%d.png"; status=$?
    [ $status -eq 3 ] || fail "exit status $status, expected 3"
    count "Player: frame 1 could not be written to $WORK/blocked/frame1.png (Not a directory); the run ends" 1
    lacks "Player: frame 2 could not"
    has "-> applicationWillTerminate()"
    lacks "Player ran 50 frames"
    ;;
  shared-frame-folder)
    # Two players write the same frame names into one folder at once: every
    # file there is whole, whichever player wrote it last.
    make_data -pack
    mkdir -p "$WORK/frames"
    for run in 1 2 3 4; do
      QUARN_BUNDLE="$WORK/bundle" timeout -s KILL $((120 * BOUND_SCALE)) "$BIN/Quarn" -frames 12 -frame-output "$WORK/frames/frame%d.png" \
        >"$WORK/first.txt" 2>&1 &
      first=$!
      QUARN_BUNDLE="$WORK/bundle" timeout -s KILL $((120 * BOUND_SCALE)) "$BIN/Quarn" -frames 12 -frame-output "$WORK/frames/frame%d.png" \
        >"$OUT" 2>&1; second=$?
      wait "$first"; status=$?
      [ $status -eq 0 ] && [ $second -eq 0 ] || { cat "$WORK/first.txt" >>"$OUT"; fail "run $run: exit statuses $status and $second"; }
      whole_pngs "$WORK/frames"
    done
    ;;
  no-x-server)
    # DISPLAY names a display no server answers: no window can be opened, so
    # the run is headless and bounded as the README promises.
    n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    make_data -pack
    DISPLAY=":$n" QUARN_BUNDLE="$WORK/bundle" timeout -s KILL $((120 * BOUND_SCALE)) "$BIN/Quarn" -headless-frames 3 >"$OUT" 2>&1; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    has "No window could be opened; the player runs headless"
    has "Player host: headless"
    lacks "Player host: window"
    has "Player ran 3 frames, 2 presented"
    ;;
  mouse-events)
    # Scripted touches, which the engine also reads as the mouse and button
    # 0: down at view point (32, 96) (pixel (32, 32) from the lower left,
    # over the GUI texture "Inset" and, in the on-screen camera's 2D world,
    # the box "Stone" made under it), held for a frame, up there; then down
    # and up at (100, 20), off both. Each kind of hit is tracked apart: the
    # inset (a GUI-layer hit) and the stone (a 2D collider) each get their
    # own press, drag, click, release and leave; the stone's press comes
    # before its enter, as the mouse reached it in the frame of the press.
    make_data
    QUARN_HEADLESS_TOUCHES="4:began:32:96 5:stationary:32:96 6:ended:32:96 8:began:100:20 9:ended:100:20" \
      play_bounded -frame-step 30 -frames 12; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleScript: mouse messages go to Inset (colour RGBA(1.000, 1.000, 1.000, 1.000)) and Stone" 1
    for object in Inset Stone; do
      for message in OnMousePress OnMouseDrag OnMouseClick OnMouseRelease OnMouseLeave OnMouseHover; do
        count "SampleMouse: $object $message" 1
      done
    done
    count "SampleMouse: Stone OnMouseEnter" 1
    count "SampleMouse: Inset OnMouseEnter" 1
    line() { grep -nxF "SampleMouse: $1" "$OUT" | head -n 1 | cut -d: -f1; }
    [ "$(line "Stone OnMousePress")" -lt "$(line "Stone OnMouseEnter")" ] || fail "the stone's enter came before its press"
    [ "$(line "Inset OnMousePress")" -lt "$(line "Inset OnMouseDrag")" ] &&
      [ "$(line "Inset OnMouseDrag")" -lt "$(line "Inset OnMouseClick")" ] &&
      [ "$(line "Inset OnMouseClick")" -lt "$(line "Inset OnMouseRelease")" ] &&
      [ "$(line "Inset OnMouseRelease")" -lt "$(line "Inset OnMouseLeave")" ] || fail "the inset's messages are out of order"
    lacks "QUARN_HEADLESS_TOUCHES ignored"
    ;;
  world-map)
    # "-sample-map": the level menu scene with its world map open at once
    # (480 x 320, a fixed 1/60 s step), tapped by the data's
    # "map-touches.txt". A new game opens level 1 only: marker 1 white in
    # the indicator's ring, markers 2 to 9 grey, the pan range 0 pages, so
    # the drag of 160 pixels to the left leaves the map on page 1. The
    # Levels button shows the level list (level 1's card open, the others
    # grey), level 1's card asks its question, No hides it, and a tap on the
    # list's backdrop closes the list. Image coordinates, origin top-left.
    make_data -pack
    play_bounded -sample-map -touch-script "$WORK/bundle/map-touches.txt" -frame-step 60 -screen-width 480 \
      -screen-height 320 -frame-every 10 -headless-frames 280 -frame-output "$WORK/frames/frame%d.png" \
      -log-problems "$WORK/problems.txt"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    only_expected_problems
    lacks "Exception: "
    lacks "hit nothing"
    order=$(grep -E '^Sample flow: ' "$OUT" | tr '\n' '|')
    [ "$order" = "Sample flow: scene LevelMenu|Sample flow: level menu label New game|Sample flow: map on page 1 of 9, pages open up to 1|Sample flow: level list shows 9 cards|Sample flow: LevelCardPressed|" ] ||
      fail "the map run's lines: $order"
    f="$WORK/frames/frame"
    map_page_one() {
      "$BIN/FramePixelCheck" "$1" 480 320 8 144,290=255,255,255 136,290=255,230,0 168,290=128,128,128 \
        192,290=128,128,128 264,290=128,128,128 336,290=128,128,128 "find:0,0,479,319=242,217,102~8@80-80,80-80" \
        >>"$OUT" 2>&1 || fail "$(basename "$1") does not show the map on page 1"
    }
    # Before the drag and after it (page 1 both times), and again once the
    # list has closed.
    map_page_one "${f}50.png"
    map_page_one "${f}110.png"
    map_page_one "${f}270.png"
    # The list: level 1's card (260 x 24) in its open colour at the top of
    # the view, the locked cards below it grey under the disabled tint.
    "$BIN/FramePixelCheck" "${f}140.png" 480 320 8 "find:0,30,479,70=242,179,77~8@260-260,24-24" 240,80=70,70,88 \
      240,262=70,70,88 >>"$OUT" 2>&1 || fail "frame140.png does not show the level list"
    "$BIN/FramePixelCheck" "${f}180.png" 480 320 8 "find:0,0,479,319=242,242,217~8@280-280,140-140" \
      >>"$OUT" 2>&1 || fail "frame180.png does not show the card's question"
    gone=$("$BIN/FramePixelCheck" "${f}220.png" 480 320 8 "find:0,0,479,319=242,242,217~8@1-480,1-320" 2>&1)
    case "$gone" in *"has no pixel"*) ;; *) fail "frame220.png still shows the question: $gone" ;; esac
    "$BIN/FramePixelCheck" "${f}220.png" 480 320 8 "find:0,30,479,70=242,179,77~8@260-260,24-24" \
      >>"$OUT" 2>&1 || fail "frame220.png does not show the level list after the question"
    closed=$("$BIN/FramePixelCheck" "${f}270.png" 480 320 8 "find:0,0,479,319=242,179,77~8@1-480,1-320" 2>&1)
    case "$closed" in *"has no pixel"*) ;; *) fail "frame270.png still shows the level list: $closed" ;; esac
    ;;
  tap-marker)
    # "-sample-tap": the on-screen camera is the main camera and the sample's
    # touch-picking router listens. Two quick taps at view points (77, 40)
    # and (78, 40) (world (-0.59, -0.25) and (-0.56, -0.25)) make a double
    # tap: the router loads the game's tap marker prefab from the bundle's
    # resources through the game's resource cache, clones it, finds its
    # TapMarker script component bound and shows it at the first tap's
    # point, the picture's sprite tinted magenta (red top-left quarter,
    # magenta bottom-right) where the background showed before. The marker's
    # animator restarts its one state there: it shrinks from twice its size
    # to its own in 0.5 s and stays so.
    make_data
    mkdir -p "$WORK/frames"
    QUARN_HEADLESS_TOUCHES="10:began:77:40 11:ended:77:40 14:began:78:40 15:ended:78:40" \
      play_bounded -sample-tap -frame-step 30 -frames 36 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleTap: touch down at (-0.59, -0.25)" 1
    count "SampleTap: touch down at (-0.56, -0.25)" 1
    count "SampleTap: double tap at (-0.59, -0.25)" 1
    count "SampleTap: the tap marker shows at (-0.59, -0.25)" 1
    count "SampleTap: its animator plays TapMarkerShow: True" 1
    count "SampleTap: the marker settles at scale 1.00" 1
    "$BIN/FramePixelCheck" "$WORK/frames/frame5.png" 128 128 8 85,48=64,64,64 69,32=64,64,64 >>"$OUT" 2>&1 ||
      fail "frame5.png shows something where the marker will be"
    # Just after the double tap (frame 21) the grown marker's magenta
    # reaches below row 120, where the marker of its own size ends (frame
    # 29); the picture's screen fade still dims it a little then.
    "$BIN/FramePixelCheck" "$WORK/frames/frame21.png" 128 128 8 "find:0,121,44,127=240,0,240~30@8-45,7-7" \
      >>"$OUT" 2>&1 || fail "frame21.png does not show the marker grown at the start of its animation"
    grown=$("$BIN/FramePixelCheck" "$WORK/frames/frame29.png" 128 128 8 "find:0,121,44,127=240,0,240~30@1-45,1-7" 2>&1)
    case "$grown" in *"has no pixel"*) ;; *) fail "frame29.png still shows the marker grown: $grown" ;; esac
    "$BIN/FramePixelCheck" "$WORK/frames/frame29.png" 128 128 8 85,48=255,0,255 69,32=255,0,0 >>"$OUT" 2>&1 ||
      fail "frame29.png does not show the tap marker"
    lacks "QUARN_HEADLESS_TOUCHES ignored"
    lacks "SampleTap: the scene lacks"
    lacks "The referenced script on this Behaviour is missing!"
    lacks "The referenced script on this Behaviour (Game Object 'TapMarker')"
    lacks "ResourceCache: no game object at"
    ;;
  cursor-overlay)
    # "-sample-cursor": the on-screen camera is the main camera; the sample
    # makes the game's on-screen pointer and diagnostics overlay from the
    # bundle's "Prefabs/Cursor" and "Prefabs/DiagnosticsOverlay" through the
    # game's resource cache. A touch, which the engine also reads as the
    # mouse and its button 0, held at view point (96, 56) from frame 8 to 11
    # (world (0, -0.75), clear of the lit cube, whose near faces would hide
    # a pointer inside it): the pointer stands there, its yellow look A
    # (16 pixels square) with the red pressed image at its centre while the
    # button is held, the green released image once it is let go. The
    # overlay shows the frame rate ("FPS n", yellow, above the middle; its
    # number depends on the machine, so only its place is probed) and its
    # log's one line (white, its left end left of the picture).
    make_data
    mkdir -p "$WORK/frames"
    QUARN_HEADLESS_TOUCHES="8:began:96:56 9:stationary:96:56 10:stationary:96:56 11:ended:96:56" \
      play_bounded -sample-cursor -frame-step 30 -frames 20 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleCursor: the pointer from Prefabs/Cursor: True, the overlay from Prefabs/DiagnosticsOverlay: True" 1
    count "SampleCursor: the overlay shows its frame rate True and its log True with 1 line(s)" 1
    count "SampleCursor: pressed at (0.00, -0.75): pointer A True, pointer B False, pressed image True, released image False" 1
    count "SampleCursor: released at (0.00, -0.75): pointer A True, pointer B False, pressed image False, released image True" 1
    "$BIN/FramePixelCheck" "$WORK/frames/frame8.png" 128 128 2 96,56=255,0,0 89,49=255,255,0 102,62=255,255,0 \
      >>"$OUT" 2>&1 || fail "frame8.png does not show the pointer pressed"
    "$BIN/FramePixelCheck" "$WORK/frames/frame12.png" 128 128 2 96,56=0,255,0 89,49=255,255,0 102,62=255,255,0 \
      "find:40,0,127,24=255,255,0~60@20-55,5-10" "find:0,88,30,127=255,255,255~60@10-31,4-20" \
      >>"$OUT" 2>&1 || fail "frame12.png does not show the pointer released and the overlay's two labels"
    lacks "ResourceCache: "
    lacks "NullReferenceException: Object reference not set to an instance of an object"
    lacks "The referenced script on this Behaviour"
    ;;
  sample-gui)
    # "-sample-gui": the immediate-mode GUI module dispatches to the game's
    # link button (its title, caption and button laid out from the top left
    # with the built-in skin) and to the sample's GUI script (a box of the
    # skin at (8, 80, 96, 40) with the label "GUI"). A tap on the button at
    # (80, 52) clicks it: the game opens its address once. The box's frame,
    # its fill and a stroke of the label's "G" are probed in a frame after
    # the tap.
    make_data
    mkdir -p "$WORK/frames"
    QUARN_HEADLESS_TOUCHES="10:began:80:52 11:ended:80:52" \
      play_bounded -sample-gui -frame-step 30 -frames 20 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleGUI: a box and the label GUI at (8, 80, 96, 40)" 1
    count "Player host: opened URL https://example.org/quarn" 1
    "$BIN/FramePixelCheck" "$WORK/frames/frame19.png" 128 128 8 8,80=128,128,128 50,100=53,53,53 20,100=230,230,230 \
      45,50=89,89,97 >>"$OUT" 2>&1 || fail "frame19.png does not show the box, its label and the link button"
    lacks "OnGUI function detected on MonoBehaviour, but not called"
    lacks "Unable to find method"
    lacks "LinkButton: only an http or https address is opened"
    ;;
  sample-net)
    # "-sample-net-server PORT" and "-sample-net-client PORT": two players
    # on 127.0.0.1, each bounded to a minute, the client with a home of its
    # own. The server starts, keeps its buffered "SampleHello" for the
    # client, and moves the first picture's "NetMarker" once the client is
    # in; the client's copy of the marker follows through the view's state
    # messages, and the client leaves once it stands where the server's ends,
    # which ends the server.
    make_data
    port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])') ||
      fail "no free port"
    QUARN_BUNDLE="$WORK/bundle" timeout -s KILL $((60 * BOUND_SCALE)) "$BIN/Quarn" -sample-net-server "$port" >"$WORK/server.txt" 2>&1 &
    server=$!
    for _ in $(seq 1 $((300 * BOUND_SCALE))); do grep -q '^SampleNet: OnServerInitialized' "$WORK/server.txt" && break; sleep 0.1; done
    mkdir -p "$WORK/client-home"
    HOME="$WORK/client-home" XDG_DATA_HOME="$WORK/client-home/.local/share" QUARN_BUNDLE="$WORK/bundle" \
      timeout -s KILL $((60 * BOUND_SCALE)) "$BIN/Quarn" -sample-net-client "$port" >"$WORK/client.txt" 2>&1; client_status=$?
    wait "$server"; server_status=$?
    { echo "--- server ---"; cat "$WORK/server.txt"; echo "--- client ---"; cat "$WORK/client.txt"; } >"$OUT"
    [ $server_status -eq 0 ] || fail "server exit status $server_status"
    [ $client_status -eq 0 ] || fail "client exit status $client_status"
    has "SampleNet: InitializeServer on 127.0.0.1:$port answers 0"
    has "SampleNet: OnServerInitialized as player 0"
    has "SampleNet: OnPlayerConnected player 1"
    has "SampleNet: Connect to 127.0.0.1:$port answers 0"
    has "SampleNet: OnConnectedToServer"
    has 'SampleNet: SampleHello "hello from the server" from player 0'
    has "SampleNet: the client's marker stands where the server's ends"
    has "SampleNet: OnPlayerDisconnected player 1"
    count 'SampleNet: SampleHello "hello from the server" from player 0' 1
    server_last=$(grep '^SampleNet: server marker at' "$WORK/server.txt" | tail -n 1)
    client_last=$(grep '^SampleNet: client marker at' "$WORK/client.txt" | tail -n 1)
    [ -n "$server_last" ] || fail "the server never moved the marker"
    [ -n "$client_last" ] || fail "the client's marker never moved"
    python3 - "$server_last" "$client_last" <<'PY' || fail "the client's marker ($client_last) is not where the server's is ($server_last)"
import re, sys
server, client = ([float(v) for v in re.search(r"\((.*)\)", line).group(1).split(",")] for line in sys.argv[1:3])
sys.exit(0 if all(abs(a - b) <= 0.01 for a, b in zip(server, client)) else 1)
PY
    lacks "not found during lookup"
    lacks "RPC call failed"
    lacks "Failed to invoke arriving RPC method"
    lacks "but the NetworkView doesn't exist"
    ;;
  sample-physics)
    # "-sample-physics": the sample script moves the scene's crate (a
    # half-unit lit cube with a Rigidbody and a BoxCollider, turned 45
    # degrees like the lit cube) and its static box ground into the lower
    # band of the on-screen view; the crate falls onto the ground, its
    # script reports the landing from OnCollisionEnter, a downward
    # Physics.Raycast from 5 units above it and the camera's forward ray on
    # the plane z = 0, and the crate rests on the ground's top face (the
    # view's bottom edge) in the last frame: its lit face, its shaded face,
    # the background left of it. The kit steps the same way on every run:
    # a second run prints the same lines. Image coordinates, origin top-left.
    make_data
    for run in 1 2; do
      mkdir -p "$WORK/frames$run"
      play_bounded -sample-physics -frame-step 60 -headless-frames 120 -frame-output "$WORK/frames$run/frame%d.png"; status=$?
      [ $status -eq 0 ] || fail "exit status $status (run $run)"
      grep '^SampleScript: .*\(crate\|forward ray\)' "$OUT" >"$WORK/lines$run.txt"
    done
    count "SampleScript: the crate hit the ground, the first contact's normal (0.00, 1.00, 0.00)" 1
    count "SampleScript: Physics.Raycast down from above the crate hits SampleCrate at distance 4.75" 1
    count "SampleScript: the camera's forward ray meets the plane z = 0 at 10.00" 1
    cmp -s "$WORK/lines1.txt" "$WORK/lines2.txt" || fail "the two runs' lines differ"
    last=$(ls "$WORK/frames2" | sort -V | tail -n 1)
    "$BIN/FramePixelCheck" "$WORK/frames2/$last" 128 128 2 97,120=199,127,91 106,120=55,55,55 88,120=64,64,64 >>"$OUT" 2>&1 ||
      fail "$last does not show the crate resting on its ground"
    ;;
  reproducible-frames)
    # The run command's level run ("-sample-level" with the data's
    # "level-touches.txt" on a 1/60 s frame step, 714 frames at 480 x 320
    # (level 101's walk, the gathering, the ride on the station's lift and
    # the level change to level 102, whose hero arrives at frame 696),
    # its audio captured) played three times, each with a fresh home of its own (the
    # save a run writes would change the next): first alone, then two at
    # once, which load the machine for each other. Every run writes the same
    # frame bytes and the same audio.wav bytes: a load that lands when its
    # thread is done, a seed taken from the clock (the later runs start
    # seconds after the first), a first frame timed by the machine, or a mix
    # paced by the machine's clock would show as a difference.
    make_data -pack
    level_run() {
      mkdir -p "$WORK/frames-$1" "$WORK/home-$1"
      HOME="$WORK/home-$1" XDG_DATA_HOME="$WORK/home-$1/.local/share" XDG_CONFIG_HOME="$WORK/home-$1/.config" \
        XDG_CACHE_HOME="$WORK/home-$1/.cache" QUARN_BUNDLE="$WORK/bundle" timeout -s KILL $((240 * BOUND_SCALE)) "$BIN/Quarn" \
        -sample-level -touch-script "$WORK/bundle/level-touches.txt" -frame-step 60 -headless-frames 714 \
        -screen-width 480 -screen-height 320 \
        -frame-output "$WORK/frames-$1/frame%d.png" -audio-capture "$WORK/audio-$1.wav" >"$WORK/out-$1.txt" 2>&1
    }
    level_run a; status_a=$?
    level_run b & pid_b=$!
    level_run c & pid_c=$!
    wait "$pid_b"; status_b=$?
    wait "$pid_c"; status_c=$?
    cat "$WORK/out-a.txt" "$WORK/out-b.txt" "$WORK/out-c.txt" >"$OUT"
    [ "$status_a$status_b$status_c" = 000 ] || fail "exit statuses $status_a, $status_b and $status_c"
    count "LevelSceneEntry: level 102 built with 9 objects" 3
    whole_pngs "$WORK/frames-a" 480 320
    n=$(ls "$WORK/frames-a" | wc -l)
    [ "$n" -ge 704 ] || fail "only $n frames"
    for run in b c; do
      [ "$(ls "$WORK/frames-a")" = "$(ls "$WORK/frames-$run")" ] || fail "runs a and $run wrote different frame files"
      differ=""
      for f in "$WORK/frames-a"/*.png; do
        cmp -s "$f" "$WORK/frames-$run/$(basename "$f")" || differ="$differ $(basename "$f")"
      done
      [ -z "$differ" ] ||
        fail "frames of runs a and $run differ:$(echo "$differ" | tr ' ' '\n' | sort -V | head -8 | tr '\n' ' ')"
      cmp -s "$WORK/audio-a.wav" "$WORK/audio-$run.wav" || fail "the audio of runs a and $run differs"
    done
    # Each of the 714 frames mixed its 1/60 s: 735 frames of 44100 Hz.
    count "Audio capture: 524790 frames of 2 channels at 44100 Hz written to $WORK/audio-a.wav" 1
    python3 - "$WORK/audio-a.wav" >>"$OUT" 2>&1 <<'PY' || fail "the level run's audio is silent"
import struct, sys, wave
with wave.open(sys.argv[1], "rb") as w:
    data = w.readframes(w.getnframes())
samples = struct.unpack("<%dh" % (len(data) // 2), data)
sys.exit(0 if max(abs(x) for x in samples) > 1000 else 1)
PY
    ;;
  touch-timeline)
    # "-touch-script PATH": the tap-marker case's double tap read from a
    # timeline file (one finger change a line, pixels from the top left);
    # then files the player refuses before it starts, naming the line, and
    # a point off the 128 x 128 screen, refused once the screen is known.
    make_data
    mkdir -p "$WORK/frames"
    printf '# the double tap\n10 1 began 77 40\n11 1 ended 77 40\n\n14,1,began,78,40\n15 1 ended 78 40\n' >"$WORK/taps.txt"
    play_bounded -sample-tap -touch-script "$WORK/taps.txt" -frame-step 30 -frames 30 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleTap: double tap at (-0.59, -0.25)" 1
    count "SampleTap: the tap marker shows at (-0.59, -0.25)" 1
    "$BIN/FramePixelCheck" "$WORK/frames/frame29.png" 128 128 8 85,48=255,0,255 69,32=255,0,0 >>"$OUT" 2>&1 ||
      fail "frame29.png does not show the tap marker"
    lacks "is refused"
    while IFS='|' read -r text message; do
      printf "$text" >"$WORK/bad.txt"
      play_bounded -touch-script "$WORK/bad.txt" -frames 5; status=$?
      [ $status -eq 2 ] || fail "'$text': exit status $status, expected 2"
      has "Quarn: the touch timeline $WORK/bad.txt is refused: $message"
      lacks "applicationDidFinishLaunching"
    done <<'LIST'
1 1 began 5 5\n2 1 lifted 5 5\n|line 2: unknown touch phase "lifted" (began, moved, stationary, ended or cancelled)
1 1 began 5 5\n2 1 ended 5\n|line 2: a step is "frame finger phase x y", not "2 1 ended 5"
9 1 began 5 5\n3 1 ended 5 5\n|line 2: frame 3 comes after frame 9 of line 1
1 12 began 5 5\n|line 1: the finger "12" is not from 1 to the 10 fingers tracked
LIST
    play_bounded -touch-script "$WORK/missing.txt" -frames 5; status=$?
    [ $status -eq 2 ] || fail "a missing timeline: exit status $status, expected 2"
    has "Quarn: the touch timeline $WORK/missing.txt is refused: the file cannot be read (No such file or directory)"
    printf '1 1 began 5 5\n2 1 ended 128 5\n' >"$WORK/off.txt"
    play_bounded -touch-script "$WORK/off.txt" -frames 5; status=$?
    [ $status -eq 2 ] || fail "an off-screen point: exit status $status, expected 2"
    has "Player: the touch timeline $WORK/off.txt is refused: line 2: the point (128, 5) is off the 128 x 128 screen"
    has "Player ran 0 frames, 0 presented"
    ;;
  sample-sound)
    # The run command's steps, headless: the packed sample plays the first
    # picture's chime (880 Hz) and the game's level loop (440 Hz) through the
    # no-sound output, whose mix "-audio-capture" writes as WAV at exit.
    make_data -pack
    play_bounded -frame-step 30 -headless-frames 90 -frame-output "$WORK/frames/frame%d.png" -audio-capture "$WORK/audio.wav"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    [ -f "$WORK/audio.wav" ] || fail "no audio.wav"
    # On the 1/30 s step each of the 90 frames mixed 1470 frames of 44100 Hz.
    has "Audio capture: 132300 frames of 2 channels at 44100 Hz written to $WORK/audio.wav"
    lacks "Error executing"
    lacks "FMOD failed"
    lacks "Audio: no clip"
    # The sample's script filter on the listener hears the mix's blocks.
    count "SampleScript: the listener's audio filter hears blocks of 2 channels" 1
    python3 - "$WORK/audio.wav" >>"$OUT" 2>&1 <<'PY' || fail "the mix lacks the chime's or the loop's tone"
import math, struct, sys, wave
with wave.open(sys.argv[1], "rb") as w:
    assert w.getnchannels() == 2 and w.getsampwidth() == 2, "not 16-bit stereo"
    rate, frames = w.getframerate(), w.readframes(w.getnframes())
left = struct.unpack("<%dh" % (len(frames) // 2), frames)[0::2]
def power(hz):
    # Goertzel over the whole capture.
    k = 2.0 * math.cos(2.0 * math.pi * hz / rate)
    a = b = 0.0
    for x in left:
        a, b = x + k * a - b, a
    return a * a + b * b - k * a * b
peaks = {hz: power(hz) for hz in (440, 880)}
floor = max(power(hz) for hz in (300, 610, 700, 1200))
print("audio powers:", {hz: round(p) for hz, p in peaks.items()}, "floor", round(floor))
sys.exit(0 if all(p > 20 * floor for p in peaks.values()) else 1)
PY
    ;;
  game-boot)
    # The run command's steps (bash build.sh run: the packed bundle, headless
    # frames written as PNG; QUARN_FRAMES=30 for the screenshot's 0.2 s)
    # under the case's temporary home, three times. The level scene's entry boots the game (tables, the save made on
    # the first run, preferences, level state, 60 frames a second) and has the
    # level builder build the saved level, 101, from its level file: the
    # game's hero, a gate, a hero station, a save point, a level mechanism, a show-hide pair, a storyteller, a ground under the enter gate, the level's camera set-up (its camera-bounds trigger and screen anchor, both off) and five items of the sample's prefabs in the on-screen
    # camera's lower-right quarter, each half a unit (16 pixels) wide with the sprite's red, green,
    # blue and white quarters. Image coordinates, origin top-left.
    make_data -pack
    save="$HOME/.local/share/quarn3d/Documents/progress.sav"
    boot_run() {
      rm -rf "$WORK/frames"; mkdir -p "$WORK/frames"
      play_bounded -frame-step 30 -headless-frames 30 -frame-output "$WORK/frames/frame%d.png"; status=$?
      [ $status -eq 0 ] || fail "exit status $status (run $1)"
      count "LevelSceneEntry: the game booted; level 101 is next" 1
      # The level's hero, the game's Hero and HeroMotor: placed at the save's
      # resume point (the sample script saved at a node before the build),
      # it is the level controller's and a point on the hub sets it moving.
      count "SampleScript: the level's hero LevelHero(Clone) stands where the save resumes: True; a point one unit ahead of it on the hub sets it moving: True" 1
      count "LevelSceneEntry: level 101 built with 26 objects" 1
      # Its rig, the skeleton kit's component under the game's skeleton form
      # (RigAnimationDriver), walks with the hero's motor and stands when it
      # stops; the walk's step event is logged by the form.
      count "SampleScript: the level's hero's rig played walk on its way and idle once stopped, through its RigAnimationDriver" 1
      has "RigAnimationDriver: track 0 walk: event step (1)"
      # The game's effect manager, made from its prefab at the level's entry,
      # shown and playing its two systems; the level's splash prop placed its
      # emitters along its box; the holder's token drifts toward its slot.
      count "SampleScript: the effect manager ParticleEffects(Clone) stands at z 0 after the level's entry, playing Motes True and Glints True" 1
      count "SampleScript: the splash prop PropSplash(Clone) placed 6 emitters along its box" 1
      count "SampleScript: the holder's listed token floats toward its slot, its depth kept: True" 1
      # The first picture's hopper through the managed Animator: its state,
      # layer and controller read back; the bool and trigger its controller
      # lacks change nothing and print nothing.
      count "SampleScript: the hopper's animator plays Hop True of HopController on 1 layer at weight 1; its controller has no Jump or Land to set" 1
      # The clip it plays, through its clip infos and the clip's length.
      count "SampleScript: the hopper's clip Hop lasts 0.5 s and plays at weight 1" 1
      # The level's gate, far right of the cameras and the hero: the game's
      # MapGate configured from the level file and registered with the level
      # controller, its MapGateTrigger's area off until the game's
      # GatesOpened switches it on.
      count "SampleScript: the level's gate LevelGate(Clone) is gate 1 to gate 1 of level 102, open: True; its area waits for the gates to open: True, and opens with them: True" 1
      # Its enter-trigger gate right of the hint props, far off the cameras
      # and the hero: the game's MapGate with its MapGateEnterTrigger.
      count "SampleScript: the level's enter gate LevelEnterGate(Clone) is gate 2 to gate 1 of level 102, open: True, entered by its enter trigger: True" 1
      lacks "MapGate: "
      # The level's hero station, right of the gate: the game's HeroStation
      # and its lift from the level file's prefab with their stored fields;
      # the sample sends the empty lift from end A to end B 0.35 above.
      count "SampleScript: the level's station PropStation(Clone) sends its empty lift from end A (state 0) toward end B (state 1, its ride behaviour off: True); it arrives there (state 2, its ride behaviour on: True, 0.35 above end A)" 1
      lacks "TwoEndCarrier: "
      lacks "HeroStation: the station"
      # The level's save point right of the gate: the game's SavePoint made
      # save node 7 by the level file, its start made the scene's one
      # SaveMarker from the game's prefab; on while the save lacks node 7
      # (each run's own line below).
      count "SampleScript: the level's save point LevelSavePoint(Clone) is node 7, on while the save lacks it: $2; the scene's save marker: SaveMarker(Clone)" 1
      lacks "SavePoint: "
      # The level's show-hide pair right of the save point: the game's
      # ShowHidePair hidden by its start, shown and closed by the sample,
      # whose own listener hears the PairClosed the closing posts.
      count "SampleScript: the level's pair PropPair(Clone) starts hidden (its panel shown: False, its collider on: False); shown, both are on: True; closed, it posts PairClosed with itself: True and hides again: True" 1
      lacks "ShowHidePair: "
      # The level's storyteller right of the pair: the game's StoryTeller
      # with the level file's story id, told and advanced by the Space
      # command on the hub; it ends with StoryEnded and reports nothing.
      count "SampleScript: the level's storyteller PropTeller(Clone) tells story 1 of the level file: 2 lines shown (1 started, 2 next), ended by the Space command after 2 advances: True" 1
      lacks "StoryPiece: "
      lacks "StoryTeller: "
      # Its gathering piece, the game's LinkedPiece: put at a holder made far
      # off the cameras, the hero's action started and ended on the hub
      # gathers the holder's two tokens.
      count "SampleScript: the hero's action gathered 2 token(s) from GatherHolder into its piece HeroPiece; the holder keeps 0" 1
      # The level's mechanism right of the save point: the game's
      # MechanismMover from the level file's prefab, switched on at its start,
      # moves up by its offset; its group holds none of the level's objects.
      count "SampleScript: the level's mechanism PropMechanism(Clone) switched itself on at start and moved from (48.00, 0.00) by its offset to (48.00, 0.50), with 0 objects of its group" 1
      count "SampleItemMover: QuadrantMover(Clone) moves from (-0.75, -1.25) by (0.5, 0, 0)" 1
      lacks "LevelBuilder: "
      lacks "ResourceCache: no game object"
      lacks "is not an audio clip of the game's resources"
      # The game flow's screenshot of the on-screen camera, 0.2 s after the
      # start: the broken quad's 32 x 32 magenta pixels and the white quarters.
      count "SampleScript: the screenshot is 128x128 with 1024 magenta pixels (the broken quad) and 784 white ones (the white quarters of the sprites and the level's items)" 1
      # Upright, as on the screen: the quad's image rows 80 to 111 (origin
      # top-left) are the screenshot's rows 16 to 47 from its bottom.
      count "SampleScript: the screenshot's magenta lies in rows 16 to 47 from its bottom" 1
      # The level's props, far off the cameras: the game's Rotator turns the
      # spinner, the game's SpriteColumnTiler made three tiles of the column.
      count "SampleScript: the spinner prop turns about z" 1
      count "SampleScript: the column prop stands as 3 tiles under its template" 1
      # The flag prop: the game's ActorFlag set by the LevelStateSaved of the
      # level controller's commit once the sample's holder is solved, its
      # ActorFlagChanged heard by the sample's watcher beside it. The
      # watcher's stored fields (the flag beside it, 3) came with the prefab.
      count "SampleFlagWatcher: the actor flag of PropFlag(Clone) is set" 1
      # The level's three hint props right of the pair, each over a game
      # ActorFlag set by the same save: the game's AnimatorOnStart plays its
      # stored animator's on state, the game's SpriteBlinker turns opaque for
      # good, and the game's HintObject shows its sprite and hides its other
      # part; the sample's watcher last on each reports it.
      count "SampleHintWatcher: the start pose of PropStartPose(Clone) was told its flag with its stored animator: True" 1
      count "SampleHintWatcher: the blinker of PropBlinker(Clone) is opaque once its flag is set: True" 1
      count "SampleHintWatcher: the hint of PropHint(Clone) shows its sprite: True and hides its other part: True" 1
      # The level's water, far to the left of the cameras, as the game's
      # components built it (the water case looks at it).
      count "SampleScript: the water props stand as a line of 20 nodes, a waterfall of 36 vertices and a flock of 20 birds" 1
      count "SampleFlagWatcher: PropFlag(Clone) keeps its stored fields: the flag beside it True, mark 3" 1
      last=$(ls "$WORK/frames" | sed -n 's/^frame\([0-9]*\)\.png$/\1/p' | sort -n | tail -n 1)
      [ -n "$last" ] || fail "no frames (run $1)"
      # The first picture as it was: the inset's red over blue, sprite A's
      # red quarter, the lit cube's faces on the stage, the broken quad's magenta, the
      # background below it, the procedural checker's orange in the far
      # corner.
      "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 2 \
        24,87=255,0,0 24,103=0,0,255 88,23=255,0,0 16,44=189,122,88 30,44=55,55,55 96,96=255,0,255 100,124=64,64,64 \
        114,125=240,140,20 \
        >>"$OUT" 2>&1 || fail "frame$last.png does not show the first picture as it was (run $1)"
      # The first picture's hopper: its sprite turned red (one unit, 32
      # pixels wide, along the top rows, clear of sprite A below them) and
      # moved right of its start, whose left column shows the background.
      "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 2 \
        find:0,0,95,15=255,0,0~60@32-32,16-16 0,8=64,64,64 \
        >>"$OUT" 2>&1 || fail "frame$last.png does not show the hop sprite red and right of its start (run $1)"
      # The plain item at (96, 64): red, green over blue, white.
      # Turned 90 degrees at (112, 64): green, white over red, blue.
      # Mirrored at (112, 80): green, red over white, blue.
      # Scaled 0.5 at (116, 100), 8 pixels wide.
      # The mover, moved from (64, 64) to (80, 64): background where it began.
      "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 2 \
        100,68=255,0,0 108,68=0,255,0 100,76=0,0,255 108,76=255,255,255 \
        116,68=0,255,0 124,68=255,255,255 116,76=255,0,0 124,76=0,0,255 \
        116,84=0,255,0 124,84=255,0,0 116,92=255,255,255 124,92=0,0,255 \
        118,102=255,0,0 122,102=0,255,0 118,106=0,0,255 122,106=255,255,255 \
        84,68=255,0,0 92,68=0,255,0 84,76=0,0,255 92,76=255,255,255 68,68=64,64,64 76,76=64,64,64 \
        >>"$OUT" 2>&1 || fail "frame$last.png does not show the level's items in place (run $1)"
    }
    # The first run makes the save and says so. The level's hero stands far
    # from the save point here and never reaches it (the sample level's run
    # walks it in): the point stays on in every run.
    boot_run 1 True
    lacks "SampleScript: the hero reaches save point"
    has "SaveManager: progress saved"
    lacks "SaveManager: the save file"
    [ -s "$save" ] || fail "no save file at $save"
    # The second loads it; node 7 is not in it.
    boot_run 2 True
    lacks "SampleScript: the hero reaches save point"
    has "SampleScript: the save was read from its file and resumes in level 101 of group 1"
    lacks "SaveManager: the save file"
    # The third finds it corrupted: logged, kept as the backup, replaced.
    printf 'not a save' >"$save"
    boot_run 3 True
    grep -qE '^SaveManager: the save file is unreadable \(.+\); a new save replaces it$' "$OUT" ||
      fail "no unreadable-save error"
    [ "$(cat "$save.bak")" = "not a save" ] || fail "the unreadable save was not kept as $save.bak"
    [ "$(cat "$save")" != "not a save" ] || fail "the unreadable save was not replaced"
    ;;
  sparks)
    # The scene's "Sparks" wait for the sample script: its first update
    # plays them and sets their rate to 24 to 40 a second through the
    # emission module. Orange soft dots, fading as they blow to the left,
    # show in the strip above the lit cube (columns 20 to 63, rows 0 to 15);
    # the inset keeps its picture, the gap between the cube and the sprites
    # stays clear.
    make_data -pack
    mkdir -p "$WORK/frames"
    play -headless-frames 30 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleScript: Sparks playing True" 1
    count "SampleScript: Sparks' rate 24 to 40 a second" 1
    "$BIN/FramePixelCheck" "$WORK/frames/frame29.png" 128 128 2 \
      24,87=255,0,0 24,103=0,0,255 2,96=64,64,64 60,32=64,64,64 70,40=64,64,64 \
      find:20,0,63,15=160,112,64~60@1-44,1-16 >>"$OUT" 2>&1 ||
      fail "frame29.png does not show the sparks in their strip"
    ;;
  water)
    # "-sample-water": the on-screen camera turns to the sample level's water,
    # far to the left of the first picture (it looks at (-30, 0) and shows 6
    # units above and below, 10.67 pixels a unit; its inset and caption are
    # hidden). The level builder made it from the level's prefabs: the game's
    # WaterLine of 20 nodes, its surface at y -3 (image row 96) and blue below
    # it whatever its waves do; the game's Waterfall pouring into it from its
    # lip at (-34, 3) (image (21, 32)), its white and light-blue rows flowing
    # down its curve; and the game's flock of 20 birds about (-26, 4) at the
    # upper right. The waves and the flow follow the frames' times, so the
    # probes hold at any frame rate. Image coordinates, origin top-left.
    make_data -pack
    mkdir -p "$WORK/frames"
    play_bounded -frame-step 30 -sample-water -headless-frames 30 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleWater: the on-screen camera looks at the level's water" 1
    count "LevelSceneEntry: level 101 built with 26 objects" 1
    count "SampleScript: the water props stand as a line of 20 nodes, a waterfall of 36 vertices and a flock of 20 birds" 1
    lacks "NullReferenceException: Object reference not set to an instance of an object"
    lacks "LevelBuilder: "
    last=$(ls "$WORK/frames" | sed -n 's/^frame\([0-9]*\)\.png$/\1/p' | sort -n | tail -n 1)
    [ -n "$last" ] || fail "no frames"
    # The water across the whole view below its surface, the ground of the
    # view above it, and both of the waterfall's colours along its curve.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 8 \
      "find:0,40,127,127=0,0,255~8@110-128,8-88" 100,60=64,64,64 10,60=64,64,64 \
      "find:15,20,75,100=255,255,255~8@8-60,8-80" "find:15,20,75,100=96,160,255~8@8-60,8-80" \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the water"
    ;;
  world-events)
    # "-sample-world": the world's own events on a stage at (0, -100), far
    # below the first picture, made by the sample script once the level's
    # shows are over (its 13th update). The hero gets the bundle's clone of
    # the game's handover carrier (its animator's take clip calls Drop by
    # name at 0.4 s) and a slot layout holding its tokens. The on-screen camera looks at
    # (2, -99), 50 pixels a unit at 480 x 320 (the stage's ground row at
    # image row 210); the level's hero at (0, -100) (image column 140),
    # carrying the two tokens it gathered; the holder it gathered from 1.5
    # left of it (column 65); the game's drop-target marker, a yellow square
    # half a unit wide, far off the stage; a hint zone (the game's
    # TimedEnabler) 1.5 right of the hero; a walk-off exit (the game's
    # TriggerToggle in mode 0) 3.5 right of it, its sign a cyan square half a
    # unit wide 1.2 above it (column 315, row 150). The run has a fixed frame
    # step of 1/60 s, so the steps come at the same frames on any machine.
    # Image coordinates, origin top-left.
    make_data -pack
    mkdir -p "$WORK/frames"
    play_bounded -sample-world -frame-step 60 -headless-frames 560 -screen-width 480 -screen-height 320 \
      -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "LevelSceneEntry: level 101 built with 26 objects" 2
    count "SampleWorld: the stage stands at (0, -100): the hero with 2 tokens, GatherHolder left of it, the hint zone and the walk-off exit right of it" 1
    # The level entry's effects started the level's splashes: its splash
    # prop bursts every 0.5 s.
    count "SampleWorld: the level entry's splash start reached the splash prop PropSplash(Clone), which bursts: True" 1
    # Once its gathered tokens have reached its piece, the hub's
    # HandoverStart: the carrier takes its first token and plays its take
    # clip, whose event drops it as a new level item (the hero posts
    # HandoverDone); the hub's HandoverEnd keeps the item as a level object
    # and the piece lets the token go.
    count "SampleWorld: the hub's HandoverStart: the hero's handover runs: True" 1
    count "SampleWorld: the carrier's take animation dropped the token as RisingHolder(Clone) (HandoverDone); the handover's end kept it as level object 2 (registered True); the hero holds 1 token(s), its handover state 0; the holder rose until then: True, and hovers after it: True" 1
    # Then the hero is pressed,
    # then the holder: the hero's pointing finds the holder takes its tokens,
    # shows it as the drop target (the marker goes there) and gives them;
    # the finger lifted off the holder, once they settled, clears it.
    count "SampleWorld: the hero pointed at GatherHolder, which takes its tokens: DropTargetShown with GatherHolder (the hero holds 1 tokens)" 1
    count "SampleWorld: the finger left GatherHolder: DropTargetCleared; the holder keeps 1 tokens" 1
    # The level may be left (the hub's LevelCompletionReady): the exit's sign
    # fades in. A point on the hub 6 right of the hero walks it there: it
    # faces left, so its rig's turn animation turns it first and the walk
    # follows the animation's end (a turn that timed out would leave it
    # idle); its body goes in and out of the hint zone, which tells its
    # object each time; its trigger meets the exit, which hides and walks it
    # off 5 units, and once that walk is over posts ExitSignal, on which it
    # posts GateEntered (the level controller then leaves the level: level
    # 101 is built again).
    count "SampleWorld: the hero turned through its rig's turn animation and walks right: facing right True, within the turn's time-out True" 1
    count "SampleWorld: the hint zone WorldHintZone told its object the hero's body is inside: True" 1
    count "SampleWorld: the hint zone WorldHintZone told its object the hero's body is inside: False" 1
    count "SampleWorld: the hero met the walk-off exit WorldExit at x 3.0 and walks off: True" 1
    count "SampleWorld: ExitSignal once the hero's walk-off ended: it walked 5.0 past where it met the exit, walking False" 1
    count "SampleWorld: GateEntered follows the exit's signal: True" 1
    # Out of the hint zone the hero is shown in its sprite form (the hub's
    # hero-form event): the form's sprite renderer on, the rig's mesh
    # renderer off; the form's animator plays the walk-off's walk, and once
    # the walk-off is over the hero's idle.
    count "SampleWorld: the hub's HeroSpriteFormShown came before the walk-off: the sprite form HeroSprite shows (its sprite renderer on True, the rig's mesh renderer on False) and plays Walk: True" 1
    count "SampleWorld: the walk-off over, the sprite form HeroSprite shows (its sprite renderer on True, the rig's mesh renderer on False) and plays Idle: True" 1
    lacks "SampleWorld: the level lacks"
    lacks "NullReferenceException: Object reference not set to an instance of an object"
    lacks "LevelBuilder: "
    # Before the pointing (frame 60) no marker on the stage; once the holder
    # is the drop target (frame 150) the marker's yellow square covers it.
    none=$("$BIN/FramePixelCheck" "$WORK/frames/frame60.png" 480 320 2 "find:0,0,479,319=255,217,0~12@1-480,1-320" 2>&1)
    case "$none" in *"has no pixel"*) ;; *) fail "frame60.png shows the drop-target marker before the pointing: $none" ;; esac
    "$BIN/FramePixelCheck" "$WORK/frames/frame150.png" 480 320 2 "find:20,170,110,250=255,217,0~12@20-30,20-30" \
      "find:110,160,170,230=230,115,26~8@8-30,10-40" >>"$OUT" 2>&1 || fail "frame150.png does not show the marker at the holder beside the hero"
    # The exit's sign: not yet before the level may be left (frame 205),
    # faded in above the exit by frame 250, gone once the hero met it
    # (frame 420).
    for frame in 205 420; do
      none=$("$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "find:0,0,479,319=0,255,255~12@1-480,1-320" 2>&1)
      case "$none" in *"has no pixel"*) ;; *) fail "frame$frame.png shows the exit's sign: $none" ;; esac
    done
    "$BIN/FramePixelCheck" "$WORK/frames/frame250.png" 480 320 2 "find:270,110,360,190=0,255,255~12@20-30,20-30" \
      >>"$OUT" 2>&1 || fail "frame250.png does not show the exit's sign above the exit"
    # The hero's forms: walking through the hint zone (frame 340) it shows
    # its rig (its orange body about column 253) and no sprite form; out of
    # the zone, walking off (frame 380), its sprite form's picture, 0.8 units
    # (40 pixels) across with its green, red and blue quarters of 20 pixels,
    # and nowhere its rig's orange.
    "$BIN/FramePixelCheck" "$WORK/frames/frame340.png" 480 320 2 "find:220,160,290,230=230,115,26~8@8-30,10-40" \
      >>"$OUT" 2>&1 || fail "frame340.png does not show the hero's rig"
    "$BIN/FramePixelCheck" "$WORK/frames/frame380.png" 480 320 2 "find:280,170,360,240=0,255,0~12@18-22,18-22" \
      "find:280,170,360,240=255,0,0~12@18-22,18-22" "find:280,170,360,240=0,0,255~12@18-22,18-22" \
      >>"$OUT" 2>&1 || fail "frame380.png does not show the hero's sprite form"
    for probe in "340 0,255,0~12 the sprite form" "380 230,115,26~8 the rig"; do
      read -r frame colour what <<<"$probe"
      none=$("$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "find:0,0,479,319=$colour@1-480,1-320" 2>&1)
      case "$none" in *"has no pixel"*) ;; *) fail "frame$frame.png shows $what: $none" ;; esac
    done
    ;;
  story-bubble)
    # "-sample-story": the level's own storyteller (which the level run's
    # script made tell its story within one frame, unseen) moved to a stage
    # at (0, -200) by the sample script once the level's shows are over (its
    # 13th update) and given the game's text bubble there, which the stage
    # closes first, as a teller's start does; it then tells its story over
    # frames in the bubble. The on-screen camera looks at the storyteller
    # there, 50 pixels a unit at 480 x 320; the bubble's
    # world canvas (0.01 a canvas unit) stands 1.2 above it, its centre at
    # image (240, 100): its background, drawn with a pale yellow sprite, is
    # the label's width + 100 wide and 60 high (30 pixels), the black label
    # in the built-in font inside it. The story overlay's black bands cover
    # the screen's top and bottom while the story is told. Each line is
    # asked for 60 frames after the last one opened (the hub's Space
    # command). The run has a fixed frame step of 1/60 s, so the steps come
    # at the same frames on any machine. Image coordinates, origin top-left.
    make_data -pack
    mkdir -p "$WORK/frames"
    play_bounded -sample-story -frame-step 60 -headless-frames 420 -screen-width 480 -screen-height 320 \
      -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleStory: the stage stands at (0, -200): the level's storyteller PropTeller(Clone) of story 1 (2 lines in set 0), told once and done, and its bubble StoryBubble above it" 1
    count 'SampleStory: the bubble StoryBubble shows line 1 of story 1: "It begins.", its background 255 wide' 1
    count 'SampleStory: the bubble StoryBubble shows line 2 of story 1: "It ends.", its background 231 wide' 1
    count "SampleStory: the story ended after 2 lines; the bubble closed: True" 1
    lacks "SampleStory: the level lacks"
    lacks "NullReferenceException: Object reference not set to an instance of an object"
    # Before the opening has reached the background (frame 40) and once the
    # bubble has closed (frame 400) no pixel of its yellow; after the
    # story the overlay's bands are gone too.
    for frame in 40 400; do
      none=$("$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "find:0,0,479,319=255,240,153~10@1-480,1-320" 2>&1)
      case "$none" in *"has no pixel"*) ;; *) fail "frame$frame.png shows the bubble: $none" ;; esac
    done
    none=$("$BIN/FramePixelCheck" "$WORK/frames/frame400.png" 480 320 2 "find:0,0,479,319=0,0,0~4@1-480,1-320" 2>&1)
    case "$none" in *"has no pixel"*) ;; *) fail "frame400.png still shows the story overlay: $none" ;; esac
    # The first line (frame 160): the background 128 pixels wide (255 canvas
    # units), the text "It begins." inside it, the overlay's top band.
    "$BIN/FramePixelCheck" "$WORK/frames/frame160.png" 480 320 2 "find:150,70,330,130=255,240,153~10@125-131,28-32" \
      "find:176,85,303,114=0,0,0~40@50-100,10-24" "find:0,0,479,40=0,0,0~4@480-480,28-36" \
      >>"$OUT" 2>&1 || fail "frame160.png does not show the bubble's first line"
    # The second line (frame 260): the shorter "It ends.", the background
    # narrowed to 231 canvas units (about 115 pixels).
    "$BIN/FramePixelCheck" "$WORK/frames/frame260.png" 480 320 2 "find:150,70,330,130=255,240,153~10@110-118,28-32" \
      "find:176,85,303,114=0,0,0~40@40-80,8-20" \
      >>"$OUT" 2>&1 || fail "frame260.png does not show the bubble's second line"
    ;;
  menu-panel)
    # "-sample-menu": the game's first-visit menu panel over level 101, made
    # by the sample script at its 13th update, with the bundle's own touch
    # timeline "menu-touches.txt" (frame step 1/60 s, so each step comes at
    # the same frame on any machine). The run stores no record of level 101
    # before the build, so the level is on its first visit: the panel shows
    # at its start (frame 14), posts HideHud and fades its teal 200 x 120
    # body in over 0.5 s at the screen's centre, its orange 30 x 30 close
    # button 70 right of and 35 above the centre. The close button's tap at
    # frame 46 (0.5 s after the show) is ignored: its close is locked for
    # 1.5 s after the show. The tap at frame 136 closes it: ShowHud, then
    # InfoPanelClosed, 122 frames after the show, and the body fades out.
    # Image coordinates, origin top-left.
    make_data -pack
    mkdir -p "$WORK/frames"
    play_bounded -sample-menu -touch-script "$WORK/bundle/menu-touches.txt" -frame-step 60 -headless-frames 260 \
      -screen-width 480 -screen-height 320 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleMenu: the menu panel MenuPanelCanvas stands over level 101 on its first visit: True" 1
    count "SampleMenu: the panel shows at its start: HideHud heard True, its close allowed False (frame 14)" 1
    count "SampleMenu: 1.2 s after the show, past the first tap: the panel shown True, alpha 1.00, its close allowed False" 1
    count "SampleMenu: HudShow 122 frames after the show, the panel fading out: True" 1
    count "SampleMenu: InfoPanelClosed 122 frames after the show, after ShowHud: True" 1
    lacks "InfoPanelClosed 32 frames"
    lacks "NullReferenceException: Object reference not set to an instance of an object"
    # Before the show (frame 10) and once the fade-out is over (frame 200)
    # neither colour; at frame 100 (after the ignored tap) the whole body
    # and the whole button.
    for frame in 10 200; do
      none=$("$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "find:140,100,339,219=38,140,153~12@1-480,1-320" 2>&1)
      case "$none" in *"has no pixel"*) ;; *) fail "frame$frame.png shows the menu panel's body: $none" ;; esac
      none=$("$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "find:295,110,324,139=242,128,26~12@1-480,1-320" 2>&1)
      case "$none" in *"has no pixel"*) ;; *) fail "frame$frame.png shows the close button: $none" ;; esac
    done
    "$BIN/FramePixelCheck" "$WORK/frames/frame100.png" 480 320 2 "find:140,100,339,219=38,140,153~12@200-200,120-120" \
      "find:295,110,324,139=242,128,26~12@30-30,30-30" \
      >>"$OUT" 2>&1 || fail "frame100.png does not show the menu panel with its close button"
    ;;
  hero-handover)
    # "-sample-handover": level 101 offers its second action in this run, so
    # the level scene's HUD, made over it by the sample script at its 13th
    # update, shows button B (magenta, 16 x 16, its centre 16 right of and
    # 52 below the screen's centre: image (256, 212)); the level's hero
    # stands on a stage at (0, -300) with the two tokens it gathered in a
    # slot layout on its piece, the on-screen camera 1 unit below it (50
    # pixels a unit at 480 x 320: the hero's rig about image (240, 98)). The
    # bundle's touch timeline "handover-touches.txt" (frame step 1/60 s, so
    # each step comes at the same frame on any machine) presses button B at
    # frame 120 (HandoverStart: the hero's carrier takes its first token) and
    # releases it at frame 168, after the carrier's take animation has
    # dropped the rising holder at its carry point (HandoverDone, 0.4 s
    # after the press; the carried token fades out there and the holder's
    # white hover sprite, 0.3 units across, fades in): HandoverEnd keeps the
    # holder as level object 2, hovering at the carry point, and the hero's
    # piece lets the token go. The stage draws the hero's tokens as
    # orange-yellow squares 0.2 units across in two slots 0.6 above the
    # hero, 0.4 apart. Image coordinates, origin top-left.
    make_data -pack
    mkdir -p "$WORK/frames"
    play_bounded -sample-handover -touch-script "$WORK/bundle/handover-touches.txt" -frame-step 60 -headless-frames 260 \
      -screen-width 480 -screen-height 320 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleHandover: level 101 offers its second action in this run; the hero stands at (0, -300) with 2 token(s) in its piece's slots, its handover state 0" 1
    count "SampleLevelHud: level 101, button A shown True, button B shown True" 1
    count "SampleHandover: the level's HUD shows button B True and, after the hub's SetActionBEnabled 1, its action enabled True, the button interactable True" 1
    count "SampleHandover: button B pressed (frame 120): HandoverStart; the hero's handover runs (state 1), its carrier HeroCarrier holds the token Token(Clone) at its carry point: True and plays CarryTake: True" 1
    count "SampleHandover: the carrier's take animation dropped the holder RisingHolder(Clone) at its carry point (HandoverDone, frame 144): the hero's handover state 2, the holder rises: True" 1
    count "SampleHandover: button B released (frame 168): HandoverEnd; the holder RisingHolder(Clone) (0.0 right of and 0.8 above the hero) is level object 2 (registered True) and hovers: True; the hero's piece let the token Token(Clone) go: True, it holds 1 token(s), its handover state 0" 1
    lacks "SampleHandover: button B released away"
    lacks "SampleHandover: the level lacks"
    lacks "NullReferenceException: Object reference not set to an instance of an object"
    # Button B before the press (frame 100) and after the release (frame
    # 250) in its own magenta, while held (frames 135, 150) in its pressed
    # tint (200, 0, 200); the hero's rig stands in every frame.
    for probe in "100 255,0,255" "135 200,0,200" "150 200,0,200" "250 245,0,245"; do
      read -r frame colour <<<"$probe"
      "$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "find:240,196,272,228=$colour~8@16-16,16-16" \
        "find:220,75,260,115=230,115,26~8@12-16,15-24" \
        >>"$OUT" 2>&1 || fail "frame$frame.png does not show button B ($colour) and the hero"
    done
    # The tokens (each drifts up to 0.15 units, 7 pixels, about its slot):
    # before the press two in the hero's slots, their squares at least 17
    # pixels apart across, and no holder (frame 100); after the handover
    # (frame 250) the holder's white square at the carry point where the
    # carried token went, and one token left.
    "$BIN/FramePixelCheck" "$WORK/frames/frame100.png" 480 320 2 "find:200,50,280,100=255,179,51~12@17-46,9-26" \
      >>"$OUT" 2>&1 || fail "frame100.png does not show the hero's two tokens in its slots"
    none=$("$BIN/FramePixelCheck" "$WORK/frames/frame100.png" 480 320 2 "find:200,40,280,100=255,255,255~8@1-480,1-320" 2>&1)
    case "$none" in *"has no pixel"*) ;; *) fail "frame100.png shows a holder above the hero: $none" ;; esac
    "$BIN/FramePixelCheck" "$WORK/frames/frame250.png" 480 320 2 "find:200,40,280,100=255,255,255~8@13-17,13-17" \
      "find:200,50,280,100=255,179,51~12@9-12,9-12" \
      >>"$OUT" 2>&1 || fail "frame250.png does not show the holder at the carry point with one token left"
    # The hero's handover pose while the button is held: its blue sleeve
    # raised left of its body (frames 135, 150), down again before the
    # press and after the release (frames 100, 250).
    for frame in 135 150; do
      "$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "find:215,84,230,95=51,102,230~10@1-6,1-6" \
        >>"$OUT" 2>&1 || fail "frame$frame.png does not show the hero's handover pose"
    done
    for frame in 100 250; do
      none=$("$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "find:215,84,230,95=51,102,230~10@1-16,1-12" 2>&1)
      case "$none" in *"has no pixel"*) ;; *) fail "frame$frame.png shows the hero in its handover pose: $none" ;; esac
    done
    # The same input again gives the same pictures, every one of them: the
    # tokens' drift and everything else drawn from the engine's generator
    # start from the sample's seed, not the clock's.
    mkdir -p "$WORK/again"
    play_bounded -sample-handover -touch-script "$WORK/bundle/handover-touches.txt" -frame-step 60 -headless-frames 260 \
      -screen-width 480 -screen-height 320 -frame-output "$WORK/again/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "second run: exit status $status"
    compared=0
    for picture in "$WORK"/frames/frame*.png; do
      cmp -s "$picture" "$WORK/again/${picture##*/}" || fail "the second run's ${picture##*/} differs"
      compared=$((compared + 1))
    done
    [ "$compared" -ge 250 ] || fail "only $compared frames to compare"
    ;;
  station-ride)
    # "-sample-station": the hero rides level 101's hero station, moved to the
    # ground 1.1 left of the hero, with the station's end B hints, HintB (the
    # board-button variant), linked; the bundle's own touch timeline
    # "station-touches.txt" (frame step 1/60 s, so each step comes at the same
    # frame on any machine). The touch held left of the hero from frame 30
    # walks it into the station's zone (frame 46), which engages the station:
    # end A's hint shows and hides, the lift leaves end A (frame 217) and
    # arrives at end B (frame 225), where HintB shows: its show grows its
    # face, the sample's four-coloured sprite, above the lift, and the
    # station's leave step waits for the variant's 1 s show before it lets
    # the hero off (61 frames after the arrival). Asked first, the station
    # shows HintB's orange board button right of the hero's head; its tap at
    # frame 420 boards the station again: HintB hides (its face shrinks) and
    # 60 frames later the lift leaves end B, back at end A 8 frames on.
    # Image coordinates, origin top-left.
    make_data -pack
    mkdir -p "$WORK/frames"
    play_bounded -sample-station -touch-script "$WORK/bundle/station-touches.txt" -frame-step 60 -headless-frames 620 \
      -screen-width 480 -screen-height 320 -frame-every 10 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleStation: the station PropStation(Clone) stands at x 76.40, its zone at x 76.65, left of the hero at x 77.50; its end B hints are HintB, a TutorialHintVariant: True; HintB's face at size 0.00" 1
    count "SampleStation: the hero came into the station's zone, which engaged the station: boarded at frame 46, the hero's control off: True" 1
    count "SampleStation: the lift leaves end A with the hero on board (frame 217)" 1
    count "SampleStation: the lift arrived at end B (frame 225): HintB shown True, busy True, the hero's control off: True" 1
    count "SampleStation: HintB's show grew its face to 0.60 (40 frames after the arrival), its animator in Show: True" 1
    count "SampleStation: the station's leave step let the hero off 61 frames after the arrival, once HintB's 1 s show was over: True (frame 286)" 1
    count "SampleStation: asked first, the station shows HintB's board button: True (frame 316, on screen at 272.35, 207.50 from the bottom left)" 1
    count "SampleStation: the tap on the board button boarded the station again (frame 421); the button hidden: True" 1
    count "SampleStation: HintB hides (frame 479): busy True, its animator in Hide: True" 1
    count "SampleStation: the lift leaves end B 60 frames after HintB's hide (frame 539); HintB's face shrunk to 0.00" 1
    count "SampleStation: the lift is back at end A (frame 547)" 1
    lacks "NullReferenceException: Object reference not set to an instance of an object"
    # HintB's face (its red quarter, 15 x 14 pixels, above the lift) and the
    # board button's red quarter (12 x 12, right of the hero's head): neither
    # before the arrival (frame 100) nor once HintB has hidden (frame 600);
    # the face alone once shown (frame 300) and after the tap (frame 460),
    # both at frame 330.
    face="find:190,50,250,100=255,0,0~30"
    button="find:255,95,295,130=255,0,0~30"
    for frame in 100 600; do
      for probe in "$face" "$button"; do
        none=$("$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "$probe@1-480,1-320" 2>&1)
        case "$none" in *"has no pixel"*) ;; *) fail "frame$frame.png shows HintB's face or board button: $none" ;; esac
      done
    done
    for frame in 300 460; do
      "$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "$face@13-17,12-16" >>"$OUT" 2>&1 ||
        fail "frame$frame.png does not show HintB's face"
      none=$("$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "$button@1-480,1-320" 2>&1)
      case "$none" in *"has no pixel"*) ;; *) fail "frame$frame.png shows the board button: $none" ;; esac
    done
    "$BIN/FramePixelCheck" "$WORK/frames/frame330.png" 480 320 2 "$face@13-17,12-16" "$button@10-14,10-14" >>"$OUT" 2>&1 ||
      fail "frame330.png does not show HintB's face and its board button"
    ;;
  level-restart)
    # The flow (-sample-flow) with the data's "restart-touches.txt": the run
    # command's taps up to the HUD's menu in level 101, whose Restart button
    # (frame 790) then restarts the level from the save. The first entry is
    # a first visit: the information panel "Level101Info" shows when asked
    # for. The restarted level is still on its first visit (the save holds
    # no record of it), but its scene was entered by a restart, which the
    # level state keeps for the whole scene: the panel, asked for again in
    # the new scene, stays hidden and the HUD (its button A) stays shown.
    # Image coordinates, origin top-left, at the 480 x 320 design size.
    make_data -pack
    mkdir -p "$WORK/frames"
    play_bounded -sample-flow -touch-script "$WORK/bundle/restart-touches.txt" -frame-step 60 -screen-width 480 \
      -screen-height 320 -frame-every 10 -headless-frames 1000 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    lacks "Exception: "
    lacks "hit nothing"
    order=$(grep -E '^Sample flow: (scene|LevelButtonPressed|InfoPanelClosed)' "$OUT" | tr '\n' '|')
    [ "$order" = "Sample flow: scene Logo|Sample flow: scene Splash|Sample flow: scene Title|Sample flow: scene LevelMenu|Sample flow: LevelButtonPressed|Sample flow: scene LevelScene|Sample flow: InfoPanelClosed|Sample flow: scene LevelScene|" ] ||
      fail "the flow's lines: $order"
    count "LevelSceneEntry: level 101 built with 26 objects" 3
    count "Sample flow: level 101's information panel Level101Info asked for: shown True (first visit True, entered by a restart False)" 1
    count "Sample flow: level 101's information panel Level101Info asked for: shown False (first visit True, entered by a restart True)" 1
    f="$WORK/frames/frame"
    # The first entry: the panel (260 x 120) over the hidden HUD.
    "$BIN/FramePixelCheck" "${f}690.png" 480 320 8 "find:0,0,479,319=242,230,153~8@260-260,120-120" \
      >>"$OUT" 2>&1 || fail "frame690.png does not show the information panel"
    # The restarted level: no panel, the HUD's button A (16 x 16) shown.
    gone=$("$BIN/FramePixelCheck" "${f}950.png" 480 320 8 "find:0,0,479,319=242,230,153~8@1-480,1-320" 2>&1)
    case "$gone" in *"has no pixel"*) ;; *) fail "frame950.png shows the information panel after the restart: $gone" ;; esac
    "$BIN/FramePixelCheck" "${f}950.png" 480 320 8 "find:0,0,479,319=128,0,255~8@16-16,16-16" \
      >>"$OUT" 2>&1 || fail "frame950.png does not show the HUD's button A after the restart"
    ;;
  sample-render)
    # "-sample-render": the on-screen camera turns to the sample's rendering
    # corner, 100 units above the first picture (it looks at (0, 100) and
    # shows 1.5 units above and below, 42.7 pixels a unit; its inset and
    # caption are hidden). The mirror sphere (radius 0.5, 21 pixels) stands
    # at the centre between a red wall on its left and a blue wall on its
    # right; it shows the corner's real-time reflection probe in the
    # direction of its normal: its left side red, its right side blue, its
    # middle (facing the camera, where the probe sees nothing) the probe's
    # black. Around it the camera's grey. Image coordinates, origin top-left.
    # The probe, the halo light (with its flare), the skinned strip, the
    # projector, the spot light and the point light wait inactive under
    # "RenderCorner" until the run switches them on.
    make_data -pack
    mkdir -p "$WORK/frames"
    play_bounded -frame-step 30 -sample-render -headless-frames 6 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleRender: the on-screen camera looks at the rendering corner" 1
    lacks "Attempting to update a disabled Reflection Probe"
    lacks "Screenspace cascaded shadow map support is disabled in graphics settings"
    count "SubstanceSystem: 2 procedural outputs computed, 0 read from the output cache" 1
    last=$(ls "$WORK/frames" | sed -n 's/^frame\([0-9]*\)\.png$/\1/p' | sort -n | tail -n 1)
    [ -n "$last" ] || fail "no frames"
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 12 \
      46,64=255,0,0 82,64=0,0,255 64,64=0,0,0 10,10=64,64,64 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the sphere reflecting the walls"
    # The sky mirror (columns 4 to 12, rows 79 to 86), in front of the probe's
    # box, shows the default reflection, which the player made from the
    # scene's one-colour sky (0.2, 0.6, 1): without it, black.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 4 \
      8,83=51,153,255 4,79=51,153,255 11,86=51,153,255 3,83=64,64,64 13,83=64,64,64 8,78=64,64,64 8,88=64,64,64 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the sky mirror reflecting the sky"
    # The corner's point light draws its halo at the upper right, centred
    # on (102, 30), 21 pixels in radius: its warm yellow added to the grey,
    # brightest at the centre and fading towards the rim.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 12 \
      102,30=251,213,102 119,30=132,118,78 102,46=135,120,78 127,30=64,64,64 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the light's halo"
    # The corner's skinned strip (2.4 units long from (-1.3, 98.9), pure
    # green, two bones per vertex): its animator's clip raises its last three
    # bones by 0.1, 0.35 and 0.75, bending it up to the right, where its end
    # reaches rows 71 to 91 of columns 92 to 110, above the rows 103 to 113 a
    # rigid strip would keep; its blend shape at half weight lifts its top
    # edge by 0.1, so that its left end covers row 105 (the plain band's top
    # lies at row 107).
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 12 \
      "find:92,55,127,100=0,255,0~40@17-21,18-24" 108,78=0,255,0 108,108=64,64,64 14,105=0,255,0 14,100=64,64,64 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the bent skinned strip"
    # The light's lens flare (the camera carries a flare layer): three
    # squares of about 6 pixels on the line from the light through the
    # centre, mirrored beyond it (line positions 1.55, 1.75 and 1.95): two of
    # the light's colour at half strength added to the grey, at (40, 80) to
    # (45, 85) and (32, 87) to (37, 92), the last bluish at (24, 93) to
    # (30, 98); nothing else of the first colour in the lower left.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 12 \
      'find:36,74,52,86=192,166,90~8@5-8,5-8' 'find:28,86,40,94=192,166,90~8@5-8,5-8' \
      'find:4,90,40,124=128,115,115~8@5-8,5-8' 'find:0,66,60,127=192,166,90~8@12-16,11-15' 38,86=64,64,64 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the light's lens flare"
    # The corner's projector casts its 2 x 2 checker onto the grey screen at
    # the upper left (26 pixels square, centred on (26, 32)): green at the
    # lower left and upper right, magenta at the others, nothing beyond it.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 12 \
      19,38=0,255,0 32,26=0,255,0 19,26=255,0,255 32,38=255,0,255 \
      'find:0,0,63,63=0,255,0~8@24-28,24-28' 'find:0,0,63,63=255,0,255~8@24-28,24-28' \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the projected checker"
    # The corner's spot light (hard shadows) shines from the left front onto
    # the receiving screen at the top (34 pixels square from (43, 4)): the
    # screen's light grey where the light's shadow map sees it, its dark
    # base where the small cube in front of it casts its shadow, to the
    # cube's right (columns 62 to 72, rows 17 to 25, fully dark); the cube
    # itself, lit by the sun's ambient only, at (55, 17) to (63, 25). The
    # tier's cascaded shadow maps make the light's native map bilinearly
    # compared, so the shadow's edges blend over about two pixels: half-lit
    # grey above, below and to the right of the dark core.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 12 \
      68,20=51,51,51 72,25=51,51,51 59,21=55,55,55 50,20=204,204,204 68,31=204,204,204 68,10=204,204,204 \
      'find:40,0,80,40=51,51,51~6@17-23,8-14' 66,15=125,125,125 74,20=122,122,122 66,27=142,142,142 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the spot light's shadow"
    # The sun (soft shadows, shining along +x) lights the light-blue screen
    # turned towards it in the band at the bottom (columns 35 to 61, rows 116
    # to 126) through the camera's screen-space mask, which the graphics
    # settings' collector draws from the camera's depth texture with its
    # 5 x 5 filter: the small cube on the screen's left (columns 19 to 26,
    # ambient grey) casts its shadow onto the screen's middle, the screen's
    # base colour at the shadow's centre (columns 46 to 50, rows 119 to 123),
    # blending into the lit blue over a few columns on either side (the
    # sun's native map is bilinearly compared under cascaded shadow maps,
    # which lightens the blend a little); the screen's ends are lit.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 12 \
      48,121=41,82,102 46,120=41,82,102 37,121=102,204,255 59,121=102,204,255 48,116=83,166,208 \
      44,121=71,141,176 22,121=55,55,55 30,121=64,64,64 \
      'find:30,112,66,127=41,82,102~6@4-7,4-7' \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the sun's shadow through the screen-space mask"
    # The corner's point light (hard shadows, lighting its own layer alone)
    # shines from the front left onto the peach screen under the skinned
    # strip's bend (columns 80 to 105, rows 93 to 104): the small cube in
    # front of it (columns 84 to 87, ambient grey) casts its shadow through
    # the light's cube map onto the screen's right half, the screen's dark
    # base there (columns 92 to 102, rows 96 to 102), lit between the cube
    # and the shadow, right of it and above it.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 12 \
      97,99=51,43,31 93,100=51,43,31 101,97=51,43,31 89,99=204,173,123 104,99=204,173,123 97,94=204,173,123 \
      86,99=55,55,55 'find:76,88,108,108=51,43,31~6@9-13,5-9' \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the point light's shadow"
    # The corner's second strip (cyan, half the size, from (0.25, 98.62), no
    # blend weight) skins on the device, as the sample's player settings
    # allow: bent the same way, it reaches from columns 75 to 125 and rows
    # 105 to 123 at the lower right, its right end up at row 107 above the
    # rows 121 to 123 it would keep unbent. (The first picture's stage strip,
    # out of this view, skins on the device too.)
    count "Player: 1 skinned meshes skin on the CPU and 2 on the device" 1
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 12 \
      "find:64,96,127,127=0,255,255~40@49-53,17-21" 124,107=0,255,255 124,122=64,64,64 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the strip the device skinned"
    # The same data with GPU skinning off in the player settings: both strips
    # (and the stage's) skinned on the CPU draw the same frame.
    "$BIN/SampleData" "$WORK/cpu-bundle" -pack -cpu-skinning >/dev/null || fail "SampleData -cpu-skinning failed"
    mkdir -p "$WORK/cpu-frames"
    QUARN_BUNDLE="$WORK/cpu-bundle" timeout -s KILL $((60 * BOUND_SCALE)) "$BIN/Quarn" -frame-step 30 -sample-render -headless-frames 6 \
      -frame-output "$WORK/cpu-frames/frame%d.png" >"$OUT" 2>&1 || fail "the CPU-skinned run failed"
    count "Player: 3 skinned meshes skin on the CPU and 0 on the device" 1
    cmp -s "$WORK/frames/frame$last.png" "$WORK/cpu-frames/frame$last.png" ||
      fail "the strip the device skinned differs from the one the CPU skinned"
    # The deferred camera's 64 x 64 picture of the corner's nook, shown 18
    # pixels wide at the right edge (columns 108 to 125, rows 52 to 69): its
    # dark blue background above, the grey ground lit from above, warm where
    # the nook's point light stands at the cube's front right, the cube's
    # blue front face (turned from both lights) at its ambient, and the
    # hard shadow the sun (from the upper right and behind) casts to the
    # cube's front left, dark on the lit ground; beside the inset the
    # camera's grey. At the back right the near-black tile reflects the
    # nook's probe, whose box holds it: the probe's magenta background
    # times the tile's specular colour over the ambient light (with only the
    # default reflection it would lean to the corner's sky blue).
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 8 \
      112,54=26,26,76 109,67=113,113,113 121,64=255,232,153 116,61=80,118,169 107,60=64,64,64 126,60=64,64,64 \
      113,63=63,60,56 110,63=113,113,113 122,54=215,90,180 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the deferred camera's picture"
    # The tint nook's camera runs the game's image effect with the
    # project's tint shader (its colour times (1, 0.5, 0)): its 16 x 16
    # picture of the white board on black, shown 10 pixels wide in the
    # upper-left corner (columns and rows 0 to 9), comes out orange in its
    # left half and black in its right; beside and below it the camera's
    # grey. Without the effect the left half would be white.
    count "SampleRender: the tint camera runs the game's image effect with the project's tint shader: True" 1
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 8 \
      2,2=255,128,0 2,7=255,128,0 7,2=0,0,0 7,7=0,0,0 12,5=64,64,64 5,12=64,64,64 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the tint camera's tinted picture"
    # The GI nook's camera looks straight down on its white floor between a
    # red wall (left) and a blue one (right), shown 20 pixels wide at the left
    # edge (columns 2 to 21, rows 48 to 67). The floor shows its real-time
    # lightmap, which the player's GI runtime solves from the baked nook (one
    # bounce a frame, the frames stepped): by the last frame the light the
    # walls throw back has reached it, so its strip beside the red wall leans
    # further to red, and its strip beside the blue wall further to blue, than
    # its middle. The first frame shows the solve before any bounce: the floor
    # lit by the light and the sky alone, grey everywhere, so the same probes
    # fail on it.
    gi_leans='lean:2,50,4,65>10,50,13,65@r~8 lean:19,50,21,65>10,50,13,65@b~8'
    # shellcheck disable=SC2086
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 8 $gi_leans 11,57=192,183,201 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the GI nook's floor tinted by its walls"
    # shellcheck disable=SC2086
    if "$BIN/FramePixelCheck" "$WORK/frames/frame1.png" 128 128 8 $gi_leans 11,57=179,179,179 >>"$OUT" 2>&1; then
      fail "frame1.png already shows the GI nook's floor tinted, before any bounce"
    fi
    "$BIN/FramePixelCheck" "$WORK/frames/frame1.png" 128 128 8 11,57=179,179,179 \
      >>"$OUT" 2>&1 || fail "frame1.png does not show the GI nook's floor lit grey before any bounce"
    # The legacy deferred camera (path 2) sees the same nook from the same
    # place; its picture, shown as wide between the GI nook's inset and the
    # sphere (columns 23 to 40, rows 47 to 64), agrees with the deferred one:
    # the dark blue above, the lit ground, the warm patch, the cube's front
    # face, the sun's hard shadow on the ground; beside the inset the
    # camera's grey.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 8 \
      27,49=26,26,76 24,62=113,113,113 36,59=255,232,153 31,56=80,118,169 22,56=64,64,64 41,56=64,64,64 \
      28,58=63,60,56 25,58=113,113,113 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the legacy deferred camera's picture"
    # The procedural materials' quads at the right edge, one texel a pixel:
    # the generated checker (columns 112 to 127, rows 72 to 87), 4-pixel
    # squares of orange (its lower-left one) and blue, over the cached
    # material's noise (rows 88 to 103), grey texels the kit computes for the
    # package's seed 11: 76 at its lower-left texel, its brightest 237 at
    # texel (0, 12), its darkest 33 at (7, 4), 91 at (9, 12) and 78 at its
    # upper-right; beside them the camera's grey.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 0 \
      112,87=240,140,20 115,84=240,140,20 116,87=20,90,200 112,83=20,90,200 127,72=240,140,20 123,76=240,140,20 \
      112,103=76,76,76 112,91=237,237,237 119,99=33,33,33 121,91=91,91,91 127,88=78,78,78 \
      111,80=64,64,64 111,96=64,64,64 112,104=64,64,64 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the procedural checker and noise"
    # The baked procedural material's quad at the top (columns 20 to 35, rows
    # 0 to 15), one texel a pixel: its texture's stored checker, 4-pixel
    # squares of yellow (its lower-left one) and purple, uploaded from the
    # baked data (nothing generated for it); beside it the camera's grey.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 0 \
      20,15=230,220,40 23,12=230,220,40 24,15=110,40,150 20,11=110,40,150 35,0=230,220,40 31,0=110,40,150 \
      19,8=64,64,64 36,8=64,64,64 28,16=64,64,64 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the baked procedural checker"
    # A second run draws the same frame.
    mkdir -p "$WORK/frames2"
    play_bounded -frame-step 30 -sample-render -headless-frames 6 -frame-output "$WORK/frames2/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "second run: exit status $status"
    cmp -s "$WORK/frames/frame$last.png" "$WORK/frames2/frame$last.png" || fail "two runs drew different frames"
    ;;
  gi-debug)
    # "-gi-debug": the player's GI debug display selects the scene mapping's
    # first renderer (the GI nook's floor) and, after each camera, shows its
    # system's real-time irradiance (40 x 16 texels, kind 3) in the screen's
    # lower-left corner at scale 1: 117 x 47 pixels from (5, 5) in the
    # device's coordinates, inside a white frame of one pixel from (4, 4), so
    # image columns 4 to 122 and rows 75 to 123 (origin top-left). The
    # floor's texels come first in the system's rows: its end by the red
    # wall (columns 5 to 9) leans further to red than its end by the blue
    # wall (columns 46 to 50), in rows 80 to 105. The same run without the
    # option shows none of it.
    make_data -pack
    mkdir -p "$WORK/frames" "$WORK/plain"
    play_bounded -frame-step 30 -sample-render -gi-debug -headless-frames 6 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    "$BIN/FramePixelCheck" "$WORK/frames/frame5.png" 128 128 8 \
      4,100=255,255,255 122,100=255,255,255 60,75=255,255,255 30,123=255,255,255 3,100=64,64,64 30,124=64,64,64 \
      'lean:5,80,9,105>46,80,50,105@r~15' \
      >>"$OUT" 2>&1 || fail "frame5.png does not show the GI debug overlay of the nook's irradiance"
    play_bounded -frame-step 30 -sample-render -headless-frames 6 -frame-output "$WORK/plain/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status without the option"
    "$BIN/FramePixelCheck" "$WORK/plain/frame5.png" 128 128 8 4,100=64,64,64 30,123=64,64,64 \
      >>"$OUT" 2>&1 || fail "frame5.png shows a GI debug overlay without the option"
    ;;
  effects)
    # The game's ambient particle effects after the level's entry: the
    # effect manager, made from its prefab by the entry, shown at z 0 and
    # played, holds two systems at the level's left end, above its water,
    # which the "-sample-water" view shows in its top rows: "Motes" pale
    # cyan (150, 220, 255) in columns 4 to 40 and "Glints" pale green
    # (170, 255, 170) in columns 40 to 66, both within rows 2 to 18 (their
    # particles stay where they are born; how many live depends on the
    # frames' times). Image coordinates, origin top-left.
    make_data -pack
    mkdir -p "$WORK/frames"
    play_bounded -frame-step 30 -sample-water -headless-frames 30 -frame-output "$WORK/frames/frame%d.png"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "SampleScript: the effect manager ParticleEffects(Clone) stands at z 0 after the level's entry, playing Motes True and Glints True" 1
    lacks "ResourceCache: no game object"
    last=$(ls "$WORK/frames" | sed -n 's/^frame\([0-9]*\)\.png$/\1/p' | sort -n | tail -n 1)
    [ -n "$last" ] || fail "no frames"
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 128 128 2 \
      "find:4,2,40,18=150,220,255~40@2-37,2-17" "find:40,2,66,18=170,255,170~40@2-27,2-17" 100,60=64,64,64 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the two ambient systems"
    ;;
  game-centre)
    # The level run signs the player in through the game's achievement
    # reporter and reports the level's first progress once it plays. With
    # QUARN_FAKE_GAMECENTER=signed-in the shell's game-centre stand-in is
    # present: it signs the local player in on its own thread, takes the
    # report, and the answer reaches the reporter's callback a frame later;
    # without it the framework is absent and nothing is reported.
    make_data
    QUARN_FAKE_GAMECENTER=signed-in play -sample-level -frame-step 60 -headless-frames 40; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    count "Player: the game-centre stand-in is present with Sample Player, whose sign-in succeeds" 1
    count "Game centre stand-in: signed in Sample Player" 1
    count "Achievements: reporting progress of sample.level101" 1
    count "Game centre stand-in: progress of sample.level101 reported: 10" 1
    count "Achievements: progress reported: True" 1
    play -sample-level -frame-step 60 -headless-frames 40; status=$?
    [ $status -eq 0 ] || fail "exit status $status without the stand-in"
    lacks "Game centre stand-in"
    lacks "Achievements: reporting progress"
    ;;
  sample-level)
    # "-sample-level" with the data's "level-touches.txt": level 101's hero,
    # its solid box and trigger circle switched on, stands on the level's
    # ground 7.7 units left of the level's enter-trigger gate, left of the
    # pond; the level's camera-bounds
    # trigger gives the on-screen camera (50 pixels a unit at the run
    # command's 480 x 320) a rig that keeps
    # it on the hero, and the level's screen anchor goes to the camera's
    # top-right corner; a double tap at frame 60 4.5 units right of it
    # runs it past the pond and the flock there (it stops within 0.05 of x
    # 76.8) beside the holder, whose tokens it gathers while the HUD's
    # button A is held from frame 200 to 260; the touch held right of it
    # from frame 319 walks it into the station's zone, which boards it, and
    # the station's lift carries it up; let off at the top, the touch held
    # right of it from frame 623 walks it off the lift, down to the ground
    # and into the gate,
    # whose level change loads the data's level scene "LevelScene", which
    # builds level 102 (its background, gate 1, its result screen and its
    # information panel) with the hero at gate 1's
    # spawn point, 1.5 left of the gate at x 3; the last frame shows the level's
    # dusk through the level scene's camera. The run has a fixed
    # frame step of 1/60 s, so the game's time and the double tap's window
    # move by frames, and it lasts long enough after the level change for the
    # panel's fades (about 1.2 s), gate 1's walk in (2 s) and the passage
    # the hero goes through after it (about 4.3 s). Image coordinates,
    # origin top-left.
    make_data -pack
    mkdir -p "$WORK/frames"
    PLAY_LIMIT=150 play_bounded -sample-level -touch-script "$WORK/bundle/level-touches.txt" -frame-step 60 -headless-frames 1146 \
      -screen-width 480 -screen-height 320 -frame-output "$WORK/frames/frame%d.png" -log-problems "$WORK/problems.txt"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    only_expected_problems
    count "LevelSceneEntry: level 101 built with 26 objects" 1
    count "SampleLevel: the hero stands at (72.3, 0.0), 7.7 left of the enter gate, with the camera on it" 1
    count "SampleLevel: the screen anchor LevelScreenAnchor(Clone) stands at (2.40, 1.60) under the camera" 1
    # The level's save point (node 7, a 2 x 2 trigger) stands on the hero's
    # way, its area 0.5 right of the hero's box: the hero's run takes it in,
    # and the point's own trigger saves there, goes off and brings the
    # scene's save marker to it.
    count "SampleLevel: the level's save point stands at x 74.1, on the hero's way to the gate" 1
    count "SampleScript: the hero reaches save point 7: the save records it: True, the point goes off: True, the marker stands at it: True, the hero at its area: True" 1
    lacks "SavePoint: "
    # The camera moved with the hero: the rig made by the level's
    # camera-bounds trigger put it on the hero at x 72.3, had it there at the
    # stop, and at the station's stand point, where the station's boarding
    # walks the hero, and took it along into the gate (the hero walks on a
    # little while the level change fades out).
    count "SampleLevel: the hero stopped at x 76.8 in level 101, the camera at x 76.8" 1
    count "SampleLevel: the hero stopped at x 79.2 in level 101, the camera at x 79.1" 1
    lacks "SampleLevel: the hero stopped at x 8"
    # The walk's holder (the game's WorldTouchController and InteractivePiece,
    # tagged as a holder, on the painted stand), the level's station brought
    # between it and the gate (its lift and frame painted) and the game's
    # HUD, made by the level run; the controller's three tokens from the
    # Data's token prefab, given the painted token, float in the bowl.
    count "SampleLevel: the holder WalkHolder, the station PropStation(Clone) between it and the gate (x 78.9) and the HUD's button A stand on the hero's walk: True" 1
    count "SampleLevelHud: level 101, button A shown True, button B shown False" 1
    count "SampleLevel: the holder WalkHolder stands at x 77.7 with 3 tokens in its bowl, drawn: True" 1
    # The HUD's button A, pressed at frame 200 through the level's event
    # system, posts HeroActionStart on the hub: the hero's piece grows its
    # circle; let go a second later on the button it posts HeroActionEnd,
    # and the piece gathers the holder's three tokens (the hub's
    # TokensGathered), which fly to the hero in about 1.4 s.
    count "SampleLevel: the HUD's button A starts the hero's action at frame 200, at x 76.8" 1
    count "SampleLevel: letting button A go, the hero's action gathered 3 token(s) from WalkHolder at frame 260; the holder keeps 0" 1
    count "SampleLevel: the gathered tokens reached the hero 85 frames after the gathering" 1
    lacks "HeroActionAbort"
    # The ride: the touch held from frame 319 walks the hero into the
    # station's zone (the game's DelayedMessageTrigger at the stand point,
    # sending Engage), and the station boards it: the hero's control off,
    # the station walks it to its stand point, waits for its end A hint's
    # show, hops the lift up, hides the hint and a second later sends the
    # lift to end B with the hero on it (parented to the lift), 1.3 units
    # up (the travel's target raised 0.2 over end B, 1.3 above end A, after
    # the hop's 0.2). At end B (no hints linked there) the station's leave
    # step lets the hero off at once, the hop down releasing it on the lift;
    # the touch held from frame 623 walks it off the lift, and it falls to
    # the ground on its way into the gate. The level run sends no empty lift.
    count "SampleLevel: the hero walked into the station's zone at x 77.77, which engaged the station: it boards the hero at frame 349, the hero's control off: True" 1
    count "SampleLevel: the hero rides the station's lift up from end A at frame 520, standing at x 79.15 on it: True" 1
    count "SampleLevel: the lift carried the hero 1.30 up to end B in 24 frames, 1.50 above end A" 1
    count "SampleLevel: at end B the station lets the hero off 1 frames after the arrival, under control: True, at (79.15, 1.32)" 1
    count "SampleLevel: the hero stepped off the lift and came down to the ground at x 79.87, 107 frames after it was let off" 1
    lacks "sends its empty lift"
    # The station's boarding shows its end A hint panel through the game
    # interface's hint rows, busy with its showing, and its ride hides it
    # once it is idle.
    count "SampleStation: boarding the hero, the station shows its end A hint, busy True" 1
    count "SampleStation: the ride hid the hint" 1
    # Its hide raised the canvas to the bundle's sorting layer "Top" (unique
    # ID 1, after Default) until the hide is over.
    count "SampleStation: the hiding hint's canvas is on sorting layer 1 (value 1), not Default: True" 1
    # The hint's own animator and blinking indicator: shown, then hidden.
    # The hide stops the indicator's blinking where it stands (the hint's
    # hide stops its coroutines); the ride hides it in a lit half-period.
    count "SampleStation: hint's animator in Show True, its indicator blinked True" 1
    count "SampleStation: hint's animator in Hide True, its indicator shown True" 1
    # That first stop is posted as the world's notice "notice.arrived"; the
    # level's popup panel, which the level builder made from the game
    # interface's prefab, shows its text over a teal background.
    count "SampleLevel: the notice notice.arrived is posted at frame 194" 1
    lacks "ResourceCache: "
    count "SampleLevel: level 101's camera followed the hero from x 72.3 to x 81.2, at most 0.08 behind it" 1
    # The level's backdrop: the game's camera follow moved its near hills,
    # far hills and clouds along with the camera at a quarter, a half and
    # three quarters of its pace, so they fall behind the ground; the flock
    # over the pond on the hero's way flew off, every bird of it, as the
    # hero came near.
    count "SampleLevel: level 101's backdrop followed the camera's 8.89: near hills 2.21, far hills 4.43, clouds 6.64" 1
    count "SampleLevel: level 101's flock flew off as the hero came near: True, 20 of its birds in the air at once" 1
    count "LevelSceneEntry: the game booted; level 102 is next" 1
    count "LevelSceneEntry: level 102 built with 9 objects" 1
    # Gate 1's walk-through panel (the game's LevelIntroPanel on the gate's
    # child at the spawn point, its far point the gate) walks the hero in:
    # placed at the gate, then after 0.5 s moved over 1.5 s to the spawn
    # point, out of the player's control meanwhile; its end posts
    # IntroPanelClosed, with the hero where it stands; the passage's walk
    # out and walk in post it again (below).
    count "SampleLevel: level 102's hero LevelHero(Clone) comes in at (3.00, 0.00)" 1
    count "SampleLevel: level 102's hero walks in from gate 1: at x 1.91 60 frames after the arrival, under control: False" 1
    count "SampleLevel: level 102's walk-through panel posted IntroPanelClosed (1) 121 frames after the arrival" 1
    count "SampleLevel: level 102's walk-through panel posted IntroPanelClosed (2) 213 frames after the arrival" 1
    count "SampleLevel: level 102's walk-through panel posted IntroPanelClosed (3) 382 frames after the arrival" 1
    lacks "posted IntroPanelClosed (4)"
    count "SampleLevel: level 102's hero LevelHero(Clone) stands at (1.50, 0.00)" 1
    # The level's enter-button trigger, made with its text key and button:
    # the save marks no level, so it deactivated itself and hid its button.
    count "SampleEnterButton: level 102's trigger for \"notice.door\" is active False, its button active False" 1
    # The level file's tower, destination and footboard, configured by the
    # level builder with the file's values (their prefabs store others): the
    # tower is a level object with its holder group.
    count "SampleLevelElements: level 102's tower LevelTower(Clone) is level object 5 (registered True): link A 3, 2 tokens of kind 1, depth 4, channel 6, required False, bonus False, holder group 4; the destination's value 7; the footboard's value -2" 1
    # Level 102's signs, made by the level run once the hero is in: the gate
    # sign's canvas group, which the game's ProximityCanvasFade sets from the
    # hero's distance to the gate and the spawn point (profile 0, latched at
    # nine tenths), follows the walk in (the script calls Follow) and stays
    # up. The passage (the game's ScreenCaption, unlocked by level 101's
    # record, its buttons the game's open sprite "UI/PassageOpen" of the
    # data) has a door 1 left of the spawn point and its other end at x
    # -1.5; the walk in from gate 1 takes the hero into side A's trigger
    # area (the game's DelayedMessageTrigger meeting the hero's solid box),
    # which shows the prompt's side A; the prompt refuses the e key 10
    # frames into its fade, and once shown and gate 1's walk over takes it:
    # the hub carries PassageEntered from the passage's object with "3",
    # which the game's hub relay turns into HideHud; the passage's own
    # walk-through panel (the game's LevelIntroPanel) walks the hero out
    # into the door over 1.5 s while its colour goes (the panel's
    # IntroPanelClosed shows the HUD again), and after the 0.8 s return
    # delay walks it in at the other end (0.5 s, then 1.5 s), where it
    # stands under its control again, about 4.3 s after it entered. The far
    # sign (the game's TaggedTargetFader on a world canvas at x 2, found by
    # the hero's tag) engages as the walking-in hero passes left of it; from
    # then on it eases (by the frame time) towards its start plus the hero's
    # gap less the gap it engaged at, so it slides right as the hero goes
    # further left, its alpha the gap over its range of 7 (0.50 with the
    # hero at the other end, 3.5 left of it). The
    # guide panel (the game's TweenedPanel) shows after gate 1's walk,
    # mirrors its label and flies its flyer 1.5 units at one unit a second
    # after 0.3 s.
    count "SampleSigns: level 102's gate sign, passage prompt and guide panel stand ready; the passage needs level 101 solved: unlocked True" 1
    count "SampleSigns: the passage's buttons show the sprite PassageOpen; the hero's solid box meets its trigger areas: True" 1
    # The information panel the game's fader fades in draws: its root a
    # canvas of its own with a dark panel, its title and line texts.
    count "SampleSigns: level 102's information panel draws on a canvas of its own: True" 1
    count "SampleSigns: the gate sign comes up with the hero's walk: alpha 0.52 at x 2.20" 1
    count "SampleSigns: the gate sign latched at alpha 1.00 with the hero at x 1.64, following False" 1
    count "SampleSigns: the trigger area PassageSideA shows the passage prompt's side A with the hero at x 1.95, side A's button True, side B's False" 1
    count "SampleSigns: the e key at prompt alpha 0.37 leaves the passage idle: busy False" 1
    count "SampleSigns: the guide panel's flyer leaves for (3.00, 1.20)" 1
    count "SampleSigns: the prompt is shown at alpha 1.00 with the hero at x 1.50" 1
    count "SampleSigns: the e key enters the passage: busy True" 1
    count "SampleLevel: the hub carried PassageEntered from LevelPassage with the data 3" 1
    count "SampleSigns: 45 frames into the passage the hero walks out into its door: at (0.65, 0.26), under control: False; the HUD's alpha 0.00" 1
    count "SampleSigns: the passage brought the hero through to its other end (-1.50, 0.00) 261 frames after it entered, under control: True; the prompt's alpha 0.00" 1
    count "SampleSigns: the far sign engaged with the hero at x 1.98, 0.02 left of it" 1
    count "SampleSigns: the far sign stands at x 5.21, alpha 0.50" 1
    count "SampleSigns: the guide panel's flyer reached (3.00, 1.20) 110 frames after its launch" 1
    # The game's message window, from its prefab through GameFlow::ShowNotice,
    # 40 frames after the arrival; closed 60 frames later.
    count "SampleLevel: level 102's message window MessagePopup(Clone) shows \"Welcome to the dusk\" at frame 736" 1
    count "SampleLevel: level 102's message window closed at frame 796" 1
    # The level scene's HUD canvas with the game's HUD: level 102's entry
    # offers no second action, so button B stays hidden.
    count "SampleLevelHud: level 102, button A shown True, button B shown False" 1
    # The level controller's hub carried the gate's one GateEntered.
    count "SampleLevel: the hub carried GateEntered 1 time(s) before level 102" 1
    # Level 102's result screen: the sample's save lacks items, so it shows
    # object C, whose sprite stands in the view upper left of the hero (the
    # last frame's probes).
    count "SampleResultWatcher: the result screen PropResult(Clone) shows object C: True, object A: False" 1
    # Level 102's information panel: the hero came through gate 1 while the
    # panel's animator plays its arrival clip, whose event has the game's
    # hub poster post event B; the game's fader plays its cue state on that
    # animator, shows the panel, then hides it (alpha 1 down to 0) and fades
    # it in through its canvas group.
    count "SampleFaderWatcher: the hero arrived through gate 1; InfoPanel(Clone) waits for its arrival clip to post SequenceEventB: True" 1
    count "SampleFaderWatcher: event B reached InfoPanel(Clone)'s fader, which plays PanelCue: True" 1
    count "SampleFaderWatcher: the panel InfoPanel(Clone) fades in, alpha between 0 and 1" 1
    count "SampleFaderWatcher: the panel InfoPanel(Clone) is shown, alpha 1.00" 1
    # Level 102's lesson, far left of the camera: the game's level director C
    # shows its first hint 0.2 s after the hero's arrival and stands at step 1.
    count "SampleDirector: level 102 at step 1" 1
    # The lesson's registered object panel over levels 101 to 104: the hero
    # came from level 101, which the run completed, so 2 s later the next
    # level not done, 102, has its registered item (on the lesson) set to 1.
    count "SampleItems: item 102 state 1" 1
    # The level scene's UI element changes its colour once (its updates assign
    # the same colour again): the UI layer's rebuild queue rebuilds it once, in
    # stage 3 of the canvas step.
    count "SampleUiElement: rebuilt in stage 3" 1
    # The level scene's event system (no input module) is current once the
    # scene is up.
    count "SampleUiElement: event system current True" 1
    # The level scene's overlay graphic (the UI layer's graphic base drawing
    # its default quad, with a shadow beside it) is rebuilt in stage 3 of
    # the canvas step and hands its mesh, material and colour to its canvas
    # renderer.
    count "SampleOverlay: event system current True" 2
    count "SampleOverlay: SampleOverlayPanel draws a 24 x 24 quad with the material Default UI Material" 1
    count "SampleOverlay: SampleClippedPanel draws a 24 x 24 quad with the material Default UI Material" 1
    count "SampleOverlay: rebuilt in stage 3" 2
    # The tap at frames 786 and 787 on the overlay panel reaches it through
    # the level scene's standalone input module and the overlay's graphic
    # raycaster: one click.
    count "SampleOverlay: PointerClick on SampleOverlayPanel (1)" 1
    # The overlay's input field (one line, at most 8 characters, "Hero"),
    # selected by the panel at start: its late update opens the on-screen
    # keyboard stand-in, and the panel tells so once.
    count "SampleOverlay: field Hero, keyboard active True" 1
    # The overlay's scroll view, scrolled to its bottom by the sample's
    # scroller at start.
    count "SampleOverlay: SampleScrollView scrolled to its bottom, vertical position 0.00" 1
    # The overlay's drop-down, made by the UI layer's default control factory:
    # the tap at frames 806 and 807 opens its list of three items, the tap at
    # 836 and 837 on the second item chooses it.
    count "SampleOverlay: list opened with 3 items" 1
    count "SampleOverlay: drop-down value 1 (Two)" 1
    lacks "SampleOverlay: drop-down value 0"
    # The level run's UI overlay in level 101: the timeline's two taps at
    # frames 80 and 92 on its button each click it (the UI layer's Button
    # calls the sample's receiver through its stored click listener, which
    # counts the clicks), and the game world takes neither: the hero stops
    # once, where the double tap sent it.
    count "Sample UI: SampleButton clicked (1)" 1
    count "Sample UI: SampleButton clicked (2)" 1
    lacks "Sample UI: SampleButton clicked (3)"
    lacks "NullReferenceException: Object reference not set to an instance of an object"
    lacks "LevelBuilder: "
    # The level scene's overlay canvas "SampleOverlay" and its renderer load,
    # sort and are collected every frame without an error line of the engine
    # (its errors and warnings carry no file).
    lacks "Could not produce class with ID"
    lacks "(Filename:  Line: 0)"
    # Nor any of the lines that once came with every run and told of no real
    # event: a thread's temporary allocator, a canvas method looked up where
    # it is not, one damaged file reported for each object asked of it, the
    # data archive's mount.
    lacks "ALLOC_TEMP_THREAD"
    lacks "Unable to find method"
    lacks "Invalid serialized file"
    lacks "Failed to install Player data archive"
    last=$(ls "$WORK/frames" | sed -n 's/^frame\([0-9]*\)\.png$/\1/p' | sort -n | tail -n 1)
    [ -n "$last" ] || fail "no frames"
    # The probes look for things by colour in regions of the 480 x 320
    # frames (the camera shows 50 pixels a unit, the hero in the middle),
    # so that the art may move a little without rewriting them.
    # Before the touch (frame 56, after the first picture's screen fade):
    # the hero's rig (its page's orange body, about 30 x 42 pixels, a fifth
    # of the screen's height with its head) in the middle of the view, the
    # camera on it; the day sky at the top, the ground's grass edge across
    # the view left of the hero at its feet and its earth below, the rock
    # pillar just right of the hero and the pond right of it (the level's
    # water line, its blue below its surface); the enter gate's light is
    # 7.7 units away, out of the view.
    "$BIN/FramePixelCheck" "$WORK/frames/frame56.png" 480 320 2 "find:160,60,320,220=230,115,26~8@24-40,36-54" \
      240,2=78,129,203 5,5=79,130,204 "find:0,186,239,200=92,172,64~4@200-240,6-12" 240,300=130,88,53 \
      "find:245,60,310,200=130,130,140~4@20-36,90-120" "find:240,150,479,260=0,0,255~8@100-160,40-70" \
      >>"$OUT" 2>&1 || fail "frame56.png does not show the hero in the middle of level 101's day, left of the pond"
    light=$("$BIN/FramePixelCheck" "$WORK/frames/frame56.png" 480 320 2 "find:0,0,479,319=255,240,180~6@1-480,1-320" 2>&1)
    case "$light" in *"has no pixel"*) ;; *) fail "frame56.png shows the gate's light: $light" ;; esac
    # Beside the holder once the double tap's run is over (frame 190): the
    # three tokens' gold (about 23 pixels across together, floating over the
    # bowl) above the holder's brown bowl right of the hero, the lift's
    # plank at rest at the foot of its frame's posts further right (sunk in
    # its shaft below the grass, rows 190 on), the gate's light right of
    # that. While button A is held (frame 230) the tokens are still in the
    # bowl; in frame 310, 50 frames after it was let go, they fly left
    # towards the hero, and the lift, which waits for the hero, still rests
    # at its foot (no plank above row 190); in frame 350 they have reached
    # the hero and show nowhere.
    "$BIN/FramePixelCheck" "$WORK/frames/frame190.png" 480 320 2 "find:250,90,330,140=250,196,40~6@16-30,16-30" \
      "find:240,130,330,165=150,100,50~4@50-64,18-24" "find:300,190,420,215=176,118,60~4@50-50,8-10" \
      "find:290,40,410,190=100,70,44~4@70-80,130-140" "find:380,130,430,180=255,240,180~6@12-18,20-28" \
      >>"$OUT" 2>&1 || fail "frame190.png does not show the holder's tokens, the lift and the gate beside the hero"
    "$BIN/FramePixelCheck" "$WORK/frames/frame230.png" 480 320 2 "find:250,90,330,140=250,196,40~6@16-30,16-30" \
      >>"$OUT" 2>&1 || fail "frame230.png does not show the tokens in the bowl while button A is held"
    "$BIN/FramePixelCheck" "$WORK/frames/frame310.png" 480 320 2 "find:225,100,330,170=250,196,40~6@30-50,24-40" \
      "find:290,190,420,215=176,118,60~4@50-50,8-10" \
      >>"$OUT" 2>&1 || fail "frame310.png does not show the tokens flying to the hero and the lift at rest"
    risen=$("$BIN/FramePixelCheck" "$WORK/frames/frame310.png" 480 320 2 "find:290,0,420,189=176,118,60~4@1-131,1-190" 2>&1)
    case "$risen" in *"has no pixel"*) ;; *) fail "frame310.png shows the lift risen before the hero boards it: $risen" ;; esac
    gold=$("$BIN/FramePixelCheck" "$WORK/frames/frame350.png" 480 320 2 "find:0,0,479,319=250,196,40~6@1-480,1-320" 2>&1)
    case "$gold" in *"has no pixel"*) ;; *) fail "frame350.png still shows the tokens: $gold" ;; esac
    # Level 101's UI overlay before the taps (frame 70), scaled from the
    # design size of 480 x 320: the button's purple at its centre (48
    # pixels square, 8 in from the lower-left corner), the white label
    # "Quarn" right of it (both stored with no size: the row's horizontal
    # layout group sizes and places them), and the green image under the
    # mask inside the mask's 32-pixel square only. In the picture of the
    # first tap's press (frame79.png, the timeline's frame 80) the Button's
    # pressed tint (200 of 255) darkens the purple; after the taps (frame
    # 110) the button shows its pressed yellow under the tint of the
    # selected button (245 of 255).
    "$BIN/FramePixelCheck" "$WORK/frames/frame70.png" 480 320 2 32,288=153,51,204 \
      "find:60,250,479,319=255,255,255~40@70-100,20-36" "find:190,240,479,319=25,204,76~8@32-32,32-32" \
      >>"$OUT" 2>&1 || fail "frame70.png does not show the UI overlay's button, label and masked image"
    "$BIN/FramePixelCheck" "$WORK/frames/frame79.png" 480 320 2 32,288=120,40,160 \
      >>"$OUT" 2>&1 || fail "frame79.png does not show the button's pressed tint"
    "$BIN/FramePixelCheck" "$WORK/frames/frame110.png" 480 320 2 32,288=245,220,49 \
      >>"$OUT" 2>&1 || fail "frame110.png does not show the clicked button"
    # The ride. The camera moves with the hero, its rig in the middle of the
    # view: at the station's foot (frame 510, after the lift's hop up) the
    # hero stands on the lift's plank, whose top is level with the ground
    # (the plank just under its feet: the rig's rows end by 186 and the
    # plank's begin by 190), in front of the lift's frame and its rope, the
    # gate's light right of it; the rig's orange nowhere above row 130.
    # Carried up (frame 574, at end B), the rig stands 1.3 units (65
    # pixels) higher on the plank, and none of its orange shows below row
    # 130 in the middle of the view.
    "$BIN/FramePixelCheck" "$WORK/frames/frame510.png" 480 320 2 "find:200,120,280,186=230,115,26~8@24-40,36-54" \
      "find:200,184,290,215=176,118,60~4@46-54,8-10" "find:190,40,300,190=100,70,44~4@70-80,130-140" \
      "find:260,120,330,200=255,240,180~6@6-24,10-34" \
      >>"$OUT" 2>&1 || fail "frame510.png does not show the hero on the lift at its foot"
    high=$("$BIN/FramePixelCheck" "$WORK/frames/frame510.png" 480 320 2 "find:200,0,280,130=230,115,26~8@1-81,1-131" 2>&1)
    case "$high" in *"has no pixel"*) ;; *) fail "frame510.png shows the hero above the lift's foot: $high" ;; esac
    "$BIN/FramePixelCheck" "$WORK/frames/frame574.png" 480 320 2 "find:200,55,280,121=230,115,26~8@24-40,36-54" \
      "find:200,119,290,140=176,118,60~4@46-54,8-10" \
      >>"$OUT" 2>&1 || fail "frame574.png does not show the hero carried up on the lift"
    low=$("$BIN/FramePixelCheck" "$WORK/frames/frame574.png" 480 320 2 "find:200,130,280,319=230,115,26~8@1-81,1-190" 2>&1)
    case "$low" in *"has no pixel"*) ;; *) fail "frame574.png shows the hero below the risen lift: $low" ;; esac
    # While the held touch walks the hero from x 76.8 towards the station
    # (frame 370) and once it has walked off the lift and come down to the
    # ground at the gate (frame 664), its rig stands on the ground in the
    # middle of the view and nowhere right of it. By frame 664 the level
    # change's fade to black (the scene loader's overlay image) has begun:
    # the rig's orange and the sky show at about 70 %.
    for walking in 370:230,115,26 664:161,81,18; do
      frame=${walking%%:*} colour=${walking#*:}
      "$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "find:200,120,280,220=$colour~8@24-40,36-54" \
        >>"$OUT" 2>&1 || fail "frame$frame.png does not show the walking hero in the middle"
      right=$("$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "find:281,0,479,319=$colour~8@1-199,1-320" 2>&1)
      case "$right" in *"has no pixel"*) ;; *) fail "frame$frame.png shows the hero's colour right of the middle: $right" ;; esac
    done
    "$BIN/FramePixelCheck" "$WORK/frames/frame664.png" 480 320 4 5,5=55,91,143 \
      >>"$OUT" 2>&1 || fail "frame664.png does not show the fade to black under way"
    # The notice posted at frame 194 has faded in over 0.8 s by frame 242
    # (about 1 s after the stop): the popup's teal background, the width of
    # its label "Here" plus 260 units of its canvas (1024 units high: 0.3125
    # a unit here), at the top of the view, rows 23 to 59, its right edge 69
    # pixels right of the middle. 3 s after the stop (frame 374, the hero on
    # its way to the gate) the popup is gone.
    "$BIN/FramePixelCheck" "$WORK/frames/frame242.png" 480 320 8 212,41=51,204,204 300,30=51,204,204 \
      "find:150,0,400,100=51,204,204~8@100-118,33-40" >>"$OUT" 2>&1 || fail "frame242.png does not show the notice's popup"
    gone=$("$BIN/FramePixelCheck" "$WORK/frames/frame374.png" 480 320 8 "find:0,0,479,319=51,204,204~8@1-480,1-320" 2>&1)
    case "$gone" in *"has no pixel"*) ;; *) fail "frame374.png still shows the notice's popup: $gone" ;; esac
    # Between the levels the picture is black (frame 695), then level 102's
    # dusk comes up through the fade-in (frame 726 about 20 %).
    "$BIN/FramePixelCheck" "$WORK/frames/frame695.png" 480 320 2 5,5=0,0,0 240,160=0,0,0 470,310=0,0,0 \
      >>"$OUT" 2>&1 || fail "frame695.png is not black between the levels"
    "$BIN/FramePixelCheck" "$WORK/frames/frame726.png" 480 320 4 240,2=20,11,23 5,5=21,11,23 \
      >>"$OUT" 2>&1 || fail "frame726.png does not show level 102 fading in"
    # The message window (320 x 200, purple) with its white close button
    # (100 x 30) while it shows, and gone in the last frame.
    "$BIN/FramePixelCheck" "$WORK/frames/frame776.png" 480 320 2 "find:0,0,479,319=89,51,140~4@320-320,200-200" \
      "find:0,200,479,260=255,255,255~2@100-100,30-30" >>"$OUT" 2>&1 || fail "frame776.png does not show the message window"
    window=$("$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:0,0,479,319=89,51,140~4@1-480,1-320" 2>&1)
    case "$window" in *"has no pixel"*) ;; *) fail "frame$last.png still shows the message window: $window" ;; esac
    # The last frame: level 102's dusk sky at the top, the hero's rig at the
    # passage's other end, 3 units (150 pixels) left of the middle of the
    # level scene's camera, which looks at the spawn point, and gate 1's
    # door frame with its light 1.5 units (80 pixels) right of the middle.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 240,2=102,57,114 5,5=103,57,114 474,5=103,57,114 \
      "find:30,60,150,230=230,115,26~8@24-40,36-54" "find:280,120,360,200=255,240,180~6@10-24,20-34" \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show level 102 with the hero at the passage's other end"
    # While the hero walks out into the passage's door (frame 862, 45 frames
    # in: grey 0.4 at alpha 0.625) and while it is away (frame 936), its
    # rig's untinted orange shows nowhere.
    for frame in 862 936; do
      away=$("$BIN/FramePixelCheck" "$WORK/frames/frame$frame.png" 480 320 2 "find:0,0,479,319=230,115,26~8@1-480,1-320" 2>&1)
      case "$away" in *"has no pixel"*) ;; *) fail "frame$frame.png shows the hero untinted in the passage: $away" ;; esac
    done
    # The result screen's object C: the picture's sprite at a fifth of its
    # size tinted mint, its white quarter (6 pixels square) about 185
    # pixels left of and 105 above the hero's middle; object A's gold shows
    # nowhere above the overlay's controls.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:20,20,110,110=51,255,153~12@4-8,4-8" \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the result screen's object C"
    gold=$("$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:0,0,479,240=255,204,51~12@1-480,1-241" 2>&1)
    case "$gold" in *"has no pixel"*) ;; *) fail "frame$last.png shows the result screen's object A: $gold" ;; esac
    # Over the earth, the overlay quad's light blue: 24 pixels square, its
    # centre 20 pixels from the left and bottom edges; its shadow, offset by
    # (2, -2) in half-transparent black, shows in the two columns past its
    # right edge and the two rows past its bottom edge, the earth's colour
    # half as bright there and whole just past it.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:0,250,47,319=51,153,255~6@24-24,24-24" \
      20,300=51,153,255 33,300=49,31,23 20,312=49,31,23 34,300=98,62,45 40,300=98,62,45 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the overlay quad and its shadow"
    # The second overlay quad, yellow, 24 pixels square centred 60 pixels
    # from the left edge, under a rect mask half its width: its middle 12
    # columns show.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:40,250,90,319=255,217,51~6@12-12,24-24" \
      60,300=255,217,51 >>"$OUT" 2>&1 || fail "frame$last.png does not show the clipped overlay quad"
    # The overlay's UI text "Tap" in the built-in font, size 14, cyan,
    # middle-left in its rectangle 8 pixels in from the top-left corner:
    # cyan glyph cores there, and none elsewhere in the top band.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:0,0,479,26=0,255,255~60@14-30,8-16" \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the overlay's text in its top-left corner"
    # The overlay's slider (32 x 8, its centre 108 right of and 32 above the
    # lower-left corner, 0 to 5) is the music volume's slider of the game's
    # AmbientSoundStarter, which sets it to five times the stored volume
    # (0.6 by default) at start: its filled fill image's white over its left
    # 60 % only; the starter's sound volume slider 12 pixels above it (0.4
    # by default) over its left 40 %.
    count "SampleOverlay: the music slider stands at 3.00 of 0.00 to 5.00, five times the music volume 0.60" 1
    count "SampleOverlay: the sound slider stands at 2.00, five times the sound volume 0.40" 1
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:80,283,140,300=255,255,255~8@17-21,8-8" \
      94,288=255,255,255 110,288=255,255,255 >>"$OUT" 2>&1 || fail "frame$last.png does not show the overlay's slider at 60 %"
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:80,270,140,282=255,255,255~8@11-15,8-8" \
      94,276=255,255,255 103,276=255,255,255 >>"$OUT" 2>&1 || fail "frame$last.png does not show the sound slider at 40 %"
    # The overlay's masked scroll view (24 pixels square, its centre 110
    # right of and 68 above that corner) at its bottom: its content's green
    # half fills the view, and the blue half above it lies outside the mask.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:80,200,140,319=25,204,76~8@24-24,24-24" \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the scroll view's bottom half inside its mask"
    # The overlay's input field, tapped at frames 756 and 757 after the held
    # touch had taken its selection, edits with the keyboard stand-in, which
    # hides its input line: the field draws its green caret, one pixel wide
    # after "Hero" (column 100, rows 304 to 314), blinking four times a
    # second from the tap on the run's fixed frame step: shown in
    # frame772.png (the timeline's frame 773), hidden in frame766.png.
    "$BIN/FramePixelCheck" "$WORK/frames/frame772.png" 480 320 2 "find:78,296,124,316=51,255,51~8@1-1,11-11" \
      >>"$OUT" 2>&1 || fail "frame772.png does not show the input field's caret"
    caret=$("$BIN/FramePixelCheck" "$WORK/frames/frame766.png" 480 320 2 "find:78,296,124,316=51,255,51~40@1-47,1-21" 2>&1)
    case "$caret" in *"has no pixel"*) ;; *) fail "frame766.png shows the caret in its hidden half-period: $caret" ;; esac
    # The drop-down (x 40 to 104, rows 2 to 14, white) with its list open
    # below it (frame821.png, the timeline's frame 822): the first item
    # (rows 16 to 23) under the selected toggle's tint (245 of 255 over the
    # items' 245 grey), the second and third in the items' grey, and none of
    # that grey below the list (rows 41 on). Once the second item was chosen
    # the list is gone from the last frame, and the drop-down, selected
    # again, shows its tint.
    "$BIN/FramePixelCheck" "$WORK/frames/frame821.png" 480 320 2 90,8=255,255,255 90,20=235,235,235 90,28=245,245,245 \
      90,36=245,245,245 >>"$OUT" 2>&1 || fail "frame821.png does not show the drop-down's opened list below it"
    grey=$("$BIN/FramePixelCheck" "$WORK/frames/frame821.png" 480 320 2 "find:40,41,104,70=245,245,245~3@1-65,1-30" 2>&1)
    case "$grey" in *"has no pixel"*) ;; *) fail "frame821.png shows the drop-down's items below its list: $grey" ;; esac
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 90,8=245,245,245 \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the chosen drop-down"
    for colour in 245,245,245 235,235,235; do
      grey=$("$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:40,16,104,40=$colour~3@1-65,1-25" 2>&1)
      case "$grey" in *"has no pixel"*) ;; *) fail "frame$last.png still shows the drop-down's list: $grey" ;; esac
    done
    blue=$("$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:0,0,479,319=26,51,230~12@1-480,1-320" 2>&1)
    case "$blue" in *"has no pixel"*) ;; *) fail "frame$last.png shows the scroll view's top half outside its mask: $blue" ;; esac
    # The HUD's button A, 16 pixels square, its centre 36 pixels right of and
    # 52 below the screen's middle (columns 268 to 283, rows 204 to 219): its
    # (128, 0, 255) under the disabled tint, as level 102's lesson switched
    # the action off with its first hint; no pixel of button B's magenta
    # anywhere.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:240,180,320,250=104,34,125~6@16-16,16-16" \
      276,212=104,34,125 >>"$OUT" 2>&1 || fail "frame$last.png does not show the HUD's button A switched off"
    magenta=$("$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:0,0,479,319=255,0,255~12@1-480,1-320" 2>&1)
    case "$magenta" in *"has no pixel"*) ;; *) fail "frame$last.png shows the HUD's button B: $magenta" ;; esac
    # Level 102's signs: in frame811.png the passage prompt's side A button
    # (40 x 24, the open sprite's green plate stretched over it, its lit
    # doorway in the middle) at the lower right; in frame848.png the guide
    # panel's pale yellow (70 x 20, its label "Gate" on it) there, the flyer
    # on its way above the hero; in the last frame the prompt is gone (faded
    # out as the passage was entered), the gate sign's pink bar (60 x 16)
    # stands at the bottom, the flyer's pink square (10 pixels) above the
    # gate and the far sign's orange, half faded over the sky (30 x 10), at
    # the top right.
    "$BIN/FramePixelCheck" "$WORK/frames/frame811.png" 480 320 2 "find:380,230,479,290=90,190,110~6@33-40,18-24" \
      "find:400,240,460,280=255,240,180~6@6-12,14-20" \
      >>"$OUT" 2>&1 || fail "frame811.png does not show the passage prompt's open button"
    "$BIN/FramePixelCheck" "$WORK/frames/frame848.png" 480 320 2 \
      "find:340,190,479,240=255,249,170~6@66-70,18-20" "find:200,60,300,130=255,64,161~6@8-12,8-12" \
      >>"$OUT" 2>&1 || fail "frame848.png does not show the guide panel and its flyer"
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:380,0,479,100=191,112,84~24@20-32,8-12" \
      >>"$OUT" 2>&1 || fail "frame$last.png does not show the far sign"
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:260,270,400,319=249,119,198~6@58-60,14-16" \
      "find:280,60,360,120=255,64,161~6@8-12,8-12" >>"$OUT" 2>&1 || fail "frame$last.png does not show the gate sign and the flyer"
    # The information panel at the top of the view: its dark panel (200 x
    # 50) with the fader's white title "Dusk" and line on it.
    "$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:100,0,380,100=40,30,79~4@196-200,46-50" \
      "find:140,15,340,70=255,255,255~60@30-190,10-45" >>"$OUT" 2>&1 || fail "frame$last.png does not show the information panel"
    prompt=$("$BIN/FramePixelCheck" "$WORK/frames/frame$last.png" 480 320 2 "find:0,0,479,319=90,190,110~8@1-480,1-320" 2>&1)
    case "$prompt" in *"has no pixel"*) ;; *) fail "frame$last.png still shows the passage prompt: $prompt" ;; esac
    ;;
  game-flow)
    # The run command's flow (-sample-flow with the data's
    # "flow-touches.txt", every tenth frame written): the logo, the splash, the title
    # menu, the level menu, its world map on page 1, the start-level
    # question, level 101 in the level scene with its first-visit
    # information panel over the HUD, the HUD's menu and back to the map.
    # Image coordinates, origin top-left, at the 480 x 320 design size.
    make_data -pack
    play_bounded -sample-flow -touch-script "$WORK/bundle/flow-touches.txt" -frame-step 60 -screen-width 480 \
      -screen-height 320 -frame-every 10 -headless-frames 1500 -frame-output "$WORK/frames/frame%d.png" \
      -log-problems "$WORK/problems.txt"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    # The front scenes' effects play although a scene change's sweep of
    # unused assets takes their clips: the sound player loads them again.
    only_expected_problems
    lacks "SoundPlayer: no clip"
    lacks "Exception: "
    lacks "hit nothing"
    lacks "did not become active"
    count "Player ran 1500 frames, 1499 presented" 1
    # The scenes and the hub's events in order, each once (the level menu
    # twice).
    order=$(grep -E '^Sample flow: (scene|LevelButtonPressed|InfoPanelClosed)' "$OUT" | tr '\n' '|')
    [ "$order" = "Sample flow: scene Logo|Sample flow: scene Splash|Sample flow: scene Title|Sample flow: scene LevelMenu|Sample flow: LevelButtonPressed|Sample flow: scene LevelScene|Sample flow: InfoPanelClosed|Sample flow: scene LevelMenu|" ] ||
      fail "the flow's lines: $order"
    count "SampleLevelHud: level 101, button A shown True, button B shown False" 1
    count "LevelSceneEntry: level 101 built with 26 objects" 2
    f="$WORK/frames/frame"
    # The logo: the title splash's white sprite, two units (100 pixels)
    # across; then the splash loader's white image, 160 x 160, fully shown
    # in the second after its ten steps.
    "$BIN/FramePixelCheck" "${f}100.png" 480 320 8 "find:0,0,479,319=255,255,255~8@100-100,100-100" \
      >>"$OUT" 2>&1 || fail "frame100.png does not show the logo"
    "$BIN/FramePixelCheck" "${f}260.png" 480 320 8 "find:0,0,479,319=255,255,255~8@160-160,160-160" \
      >>"$OUT" 2>&1 || fail "frame260.png does not show the splash loader's graphic"
    # The title: language 0's orange artwork, 300 x 120, and the green Start
    # button, 140 x 44, below it.
    "$BIN/FramePixelCheck" "${f}300.png" 480 320 8 "find:0,0,479,319=255,128,0~8@300-300,120-120" \
      "find:0,150,479,260=51,179,77~8@140-140,44-44" >>"$OUT" 2>&1 || fail "frame300.png does not show the title menu"
    # The level menu: its play button (the label's button) and its map button.
    "$BIN/FramePixelCheck" "${f}430.png" 480 320 8 "find:0,0,479,319=230,153,26~8@180-180,44-44" \
      "find:0,150,479,260=77,179,230~8@180-180,44-44" >>"$OUT" 2>&1 || fail "frame430.png does not show the level menu"
    # The map on page 1: level button 1 (80 x 80), marker 1 white inside the
    # indicator's yellow ring, markers 2 to 9 grey (only group 1 is open).
    map_page_one() {
      "$BIN/FramePixelCheck" "$1" 480 320 8 144,290=255,255,255 136,290=255,230,0 168,290=128,128,128 \
        192,290=128,128,128 264,290=128,128,128 336,290=128,128,128 "find:0,0,479,319=242,217,102~8@80-80,80-80" \
        >>"$OUT" 2>&1 || fail "$(basename "$1") does not show the map on page 1"
    }
    map_page_one "${f}480.png"
    # The question over the map, with its Yes button.
    "$BIN/FramePixelCheck" "${f}530.png" 480 320 8 "find:0,0,479,319=242,242,217~8@280-280,140-140" 180,195=51,179,77 \
      >>"$OUT" 2>&1 || fail "frame530.png does not show the question"
    # Level 101 with its information panel, the HUD hidden (no button A);
    # after the close, button A (16 x 16) again; then the HUD's open menu.
    "$BIN/FramePixelCheck" "${f}690.png" 480 320 8 "find:0,0,479,319=242,230,153~8@260-260,120-120" \
      >>"$OUT" 2>&1 || fail "frame690.png does not show the information panel"
    hidden=$("$BIN/FramePixelCheck" "${f}690.png" 480 320 8 "find:0,0,479,319=128,0,255~8@1-480,1-320" 2>&1)
    case "$hidden" in *"has no pixel"*) ;; *) fail "frame690.png shows button A under the information panel: $hidden" ;; esac
    # The scene's camera on level 101's hero (its rig's orange in the
    # middle) under the day sky, left of the enter gate.
    "$BIN/FramePixelCheck" "${f}740.png" 480 320 8 "find:0,0,479,319=128,0,255~8@16-16,16-16" 240,2=78,129,203 \
      "find:160,60,320,220=230,115,26~8@24-40,36-54" >>"$OUT" 2>&1 ||
      fail "frame740.png does not show level 101's hero and button A after the close"
    lacks "lacks its hero or its camera set-up"
    "$BIN/FramePixelCheck" "${f}780.png" 480 320 8 "find:0,0,479,319=77,179,230~8@100-100,32-32" \
      >>"$OUT" 2>&1 || fail "frame780.png does not show the HUD's menu"
    # Back on the map, page 1, the level menu faded out (no play button).
    map_page_one "${f}950.png"
    gone=$("$BIN/FramePixelCheck" "${f}950.png" 480 320 8 "find:0,0,479,319=230,153,26~8@1-480,1-320" 2>&1)
    case "$gone" in *"has no pixel"*) ;; *) fail "frame950.png still shows the level menu: $gone" ;; esac
    # A new game's label first; the level played, the menu reads Continue.
    label=$(grep -E '^Sample flow: level menu label' "$OUT" | tr '\n' '|')
    [ "$label" = "Sample flow: level menu label New game|Sample flow: level menu label Continue|" ] || fail "the labels: $label"
    [ "$(ls "$WORK/frames" | wc -l)" -eq 149 ] || fail "$(ls "$WORK/frames" | wc -l) frames written, expected 149 (every tenth of 1499 shown)"
    # A second run in the same home continues: its level menu reads Continue.
    play_bounded -sample-flow -touch-script "$WORK/bundle/flow-touches.txt" -frame-step 60 -screen-width 480 \
      -screen-height 320 -headless-frames 450; status=$?
    [ $status -eq 0 ] || fail "second run: exit status $status"
    count "Sample flow: level menu label Continue" 1
    lacks "Sample flow: level menu label New game"
    ;;
  settings-menu)
    # The title's Settings button and the settings scene, tapped by the
    # data's "settings-touches.txt": the version line from the streaming
    # assets' version file, the music switched off (stored at once), the
    # language panel and Japanese chosen (the settings load again in it),
    # the reset question answered no, and back to the title, which shows
    # Japanese's artwork. Image coordinates, origin top-left, 480 x 320.
    make_data -pack
    [ "$(cat "$WORK/bundle/Data/Raw/version.xml")" = '<?xml version="1.0" encoding="utf-8"?>
<Version>
  <Build duration="Sample build 1"/>
</Version>' ] || fail "the version file: $(cat "$WORK/bundle/Data/Raw/version.xml")"
    play_bounded -sample-flow -touch-script "$WORK/bundle/settings-touches.txt" -frame-step 60 -screen-width 480 \
      -screen-height 320 -frame-every 10 -headless-frames 870 -frame-output "$WORK/frames/frame%d.png" \
      -log-problems "$WORK/problems.txt"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    only_expected_problems
    lacks "Exception: "
    lacks "hit nothing"
    lacks "SettingsMenu: the version line keeps its text"
    order=$(grep -E '^Sample flow: (scene|settings)' "$OUT" | tr '\n' '|')
    [ "$order" = "Sample flow: scene Logo|Sample flow: scene Splash|Sample flow: scene Title|Sample flow: scene Settings|Sample flow: settings language 0, version line Sample build 1 / 1.0|Sample flow: settings music off|Sample flow: settings language chosen 3|Sample flow: settings language 3, version line Sample build 1 / 1.0|Sample flow: scene Title|" ] ||
      fail "the settings run's lines: $order"
    # The stored preferences: music 0, sound as it was, language 3.
    prefs="$XDG_DATA_HOME/quarn3d/Library/Preferences/UserDefaults"
    grep -q "MusicVolume" "$prefs" || fail "no music volume stored in $prefs"
    f="$WORK/frames/frame"
    # The settings: the back button (green, 140 x 36), the reset button
    # (red-brown), the start object's light in the top right; the music
    # switch on (its green check inside the white box).
    "$BIN/FramePixelCheck" "${f}430.png" 480 320 8 "find:240,180,479,260=51,179,77~8@140-140,36-36" \
      "find:0,180,240,260=179,77,51~8@140-140,36-36" "find:400,0,479,60=51,230,102~8@12-12,12-12" 150,80=51,179,77 \
      >>"$OUT" 2>&1 || fail "frame430.png does not show the settings"
    # The music switched off: an empty white box; the language panel's
    # four choices, English (the current) orange.
    "$BIN/FramePixelCheck" "${f}480.png" 480 320 8 "find:0,0,479,319=230,153,26~8@220-220,36-36" \
      "find:0,205,479,260=102,102,128~8@220-220,36-36" >>"$OUT" 2>&1 || fail "frame480.png does not show the language panel"
    # After the reload in Japanese: the music slider at 0, its switch off;
    # the reset question over the settings.
    "$BIN/FramePixelCheck" "${f}660.png" 480 320 8 150,80=255,255,255 "find:0,0,479,319=242,242,217~8@280-280,140-140" \
      >>"$OUT" 2>&1 || fail "frame660.png does not show the question over the settings in Japanese"
    # No answered: the question gone, the settings still there.
    gone=$("$BIN/FramePixelCheck" "${f}700.png" 480 320 8 "find:0,0,479,319=242,242,217~8@280-280,140-140" 2>&1)
    case "$gone" in *"has no pixel"*) ;; *) fail "frame700.png still shows the question: $gone" ;; esac
    # The title again, with Japanese's pink artwork (300 x 120).
    "$BIN/FramePixelCheck" "${f}860.png" 480 320 8 "find:0,0,479,319=230,77,153~8@300-300,120-120" \
      >>"$OUT" 2>&1 || fail "frame860.png does not show the title in Japanese"
    ;;
  hostile-files)
    # Named pipes in place of the player's own files (the save, the
    # play-session log, the preference store, the vendor identifier): each is
    # refused without waiting for a writer, named in its message, and the
    # run ends as usual.
    make_data -pack
    container="$XDG_DATA_HOME/quarn3d"
    config="$HOME/.config/quarn3d"
    mkdir -p "$container/Documents" "$container/Library/Preferences" "$config"
    for pipe in "$container/Documents/progress.sav" "$container/Documents/playsessions.xml" \
                "$container/Library/Preferences/UserDefaults" "$config/vendor-identifier"; do
      mkfifo "$pipe" || fail "cannot make $pipe"
    done
    play_bounded -frames 30; status=$?
    [ $status -eq 0 ] || fail "exit status $status with pipes in place of the files"
    has "Cannot read the preference store '$container/Library/Preferences/UserDefaults': it is not a regular file; the preferences start empty"
    has "Cannot read the vendor identifier '$config/vendor-identifier': it is not a regular file; the device has no identifier"
    has "SaveManager: the save file is unreadable (\"$container/Documents/progress.sav\" is not a regular file); a new save replaces it"
    has "PlaySessionReport: the play-session log does not read (\"$container/Documents/playsessions.xml\" is not a regular file); a fresh log replaces it"
    [ -p "$config/vendor-identifier" ] || fail "the vendor identifier's pipe was replaced"

    # The play-session log carries one XML declaration, at its start.
    rm -rf "$HOME" && mkdir -p "$HOME"
    play_bounded -frames 30; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    log="$container/Documents/playsessions.xml"
    [ "$(head -c 38 "$log")" = '<?xml version="1.0" encoding="utf-8"?>' ] || fail "the log does not start with its declaration"
    [ "$(grep -o '<?xml' "$log" | wc -l)" -eq 1 ] || fail "the log holds more than one declaration"

    # A damaged save whose backup cannot be kept (a folder holds the name)
    # stays as it is, through the whole run.
    save="$container/Documents/progress.sav"
    printf 'damaged, not Base64!' >"$save"
    mkdir "$save.bak"
    play_bounded -frames 30; status=$?
    [ $status -eq 0 ] || fail "exit status $status with a damaged save"
    grep -qF "the save file on disk is kept as it is and this run's progress is not saved" "$OUT" ||
      fail "the kept save is not said"
    [ "$(cat "$save")" = 'damaged, not Base64!' ] || fail "the damaged save was overwritten"
    ! ls "$container/Documents" | grep -q '\.tmp-' || fail "temporaries left: $(ls "$container/Documents")"
    ;;
  audio-capture-failures)
    # The capture's folder is made when missing; a path that cannot take the
    # file ends the run with status 3 and the reason, as a frame does.
    make_data -pack
    play_bounded -frames 20 -frame-step 60 -audio-capture "$WORK/made/here/audio.wav"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    has "Audio capture: 14700 frames of 2 channels at 44100 Hz written to $WORK/made/here/audio.wav"
    [ "$(ls "$WORK/made/here")" = "audio.wav" ] || fail "files beside the capture: $(ls "$WORK/made/here")"
    mkdir -p "$WORK/folder.wav"
    : >"$WORK/blocked"
    for target in "$WORK/folder.wav" /dev/full "$WORK/blocked/audio.wav"; do
      play_bounded -frames 20 -frame-step 60 -audio-capture "$target"; status=$?
      [ $status -eq 3 ] || fail "exit status $status for $target, expected 3"
      grep -q "^Audio capture: $target cannot be written (.\+)$" "$OUT" || fail "no reason given for $target"
      [ "$target" != "$WORK/folder.wav" ] ||
        has "Audio capture: $WORK/folder.wav cannot be written ($WORK/folder.wav is not a regular file)"
    done
    [ -d "$WORK/folder.wav" ] || fail "the folder in the capture's place went"
    # A read-only folder stops only a user that is not root.
    if [ "$(id -u)" -ne 0 ]; then
      mkdir -p "$WORK/read-only" && chmod 500 "$WORK/read-only"
      play_bounded -frames 20 -frame-step 60 -audio-capture "$WORK/read-only/audio.wav"; status=$?
      [ $status -eq 3 ] || fail "exit status $status for a read-only folder, expected 3"
      grep -q "^Audio capture: $WORK/read-only/audio.wav cannot be written (.*Permission denied)$" "$OUT" ||
        fail "no reason given for the read-only folder"
    fi
    ;;
  damaged-stream)
    # The sample's streamed bundle replaced by bytes that are no archive, by
    # nothing, and by the archive's first 200 bytes: the script hears why its
    # stream failed, nothing else goes wrong and the run ends as usual.
    make_data
    stream="$WORK/bundle/Data/Raw/sample-stream.bundle"
    [ -f "$stream" ] || fail "no streamed bundle in the sample data"
    cp "$stream" "$WORK/whole.bundle"
    url="file://$WORK/bundle/Data/Raw/sample-stream.bundle"
    for kind in text empty cut; do
      case "$kind" in
        text) printf 'This is a text file, not an asset bundle.\n' >"$stream"
              why="the download is no asset bundle" ;;
        empty) : >"$stream"
               why="the download is no asset bundle" ;;
        cut) head -c 200 "$WORK/whole.bundle" >"$stream"
             why="Failed to decompress data for the AssetBundle '$url'." ;;
      esac
      rm -f "$WORK/problems.txt"
      play_bounded -frame-step 30 -frames 60 -log-problems "$WORK/problems.txt"; status=$?
      [ $status -eq 0 ] || fail "exit status $status with the $kind stream"
      count "SampleScript: the streamed bundle failed: $why" 1
      lacks "SampleScript: the streamed bundle came through"
      only_expected_problems
    done
    ;;
  connect-session)
    # Two runs in one home within a minute: the second continues the first
    # one's player session, so both leave the same session id in the
    # preference store, and the time played in it grows.
    make_data
    prefs="$HOME/.local/share/quarn3d/Library/Preferences/UserDefaults"
    pref() {
      python3 - "$prefs" "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
key = sys.argv[2].encode()
at = data.find(struct.pack("<I", len(key)) + key)
if at < 1 or data[at - 1:at] != b"s":
    sys.exit(1)
at += 4 + len(key)
(length,) = struct.unpack_from("<I", data, at)
print(data[at + 4:at + 4 + length].decode())
PY
    }
    play_bounded -frames 30; status=$?
    [ $status -eq 0 ] || fail "first run: exit status $status"
    first_id=$(pref quarn.player_sessionid) || fail "the first run stored no session id"
    first_played=$(pref quarn.player_session_elapsed_time) || fail "the first run stored no played time"
    play_bounded -frames 30; status=$?
    [ $status -eq 0 ] || fail "second run: exit status $status"
    second_id=$(pref quarn.player_sessionid) || fail "the second run stored no session id"
    second_played=$(pref quarn.player_session_elapsed_time) || fail "the second run stored no played time"
    [ -n "$first_id" ] && [ "$first_id" != 0 ] || fail "session id '$first_id'"
    [ "$first_id" = "$second_id" ] || fail "the session changed: $first_id, then $second_id"
    [ "$second_played" -gt "$first_played" ] || fail "played time $first_played, then $second_played"
    pref quarn.cloud_userid >/dev/null && fail "a cloud user id was made though nothing asked for one"
    ;;
  connect-analytics)
    # The connect settings run analytics in test mode against a loopback
    # server that serves the configuration with an entity tag and records
    # every request. The first run fetches the configuration and sends
    # appStart and appInstall; its deviceInfo is archived at the quit and
    # goes out at the start of the second run, which fetches with the stored
    # tag and sends appStart only.
    python3 - "$WORK/server-port" "$WORK/requests.jsonl" >"$WORK/server.txt" 2>&1 <<'PY' &
import http.server, json, sys, threading
port_file, log_file = sys.argv[1], sys.argv[2]
lock = threading.Lock()
class Handler(http.server.BaseHTTPRequestHandler):
    def record(self, body):
        with lock, open(log_file, "a") as log:
            log.write(json.dumps({"method": self.command, "path": self.path,
                                  "if_none_match": self.headers.get("If-None-Match", ""),
                                  "platform": self.headers.get("platform", ""),
                                  "body": body}) + "\n")
    def do_GET(self):
        self.record("")
        tag = '"e2e-1"'
        if self.headers.get("If-None-Match", "") == tag:
            self.send_response(304); self.send_header("ETag", tag); self.send_header("Content-Length", "0")
            self.end_headers(); return
        body = b'{"connect":{"protocol_version":0}}'
        self.send_response(200); self.send_header("ETag", tag); self.send_header("Content-Length", str(len(body)))
        self.end_headers(); self.wfile.write(body)
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode("utf-8", "replace")
        self.record(body)
        self.send_response(200); self.send_header("Content-Length", "2"); self.end_headers(); self.wfile.write(b"ok")
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file, "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
PY
    server=$!
    for _ in $(seq 1 100); do [ -s "$WORK/server-port" ] && break; sleep 0.1; done
    [ -s "$WORK/server-port" ] || { kill $server; fail "the loopback server did not start"; }
    port=$(cat "$WORK/server-port")
    make_data -connect "http://127.0.0.1:$port"
    play_bounded -frames 300; status=$?
    [ $status -eq 0 ] || { kill $server; fail "first run: exit status $status"; }
    count "SampleScript: analytics result 0" 1
    cp "$WORK/requests.jsonl" "$WORK/first.jsonl" 2>/dev/null || : >"$WORK/first.jsonl"
    play_bounded -frames 300; status=$?
    kill $server; wait $server 2>/dev/null
    [ $status -eq 0 ] || fail "second run: exit status $status"
    python3 - "$WORK/first.jsonl" "$WORK/requests.jsonl" >>"$OUT" 2>&1 <<'PY' || fail "the recorded requests are not what the runs should send"
import json, re, sys
first = [json.loads(line) for line in open(sys.argv[1])]
every = [json.loads(line) for line in open(sys.argv[2])]
second = every[len(first):]
def kinds(requests):
    out = []
    for r in requests:
        if r["method"] == "GET":
            out.append("GET " + r["path"] + (" tag " + r["if_none_match"] if r["if_none_match"] else ""))
        else:
            out.extend(re.findall(r'"type":"(\w+)"', r["body"]))
    return out
a, b = kinds(first), kinds(second)
print("first run:", a)
print("second run:", b)
assert a[0] == "GET /config/quarn-sample.json", a
assert first[0]["platform"] == "iPhonePlayer", first[0]
assert a.index("appStart") < a.index("appInstall"), a
assert b[0] == 'GET /config/quarn-sample.json tag "e2e-1"', b
assert "appInstall" not in b and b.count("appStart") == 1, b
both = a + b
assert "deviceInfo" in both and both.index("deviceInfo") > both.index("appInstall"), both
assert all(r["path"] == "/v1/events" for r in every if r["method"] == "POST"), every
# The script's own custom event and the game's, through the analytics client.
posted = "".join(r["body"] for r in every if r["method"] == "POST")
assert '"name":"sampleEvent"' in posted and '"custom_params":{"level":101}' in posted, posted
assert '"name":"LevelStart"' in posted, posted
PY
    ;;
  metal-frames)
    # With Metal offered (QUARN_METAL=1) the player renders the first
    # picture on the Metal back end over the stand-in, behind the threaded
    # client: ten frames, each committed with its completion handler run.
    # The stand-in's passes clear on the CPU and its draws change no pixels,
    # so the written frames show the on-screen camera's background (0.25
    # grey) in every corner. Every sample material's Metal programs compile
    # but the broken shader's fragment program, which has no entry.
    export QUARN_METAL=1
    make_data -pack
    mkdir -p "$WORK/frames"
    play_bounded -headless-frames 10 -frame-output "$WORK/frames/frame%d.png" -log-problems "$WORK/problems.txt"; status=$?
    [ $status -eq 0 ] || fail "exit status $status"
    startup_lines
    has "GfxDevice: creating device client; threaded=1"
    has "Init: screen size 128x128"
    has "Initializing Metal device caps: Quarn Metal stand-in"
    has "SampleScript: device type 1, graphics Quarn Metal stand-in"
    has "Metal: 10 frames committed, 10 completion handlers run"
    lacks "WARNING: Shader"
    count "Metal: Failed to get shader entry point 'xlatMtlMain'" 1
    lacks "Metal kit: MTLCommandBuffer"
    for i in 1 5 9; do
      [ -f "$WORK/frames/frame$i.png" ] || fail "no frame$i.png"
      "$BIN/FramePixelCheck" "$WORK/frames/frame$i.png" 128 128 0 \
        0,0=64,64,64 127,0=64,64,64 0,127=64,64,64 127,127=64,64,64 >>"$OUT" 2>&1 ||
        fail "frame$i.png does not show the camera's background in its corners"
    done
    # The broken shader's library (its number follows what the data makes
    # before it) is the only kit error.
    kit='^error: Metal kit: MTLLibrary#[0-9]* declares no function "xlatMtlMain"$'
    [ "$(grep -c "$kit" "$WORK/problems.txt")" -eq 1 ] || fail "not one kit error for the broken shader"
    sed -i "/$kit/d" "$WORK/problems.txt"
    EXPECTED_PROBLEMS="$EXPECTED_PROBLEMS
error: Metal: Failed to get shader entry point 'xlatMtlMain'"
    only_expected_problems
    ;;
  metal-parity)
    # The first picture on Metal, once with the device on the main thread
    # ("-force-gfx-direct") and once on the render thread ("-force-gfx-mt"):
    # with a fixed frame step the two runs' command records are equal line
    # for line (sprites and particles filled by jobs on the render thread
    # included, every texture and buffer upload with its size and hash, and
    # each frame's constant ring buffers whole), no draw failed the
    # stand-in's validation, and the frames both wrote are equal. (The
    # record writes the uploads made before the same call in the order of
    # what they upload, so the load's textures and the procedural outputs
    # delivered while it loads compare alike in whichever order the loading
    # and processing threads let them be made.)
    export QUARN_METAL=1
    make_data -pack
    for mode in direct mt; do
      mkdir -p "$WORK/frames-$mode"
      play_bounded "-force-gfx-$mode" -frame-step 30 -headless-frames 10 -frame-output "$WORK/frames-$mode/frame%d.png" \
        -metal-record "$WORK/record-$mode.txt"; status=$?
      [ $status -eq 0 ] || fail "$mode: exit status $status"
      has "Metal: 10 frames committed, 10 completion handlers run"
      lacks "Metal kit: MTLCommandBuffer"
      [ -s "$WORK/record-$mode.txt" ] || fail "$mode: no command record"
    done
    diff -q "$WORK/record-direct.txt" "$WORK/record-mt.txt" >/dev/null || {
      diff "$WORK/record-direct.txt" "$WORK/record-mt.txt" | head -20 >>"$OUT"; fail "the command records differ"; }
    [ "$(grep -c '^commit$' "$WORK/record-direct.txt")" -eq 10 ] || fail "not one commit a frame"
    grep -q "drawIndexedPrimitives" "$WORK/record-direct.txt" || fail "no draw recorded"
    ! grep -q '^! call' "$WORK/record-direct.txt" || fail "a recorded call failed the stand-in's validation"
    for i in 1 5 9; do
      cmp -s "$WORK/frames-direct/frame$i.png" "$WORK/frames-mt/frame$i.png" || fail "frame$i.png differs"
    done
    # The records (equal above) hold the first picture's stage uploads too:
    # the generated checker's 16 x 16 pixels (their hash computed here from
    # the checker's colours and squares), the GI atlas's textures written
    # more than once as the solve moves, and the strip's vertices, skinned
    # on the CPU on Metal (the Metal device has no GPU skinning, so there are
    # no skin matrices to upload), uploaded anew as its clip bends it.
    python3 - "$WORK/record-direct.txt" >>"$OUT" 2>&1 <<'PY' || fail "the records lack the stage's uploads"
import re, sys
lines = open(sys.argv[1]).read().split("\n")
def fnv(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h
a, b = bytes((240, 140, 20, 255)), bytes((20, 90, 200, 255))
checker = fnv(b"".join(a if (x // 4 + y // 4) % 2 == 0 else b for y in range(16) for x in range(16)))
uploads = [l for l in lines if l.startswith("upload ")]
print(len(uploads), "upload lines")
assert any(re.match(r"upload replaceRegion: MTLTexture#\d+ level: 0 slice: 0 region: \(0, 0, 0, 16, 16, 1\) "
                    r"bytes: 1024 hash: " + checker + "$", l) for l in uploads), "no upload of the generated checker"
labels = {}
for l in lines:
    m = re.match(r"label (MTL\w+#\d+): (.*)$", l)
    if m:
        labels[m.group(1)] = m.group(2)
atlas = {o for o, n in labels.items() if n == "Quarn GI SystemTex RGBM"}
assert atlas, "no GI atlas texture"
atlas_hashes = set()
for l in uploads:
    m = re.match(r"upload replaceRegion: (MTLTexture#\d+) .* region: \(0, 0, 0, 64, 64, 1\) bytes: \d+ hash: (\w+)$", l)
    if m and m.group(1) in atlas:
        atlas_hashes.add(m.group(2))
assert len(atlas_hashes) >= 2, "the GI atlas was not uploaded as the solve moved: %s" % atlas_hashes
strip = {o for o, n in labels.items() if n == "SkinnedStrip"}
lengths = {}
bound, skinned, strip_indices = None, set(), set()
for l in lines:
    m = re.match(r"upload newBufferWithBytes: (MTLBuffer#\d+) length: (\d+)", l)
    if m and m.group(1) in strip:
        lengths.setdefault(m.group(1), m.group(2))
    m = re.match(r"setVertexBuffer: (MTLBuffer#\d+) offset: 0 atIndex: 1$", l)
    if m:
        bound = m.group(1)
    m = re.match(r"drawIndexedPrimitives: .* indexBuffer: (MTLBuffer#\d+) ", l)
    if m and m.group(1) in strip:
        skinned.add(bound)
        strip_indices.add(m.group(1))
# The strip's mesh made two buffers with its name: its indices, and the
# vertices the CPU skins from.
sources = [lengths[o] for o in strip - strip_indices if o in lengths]
assert len(sources) == 1 and skinned, "no draw of the skinned strip: %s %s" % (lengths, strip_indices)
source_length = sources[0]
strip_hashes = set()
for l in uploads:
    m = re.match(r"upload contents: (MTLBuffer#\d+) offset: 0 bytes: (\d+) hash: (\w+)$", l)
    if m and m.group(1) in skinned and m.group(2) == source_length:
        strip_hashes.add(m.group(3))
assert len(strip_hashes) >= 2, "the strip's skinned vertices were not uploaded as it bent: %s" % strip_hashes
# Every frame's commit names its constant ring buffers whole, constants no
# draw reads included (the projector's pass over renderers that ignore
# projectors): the two runs above put the same bytes there. (A ring buffer
# is 512 KiB; the first frame's was made and labelled before the record
# began.)
frame_rings, rings = [], 0
for l in lines:
    if re.match(r"upload contents: MTLBuffer#\d+ offset: 0 bytes: 524288 hash: \w+$", l):
        rings += 1
    if l == "commit":
        frame_rings.append(rings)
        rings = 0
assert len(frame_rings) == 10 and min(frame_rings) >= 1, "a frame's constant ring is not in the record: %s" % frame_rings
print("checker", checker, "atlas uploads", len(atlas_hashes), "strip uploads", len(strip_hashes),
      "ring buffers a frame", frame_rings)
PY
    ;;
  *) echo "unknown case $CASE"; exit 2 ;;
esac
echo "passed: $CASE"
