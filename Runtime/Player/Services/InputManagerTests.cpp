// Input manager: the built-in axes, key transitions, key, mouse and joystick
// axes over frame sequences, queries by axis name, the end-of-frame and
// reset clears, and the stored form (both byte orders, the type tree, an
// older layout and fields missing from the data).
#include "Runtime/Player/Services/InputManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace
{
// With the built-in key axes' gravity and sensitivity of 3, one such frame moves an axis by 3 / 60
// = 0.05. The expected values of the key axis tests are multiples of that step.
const float kSixtieth = 1.0f / 60.0f;

// Positions in the built-in list. The tests need indices because "Horizontal" and "Vertical" each
// name two axes, one for keys and one for a joystick. Reordering the built-in axes means changing
// these values as well.
enum AxisIndex
{
    kHorizontalKeys = 0,
    kVerticalKeys = 1,
    kMouseX = 6,
    kMouseScroll = 8,
    kHorizontalJoystick = 9,
    kVerticalJoystick = 10,
};

// googletest builds a new fixture for each test, so keys, axis edits and flags set in one test do
// not reach the next.
class Player_InputManager : public ::testing::Test
{
protected:
    void SetUp() override { basetest::EnsureObjectCore(); }

    // One frame as the player runs it: the axis step, then the end-of-frame
    // clear.
    void Frame(float deltaTime = kSixtieth)
    {
        // The axis step has to come before the clear: a key tapped between two frames exists only
        // in the down set by then, and clearing first would lose the tap.
        input.CombineAxisSources(deltaTime);
        input.ClearFrameInput();
    }

    // The axis is looked up again on each call. A reference kept across a Reset, a push_back or an
    // assignment to the list could dangle, because the vector may reallocate.
    InputAxis& Axis(int index) { return input.GetAxes()[static_cast<size_t>(index)]; }

    InputManager input{kMemBaseObject, ObjectCreationMode::CreateDefault};
};

// One expected axis in plain values. Keys are given by name, and "" stands for no key. The key
// order here is positive first, unlike StoredAxis below, which follows the stored order with
// negative first.
struct BuiltinAxisRow
{
    const char* name;
    int32_t type;
    const char* keys[4];  // positive, negative, alt positive, alt negative
    float gravity, sensitivity, dead;
    int32_t axis, joyNum;
    bool snap, invert;
};

// The order is part of the expectation: queries by name let the earlier axis win a tie, so the key
// axes come before the joystick axes of the same name. The array bound makes an extra row a
// compile error, but a missing row would only leave a null name at the end.
const BuiltinAxisRow kBuiltinAxes[InputManager::kDefaultAxisCount] = {
    {"Horizontal", 0, {"right", "left", "d", "a"}, 3, 3, 0.001f, 0, 0, true, false},
    {"Vertical", 0, {"up", "down", "w", "s"}, 3, 3, 0.001f, 0, 0, true, false},
    {"Fire1", 0, {"left ctrl", "", "mouse 0", ""}, 1000, 1000, 0.001f, 0, 0, false, false},
    {"Fire2", 0, {"left alt", "", "mouse 1", ""}, 1000, 1000, 0.001f, 0, 0, false, false},
    {"Fire3", 0, {"left shift", "", "mouse 2", ""}, 1000, 1000, 0.001f, 0, 0, false, false},
    {"Jump", 0, {"space", "", "", ""}, 1000, 1000, 0.001f, 0, 0, false, false},
    {"Mouse X", 1, {"", "", "", ""}, 0, 0.1f, 0, 0, 0, false, false},
    {"Mouse Y", 1, {"", "", "", ""}, 0, 0.1f, 0, 1, 0, false, false},
    {"Mouse ScrollWheel", 1, {"", "", "", ""}, 0, 0.1f, 0, 2, 0, false, false},
    {"Horizontal", 2, {"", "", "", ""}, 0, 1, 0.19f, 0, 0, false, false},
    {"Vertical", 2, {"", "", "", ""}, 0, 1, 0.19f, 1, 0, false, true},
    {"Fire1", 0, {"joystick button 0", "", "", ""}, 1000, 1000, 0.001f, 0, 0, false, false},
    {"Fire2", 0, {"joystick button 1", "", "", ""}, 1000, 1000, 0.001f, 0, 0, false, false},
    {"Fire3", 0, {"joystick button 2", "", "", ""}, 1000, 1000, 0.001f, 0, 0, false, false},
    {"Jump", 0, {"joystick button 3", "", "", ""}, 1000, 1000, 0.001f, 0, 0, false, false},
    {"Submit", 0, {"return", "", "joystick button 0", ""}, 1000, 1000, 0.001f, 0, 0, false, false},
    {"Submit", 0, {"enter", "", "space", ""}, 1000, 1000, 0.001f, 0, 0, false, false},
    {"Cancel", 0, {"escape", "", "joystick button 1", ""}, 1000, 1000, 0.001f, 0, 0, false, false},
};

// Compares the eighteen axes from index first onwards. A failed ASSERT in here leaves only this
// helper and not the calling test, so the callers check the list size themselves before they call
// it.
void ExpectBuiltinAxes(const std::vector<InputAxis>& axes, size_t first = 0)
{
    // At least, not exactly, eighteen: other axes may follow. Stopping here also keeps the loop
    // from indexing past the end of a short list.
    ASSERT_GE(axes.size(), first + InputManager::kDefaultAxisCount);
    for (size_t i = 0; i < InputManager::kDefaultAxisCount; ++i)
    {
        const BuiltinAxisRow& row = kBuiltinAxes[i];
        const InputAxis& axis = axes[first + i];
        SCOPED_TRACE(std::to_string(i) + " " + row.name);
        EXPECT_EQ(axis.GetName(), row.name);
        EXPECT_EQ(axis.type, row.type);
        EXPECT_STREQ(KeyCodeToName(axis.positiveKey), row.keys[0]);
        EXPECT_STREQ(KeyCodeToName(axis.negativeKey), row.keys[1]);
        EXPECT_STREQ(KeyCodeToName(axis.altPositiveKey), row.keys[2]);
        EXPECT_STREQ(KeyCodeToName(axis.altNegativeKey), row.keys[3]);
        // Exact comparison works for these floats because the expected values are plain constants
        // and no arithmetic has touched them.
        EXPECT_EQ(axis.gravity, row.gravity);
        EXPECT_EQ(axis.sensitivity, row.sensitivity);
        EXPECT_EQ(axis.dead, row.dead);
        EXPECT_EQ(axis.axis, row.axis);
        EXPECT_EQ(axis.joyNum, row.joyNum);
        EXPECT_EQ(axis.snap, row.snap);
        EXPECT_EQ(axis.invert, row.invert);
        EXPECT_TRUE(axis.descriptiveName.empty());
        EXPECT_TRUE(axis.descriptiveNegativeName.empty());
        EXPECT_EQ(axis.value, 0.0f);
        EXPECT_EQ(axis.rawValue, 0.0f);
    }
}
}  // namespace

