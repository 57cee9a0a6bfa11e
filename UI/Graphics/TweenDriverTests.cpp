// Colour and float tweens on a host's coroutines over real frames, the
// frame time set by the stepped clock (0.1 s a frame at 10 frames a second).
#include "UI/Testing/UIHarness.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Graphics/TweenDriver.h"

namespace uitest
{
// A script component that hosts the tweens' coroutines.
struct TweenHost : QuarnEngine::MonoBehaviour {};
}  // namespace uitest

// Declares the type at global scope, outside the anonymous namespace that follows. Its definition,
// with the name and base class, closes the file.
QUARN_DECLARE_MANAGED_TYPE(uitest::TweenHost);

namespace
{
using QuarnEngine::Color;
using QuarnEngine::UI::ColorTween;
using QuarnEngine::UI::ColorTweenChannels;
using QuarnEngine::UI::FloatTween;
using QuarnEngine::UI::TweenDriver;
using uitest::TweenHost;
typedef QuarnEngine::Events::EventActionOf<Color> ColourAction;
typedef QuarnEngine::Events::EventActionOf<float> FloatAction;

void AddTweenHostClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TweenHost>();
}
// Runs during static initialisation, so the class is queued before a test's SetUp starts the
// player. The comma expression discards the call's result and leaves true, which SetUp asserts.
const bool s_TweenHostAdded = (uitest::AddUITestClasses(&AddTweenHostClasses), true);

// Listeners here are plain static functions without state of their own, so what they receive goes
// into function-local statics. These outlive a single test, which is why SetUp empties them.
std::vector<Color>& Colours()
{
    static std::vector<Color> values;
    return values;
}
std::vector<float>& Floats()
{
    static std::vector<float> values;
    return values;
}
void RecordColour(Color value)
{
    Colours().push_back(value);
}
void RecordFloat(float value)
{
    Floats().push_back(value);
}

// The braces zero the record, so unscaledTime stays false and the tween follows scaled time.
// Adding the listener creates the target event; without it the coroutine would end in its first
// step and record nothing.
ColorTween ColourTween(Color from, Color to, float duration, ColorTweenChannels channels = ColorTweenChannels::Everything)
{
    ColorTween tween{};
    tween.startColour = from;
    tween.targetColour = to;
    tween.duration = duration;
    tween.channels = channels;
    tween.AddTargetListener(mr::DelegateFromStatic<ColourAction>(&RecordColour));
    return tween;
}

FloatTween ValueTween(float from, float to, float duration, bool unscaled)
{
    FloatTween tween{};
    tween.startValue = from;
    tween.targetValue = to;
    tween.duration = duration;
    tween.unscaledTime = ::Bool::From(unscaled);
    tween.AddTargetListener(mr::DelegateFromStatic<FloatAction>(&RecordFloat));
    return tween;
}

std::vector<float> Reds()
{
    std::vector<float> reds;
    for (const Color& c : Colours())
        reds.push_back(c.r);
    return reds;
}

