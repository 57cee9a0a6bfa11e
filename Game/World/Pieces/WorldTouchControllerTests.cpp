// World touch controllers on real frames of the gameplay harness: solving at
// start, the auto-continue holder on and off the consume layer, touch flows
// on the scripted timeline (select, give, the refusals and their notices,
// the wait for settling tokens with touch input off), unsolving, picking
// and the lock flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameServices.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using piecetest::PieceDoubles;
using QuarnEngine::Vector2;

namespace
{
// The recorded hub events of the type whose data names the object.
int CountOf(const std::string& type, const std::string& name = "")
{
    // HubEvents holds one text per event, the type first and then, after a colon, its data. The
    // type must end at the colon or at the end of the text, so a type that merely begins another
    // type's name is not counted.
    return static_cast<int>(std::count_if(HubEvents().begin(), HubEvents().end(), [&](const std::string& line) {
        // The name is searched in the whole text, type included, and as a substring: "4" would
        // also match 14 or 40. Tests therefore use names that do not occur in the type they count.
        // An empty name counts each event of the type.
        return line.rfind(type, 0) == 0 && (line.size() == type.size() || line[type.size()] == ':') &&
               (name.empty() || line.find(name) != std::string::npos);
    }));
}

// The types of the recorded events, in order.
std::vector<std::string> Types()
{
    // An event without a colon yields npos, and substr then keeps the whole text, so bare types
    // come out unchanged.
    std::vector<std::string> types;
    for (const std::string& line : HubEvents())
        types.push_back(line.substr(0, line.find(':')));
    return types;
}

// Each test gets its own world, piece doubles and event record. Events are recorded from SetUp on,
// so the solving of holders at their start lands in the record too; tests that compare later
// events clear HubEvents first.
class Pieces_WorldTouchController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The player has to run before a world is made in it. A non-empty string is the reason it
        // did not start, and the assertion ends SetUp before world is used.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        doubles = std::make_unique<PieceDoubles>(*world);
        world->SeedRandom(5);
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 2.4f);
        ASSERT_NE(world->MakeTouchManager(), nullptr);
        // The listed types are the ones the expectations name. Several tests compare the complete
        // sequence from Types(), so a type added here can lengthen those sequences and make them
        // fail.
        world->RecordHubEvents({"ObjectSolved", "ObjectUnsolved", "ChannelOn", "ChannelOff", "TargetSelected", "TargetDeselected",
                                "MarkTransform", "LevelObjectAnnounced", "HolderConsumed", "ShowNotice"});
    }
    void TearDown() override
    {
        // The doubles were built on a reference to the world, so they go first; the other order
        // would leave them holding a dead reference.
        doubles.reset();
        world.reset();
    }

    // A started holder; its piece reaches 2 units.
    WorldTouchController* Holder(const char* name, Vector2 at, int32_t tokens, int32_t kind = 0, bool tagged = true)
    {
        // The frame lets the holder run its start before the reach is replaced. A test that must
        // set fields for the start to read calls MakeHolder itself and steps the frame afterwards.
        WorldTouchController* holder = doubles->MakeHolder(name, at, tokens, kind, tagged);
        world->Frames(1);
        holder->piece->reach = 2.0f;
        return holder;
    }

    void TapOn(Vector2 at)
    {
        // The six frames play the whole scripted tap, release included. Tests that look at a press
        // while its tokens are still travelling call Tap directly and step just two frames.
        world->Tap(1, world->PixelOf(at), 3);
        world->Frames(6);
    }

    // Frames until the piece has nothing in flight (at most 80).
    void Settle(InteractivePiece* piece)
    {
        // The cap keeps a token that never lands from hanging the run: the loop gives up after 80
        // frames and the expectations that follow report the failure.
        for (int i = 0; i < 80 && piece->pendingCount > 0; ++i)
            world->Frames(1);
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<PieceDoubles> doubles;
};
}  // namespace

// The holder's fields are filled in before the first frame because its start reads them. Of the
// two tokens one becomes the top token and one stays listed, which is why both counts below are 1.
TEST_F(Pieces_WorldTouchController, StartWithTwoTokensSolvesTheHolderWithoutABonusEffect)
{
    WorldTouchController* holder = doubles->MakeHolder("holder", Vector2(0.0f, 0.0f), 2, 0);
    holder->isBonus = Bool::From(true);
    holder->signalId = 4;
    // Bonus flag and prefab are both set, so the null bonusEffect checked below comes from solving
    // at the start and not from a lack of something to show.
    holder->bonusEffectPrefab = world->MakeObject("bonus", Vector2(50.0f, 50.0f));
    holder->marker = world->MakeObject("marker", Vector2(0.0f, 1.0f), holder->get_gameObject());
    // The marker begins inactive, so finding it active after the frame proves that the start
    // switched it on.
    holder->marker->SetActive(Bool::From(false));
    world->Frames(1);

    EXPECT_EQ(Types(), (std::vector<std::string>{"ObjectSolved", "ChannelOn"}));
    EXPECT_EQ(CountOf("ChannelOn", "4"), 1);
    EXPECT_TRUE(holder->IsSolved().IsTrue());
    EXPECT_TRUE(holder->started.IsTrue());
    EXPECT_EQ(holder->bonusEffect, nullptr) << "no bonus effect from the start";
    EXPECT_EQ(holder->piece->TopTokenCount(), 1);
    EXPECT_EQ(holder->piece->TokenCount(), 1);
    EXPECT_TRUE(holder->marker->get_activeSelf().IsTrue()) << "the marker shows listed tokens";
}

