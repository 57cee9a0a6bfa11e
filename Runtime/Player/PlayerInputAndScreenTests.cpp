// The player loop over the engine's own input and screen services: axes
// move with the frame time, per-frame input and GUI events last one frame,
// the pointer decides whether the cursor is inside, a resolution request is
// applied at the end of the frame, and nothing breaks without the managers.
#include "Runtime/Player/PlayerInputAndScreen.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
// Time in seconds as the time manager under test sees it. Only Frame moves it, and it keeps its
// value from one test to the next.
double s_InputLoopClock = 0.0;

double InputLoopClock()
{
    return s_InputLoopClock;
}

// A hook takes no argument, so the input manager it should change is passed through this pointer.
// While it is null the hook does nothing.
InputManager* s_FocusedInput = nullptr;

// A GUI text field taking the keyboard focus during the frame.
void GainInputFocus()
{
    if (s_FocusedInput != nullptr)
        s_FocusedInput->SetTextFieldInput(true);
}

// This platform's screen manager, counting the resolutions it applies.
class CountingScreenManager : public ScreenManagerIPhone
{
public:
    // Counts the call and reports success without changing any size, so a test can tell how often
    // the loop really applied a request.
    bool SetResolutionImmediate(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate) override
    {
        ++applied;
        return true;
    }
    int applied = 0;
};

// Runs the real PlayerLoop with only time, input and screen behind it. SetUp swaps the global
// managers and loop services for the fixture's own or for null, and TearDown puts each of them
// back, so tests do not see one another's state.
class Player_InputAndScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        ManagerContext& context = GetManagerContext();
        for (int index : {ManagerContext::kTimeManager, ManagerContext::kInputManager,
                          ManagerContext::kDelayedCallManager})
        {
            // The old pointer is kept before the slot is emptied. Time and input get the fixture's
            // managers further down, while the delayed-call slot stays empty for the whole test.
            m_SavedManagers.emplace_back(index, context.GetManager(index));
            context.SetManager(index, nullptr);
        }
        m_SavedState = GetPlayerLoopState();
        m_SavedScreenState = GetScreenPlatformState();
        // These setters return the service they replace, so one call both saves and clears. Input
        // and screen are only read here, because InstallPlayerInputAndScreen replaces them below.
        m_PreviousDevice = SetPlayerLoopDevice(nullptr);
        m_PreviousRendering = SetPlayerLoopRendering(nullptr);
        m_PreviousPlatform = SetPlayerLoopPlatform(nullptr);
        m_PreviousInput = GetPlayerLoopInput();
        m_PreviousScreen = GetPlayerLoopScreen();
        m_PreviousScreenManager = ExchangeScreenManager(&screen);
        m_PreviousTimeInterface = GetTimeManagerInterface();

        time.SetClock(&InputLoopClock);
        time.ResetTime(true);
        context.SetManager(ManagerContext::kTimeManager, &time);
        context.SetManager(ManagerContext::kInputManager, &input);
        GetScreenPlatformState() = ScreenPlatformState{};
        // 640 x 1136 is the size that the pointer test takes its limits from.
        EngineSetScreenSize(640, 1136, 1);
        GetGUIEventManager().Clear();
        InstallPlayerInputAndScreen();
        // The reset frame and the first moving frame.
        Frame(0.0);
        // Two frames have run when a test body starts, which is why one more frame brings the
        // count to 3 in the test without managers.
        Frame(0.0);
    }

    void TearDown() override
    {
        // Uninstalling comes before the restore. If the earlier services were these same static
        // objects, the opposite order would remove them again.
        UninstallPlayerInputAndScreen();
        SetPlayerLoopInput(m_PreviousInput);
        SetPlayerLoopScreen(m_PreviousScreen);
        SetPlayerLoopDevice(m_PreviousDevice);
        SetPlayerLoopRendering(m_PreviousRendering);
        SetPlayerLoopPlatform(m_PreviousPlatform);
        ExchangeScreenManager(m_PreviousScreenManager);
        ManagerContext& context = GetManagerContext();
        // The context must let go of the fixture's time and input managers here, since both are
        // destroyed with the fixture after TearDown.
        for (const auto& [index, manager] : m_SavedManagers)
            context.SetManager(index, manager);
        SetTimeManagerInterface(m_PreviousTimeInterface);
        GetScreenPlatformState() = m_SavedScreenState;
        GetPlayerLoopState() = m_SavedState;
        GetGUIEventManager().Clear();
    }

    void Frame(double seconds)
    {
        // The clock moves before the loop runs, so the time manager's update in this very frame
        // already sees the added seconds.
        s_InputLoopClock += seconds;
        PlayerLoop(false, false, nullptr);
    }

    TimeManager time{kMemBaseObject, ObjectCreationMode::CreateDefault};
    InputManager input{kMemBaseObject, ObjectCreationMode::CreateDefault};
    CountingScreenManager screen;

