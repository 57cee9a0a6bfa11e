// libFuzzer target for the headless run's touch timeline file: random bytes
// through its parser and the screen check. The first byte is the fingers
// tracked (1 to 16), the second and third the screen's sides (1 to 256 times
// 16 pixels); the rest is the file.
//
// A timeline is either refused with a line number and nothing kept, or
// gives steps of rising lines and frames that never fall, fingers within
// the count, known phases and finite points; the screen check passes exactly
// when every point is on the screen.
//
// Built and run by run-fuzz.sh.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Kits/Shell/HeadlessTouchTimeline.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
int WriteSeeds(const char* folder)
{
    const std::string timeline =
        "# the sample's timeline\n"
        "12 1 began 200 96\n13 1 ended 200 96\n16 1 began 200 96\n17 1 ended 200 96\n"
        "90 2 began 250,96\n91 2 stationary 250 96\n200 2 moved 251 96\n260 2 ended 251 96\n"
        "261 3 cancelled 0 0\r\n";
    std::vector<uint8_t> seed = {10, 16, 12};
    seed.insert(seed.end(), timeline.begin(), timeline.end());
    int written = WriteSeedFile(std::string(folder) + "/seed-timeline", seed) ? 1 : 0;
    const std::string bad = "1 1 began 5 5\n0 1 lifted 5\n";
    std::vector<uint8_t> refused = {1, 1, 1};
    refused.insert(refused.end(), bad.begin(), bad.end());
    written += WriteSeedFile(std::string(folder) + "/seed-refused", refused) ? 1 : 0;
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTarget(nullptr, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int fingers = 1 + data[0] % 16;
    const float width = 16.0f * (1 + data[1]);
    const float height = 16.0f * (1 + data[2]);
    const char* text = reinterpret_cast<const char*>(data + 3);
    std::vector<HeadlessTimelineStep> steps(1);
    std::string error;
    if (!ParseHeadlessTouchTimeline(text, size - 3, fingers, steps, error))
    {
        if (steps.size() != 1 || error.compare(0, 5, "line ") != 0)
            Fail("a refusal kept steps or names no line");
        return 0;
    }
    steps.erase(steps.begin());
    int line = 0, frame = 1;
    bool onScreen = true;
    for (const HeadlessTimelineStep& step : steps)
    {
        const ShellTouchChange& change = step.step.change;
        if (step.line <= line || step.step.frame < frame || change.id < 1 || change.id > fingers ||
            change.phase < kShellTouchBegan || change.phase > kShellTouchCancelled || !std::isfinite(change.x) ||
            !std::isfinite(change.y))
            Fail("a kept step breaks the timeline's rules");
        line = step.line;
        frame = step.step.frame;
        onScreen = onScreen && change.x >= 0.0f && change.y >= 0.0f && change.x < width && change.y < height;
    }
    if (CheckHeadlessTouchTimelineBounds(steps, width, height, error) != onScreen)
        Fail("the screen check disagrees with the points");
    return 0;
}