// Both conditions are needed: tokens of kind 0 and a floor on the consume layer under the target.
// The second and third cases each drop one of them and must end as an ordinary solve.
TEST_F(Pieces_WorldTouchController, AutoContinueConsumesOnlyAPlainFillOnTheConsumeLayer)
{
    struct Case
    {
        const char* name;
        bool onConsumeLayer;
        int32_t kind;
        bool consumed;
    };
    const Case cases[] = {
        {"plain on the consume layer", true, 0, true},
        {"special on the consume layer", true, 1, false},
        {"plain elsewhere", false, 0, false},
    };
    for (const Case& c : cases)
    {
        // Three tokens make one top token and two listed ones. GiveTo passes on the two listed
        // ones, enough to solve the empty target.
        WorldTouchController* source = Holder("source", Vector2(-1.0f, 0.0f), 3, c.kind);
        WorldTouchController* target = doubles->MakeHolder("target", Vector2(1.0f, 0.0f), 0, 0);
        target->autoContinue = Bool::From(true);
        QuarnEngine::GameObject* floor =
            c.onConsumeLayer ? world->MakeBox("floor", Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), "ConsumeLayer") : nullptr;
        world->Frames(1);
        // The source was solved by its own start; clearing here leaves only what the transfer
        // causes.
        HubEvents().clear();

        source->piece->GiveTo(target->piece);
        Settle(target->piece);
        // Settling ends when nothing is in flight, while consuming and scattering take further
        // frames. The 40 frames cover them, and they also give the two other cases time to show a
        // wrong consumption.
        world->Frames(40);
        if (c.consumed)
        {
            // A consumed target never posts ObjectSolved, yet it does post ObjectUnsolved after
            // HolderConsumed.
            EXPECT_EQ(Types(), (std::vector<std::string>{"LevelObjectAnnounced", "HolderConsumed", "ObjectUnsolved"})) << c.name;
            EXPECT_FALSE(target->IsSolved().IsTrue()) << c.name;
            EXPECT_EQ(target->piece->TokenCount() + target->piece->TopTokenCount(), 0) << c.name << ": scattered";
        }
        else
        {
            EXPECT_EQ(Types(), (std::vector<std::string>{"LevelObjectAnnounced", "ObjectSolved"})) << c.name;
            EXPECT_TRUE(target->IsSolved().IsTrue()) << c.name;
        }
        // The next case builds at the same places. A floor left over from the second case would
        // put the third, "plain elsewhere", on the consume layer.
        world->DestroyNow(source->get_gameObject());
        world->DestroyNow(target->get_gameObject());
        if (floor != nullptr)
            world->DestroyNow(floor);
    }
}

// Follows one complete exchange: select A, press B, tokens in flight, B selected. A and B stand 2
// units apart, which is the reach Holder gives them.
TEST_F(Pieces_WorldTouchController, SelectingASolvedHolderAndPressingAnotherGivesItsTokens)
{
    WorldTouchController* a = Holder("A", Vector2(-1.0f, 0.0f), 3);
    WorldTouchController* b = Holder("B", Vector2(1.0f, 0.0f), 0);
    HubEvents().clear();

    // A press selects the solved holder; the tap's repeat marks it.
    TapOn(Vector2(-1.0f, 0.0f));
    EXPECT_EQ(Types(), (std::vector<std::string>{"TargetSelected", "MarkTransform"}));
    EXPECT_EQ(LevelController::Instance()->selectedHeroPiece, a->piece);
    EXPECT_EQ(a->piece->spinDirection, 1) << "highlighted";

    // Pressing B gives A's two listed tokens (code 0); B waits with touch input off until they settle.
    HubEvents().clear();
    // Only two frames pass, so the state is seen in the middle of the flight. The tokens already
    // count for B, one as top and one listed, while B's selection is still pending.
    world->Tap(1, world->PixelOf(Vector2(1.0f, 0.0f)), 3);
    world->Frames(2);
    EXPECT_EQ(a->piece->TokenCount(), 0);
    EXPECT_EQ(b->piece->TopTokenCount(), 1);
    EXPECT_EQ(b->piece->TokenCount(), 1);
    EXPECT_FALSE(TouchTarget::GetInputEnabled().IsTrue()) << "B's press waits for its tokens";
    EXPECT_TRUE(b->selectPending.IsTrue());
    // The pending selection is completed in a frame after the last token lands, hence two more
    // frames before touch input is expected back.
    Settle(b->piece);
    world->Frames(2);
    EXPECT_TRUE(TouchTarget::GetInputEnabled().IsTrue());
    EXPECT_FALSE(b->selectPending.IsTrue());
    EXPECT_EQ(CountOf("TargetDeselected", "A"), 1);
    EXPECT_EQ(CountOf("TargetSelected", "B"), 2) << "at the press and at the selection";
    EXPECT_EQ(CountOf("ObjectSolved", "B"), 1);
    EXPECT_EQ(CountOf("LevelObjectAnnounced", "B"), 1);
    EXPECT_EQ(LevelController::Instance()->selectedHeroPiece, b->piece);
}