TEST_F(Player_InputManager, StartsWithTheBuiltinAxesAndResetRestoresThem)
{
    EXPECT_EQ(input.GetClassID(), 13);
    EXPECT_STREQ(input.GetClassStringStatic(), "InputManager");
    ASSERT_EQ(input.GetAxes().size(), 18u);
    ExpectBuiltinAxes(input.GetAxes());
    EXPECT_TRUE(input.GetSimulateMouseWithTouches());
    EXPECT_FALSE(input.GetShouldQuit());
    EXPECT_FALSE(input.GetTextFieldInput());
    EXPECT_EQ(input.GetIMECompositionMode(), 0);

    InputAxis own("Own");
    EXPECT_EQ(own.dead, 0.001f);
    EXPECT_EQ(own.sensitivity, 0.1f);
    EXPECT_EQ(own.type, 0);
    // Replaces the eighteen axes by a single foreign one, so Reset has to both drop that axis and
    // build the list again; appending to what is there would give nineteen.
    input.GetAxes().assign(1, own);
    input.SetCompositionString("kana");
    input.SetInputString("typed");
    input.Reset();
    ASSERT_EQ(input.GetAxes().size(), 18u);
    ExpectBuiltinAxes(input.GetAxes());
    EXPECT_EQ(input.GetCompositionString(), "");
    EXPECT_EQ(input.GetInputString(), "typed") << "only the composition empties";
}

TEST_F(Player_InputManager, KeyTransitionsWithinAndAcrossFrames)
{
    const int32_t space = KeyNameToCode("space");
    // A key that goes down and up between two frames: not held, but pressed,
    // down and up for that frame.
    input.SetKeyState(space, true);
    // No frame ends between the two reports, so the up report clears the held bit while the down
    // event stays. GetKey counts held or down this frame, which is why the key still reads as
    // pressed below.
    input.SetKeyState(space, false);
    EXPECT_FALSE(input.GetHeldKeys().test(space));
    EXPECT_TRUE(input.GetKey(space));
    EXPECT_TRUE(input.GetKeyDown(space));
    EXPECT_TRUE(input.GetKeyUp(space));
    input.ClearFrameInput();
    EXPECT_FALSE(input.GetKey(space));
    EXPECT_FALSE(input.GetKeyUp(space));

    // A repeated down report adds no second down event; an up report for a
    // key not held adds no up event.
    input.SetKeyState(space, true);
    // Empties the down set while the key stays held. Without this the first down event would still
    // be there, and the repeated report could not be told from it.
    input.ClearFrameInput();
    input.SetKeyState(space, true);
    EXPECT_TRUE(input.GetKey(space));
    EXPECT_FALSE(input.GetKeyDown(space));
    input.SetKeyState(space, false);
    // Removes the up event of the real release, so that the second up report is the only thing
    // that could set it again.
    input.ClearFrameInput();
    input.SetKeyState(space, false);
    EXPECT_FALSE(input.GetKeyUp(space));

    // Code 0 reads as not pressed; codes outside the table are ignored.
    input.SetKeyState(0, true);
    // Code 0 lies inside the table range, so this is a rule of its own: it stands for "no key",
    // and an axis without a key must never read as pressed.
    EXPECT_FALSE(input.GetKey(0));
    EXPECT_FALSE(input.GetKeyDown(0));
    // -1 and 570 are the nearest codes outside the table on either side, and INT32_MIN is the far
    // negative end.
    for (int32_t code : {-1, 570, INT32_MIN})
    {
        input.SetKeyState(code, true);
        EXPECT_FALSE(input.GetKey(code));
    }

    // Mouse buttons are codes 323 to 329.
    input.SetKeyState(323 + 6, true);
    EXPECT_TRUE(input.GetMouseButton(6));
    EXPECT_TRUE(input.GetMouseButtonDown(6));
    EXPECT_FALSE(input.GetMouseButton(5));
    // Button 7 would map to code 330 and button -1 to code 322, both inside the key table. The
    // button range is therefore a separate rule from the range of the key codes.
    EXPECT_FALSE(input.GetMouseButton(7));
    EXPECT_FALSE(input.GetMouseButton(-1));
    input.SetKeyState(323 + 6, false);
    EXPECT_TRUE(input.GetMouseButtonUp(6));
}