private:
    // Slot index and former manager, which may be null. The pointers are only borrowed for the
    // restore.
    std::vector<std::pair<int, Object*>> m_SavedManagers;
    PlayerLoopState m_SavedState{};
    ScreenPlatformState m_SavedScreenState{};
    PlayerLoopDevice* m_PreviousDevice = nullptr;
    PlayerLoopRendering* m_PreviousRendering = nullptr;
    PlayerLoopPlatform* m_PreviousPlatform = nullptr;
    PlayerLoopInput* m_PreviousInput = nullptr;
    PlayerLoopScreen* m_PreviousScreen = nullptr;
    ScreenManager* m_PreviousScreenManager = nullptr;
    TimeManagerInterface* m_PreviousTimeInterface = nullptr;
};
}  // namespace

// The first check expects 0.05 after 1/60 s, a rate of 3 units a second. At that rate the axis
// needs 20 frames to reach 1, so the 30 further frames are more than enough, and the equality
// check shows that it stops at exactly 1. After the key is released, 30 frames must also bring it
// back to exactly 0.
TEST_F(Player_InputAndScreen, AxesMoveWithTheFrameTimeAndFrameInputLastsOneFrame)
{
    const int32_t right = KeyNameToCode("right");
    input.SetKeyState(right, true);
    InputEventRecord event(0);
    event.type = InputEventRecord::kMouseDown;
    GetGUIEventManager().QueueEvent(event);
    input.SetMouseDelta(Vector2f(3.0f, 0.0f));

    Frame(1.0 / 60.0);
    EXPECT_NEAR(input.GetAxes()[0].value, 0.05f, 1e-5f);
    // ClearFrameInput drops the pressed-this-frame mark but keeps the held state, so GetKeyDown
    // and GetKey differ after the frame.
    EXPECT_FALSE(input.GetKeyDown(right)) << "cleared at the end of the frame";
    EXPECT_TRUE(input.GetKey(right));
    EXPECT_EQ(input.GetMouseDelta(), Vector2f::zero);
    EXPECT_EQ(GetGUIEventManager().GetCount(), 0u);

    for (int frame = 0; frame < 30; ++frame)
        Frame(1.0 / 60.0);
    EXPECT_EQ(input.GetAxes()[0].value, 1.0f);
    input.SetKeyState(right, false);
    for (int frame = 0; frame < 30; ++frame)
        Frame(1.0 / 60.0);
    EXPECT_EQ(input.GetAxes()[0].value, 0.0f);
}

// The loop resets the axes only if focus was absent at its sample and present near the end of the
// same frame. The test covers both sides: focus held throughout, then focus gained in between.
TEST_F(Player_InputAndScreen, InputFocusGainedDuringAFrameResetsTheAxes)
{
    const PlayerLoopHookTable savedHooks = GetPlayerLoopHookTable();
    const int32_t w = KeyNameToCode("w");
    input.SetKeyState(w, true);
    Frame(1.0 / 60.0);
    EXPECT_GT(input.GetAxes()[1].value, 0.0f);

    // Focus already set when the frame starts: nothing is reset.
    input.SetTextFieldInput(true);
    Frame(1.0 / 60.0);
    // Had the axes been reset, the value would be 0. Instead the second frame of movement has
    // carried it above 0.05.
    EXPECT_GT(input.GetAxes()[1].value, 0.05f);
    EXPECT_TRUE(input.GetKey(w));

    // Gained within the frame (the GUI input pass runs after the sample).
    input.SetTextFieldInput(false);
    s_FocusedInput = &input;
    GetPlayerLoopHookTable().SetHook(kHookIMGUIInput, &GainInputFocus);
    Frame(1.0 / 60.0);
    // The whole table is put back before the checks, so GainInputFocus cannot run in a later
    // frame, even if a check fails.
    GetPlayerLoopHookTable() = savedHooks;
    s_FocusedInput = nullptr;
    EXPECT_EQ(input.GetAxes()[1].value, 0.0f);
    EXPECT_FALSE(input.GetKey(w)) << "held keys are dropped too";
}

