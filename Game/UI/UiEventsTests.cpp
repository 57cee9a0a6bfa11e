// The interface's event table: unique texts, the texts it shares with the
// world's table and the behaviours' events, and the integer rule its
// handlers read hub data with.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/UI/UiEvents.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"

namespace
{
// The managed class of the box follows from the C++ type of the argument, so rows that test a
// width or a precision spell it out: int32_t{27} and int64_t{102} reach the conversion as two
// different classes.
template<class T>
ManagedObject* EventBox(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

class GameUI_Events : public gameuitest::GameUiWorldTest
{
};
}  // namespace

TEST_F(GameUI_Events, EveryTextIsUniqueAndTheSharedOnesAreTheWorlds)
{
    std::set<std::string> keys, texts;
    for (const worldnames::NameEntry& entry : uievent::EventTypes())
    {
        // The second member of insert's result is false for a duplicate. Two constants with one
        // text would be a single event on the hub, and handlers of the one would also run for the
        // other.
        EXPECT_TRUE(keys.insert(entry.key).second) << entry.key;
        EXPECT_TRUE(texts.insert(entry.text).second) << entry.text;
    }
    // The interface's name, the world's key.
    struct Shared
    {
        const char* uiKey;
        const char* worldKey;
    };
    // Only the texts have to agree, the keys may differ: the row KeyDown, KeyPressed demands that
    // the world's entry under KeyPressed carries "KeyDown", the text of the interface's constant.
    for (const Shared& s : {Shared{"HideHud", "HudHide"}, Shared{"ShowHud", "HudShow"}, Shared{"PopupMessage", "ShowNotice"},
                            Shared{"SetActionAEnabled", "HudActionEnabled"}, Shared{"KeyDown", "KeyPressed"}, Shared{"KeyUp", "KeyCommand"},
                            Shared{"ActionAPressed", "HeroActionStart"}, Shared{"ActionAReleased", "HeroActionEnd"},
                            Shared{"ActionAReleasedAway", "HeroActionAbort"}, Shared{"ActionBPressed", "HandoverStart"},
                            Shared{"ActionBReleased", "HandoverEnd"}, Shared{"ActionBReleasedAway", "HandoverAbort"},
                            Shared{"StoryEnded", "StoryEnded"}, Shared{"LevelCompleted", "LevelCompleted"},
                            Shared{"ScrollerMoveStarted", "ScrollerMoveStarted"}, Shared{"TokensGathered", "TokensGathered"},
                            Shared{"TargetSelected", "TargetSelected"}, Shared{"PairClosed", "PairClosed"}})
    {
        const char* ui = worldnames::TextOf(uievent::EventTypes(), s.uiKey);
        const char* world = worldnames::TextOf(worldnames::EventTypes(), s.worldKey);
        // EXPECT_STREQ takes two null pointers as equal, so without these two checks a row whose
        // keys were missing from both tables would pass.
        ASSERT_NE(ui, nullptr) << s.uiKey;
        ASSERT_NE(world, nullptr) << s.worldKey;
        EXPECT_STREQ(ui, world) << s.uiKey;
    }
    // The debug keys' and the cursor's events.
    EXPECT_STREQ(uievent::SecondaryPointerDown, "MouseButtonDown");
    EXPECT_STREQ(uievent::SecondaryPointerUp, "MouseButtonUp");
    EXPECT_STREQ(uievent::HideCursor, "CursorHide");
    EXPECT_STREQ(uievent::ShowCursor, "CursorShow");
}

TEST_F(GameUI_Events, HubDataReadsAsAnIntegerByTheConversionRule)
{
    struct Case
    {
        const char* name;
        ManagedObject* data;
        int32_t expected;
    };
    // The fractions rule out other rounding rules: half up would turn 2.5 into 3, truncation would
    // turn 3.5 into 3 and -1.6 into -1. The blanks around 119 show that a string may have white
    // space at both ends.
    const Case cases[] = {
        {"null", nullptr, 0},
        {"true", EventBox(Bool::From(true)), 1},
        {"false", EventBox(Bool::From(false)), 0},
        {"int", EventBox(int32_t{27}), 27},
        {"negative int", EventBox(int32_t{-3}), -3},
        {"long", EventBox(int64_t{102}), 102},
        {"float half to even", EventBox(2.5f), 2},
        {"float up", EventBox(3.5f), 4},
        {"double", EventBox(-1.6), -2},
        {"string", mr::StringFromUtf8(" 119 "), 119},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uievent::ConvertToInt(c.data), c.expected) << c.name;

    struct Bad
    {
        const char* name;
        ManagedObject* data;
        const char* exception;
    };
    // 1 << 40 is 1099511627776, valid as a 64-bit integer but above the 32-bit maximum of
    // 2147483647, so the error comes from the narrowing. 3.0e10f is beyond the same limit on the
    // floating-point path.
    const Bad bad[] = {
        {"text", mr::StringFromUtf8("w"), "FormatException"},
        {"empty text", mr::StringFromUtf8(""), "FormatException"},
        {"too large", EventBox(int64_t{1} << 40), "OverflowException"},
        {"float too large", EventBox(3.0e10f), "OverflowException"},
        {"a vector", EventBox(QuarnEngine::Vector3(1.0f, 2.0f, 3.0f)), "InvalidCastException"},
    };
    // Each conversion runs inside a lambda so that RaisedBy can hand back the exception, and a row
    // that fails does not keep the later ones from running.
    for (const Bad& b : bad)
        EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { uievent::ConvertToInt(b.data); })), b.exception) << b.name;
}