// The number in each case name is the refusal code. Codes 4 and 5 show the player a notice, 3 and
// 6 stay silent, and in no case may a token leave the source.
TEST_F(Pieces_WorldTouchController, RefusedGivesPostNoticesOnlyForKindAndFilledTop)
{
    struct Case
    {
        const char* name;
        int32_t sourceTokens;
        int32_t targetTokens;
        bool filtered;
        float targetX;
        int notices;
    };
    const Case cases[] = {
        {"kind mismatch (4)", 3, 0, true, 1.0f, 1},
        {"filled top (5)", 3, 1, false, 1.0f, 1},
        {"nothing to give (3)", 1, 0, false, 1.0f, 0},
        {"out of reach (6)", 3, 0, false, 1.5f, 0},
    };
    for (const Case& c : cases)
    {
        WorldTouchController* source = Holder("source", Vector2(-1.0f, 0.0f), c.sourceTokens);
        WorldTouchController* target = Holder("target", Vector2(c.targetX, 0.0f), c.targetTokens);
        // Targets at x = 1.0 are 2.0 units away and within 2.5. The one at 1.5 is 2.5 units away,
        // and its source is cut to 0.5 so that the distance alone refuses the give.
        source->piece->reach = 2.5f;
        if (c.targetX > 1.2f)
            source->piece->reach = 0.5f;
        if (c.filtered)
        {
            PieceFilter* filter = target->piece->get_gameObject()->AddComponent<PieceFilter>();
            // The source's tokens are of kind 0, so a filter that asks for kind 1 turns them down.
            filter->requiredKind = 1;
            target->piece->filter = filter;
        }
        TapOn(Vector2(-1.0f, 0.0f));
        // Cleared after the selecting tap, so only notices from the second tap are counted.
        HubEvents().clear();
        const int32_t before = source->piece->TokenCount();
        TapOn(Vector2(c.targetX, 0.0f));
        EXPECT_EQ(CountOf("ShowNotice"), c.notices) << c.name;
        EXPECT_EQ(source->piece->TokenCount(), before) << c.name << ": nothing given";
        world->DestroyNow(source->get_gameObject());
        world->DestroyNow(target->get_gameObject());
        // LevelController is shared by the cases; a press it still records on a destroyed holder
        // must not carry over into the next one.
        LevelController::Instance()->pressedTarget = nullptr;
    }
}

TEST_F(Pieces_WorldTouchController, UnsolvePostsItsEventsOnlyForASolvedHolder)
{
    WorldTouchController* never = Holder("never", Vector2(-1.0f, 0.0f), 0);
    // The signal ids are set after the start, so the starts did not post these channels. Giving
    // the unsolved holder an id as well shows that its silence does not come from having no
    // channel.
    never->signalId = 2;
    WorldTouchController* solved = Holder("solved", Vector2(1.0f, 0.0f), 1);
    solved->signalId = 3;
    HubEvents().clear();
    never->Unsolve();
    EXPECT_TRUE(HubEvents().empty()) << "a never-solved holder does not lower the level's count";
    solved->Unsolve();
    EXPECT_EQ(Types(), (std::vector<std::string>{"ObjectUnsolved", "ChannelOff"}));
    EXPECT_EQ(CountOf("ChannelOff", "3"), 1);
    EXPECT_FALSE(solved->IsSolved().IsTrue());
}