// Twenty steps of 0.05 reach 1 on paper, but the float sum may land just beside it on the
// twentieth frame. The loops compare frames 0 to 18 with a tolerance, index 19 is left out, and
// from index 20 on the limit must have made the value exactly 1, or exactly 0 on the way down.
TEST_F(Player_InputManager, KeyAxisRisesAndFallsByFrameToExactlyOneAndZero)
{
    const int32_t right = KeyNameToCode("right");
    input.SetKeyState(right, true);
    std::vector<float> rising;
    for (int frame = 0; frame < 25; ++frame)
    {
        Frame();
        rising.push_back(Axis(kHorizontalKeys).value);
        // The raw value does not ramp: it is 1 from the first frame with the key held and drops to
        // 0 on the first frame after the release.
        EXPECT_EQ(Axis(kHorizontalKeys).rawValue, 1.0f);
    }
    for (size_t i = 0; i < 19; ++i)
        EXPECT_NEAR(rising[i], 0.05f * static_cast<float>(i + 1), 1e-5f) << "frame " << i;
    EXPECT_EQ(rising[20], 1.0f);
    EXPECT_EQ(rising[24], 1.0f) << "held, it stays at exactly 1";
    // The joystick axis named "Horizontal" also takes part in this query, but no controller value
    // was set, so it gives 0 and the key axis wins.
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);

    input.SetKeyState(right, false);
    std::vector<float> falling;
    for (int frame = 0; frame < 25; ++frame)
    {
        Frame();
        falling.push_back(Axis(kHorizontalKeys).value);
        EXPECT_EQ(Axis(kHorizontalKeys).rawValue, 0.0f);
    }
    for (size_t i = 0; i < 19; ++i)
        EXPECT_NEAR(falling[i], 1.0f - 0.05f * static_cast<float>(i + 1), 1e-5f) << "frame " << i;
    EXPECT_EQ(falling[20], 0.0f);
    EXPECT_EQ(falling[24], 0.0f);
}

TEST_F(Player_InputManager, KeyAxisFrameSequences)
{
    // Each step: keys pressed for the frame ("" none), then the expected
    // value after it, starting from the given value.
    struct Step
    {
        std::vector<const char*> keys;
        float expected;
    };
    struct Sequence
    {
        const char* what;
        float start;
        bool snap;
        std::vector<Step> steps;
    };
    // Each frame moves by 0.05. With snap, a key against the current sign spends its first frame
    // going to 0 and moves on in the next: 0.5, 0, -0.05. Without snap, sensitivity and gravity
    // both pull the same way, so 0.5 loses 0.10 per frame: 0.40, 0.30. Opposite keys held together
    // cancel out, and gravity does not act either. Gravity stops at 0 instead of crossing it:
    // -0.07, -0.02, 0 and not 0.03. The last row would reach -1.03 and is limited to -1.
    const Sequence sequences[] = {
        {"snap: opposite direction jumps to 0 first", 0.5f, true, {{{"left"}, 0.0f}, {{"left"}, -0.05f}}},
        {"snap, other side", -0.5f, true, {{{"d"}, 0.0f}, {{"d"}, 0.05f}}},
        {"no snap: sensitivity and gravity together", 0.5f, false, {{{"a"}, 0.40f}, {{"a"}, 0.30f}}},
        {"no snap below 0 adds gravity", -0.5f, false, {{{"right"}, -0.4f}, {{"right"}, -0.3f}}},
        {"both directions hold the value", 0.3f, true, {{{"right", "left"}, 0.3f}, {{"d", "a"}, 0.3f}}},
        {"gravity stops at 0", 0.02f, true, {{{}, 0.0f}, {{}, 0.0f}}},
        {"gravity from below", -0.07f, true, {{{}, -0.02f}, {{}, 0.0f}}},
        {"limited to -1", -0.98f, true, {{{"left"}, -1.0f}}},
    };
    for (const Sequence& sequence : sequences)
    {
        SCOPED_TRACE(sequence.what);
        // The reset has to come before the start value is set, since it puts axis values back to
        // 0. It leaves settings such as snap alone, so each sequence sets snap explicitly.
        input.ResetInputAxes();
        Axis(kHorizontalKeys).snap = sequence.snap;
        Axis(kHorizontalKeys).value = sequence.start;
        for (const Step& step : sequence.steps)
        {
            for (const char* key : step.keys)
                input.SetKeyState(KeyNameToCode(key), true);
            // The keys are held across the whole frame and released only after its clear. The next
            // step therefore begins with no key held and no down event, and a step with an empty
            // key list leaves the axis to gravity.
            Frame();
            for (const char* key : step.keys)
                input.SetKeyState(KeyNameToCode(key), false);
            EXPECT_NEAR(Axis(kHorizontalKeys).value, step.expected, 1e-5f);
        }
    }
}

TEST_F(Player_InputManager, KeyPressedAndReleasedBetweenFramesMovesTheAxisForThatFrame)
{
    const int32_t up = KeyNameToCode("up");
    input.SetKeyState(up, true);
    input.SetKeyState(up, false);
    // The key is no longer held at this point; the down event alone gives the axis one frame of
    // movement, 3 / 60 = 0.05, and a raw value of 1.
    input.CombineAxisSources(kSixtieth);
    EXPECT_NEAR(Axis(kVerticalKeys).value, 0.05f, 1e-6f);
    EXPECT_EQ(Axis(kVerticalKeys).rawValue, 1.0f);
    input.ClearFrameInput();
    // With the down event gone, gravity of 3 takes the same 0.05 back in one frame and the axis
    // stops at exactly 0.
    input.CombineAxisSources(kSixtieth);
    EXPECT_EQ(Axis(kVerticalKeys).value, 0.0f);
}

