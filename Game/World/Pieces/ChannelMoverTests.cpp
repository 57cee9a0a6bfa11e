// The channel mover on real frames of the gameplay harness: moves out and
// home on its own channel only, with its departure and arrival events, its
// sound and the flicker through the visuals' table; repeated events only
// re-parent the holder (and switch the flicker); a zero offset or duration
// moves at once; the holder carried onto the consume layer consumes its
// plain token and keeps a special one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/ChannelMover.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using piecetest::PieceDoubles;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// The hooks below are plain function pointers and cannot reach the fixture, so they share this
// function-local list. It lives across tests, which is why SetUp clears it.
std::vector<std::string>& MoverLog()
{
    static std::vector<std::string> log;
    return log;
}
void RecordDim(ManagedObject*) { MoverLog().push_back("dim"); }
void RecordLightUp(ManagedObject*) { MoverLog().push_back("light up"); }
// The "sfx " prefix keeps sounds apart from the flicker entries, so one list shows the order of
// both: "sfx MoverMove" and then "light up".
void RecordSound(ManagedString* name, bool) { MoverLog().push_back("sfx " + mr::StringToUtf8(name)); }
bool MoverSceneReady() { return true; }

// Cuts each recorded line at its first colon, leaving the event type without its data. A line with
// no colon is kept whole, because find then gives npos and substr runs to the end.
std::vector<std::string> MoverEventTypes()
{
    std::vector<std::string> types;
    for (const std::string& line : HubEvents())
        types.push_back(line.substr(0, line.find(':')));
    return types;
}

// Boxes the number as an Int32 and sends it under the hub type for the key. Dispatch is
// synchronous, so the tests can check the mover's reaction on the next line without running a
// frame.
void PostChannel(const char* key, int32_t number)
{
    EventHub::Instance()->SendWithData(WorldEventType(key), mr::ValueBox(mr::ClassOf<int32_t>(), &number));
}

// Puts recording hooks in front of the visuals and the level feedback for the length of a test.
// The installed tables are members of this fixture, so their addresses stay valid only as long as
// the fixture does.
class Pieces_ChannelMover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        pieces = std::make_unique<PieceDoubles>(*world);
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        MoverLog().clear();
        visualsBefore = GetGameVisualServices();
        // Starts from a copy of the table in use, or an empty one if there is none, so replacing
        // the two flicker entries leaves the other services as they were.
        visuals = visualsBefore != nullptr ? *visualsBefore : GameVisualServices{};
        visuals.spriteFlickerDimAll = &RecordDim;
        visuals.spriteFlickerLightUp = &RecordLightUp;
        SetGameVisualServices(&visuals);
        feedbackBefore = GetLevelFeedbackHooks();
        feedback = LevelFeedbackHooks{&RecordSound, &MoverSceneReady, nullptr, nullptr};
        SetLevelFeedbackHooks(&feedback);
        // Naming all four types here lets a test compare the whole event list and so also notice
        // an event that should not have been sent.
        world->RecordHubEvents({"MoverDeparted", "MoverArrived", "HolderConsumed", "ObjectUnsolved"});
    }
    void TearDown() override
    {
        // The earlier tables go back first: the hub's world is still alive here, and after the
        // test the installed pointers would lead into a destroyed fixture.
        SetGameVisualServices(visualsBefore);
        SetLevelFeedbackHooks(feedbackBefore);
        // The doubles were built on a reference to the world, so they are released before it.
        pieces.reset();
        world.reset();
    }

    // A started mover at the point, with a flicker component.
    ChannelMover* MakeMover(Vector2 at, Vector2 offset, float seconds, int32_t channel = 1)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Mover", at);
        ChannelMover* mover = object->AddComponent<ChannelMover>();
        // The fields are set before the frame below, so the mover starts with its test values and
        // not with those from Construct.
        mover->outOffset = offset;
        mover->duration = seconds;
        mover->channel = channel;
        // A bare transform is enough as the flicker, because the recording hooks ignore the object
        // they are given.
        mover->flicker = world->MakeObject("Flicker", at, object)->get_transform();
        world->Frames(1);
        return mover;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<PieceDoubles> pieces;
    GameVisualServices visuals{};
    const GameVisualServices* visualsBefore = nullptr;
    LevelFeedbackHooks feedback{};
    const LevelFeedbackHooks* feedbackBefore = nullptr;
};
}  // namespace