TEST_F(Pieces_WorldTouchController, PickingNeedsTheHolderTagAndTheWorldTableAnswersForTheRouter)
{
    WorldTouchController* tagged = Holder("tagged", Vector2(-1.0f, 0.0f), 3);
    WorldTouchController* untagged = Holder("untagged", Vector2(1.0f, 0.0f), 0, 0, false);
    // The return value says whether the object has a controller at all, and the out parameter
    // carries the controller's answer. The plain object further down therefore makes the call
    // itself return false.
    world->Frames(1);
    EXPECT_EQ(WorldTouchController::PickAt(-1.0f, 0.0f), tagged);
    EXPECT_EQ(WorldTouchController::PickAt(1.0f, 0.0f), nullptr) << "no holder tag";
    EXPECT_EQ(WorldTouchController::PickAt(0.0f, 2.0f), nullptr);

    const GameWorldServices* table = GetGameWorldServices();
    ASSERT_NE(table->worldTouchControllerAnswer, nullptr);
    bool answer = false;
    EXPECT_TRUE(table->worldTouchControllerAnswer(tagged->get_gameObject(), &answer));
    EXPECT_TRUE(answer) << "a holder with tokens can be targeted";
    EXPECT_TRUE(table->worldTouchControllerAnswer(untagged->get_gameObject(), &answer));
    EXPECT_FALSE(answer) << "empty, and nothing selected";
    // The selection is set directly, without a tap. The selected piece is 2 units from the
    // untagged one and reaches 2, so the empty holder becomes a valid target.
    LevelController::Instance()->selectedHeroPiece = tagged->piece;
    untagged->piece->radius = 0.5f;
    EXPECT_TRUE(table->worldTouchControllerAnswer(untagged->get_gameObject(), &answer));
    EXPECT_TRUE(answer) << "within the selected piece's reach";
    EXPECT_FALSE(table->worldTouchControllerAnswer(world->MakeObject("plain", Vector2(0.0f, 2.0f)), &answer));

    // Touchability writes both lock flags.
    table->levelObjectSetTouchable(untagged, false);
    // Locking sets the two lowest bits, 1 + 2 = 3, and unlocking clears both.
    EXPECT_EQ(untagged->GetPieceLockFlags(), 3);
    EXPECT_FALSE(untagged->touchTarget->touchEnabled.IsTrue());
    table->levelObjectSetTouchable(untagged, true);
    EXPECT_EQ(untagged->GetPieceLockFlags(), 0);
    EXPECT_TRUE(untagged->touchTarget->touchEnabled.IsTrue());
    EXPECT_EQ(table->pieceItemCount(tagged->piece), 2);
    EXPECT_EQ(table->pieceSecondItemCount(tagged->piece), 1);

    // The level state's view: the piece to count, the starting state to restore.
    GameLevelObjectFacts facts{};
    tagged->id = 7;
    ASSERT_TRUE(table->describeLevelObject(tagged, &facts));
    EXPECT_EQ(facts.id, 7);
    EXPECT_EQ(facts.holder, tagged->piece);
    // The restored count includes the top token: 2 listed + 1 top = 3, while pieceItemCount above
    // reports just the 2 listed.
    EXPECT_EQ(facts.restoredItemCount, 3);
    EXPECT_FALSE(facts.keepsPosition);
    EXPECT_FLOAT_EQ(facts.x, -1.0f);
    EXPECT_FALSE(table->describeLevelObject(tagged->piece, &facts)) << "a piece is no level object";
    WorldTouchController* restored = doubles->MakeHolder("restored", Vector2(0.0f, 1.5f), 0, 0);
    // The state is written before the first frame because the holder builds its tokens at its
    // start. Two tokens of kind 1 become one top and one listed, as with tokens given by
    // MakeHolder.
    table->setLevelObjectState(restored, 2, 1);
    world->Frames(1);
    EXPECT_EQ(restored->piece->TopTokenCount(), 1);
    EXPECT_EQ(restored->piece->TokenCount(), 1);
    EXPECT_EQ(restored->piece->CarriesSpecial(), 1) << "it starts with the restored kind";
}

// The touch input switch is shared by all touch targets. A holder that turned it off and was then
// disabled could not turn it on again in a later frame, so disabling has to do it.
TEST_F(Pieces_WorldTouchController, AHolderDisabledWhileItWaitsGivesTouchInputBack)
{
    WorldTouchController* a = Holder("A", Vector2(-1.0f, 0.0f), 3);
    WorldTouchController* b = Holder("B", Vector2(1.0f, 0.0f), 0);
    TapOn(Vector2(-1.0f, 0.0f));
    world->Tap(1, world->PixelOf(Vector2(1.0f, 0.0f)), 3);
    world->Frames(2);
    // Proves that B is really waiting; otherwise the checks after the disable would pass without
    // testing anything.
    ASSERT_FALSE(TouchTarget::GetInputEnabled().IsTrue());
    // No frame is stepped after this, so input must be back by the time SetActive returns.
    b->get_gameObject()->SetActive(Bool::From(false));
    EXPECT_TRUE(TouchTarget::GetInputEnabled().IsTrue());
    EXPECT_FALSE(b->selectPending.IsTrue());
    (void)a;
}