TEST_F(Player_InputManager, JoystickAxisDeadZoneAndClamp)
{
    struct Case
    {
        float dead;
        float raw;
        float expected;
    };
    // Beyond the dead zone the rest of the range is stretched to 0..1, keeping the sign: (0.595 -
    // 0.19) / (1 - 0.19) = 0.405 / 0.81 = 0.5. A raw value equal to the dead zone still gives 0,
    // and 1.5 would give about 1.62 and is clamped to 1.
    const Case cases[] = {
        {0.19f, 0.1f, 0.0f},    {0.19f, 0.19f, 0.0f},   {0.19f, 0.595f, 0.5f}, {0.19f, 1.5f, 1.0f},
        {0.19f, -0.1f, 0.0f},   {0.19f, -0.595f, -0.5f}, {0.19f, -1.5f, -1.0f}, {0.19f, 1.0f, 1.0f},
        {0.0f, 0.25f, 0.25f},
        // A dead zone of 1 or more is taken as just below 1: finite results.
        {1.0f, 1.0f, 1.0f},     {1.0f, 0.5f, 0.0f},     {1.0f, -1.0f, -1.0f},  {4.0f, 0.9999f, 0.0f},
        {4.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("dead " + std::to_string(c.dead) + " raw " + std::to_string(c.raw));
        Axis(kHorizontalJoystick).dead = c.dead;
        // The value goes to controller 3, but the built-in axis has joyNum 0 and reads row 0. It
        // sees the value only because the axis step fills row 0 before it updates the axes.
        input.SetJoystickAxis(3, 0, c.raw);
        input.CombineAxisSources(kSixtieth);
        const float value = Axis(kHorizontalJoystick).value;
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_NEAR(value, c.expected, 1e-6f);
        // Row 0 keeps the raw number, 1.5 included: dead zone and clamp belong to the axis and do
        // not change the table.
        EXPECT_EQ(input.GetJoystickAxis(0, 0), c.raw) << "row 0 combines the controllers";
    }
}

TEST_F(Player_InputManager, JoystickRowsCombineByLargestMagnitude)
{
    input.SetJoystickAxis(2, 5, -0.5f);
    input.SetJoystickAxis(4, 5, 0.5f);  // same magnitude: the earlier row stays
    input.SetJoystickAxis(7, 5, 0.25f);
    // The last controller row with the last axis, the far corner of the table.
    input.SetJoystickAxis(11, 27, 0.75f);
    // A value written directly to row 0 does not survive the step. Rows 1 to 11 hold 0 for axis 3,
    // so the combined value becomes 0.
    input.SetJoystickAxis(0, 3, 0.9f);  // row 0 is recomputed
    input.CombineAxisSources(kSixtieth);
    EXPECT_EQ(input.GetJoystickAxis(0, 5), -0.5f);
    EXPECT_EQ(input.GetJoystickAxis(0, 27), 0.75f);
    EXPECT_EQ(input.GetJoystickAxis(0, 3), 0.0f);

    // Out of range: not written, reads 0.
    for (auto [row, axis] : {std::pair{12, 0}, std::pair{-1, 0}, std::pair{0, 28}, std::pair{1, -1}})
    {
        // Row and axis must be checked separately. In the contiguous table, row 0 axis 28 would be
        // the cell of row 1 axis 0, and row 1 axis -1 the cell of row 0 axis 27.
        input.SetJoystickAxis(row, axis, 1.0f);
        EXPECT_EQ(input.GetJoystickAxis(row, axis), 0.0f);
    }
}

TEST_F(Player_InputManager, AxisRawOfANameTakesTheLargestMagnitudeWithTheKeyAxisOnATie)
{
    // "Vertical": a key axis and an inverted joystick axis.
    input.SetJoystickAxis(1, 1, 0.595f);
    input.CombineAxisSources(kSixtieth);
    // The joystick axis turns 0.595 into 0.5 by its dead zone of 0.19 and then inverts it. The key
    // axis has a raw value of 0, so the negative value wins by magnitude.
    EXPECT_NEAR(input.GetAxisRaw("Vertical"), -0.5f, 1e-6f) << "the joystick axis is inverted";

    input.SetKeyState(KeyNameToCode("up"), true);
    input.SetJoystickAxis(1, 1, 1.0f);
    input.CombineAxisSources(kSixtieth);
    EXPECT_EQ(Axis(kVerticalJoystick).value, -1.0f);
    EXPECT_EQ(input.GetAxisRaw("Vertical"), 1.0f) << "equal magnitudes: the earlier (key) axis";

    // This tells the raw value from the processed one. The key has been held for two steps, so the
    // key axis value is only 0.10, while the joystick axis gives (0.3 - 0.19) / 0.81, about 0.136,
    // inverted. Comparing processed values would pick the joystick; the raw value of 1 makes the
    // key axis win.
    input.SetJoystickAxis(1, 1, 0.3f);
    input.CombineAxisSources(kSixtieth);
    EXPECT_EQ(input.GetAxisRaw("Vertical"), 1.0f) << "the key axis answers its raw value";
    EXPECT_EQ(input.GetAxisRaw("vertical"), 0.0f) << "names compare byte for byte";
    EXPECT_EQ(input.GetAxisRaw("Nothing"), 0.0f);
}

TEST_F(Player_InputManager, MouseAxesReadTheirSource)
{
    InputAxis scrollVertical("Scroll");
    scrollVertical.type = InputAxis::kMouseMovement;
    scrollVertical.axis = 2;
    scrollVertical.sensitivity = 2.0f;
    InputAxis scrollHorizontal = scrollVertical;
    scrollHorizontal.axis = 3;
    InputAxis other = scrollVertical;
    other.axis = 9;
    // The three axes go behind the eighteen built-in ones and so get the indices 18, 19 and 20
    // used below.
    input.GetAxes().push_back(scrollVertical);
    input.GetAxes().push_back(scrollHorizontal);
    input.GetAxes().push_back(other);

    input.SetMouseDelta(Vector2f(4.0f, -2.0f));
    input.SetScrollDelta(Vector2f(1.5f, 3.0f));
    input.CombineAxisSources(kSixtieth);
    // Mouse axes are the source times the sensitivity, with no frame time in it: 4 * 0.1 = 0.4, -2
    // * 0.1 = -0.2, and 3 * 0.1 = 0.3 for the scroll wheel.
    EXPECT_FLOAT_EQ(Axis(kMouseX).value, 0.4f);
    EXPECT_FLOAT_EQ(Axis(kMouseX + 1).value, -0.2f);
    EXPECT_FLOAT_EQ(Axis(kMouseScroll).value, 0.3f);
    EXPECT_EQ(Axis(18).value, 6.0f) << "axis 2: vertical scroll";
    // The raw value is the scroll delta before the sensitivity of 2 is applied.
    EXPECT_EQ(Axis(18).rawValue, 3.0f);
    EXPECT_EQ(Axis(19).value, 3.0f) << "axis 3: horizontal scroll";
    EXPECT_EQ(Axis(20).value, 6.0f) << "any other axis: vertical scroll";

    input.ClearFrameInput();
    input.CombineAxisSources(kSixtieth);
    // Mouse axes do not fall back by gravity; they follow the delta directly and are 0 in the
    // first step after the clear.
    EXPECT_EQ(Axis(kMouseX).value, 0.0f);
}

// No axis step runs in this test: the query looks up the keys of the matching axes in the down set
// and does not depend on axis values.
TEST_F(Player_InputManager, ButtonDownOfANameLooksAtKeyAxesOnly)
{
    EXPECT_FALSE(input.GetButtonDown("Jump"));
    input.SetKeyState(KeyNameToCode("joystick button 3"), true);
    // The first axis named "Jump" uses space, so the search must go on past the first match.
    EXPECT_TRUE(input.GetButtonDown("Jump")) << "the second Jump axis";
    input.ClearFrameInput();
    EXPECT_FALSE(input.GetButtonDown("Jump")) << "held is not down";
    input.SetKeyState(KeyNameToCode("a"), true);
    EXPECT_TRUE(input.GetButtonDown("Horizontal")) << "alternative negative key";
    EXPECT_FALSE(input.GetButtonDown("Mouse X"));
}

TEST_F(Player_InputManager, ClearFrameInputAndResetInputAxesClearWhatTheySay)
{
    const int32_t w = KeyNameToCode("w");
    const int32_t escape = KeyNameToCode("escape");
    // Puts a nonzero value into each piece of state checked below. The key w stays held, while
    // escape goes down and up so that it appears in the up set without being held.
    auto fill = [&] {
        input.SetKeyState(w, true);
        input.SetKeyState(escape, true);
        input.SetKeyState(escape, false);
        input.SetMouseDelta(Vector2f(1.0f, 2.0f));
        input.SetScrollDelta(Vector2f(3.0f, 4.0f));
        input.SetMousePosition(Vector2f(5.0f, 6.0f));
        input.SetJoystickAxis(2, 1, 0.5f);
        input.SetInputString("x");
        input.SetCompositionString("comp");
        input.SetShouldQuit(true);
        // Runs last so that the key and joystick values just set reach the axis values and row 0
        // of the joystick table; the checks below need both to be nonzero before the clear.
        input.CombineAxisSources(kSixtieth);
    };

    fill();
    input.ClearFrameInput();
    EXPECT_TRUE(input.GetKey(w));
    EXPECT_FALSE(input.GetKeyDown(w));
    EXPECT_FALSE(input.GetKeyUp(escape));
    EXPECT_EQ(input.GetMouseDelta(), Vector2f::zero);
    EXPECT_EQ(input.GetScrollDelta(), Vector2f::zero);
    EXPECT_EQ(input.GetMousePosition(), Vector2f(5.0f, 6.0f));
    EXPECT_EQ(input.GetJoystickAxis(2, 1), 0.5f);
    EXPECT_EQ(input.GetInputString(), "");
    EXPECT_EQ(input.GetCompositionString(), "comp");
    // The end-of-frame clear leaves axis values alone, so scripts and the next step go on from
    // where the axis stood.
    EXPECT_NE(Axis(kVerticalKeys).value, 0.0f);

    // Filled again because the first clear emptied the per-frame state. The key w is still held
    // from the first round, so it adds no new down event this time; escape does.
    fill();
    input.CheckConsistency();  // the consistency check is ResetInputAxes
    EXPECT_FALSE(input.GetKey(w));
    EXPECT_FALSE(input.GetKeyUp(escape));
    EXPECT_EQ(input.GetMouseDelta(), Vector2f::zero);
    EXPECT_EQ(input.GetScrollDelta(), Vector2f::zero);
    EXPECT_EQ(input.GetMousePosition(), Vector2f(5.0f, 6.0f));
    EXPECT_EQ(input.GetJoystickAxis(2, 1), 0.0f);
    // Row 0 is cleared along with the controller rows and does not wait for the next axis step to
    // be recomputed.
    EXPECT_EQ(input.GetJoystickAxis(0, 1), 0.0f);
    // The typed text stays here, while ClearFrameInput empties it.
    EXPECT_EQ(input.GetInputString(), "x");
    EXPECT_EQ(input.GetCompositionString(), "comp");
    EXPECT_TRUE(input.GetShouldQuit());
    for (const InputAxis& axis : input.GetAxes())
    {
        EXPECT_EQ(axis.value, 0.0f) << axis.GetName();
        EXPECT_EQ(axis.rawValue, 0.0f) << axis.GetName();
    }
}

// ---------------------------------------------------------------------------
// The stored form

namespace
{
// One axis as it is stored, with keys as names. The strings stand in stored order, negative before
// positive, and the brace lists below rely on that order.
struct StoredAxis
{
    std::string name, descriptive, descriptiveNegative, negative, positive, altNegative, altPositive;
    float gravity, dead, sensitivity;
    bool snap, invert;
    int32_t type, axis, joyNum;
};

// Writes the fields in exactly the order the manager stores them. The plain stream carries no
// field names, so a swapped pair of strings or numbers would be read into the wrong members
// without an error.
void WriteStoredAxis(settingstest::StreamBuilder& s, const StoredAxis& a)
{
    for (const std::string* text :
         {&a.name, &a.descriptive, &a.descriptiveNegative, &a.negative, &a.positive, &a.altNegative, &a.altPositive})
        s.String(*text);
    s.Float(a.gravity);
    s.Float(a.dead);
    s.Float(a.sensitivity);
    s.Bool(a.snap);
    s.Bool(a.invert);
    // The two bools take one byte each; the padding brings the stream back to its alignment before
    // the integers. Without it type and everything after it would be read from the wrong offset.
    s.Pad();
    s.Int(a.type);
    s.Int(a.axis);
    s.Int(a.joyNum);
}

// The first axis gives a name to each of the four key fields and sets snap. The second has no keys
// at all, sets invert, and uses the highest joystick axis, 27, and the highest controller, 11.
const StoredAxis kStoredAxes[] = {
    {"Steer", "Right", "Left", "left", "right", "[4]", "joystick 2 button 7", 2.5f, 0.125f, 4.0f, true, false, 0, 0,
     0},
    {"Throttle", "", "", "", "", "", "", 0.0f, 0.2f, 1.5f, false, true, 2, 27, 11},
};

std::vector<uint8_t> StoredInputManager(bool bigEndian)
{
    settingstest::StreamBuilder s(bigEndian);
    // The element count comes before the elements and must equal the number of entries in
    // kStoredAxes.
    s.Int(2);
    for (const StoredAxis& axis : kStoredAxes)
        WriteStoredAxis(s, axis);
    return s.bytes;
}

InputAxis MakeStoredSampleAxis(const StoredAxis& stored)
{
    // The name goes in through the constructor, which keeps the name hash in step with it; the
    // hash is private and has no setter of its own.
    InputAxis axis(stored.name.c_str());
    axis.descriptiveName = stored.descriptive;
    axis.descriptiveNegativeName = stored.descriptiveNegative;
    axis.negativeKey = KeyNameToCode(stored.negative.c_str());
    axis.positiveKey = KeyNameToCode(stored.positive.c_str());
    axis.altNegativeKey = KeyNameToCode(stored.altNegative.c_str());
    axis.altPositiveKey = KeyNameToCode(stored.altPositive.c_str());
    axis.gravity = stored.gravity;
    axis.dead = stored.dead;
    axis.sensitivity = stored.sensitivity;
    axis.snap = stored.snap;
    axis.invert = stored.invert;
    axis.type = stored.type;
    axis.axis = stored.axis;
    axis.joyNum = stored.joyNum;
    return axis;
}
}  // namespace

TEST_F(Player_InputManager, WritesAndReadsTheStoredFormInBothByteOrders)
{
    input.GetAxes() = {MakeStoredSampleAxis(kStoredAxes[0]), MakeStoredSampleAxis(kStoredAxes[1])};
    const std::vector<uint8_t> little = StoredInputManager(false);
    // Comparing all the bytes also shows that nothing but the axis list is written: held keys,
    // mouse state and flags are not part of the stored form.
    EXPECT_EQ(serializetest::WriteObjectBytes(input), little);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        InputManager read(kMemBaseObject, ObjectCreationMode::CreateDefault);
        const std::vector<uint8_t> bytes = StoredInputManager(bigEndian);
        const serializetest::ReadResult result =
            bigEndian ? serializetest::ReadBytes<SwappedBinaryReadTransfer>(bytes, read)
                      : serializetest::ReadBytes<BinaryReadTransfer>(bytes, read);
        EXPECT_FALSE(result.failed);
        // The reader has to consume the data exactly; stopping early or late would mean that a
        // field or its padding has a different size.
        EXPECT_EQ(result.endPosition, bytes.size());
        ASSERT_EQ(read.GetAxes().size(), 2u) << "the stored list replaces the built-in one";
        const InputAxis& steer = read.GetAxes()[0];
        EXPECT_EQ(steer.GetName(), "Steer");
        // The hash is not in the stored data, so loading has to derive it again from the name that
        // was read.
        EXPECT_EQ(steer.GetNameHash(), InputAxis("Steer").GetNameHash());
        EXPECT_EQ(steer.positiveKey, 275);
        EXPECT_EQ(steer.negativeKey, 276);
        EXPECT_EQ(steer.altNegativeKey, 260);
        // Joystick 1 starts at code 350 and each controller takes twenty codes, so joystick 2
        // button 7 is 350 + 20 + 7 = 377.
        EXPECT_EQ(steer.altPositiveKey, 350 + 20 + 7);
        EXPECT_EQ(steer.gravity, 2.5f);
        EXPECT_TRUE(steer.snap);
        const InputAxis& throttle = read.GetAxes()[1];
        EXPECT_EQ(throttle.positiveKey, 0);
        EXPECT_TRUE(throttle.invert);
        EXPECT_EQ(throttle.axis, 27);
        EXPECT_EQ(throttle.joyNum, 11);
        // Writing the manager back covers the fields not checked one by one. The result is
        // little-endian whichever byte order was read.
        EXPECT_EQ(serializetest::WriteObjectBytes(read), little);
    }
}

