// Change-detecting assignment: tables of current and new values with whether
// the value was stored, and references to live, other and destroyed engine
// objects.
#include "UI/Testing/UIHarness.h"

#include <cmath>
#include <limits>
#include <vector>

#include "UI/Graphics/PropertyAssign.h"

namespace
{
using QuarnEngine::Color;
using QuarnEngine::Vector2;
using QuarnEngine::UI::PropertyAssign;

// NaN is unequal to itself under plain float comparison, which is what separates the colour rule
// from the value rule in the tests below.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A four-byte enum, to take the enum branch of the value comparison.
enum class Mode : int32_t
{
    First = 0,
    Second = 1,
};

class UI_PropertyAssign : public ::testing::Test
{
protected:
    // Only the player is started here; the reference test, which needs engine objects, makes its
    // own world.
    void SetUp() override { ASSERT_EQ(uitest::StartUIPlayer(), ""); }
};

TEST_F(UI_PropertyAssign, ColoursChangeUnlessEveryChannelIsEqualAndNaNAlwaysChanges)
{
    struct Case
    {
        Color current, next;
        bool stored;
    };
    // The closest float above 0.5: a comparison with even the smallest tolerance would miss the
    // change.
    const float g = std::nextafter(0.5f, 1.0f);
    const Case cases[] = {
        {Color(0.1f, 0.5f, 0.9f, 1.0f), Color(0.1f, 0.5f, 0.9f, 1.0f), false},
        {Color(0.1f, 0.5f, 0.9f, 1.0f), Color(0.1f, g, 0.9f, 1.0f), true},
        {Color(0.1f, 0.5f, 0.9f, 1.0f), Color(0.1f, 0.5f, 0.9f, 0.0f), true},
        {Color(kNaN, 0.5f, 0.9f, 1.0f), Color(kNaN, 0.5f, 0.9f, 1.0f), true},
        {Color(0.0f, 0.0f, 0.0f, 0.0f), Color(-0.0f, 0.0f, 0.0f, 0.0f), false},
    };
    for (const Case& c : cases)
    {
        Color field = c.current;
        EXPECT_EQ(PropertyAssign::AssignColour(field, c.next).IsTrue(), c.stored) << c.current.g << " to " << c.next.g;
        const Color expected = c.stored ? c.next : c.current;
        // Bytes are compared because float equality would fail on the NaN row and could not tell 0
        // from -0. In the last row the field must keep its positive zero, as nothing was stored.
        EXPECT_EQ(std::memcmp(&field, &expected, sizeof(Color)), 0);
    }
}

TEST_F(UI_PropertyAssign, ValuesCompareByTheirOwnEquality)
{
    // Runs one assignment on a copy of the current value, checks that the field holds exactly the
    // right bytes and returns whether it was stored. Both arguments need the same type, since
    // AssignValue deduces a single T from them.
    auto stores = [](auto current, auto next) {
        auto field = current;
        const bool stored = PropertyAssign::AssignValue(field, next).IsTrue();
        EXPECT_EQ(std::memcmp(&field, stored ? &next : &current, sizeof(field)), 0);
        return stored;
    };
    // The reverse of the colour rule: NaN equals NaN here, so setting it again is no change.
    EXPECT_FALSE(stores(kNaN, kNaN));
    EXPECT_FALSE(stores(0.0f, -0.0f));
    EXPECT_TRUE(stores(1.0f, std::nextafter(1.0f, 2.0f)));
    EXPECT_TRUE(stores(1.0f, kNaN));
    EXPECT_FALSE(stores(7, 7));
    EXPECT_TRUE(stores(7, 8));
    EXPECT_FALSE(stores(u'x', u'x'));
    EXPECT_TRUE(stores(u'x', u'y'));
    EXPECT_FALSE(stores(::Bool::From(true), ::Bool::From(true)));
    EXPECT_TRUE(stores(::Bool::From(true), ::Bool::From(false)));
    EXPECT_FALSE(stores(Mode::Second, Mode::Second));
    EXPECT_TRUE(stores(Mode::First, Mode::Second));
    EXPECT_FALSE(stores(Vector2(kNaN, 2.0f), Vector2(kNaN, 2.0f)));
    EXPECT_TRUE(stores(Vector2(1.0f, 2.0f), Vector2(1.0f, std::nextafter(2.0f, 3.0f))));
}

TEST_F(UI_PropertyAssign, AReferenceToADestroyedObjectEqualsNullAndStaysInTheField)
{
    uitest::UIWorld world;
    QuarnEngine::Object* a = world.MakeObject("a");
    QuarnEngine::Object* b = world.MakeObject("b");
    QuarnEngine::Object* gone = world.MakeObject("gone");
    // Destroying ends the engine object while the managed reference stays non-null, the state the
    // last checks need.
    world.DestroyNow(gone);

    QuarnEngine::Object* field = nullptr;
    EXPECT_FALSE(PropertyAssign::AssignReference(field, static_cast<QuarnEngine::Object*>(nullptr)).IsTrue());
    EXPECT_TRUE(PropertyAssign::AssignReference(field, a).IsTrue());
    EXPECT_EQ(field, a);
    EXPECT_FALSE(PropertyAssign::AssignReference(field, a).IsTrue());
    EXPECT_TRUE(PropertyAssign::AssignReference(field, b).IsTrue());
    EXPECT_EQ(field, b);
    // A live object does not equal null, so clearing the field counts as a change.
    EXPECT_TRUE(PropertyAssign::AssignReference(field, static_cast<QuarnEngine::Object*>(nullptr)).IsTrue());
    EXPECT_EQ(field, nullptr);

    field = gone;
    // The field is not null, so the first test in AssignReference does not apply. The engine's
    // equality then reports the destroyed object equal to null, and the old pointer stays.
    EXPECT_FALSE(PropertyAssign::AssignReference(field, static_cast<QuarnEngine::Object*>(nullptr)).IsTrue());
    EXPECT_EQ(field, gone);
    // A destroyed object differs from a live one, so the field can still be replaced.
    EXPECT_TRUE(PropertyAssign::AssignReference(field, a).IsTrue());
    EXPECT_EQ(field, a);
}
}  // namespace
