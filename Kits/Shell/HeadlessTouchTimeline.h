// The touch timeline of a headless run: a text file of one scripted finger
// change per line, which the player's headless host reads (-touch-script).
//
//   # comment lines and blank lines are skipped
//   <frame> <finger> <phase> <x> <y>
//
// Fields are separated by spaces, tabs or commas. The frame is the engine
// frame before which the change is delivered (from 1; never smaller than
// the line before's); the finger is a number from 1 to the fingers tracked;
// the phase one of began, moved, stationary, ended and cancelled; x and y
// are pixels of the screen from its top left (at scale 1 a pixel is a
// point of the game view).
//
// The file is outside data: every refusal names the line ("line N: ...")
// and leaves nothing behind; the screen check runs once the screen's size
// is known. Plain functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Kits/Shell/HeadlessHost.h"

// The fingers the game's touch manager tracks at once.
inline constexpr int kHeadlessTimelineFingers = 10;
// The largest timeline file read.
inline constexpr size_t kHeadlessTimelineMaxBytes = 1u << 20;

struct HeadlessTimelineStep
{
    int line = 0;  // from 1
    HeadlessTouchStep step;
};

// The steps of the text (`size` bytes, which may hold NULs), appended in
// order. False, with the reason and nothing appended, for text that breaks
// a rule above. `fingers` is the tracked count (at least 1).
bool ParseHeadlessTouchTimeline(const char* text, size_t size, int fingers, std::vector<HeadlessTimelineStep>& out,
                                std::string& outError);
// The file's steps: as ParseHeadlessTouchTimeline, and false with the reason
// for a file that cannot be read or is larger than kHeadlessTimelineMaxBytes.
bool ReadHeadlessTouchTimeline(const char* path, int fingers, std::vector<HeadlessTimelineStep>& out,
                               std::string& outError);
// Every step lies on a screen of the size (x from 0 to below the width, y
// the same with the height); false with the first line that does not.
bool CheckHeadlessTouchTimelineBounds(const std::vector<HeadlessTimelineStep>& steps, float width, float height,
                                      std::string& outError);