TEST_F(Player_InputManager, KeysWithoutANameAreStoredEmptyAndReadBackAsNoKey)
{
    InputAxis axis("Odd");
    // Four codes without a name: 37 and 298 lie inside the table, 570 is just past its end and -5
    // is below it. The lookup has to give an empty name for each of them.
    axis.positiveKey = 37;
    axis.negativeKey = 570;
    axis.altPositiveKey = -5;
    axis.altNegativeKey = 298;
    input.GetAxes() = {axis};
    settingstest::StreamBuilder expected(false);
    expected.Int(1);
    WriteStoredAxis(expected, StoredAxis{"Odd", "", "", "", "", "", "", 0.0f, 0.001f, 0.1f, false, false, 0, 0, 0});
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(input);
    EXPECT_EQ(bytes, expected.bytes);

    // An unknown stored name gives no key either, without a message.
    settingstest::StreamBuilder unknown(false);
    unknown.Int(1);
    // "Left" fails only by its capital letter, since "left" is a known key name. "up" in the last
    // key field shows that unknown names before it do not disturb the fields that follow.
    WriteStoredAxis(unknown,
                    StoredAxis{"Odd", "", "", "Left", "mouse 9", "%", "up", 0.0f, 0.0f, 1.0f, false, false, 0, 0, 0});
    InputManager read(kMemBaseObject, ObjectCreationMode::CreateDefault);
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(unknown.bytes, read).failed);
    ASSERT_EQ(read.GetAxes().size(), 1u);
    EXPECT_EQ(read.GetAxes()[0].negativeKey, 0);
    EXPECT_EQ(read.GetAxes()[0].positiveKey, 0);
    EXPECT_EQ(read.GetAxes()[0].altNegativeKey, 0);
    EXPECT_EQ(read.GetAxes()[0].altPositiveKey, 273);
}