class UI_TweenDriver : public ::testing::Test
{
protected:
    // The world must exist before Frames can step it. The records are cleared last, so each test
    // starts counting from nothing.
    void SetUp() override
    {
        ASSERT_TRUE(s_TweenHostAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        m_World = std::make_unique<uitest::UIWorld>();
        // The frame before the first tween sets the frame time.
        Frames(1);
        Colours().clear();
        Floats().clear();
    }
    void TearDown() override { m_World.reset(); }

    TweenHost* Host(const char* name = "host") { return m_World->MakeObject(name)->AddComponent<TweenHost>(); }
    // At 10 frames a second each frame adds 0.1 s, the step behind the expected values in these
    // tests.
    void Frames(int count) { m_World->FramesAtRate(count, 10); }

    std::unique_ptr<uitest::UIWorld> m_World;
};

// Run itself takes the first step: 0.1 / 0.5 = 0.2. The next four frames reach 1.0, the fifth
// finds elapsed no longer below the duration and applies the end again. The remaining three of the
// eight frames show that nothing follows.
TEST_F(UI_TweenDriver, AHalfSecondTweenAppliesFifthsThenTheEndOnceMore)
{
    auto* driver = mr::New<TweenDriver<ColorTween>>();
    driver->Bind(Host());
    driver->Run(ColourTween(Color(0, 0, 0, 1), Color(1, 1, 1, 1), 0.5f));
    // The first step runs at once.
    EXPECT_EQ(Reds().size(), 1u);
    Frames(8);
    const std::vector<float> expected = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    ASSERT_EQ(Reds().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(Reds()[i], expected[i]) << "step " << i + 1;
    EXPECT_FLOAT_EQ(Colours().back().a, 1.0f);
    // The ended coroutine stays the driver's until the next run or stop;
    // stopping it changes nothing.
    EXPECT_NE(driver->running, nullptr);
    driver->Stop();
    EXPECT_EQ(driver->running, nullptr);
    EXPECT_TRUE(uitest::LoggedErrors().empty());
    EXPECT_TRUE(uitest::LoggedExceptions().empty());
}

// Six values per tween: one from Run, four more up to fraction 1 and the closing end value. The
// sixth frame adds none.
TEST_F(UI_TweenDriver, ChannelModesKeepTheStartOfTheChannelsThatDoNotMove)
{
    auto* driver = mr::New<TweenDriver<ColorTween>>();
    driver->Bind(Host());
    driver->Run(ColourTween(Color(1, 0, 0, 1), Color(0, 0, 0, 0), 0.5f, ColorTweenChannels::AlphaOnly));
    Frames(6);
    ASSERT_EQ(Colours().size(), 6u);
    for (const Color& c : Colours())
        EXPECT_EQ(c.r, 1.0f);
    // The first fraction is 0.2, so alpha goes from 1 to 0.8 on its way to 0.
    EXPECT_FLOAT_EQ(Colours()[0].a, 0.8f);
    EXPECT_FLOAT_EQ(Colours().back().a, 0.0f);

    Colours().clear();
    // The target's alpha of 1 differs from the start's 0.5 on purpose: a constant 0.5 shows that
    // the target's alpha is ignored.
    driver->Run(ColourTween(Color(1, 0, 0, 0.5f), Color(0, 1, 0, 1), 0.5f, ColorTweenChannels::ColourOnly));
    Frames(6);
    ASSERT_EQ(Colours().size(), 6u);
    for (const Color& c : Colours())
        EXPECT_EQ(c.a, 0.5f);
    EXPECT_FLOAT_EQ(Colours().back().g, 1.0f);
    EXPECT_FLOAT_EQ(Colours().back().r, 0.0f);
}

// The first tween applies 1 in Run, then 2 and 3 in two frames. The second has 0.1 / 0.2 = 0.5 as
// its first fraction, hence 150, then 200 and the closing 200.
TEST_F(UI_TweenDriver, ARunStopsTheRunningTweenWhereItIs)
{
    auto* driver = mr::New<TweenDriver<FloatTween>>();
    driver->Bind(Host());
    driver->Run(ValueTween(0.0f, 10.0f, 1.0f, false));
    Frames(2);
    ASSERT_EQ(Floats().size(), 3u);
    EXPECT_FLOAT_EQ(Floats().back(), 3.0f);
    Floats().clear();
    driver->Run(ValueTween(100.0f, 200.0f, 0.2f, false));
    Frames(4);
    // The first tween's end (10) never comes; the second goes from its own start.
    EXPECT_EQ(Floats(), (std::vector<float>{150.0f, 200.0f, 200.0f}));
}

// Three hosts in turn: none, a destroyed one and an inactive one. The first two each add a
// warning, and the logged warnings accumulate, so the second check expects 2.
TEST_F(UI_TweenDriver, WithoutALiveActiveHostNothingRunsAndAnInactiveOneGetsTheEndOnce)
{
    auto* driver = mr::New<TweenDriver<FloatTween>>();
    driver->Run(ValueTween(0.0f, 1.0f, 0.5f, false));
    Frames(3);
    EXPECT_TRUE(Floats().empty());
    ASSERT_EQ(uitest::LoggedWarnings().size(), 1u);
    EXPECT_NE(uitest::LoggedWarnings()[0].find("never bound"), std::string::npos) << uitest::LoggedWarnings()[0];

    TweenHost* gone = Host("gone");
    // Bound while alive, then destroyed: the driver still holds the pointer, and only the liveness
    // test in Run tells that the host is gone.
    driver->Bind(gone);
    m_World->DestroyNow(gone);
    driver->Run(ValueTween(0.0f, 1.0f, 0.5f, false));
    EXPECT_TRUE(Floats().empty());
    EXPECT_EQ(uitest::LoggedWarnings().size(), 2u);

    TweenHost* sleeping = Host("sleeping");
    sleeping->get_gameObject()->SetActive(::Bool::From(false));
    driver->Bind(sleeping);
    driver->Run(ValueTween(0.0f, 1.0f, 0.5f, false));
    Frames(3);
    EXPECT_EQ(Floats(), (std::vector<float>{1.0f}));
    // Run returns on the inactive path before it stores a coroutine, so there is none to stop
    // later.
    EXPECT_EQ(driver->running, nullptr);
}

// Two drivers share one host because a second Run on the same driver would stop its first tween.
TEST_F(UI_TweenDriver, AScaledTweenStandsStillAtTimeScaleZeroAndAnUnscaledOneMoves)
{
    TweenHost* host = Host();
    auto* scaled = mr::New<TweenDriver<FloatTween>>();
    auto* unscaled = mr::New<TweenDriver<FloatTween>>();
    scaled->Bind(host);
    unscaled->Bind(host);
    m_World->SetTimeScale(0.0f);
    // One frame at scale 0 passes before Run, because Run's immediate first step already reads the
    // frame time.
    Frames(1);
    scaled->Run(ValueTween(0.0f, 1.0f, 0.5f, false));
    unscaled->Run(ValueTween(10.0f, 11.0f, 0.5f, true));
    Frames(3);
    // Both tweens record into the same list. Their ranges, 0 to 1 and 10 to 11, do not overlap, so
    // 5 separates them.
    std::vector<float> still, moving;
    for (float value : Floats())
        (value < 5.0f ? still : moving).push_back(value);
    // The scaled tween still applies a value in each step, but elapsed stays 0 and so does the
    // fraction. The unscaled one reaches 0.4 / 0.5 = 0.8 in the same four steps, giving 10.8.
    EXPECT_EQ(still, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    ASSERT_EQ(moving.size(), 4u);
    EXPECT_FLOAT_EQ(moving.back(), 10.8f);
}

TEST_F(UI_TweenDriver, EndlessOrZeroDurationsEndAtOnceAndTheCoroutineStepsOnlyForward)
{
    auto* driver = mr::New<TweenDriver<FloatTween>>();
    driver->Bind(Host());
    // Step tests !(elapsed < duration). With elapsed 0 that holds for 0 and -1, and for NaN
    // because every ordered comparison with NaN is false. The end value is applied once and the
    // fraction's division is never reached.
    for (float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        Floats().clear();
        driver->Run(ValueTween(0.0f, 4.0f, duration, false));
        Frames(2);
        EXPECT_EQ(Floats(), (std::vector<float>{4.0f})) << duration;
    }

    // A record without target runs a coroutine that ends in its first step.
    Floats().clear();
    // Zeroed and given no listener, so its target event is null. The positive duration leaves the
    // missing target as the only reason to end.
    FloatTween silent{};
    silent.duration = 0.5f;
    driver->Run(silent);
    Frames(2);
    EXPECT_TRUE(Floats().empty());

    // Five seconds keep this coroutine unfinished while Reset is called on it through the
    // IEnumerator interface table.
    driver->Run(ValueTween(0.0f, 1.0f, 5.0f, false));
    ManagedObject* raised = mrtest::RaisedBy([&] {
        mr::InterfaceTableOf<System::Collections::IEnumeratorVTable>(driver->running,
                                                                     mr::ClassOf<System::Collections::IEnumerator>())
            ->Reset(driver->running);
    });
    EXPECT_EQ(mrtest::ClassNameOf(raised), "NotSupportedException");
}
}  // namespace

// The component adds no fields or methods of its own; what the driver needs comes from the
// MonoBehaviour base.
QUARN_DEFINE_MANAGED_TYPE(uitest::TweenHost)
{
    builder.Name("ManagedUITests", "TweenHost").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
}