// The edges belong to the screen: 640 and 1136 count as inside, while 640.5, 1137 and anything
// below zero are outside.
TEST_F(Player_InputAndScreen, PointerPositionDecidesWhetherTheCursorIsInside)
{
    struct Case
    {
        Vector2f position;
        bool inside;
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, true},     {{640.0f, 1136.0f}, true}, {{-0.5f, 10.0f}, false},
        {{10.0f, -1.0f}, false},  {{640.5f, 10.0f}, false},  {{10.0f, 1137.0f}, false},
    };
    for (const Case& c : cases)
    {
        input.SetMousePosition(c.position);
        Frame(1.0 / 60.0);
        EXPECT_EQ(screen.GetCursorInsideWindow(), c.inside) << c.position.x << ", " << c.position.y;
    }
}

// There is no device, so the loop's early present does not run, and no rendering is asked for.
// That leaves an applied resolution as the one step that can clear the two present flags here.
TEST_F(Player_InputAndScreen, AResolutionRequestIsAppliedAtTheEndOfTheFrame)
{
    GetPlayerLoopState().framePendingPresent = true;
    GetPlayerLoopState().presentedOnce = true;
    Frame(1.0 / 60.0);
    EXPECT_EQ(screen.applied, 0);
    EXPECT_TRUE(GetPlayerLoopState().presentedOnce);

    screen.RequestResolution(320, -1, -1, -1);
    Frame(1.0 / 60.0);
    EXPECT_EQ(screen.applied, 1);
    EXPECT_FALSE(GetPlayerLoopState().framePendingPresent);
    EXPECT_FALSE(GetPlayerLoopState().presentedOnce);
    // The request was used up by the frame before, so the count stays at 1.
    Frame(1.0 / 60.0);
    EXPECT_EQ(screen.applied, 1);
}

TEST_F(Player_InputAndScreen, FramesWithoutTheManagersSkipTheirSteps)
{
    GetManagerContext().SetManager(ManagerContext::kInputManager, nullptr);
    ExchangeScreenManager(nullptr);
    PlayerInputServices inputServices;
    PlayerScreenServices screenServices;
    // Starting from -1 shows that GetPointerPosition writes both outputs instead of leaving them
    // untouched when there is no input manager.
    float x = -1.0f;
    float y = -1.0f;
    inputServices.GetPointerPosition(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_FALSE(inputServices.GetInputFocus());
    EXPECT_EQ(screenServices.GetWidth(), 0);
    EXPECT_FALSE(screenServices.ApplyPendingResolution());
    EXPECT_FALSE(screenServices.IsStereoscopic());
    Frame(1.0 / 60.0);
    // Two frames from SetUp and this one: the frame still ran and counted without input and screen
    // managers.
    EXPECT_EQ(time.GetFrameCount(), 3);
    ExchangeScreenManager(&screen);
}

TEST_F(Player_InputAndScreen, UninstallLeavesOtherServicesInPlace)
{
    EXPECT_NE(GetPlayerLoopInput(), nullptr);
    UninstallPlayerInputAndScreen();
    EXPECT_EQ(GetPlayerLoopInput(), nullptr);
    EXPECT_EQ(GetPlayerLoopScreen(), nullptr);
    // An object of the same class at another address. Uninstall must leave it alone, because it
    // compares addresses and not types.
    PlayerInputServices other;
    SetPlayerLoopInput(&other);
    UninstallPlayerInputAndScreen();
    EXPECT_EQ(GetPlayerLoopInput(), &other);
    // The loop must not keep the address of a local object that is about to go out of scope.
    SetPlayerLoopInput(nullptr);
}