TEST_F(Player_InputManager, TypeTreeDescribesTheAxesWithTheirMetaFlags)
{
    TypeTree tree;
    BuildObjectTypeTree(input, tree, kNoTransferOptions);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "InputManager");
    EXPECT_EQ(root.GetNode()->m_Version, 2);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(root);
    // A single stored field: the rest of the manager is runtime state. Adding a field here changes
    // the stored form and needs a new class version.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_STREQ(fields[0].Name(), "m_Axes");
    EXPECT_STREQ(fields[0].Type(), "vector");
    EXPECT_EQ(fields[0].GetNode()->m_MetaFlag & 0x800u, 0x800u);
    const TypeTreeIterator array = settingstest::ChildrenOf(fields[0])[0];
    EXPECT_STREQ(array.Name(), "Array");
    const TypeTreeIterator element = settingstest::ChildrenOf(array)[1];
    EXPECT_STREQ(element.Name(), "data");
    EXPECT_STREQ(element.Type(), "InputAxis");
    // The axis layout has its own version, 3, counted separately from the manager's version 2.
    EXPECT_EQ(element.GetNode()->m_Version, 3);

    struct Field
    {
        const char* name;
        const char* type;
        int32_t byteSize;  // 0: not a fixed-size leaf
    };
    // The same order as in WriteStoredAxis. The stored names are negativeButton, positiveButton
    // and so on, although the members are called negativeKey and positiveKey; reading through a
    // type tree matches fields by these names, so they must not follow a rename of the members.
    const Field expected[] = {
        {"m_Name", "string", 0},      {"descriptiveName", "string", 0}, {"descriptiveNegativeName", "string", 0},
        {"negativeButton", "string", 0}, {"positiveButton", "string", 0}, {"altNegativeButton", "string", 0},
        {"altPositiveButton", "string", 0}, {"gravity", "float", 4},     {"dead", "float", 4},
        {"sensitivity", "float", 4},  {"snap", "bool", 1},             {"invert", "bool", 1},
        {"type", "int", 4},           {"axis", "int", 4},              {"joyNum", "int", 4},
    };
    const std::vector<TypeTreeIterator> axisFields = settingstest::ChildrenOf(element);
    ASSERT_EQ(axisFields.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_STREQ(axisFields[i].Name(), expected[i].name);
        EXPECT_STREQ(axisFields[i].Type(), expected[i].type) << expected[i].name;
        EXPECT_EQ(axisFields[i].GetNode()->m_MetaFlag & 0x800u, 0x800u) << expected[i].name;
        if (expected[i].byteSize != 0)
        {
            EXPECT_EQ(axisFields[i].GetNode()->m_ByteSize, expected[i].byteSize) << expected[i].name;
        }
    }
    // Index 11 is invert, the second of the two bools; this flag is what calls for the padding
    // that WriteStoredAxis adds at the same place.
    EXPECT_NE(axisFields[11].GetNode()->m_MetaFlag & kAlignBytesFlag, 0u) << "aligned after invert";

    // Read through its own tree, the stored form comes back whole.
    InputManager read(kMemBaseObject, ObjectCreationMode::CreateDefault);
    EXPECT_TRUE(settingstest::ReadObjectWithTypeTree(tree, StoredInputManager(false), read));
    input.GetAxes() = {MakeStoredSampleAxis(kStoredAxes[0]), MakeStoredSampleAxis(kStoredAxes[1])};
    EXPECT_EQ(serializetest::WriteObjectBytes(read), serializetest::WriteObjectBytes(input));
}