TEST_F(Pieces_ChannelMover, ItMovesOutAndHomeOnItsOwnChannelCarryingTheHolderUnderIt)
{
    // Home is (1, 0) and the offset (2, 1), so the outer position checked further down is (3, 1).
    ChannelMover* mover = MakeMover(Vector2(1.0f, 0.0f), Vector2(2.0f, 1.0f), 0.5f, 3);
    WorldTouchController* holder = pieces->MakeHolder("Carried", Vector2(1.0f, 0.0f), 1, 0);
    world->Frames(1);
    EXPECT_EQ(mover->GetEventTypes(mover)->get_Count(), 2);

    PostChannel("ChannelOn", 4);
    // An event without data reads as channel 0, which does not match channel 3 either.
    EventHub::Instance()->SendWithData(WorldEventType("ChannelOn"), nullptr);
    EXPECT_TRUE(MoverLog().empty()) << "another channel is ignored entirely";
    EXPECT_TRUE(HubEvents().empty());
    // Adoption belongs to the first move, so an event for another channel must leave the holder
    // alone as well.
    EXPECT_EQ(mover->carriedHolder, nullptr);

    PostChannel("ChannelOn", 3);
    EXPECT_EQ(MoverLog(), (std::vector<std::string>{"sfx MoverMove", "light up"}));
    EXPECT_EQ(mover->carriedHolder, holder);
    EXPECT_EQ(holder->get_transform()->GetParent(), mover->get_transform());
    // Both flags have already flipped although no frame has run: they tell where the mover is
    // heading, not that it has got there.
    EXPECT_FALSE(mover->atHome.IsTrue());
    EXPECT_TRUE(mover->movedOut.IsTrue());
    EXPECT_EQ(MoverEventTypes(), (std::vector<std::string>{"MoverDeparted"}));
    ASSERT_NE(mover->GetComponent<TweenEngine>(), nullptr);
    EXPECT_EQ(mover->GetComponent<TweenEngine>()->easing, EasingKind::Spring) << "the engine took the easing as its own kind 1";
    EXPECT_TRUE(gameplaytest::LoggedWarnings().empty());
    // Twenty frames fall short of the 0.5 s tween; the ten frames after the repeated event
    // complete it. Had that event restarted the tween, the arrival would be missing at that point.
    world->Frames(20);
    EXPECT_EQ(MoverEventTypes(), (std::vector<std::string>{"MoverDeparted"})) << "the move lasts 0.5 s";

    // A second ChannelOn while out only re-parents and lights the flicker up again.
    PostChannel("ChannelOn", 3);
    EXPECT_EQ(MoverLog().back(), "light up");
    world->Frames(10);
    EXPECT_EQ(MoverEventTypes(), (std::vector<std::string>{"MoverDeparted", "MoverArrived"}));
    EXPECT_TRUE(mover->get_transform()->get_position() == Vector3(3.0f, 1.0f, 0.0f));
    EXPECT_TRUE(holder->get_transform()->get_position() == Vector3(3.0f, 1.0f, 0.0f)) << "the holder travels along";

    MoverLog().clear();
    PostChannel("ChannelOff", 3);
    EXPECT_EQ(MoverLog(), (std::vector<std::string>{"sfx MoverMove", "dim"}));
    EXPECT_TRUE(mover->atHome.IsTrue());
    EXPECT_FALSE(mover->movedOut.IsTrue());
    world->Frames(30);
    // The mover has no parent, so its local position can be compared directly with the home point
    // (1, 0).
    EXPECT_TRUE(mover->get_transform()->get_localPosition() == Vector3(1.0f, 0.0f, 0.0f));

    // Off while home: no move, but the flicker dims.
    HubEvents().clear();
    MoverLog().clear();
    PostChannel("ChannelOff", 3);
    EXPECT_EQ(MoverLog(), (std::vector<std::string>{"dim"}));
    EXPECT_TRUE(HubEvents().empty());
}