namespace
{
// An older axis layout: no descriptive names and only the positive buttons.
struct InputAxisWithoutNegativeButtons
{
    // Keeps the type name of the current class, so the reader takes this layout as an older
    // InputAxis and not as a different type.
    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One below the current axis version of 3. Besides the names and negative buttons, this
        // layout also lacks dead, sensitivity, snap, invert, axis and joyNum.
        transfer.SetVersion(2);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(positiveButton, "positiveButton");
        transfer.Transfer(altPositiveButton, "altPositiveButton");
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(type, "type");
    }
    std::string m_Name;
    std::string positiveButton;
    std::string altPositiveButton;
    float gravity = 0.0f;
    int32_t type = 0;
};

// Stands in for the manager when writing older data. The axis layout is a template parameter and
// the class version a member, so the tests can vary each without the other.
template<class Axis>
struct OlderInputManager
{
    static const char* GetTypeString() { return "InputManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_Axes, "m_Axes");
    }
    int version = 1;
    std::vector<Axis> m_Axes;
};

template<class Older>
bool ReadOlderInput(Older& older, InputManager& input)
{
    TypeTree tree;
    // The tree is built from the same object that is written below, so it describes exactly the
    // bytes the reader will get.
    serializetest::BuildTypeTree(older, tree);
    // Fields missing from the data keep what the manager already holds. The reset makes that the
    // built-in axes each time, even when an earlier read has left a different list.
    input.Reset();
    return settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), input);
}
}  // namespace

TEST_F(Player_InputManager, Version1DataGetsTheSubmitAndCancelAxesAppended)
{
    OlderInputManager<InputAxis> older;
    older.m_Axes = {MakeStoredSampleAxis(kStoredAxes[0]), MakeStoredSampleAxis(kStoredAxes[1])};
    ASSERT_TRUE(ReadOlderInput(older, input));
    // Two stored axes plus the three appended ones. The built-in list from the reset is replaced,
    // not extended.
    ASSERT_EQ(input.GetAxes().size(), 5u);
    EXPECT_EQ(input.GetAxes()[0].GetName(), "Steer");
    EXPECT_EQ(input.GetAxes()[0].altPositiveKey, 377);
    EXPECT_EQ(input.GetAxes()[1].GetName(), "Throttle");
    const char* const appended[] = {"Submit", "Submit", "Cancel"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(input.GetAxes()[2 + i].GetName(), appended[i]);
    EXPECT_STREQ(KeyCodeToName(input.GetAxes()[4].positiveKey), "escape");

    // The same axes with only the class version changed, so the version alone decides whether the
    // three axes are appended.
    older.version = 2;
    ASSERT_TRUE(ReadOlderInput(older, input));
    EXPECT_EQ(input.GetAxes().size(), 2u) << "version 2 has them stored";
}

TEST_F(Player_InputManager, ButtonFieldsMissingFromTheDataKeepTheirKeys)
{
    // Read over the built-in list (the reader resets the manager first):
    // each stored axis lands on a built-in one and keeps the keys the data
    // does not name.
    OlderInputManager<InputAxisWithoutNegativeButtons> older;
    older.version = 2;
    older.m_Axes.resize(2);
    older.m_Axes[0].m_Name = "Steer";
    older.m_Axes[0].positiveButton = "e";
    // A field stored as empty is not the same as a missing field: it overwrites the built-in "d"
    // with no key.
    older.m_Axes[0].altPositiveButton = "";
    older.m_Axes[0].gravity = 9.0f;
    older.m_Axes[1].m_Name = "Pitch";
    // An unknown name also overwrites: the built-in "up" of the second axis becomes no key and
    // does not stay in place.
    older.m_Axes[1].positiveButton = "no such key";
    ASSERT_TRUE(ReadOlderInput(older, input));
    ASSERT_EQ(input.GetAxes().size(), 2u);
    const InputAxis& steer = input.GetAxes()[0];
    EXPECT_EQ(steer.GetName(), "Steer");
    // The element held the hash of "Horizontal" before the read; it has to follow the new name, or
    // queries by name could miss the axis.
    EXPECT_EQ(steer.GetNameHash(), InputAxis("Steer").GetNameHash());
    EXPECT_STREQ(KeyCodeToName(steer.positiveKey), "e");
    EXPECT_EQ(steer.altPositiveKey, 0) << "stored empty";
    EXPECT_STREQ(KeyCodeToName(steer.negativeKey), "left") << "not stored: kept";
    EXPECT_STREQ(KeyCodeToName(steer.altNegativeKey), "a") << "not stored: kept";
    EXPECT_EQ(steer.gravity, 9.0f);
    // Not in the older layout, so this is the value of the built-in "Horizontal" axis; a newly
    // created axis would have 0.1.
    EXPECT_EQ(steer.sensitivity, 3.0f);
    const InputAxis& pitch = input.GetAxes()[1];
    EXPECT_EQ(pitch.positiveKey, 0);
    // The second stored axis lands on the built-in "Vertical" key axis, whose negative key is
    // "down".
    EXPECT_STREQ(KeyCodeToName(pitch.negativeKey), "down");
}