TEST_F(Pieces_ChannelMover, AZeroOffsetOrDurationMovesAtOnce)
{
    // Both cases start from (0, 2). With no offset the outer position equals home; with offset
    // (1.5, 0) and no duration it is (1.5, 2).
    const struct
    {
        const char* what;
        Vector2 offset;
        float seconds;
        Vector3 out;
    } cases[] = {{"zero offset", Vector2(0.0f, 0.0f), 1.0f, Vector3(0.0f, 2.0f, 0.0f)},
                 {"zero duration", Vector2(1.5f, 0.0f), 0.0f, Vector3(1.5f, 2.0f, 0.0f)}};
    for (const auto& c : cases)
    {
        HubEvents().clear();
        ChannelMover* mover = MakeMover(Vector2(0.0f, 2.0f), c.offset, c.seconds);
        PostChannel("ChannelOn", 1);
        // No frame has run since the event was posted, so the position can only be right if the
        // move was finished inside the event handler.
        EXPECT_TRUE(mover->get_transform()->get_position() == c.out) << c.what;
        EXPECT_EQ(MoverEventTypes(), (std::vector<std::string>{"MoverDeparted", "MoverArrived"})) << c.what;
        // Further frames must not shift the mover, as a tween left running would.
        world->Frames(3);
        EXPECT_TRUE(mover->get_transform()->get_position() == c.out) << c.what;
        // Even with a zero offset, where nothing visibly moves, the mover counts as out.
        EXPECT_FALSE(mover->atHome.IsTrue()) << c.what;
        // Both cases use channel 1, so the first mover has to be gone before the second case posts
        // its event.
        world->DestroyNow(mover->get_gameObject());
    }
}

TEST_F(Pieces_ChannelMover, AHolderCarriedOntoTheConsumeLayerConsumesItsPlainTokenOnly)
{
    // The box is centred on (4, 0), exactly where the offset (4, 0) takes a mover that starts at
    // the origin.
    world->MakeBox("Consume", Vector2(4.0f, 0.0f), Vector2(1.0f, 1.0f), "ConsumeLayer");
    // The kind is handed to MakeHolder: 0 makes the token that may be used up, 1 the one that must
    // survive the same trip.
    const struct
    {
        const char* what;
        int32_t kind;
        bool consumed;
    } cases[] = {{"a plain token", 0, true}, {"a special token", 1, false}};
    for (const auto& c : cases)
    {
        HubEvents().clear();
        ChannelMover* mover = MakeMover(Vector2(0.0f, 0.0f), Vector2(4.0f, 0.0f), 0.4f);
        WorldTouchController* holder = pieces->MakeHolder("OnMover", Vector2(0.0f, 0.0f), 1, c.kind);
        world->Frames(1);
        // The holder has to start out solved, or the ObjectUnsolved count below would prove
        // nothing.
        ASSERT_TRUE(holder->IsSolved().IsTrue()) << c.what;
        PostChannel("ChannelOn", 1);
        world->Frames(10);
        EXPECT_EQ(std::count(HubEvents().begin(), HubEvents().end(), "HolderConsumed"), 0) << c.what << ": not yet on the layer";
        // These frames cover the rest of the 0.4 s tween and leave time for the 0.1 s poll to find
        // the holder on the layer.
        world->Frames(20);
        const std::vector<std::string> types = MoverEventTypes();
        EXPECT_EQ(std::count(types.begin(), types.end(), "HolderConsumed"), c.consumed ? 1 : 0) << c.what;
        EXPECT_EQ(std::count(types.begin(), types.end(), "ObjectUnsolved"), c.consumed ? 1 : 0) << c.what;
        // The special token rides to the same place, yet its holder stays solved and keeps its one
        // token.
        EXPECT_EQ(holder->IsSolved().IsTrue(), !c.consumed) << c.what;
        EXPECT_EQ(holder->piece->TopTokenCount(), c.consumed ? 0 : 1) << c.what;
        world->DestroyNow(mover->get_gameObject());
    }
}

// Checks how the data of a channel event becomes a number, including the forms that are not an
// Int32.
TEST_F(Pieces_ChannelMover, ChannelNumbersAreReadAsTheConversionToInt32ReadsThem)
{
    EXPECT_EQ(WorldEventInt(nullptr), 0);
    int32_t seven = 7;
    EXPECT_EQ(WorldEventInt(mr::ValueBox(mr::ClassOf<int32_t>(), &seven)), 7);
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and -1.5 gives -2. The
    // value 3e10 lies beyond the Int32 range and ends at its maximum, 2147483647.
    const struct
    {
        float value;
        int32_t expected;
    } floats[] = {{2.5f, 2}, {3.5f, 4}, {-1.5f, -2}, {2.4f, 2}, {3e10f, 2147483647}};
    for (const auto& f : floats)
    {
        float value = f.value;
        EXPECT_EQ(WorldEventInt(mr::ValueBox(mr::ClassOf<float>(), &value)), f.expected) << f.value << ": halves to even";
    }
    Bool yes = Bool::From(true);
    EXPECT_EQ(WorldEventInt(mr::ValueBox(mr::ClassOf<Bool>(), &yes)), 1);
    // Text is not parsed, not even when it holds a digit: it gives 0, the same as no data.
    EXPECT_EQ(WorldEventInt(mr::StringFromUtf8("3")), 0) << "another kind of data";
}
