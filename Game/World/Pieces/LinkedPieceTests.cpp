// The hero's gathering piece on real frames of the gameplay harness, on a
// harness hero whose action reaches the piece through the hero's piece
// table: the circle growing and shrinking, gathering within the radius
// reached, the edge rule on the holder piece's radius, the holders skipped
// (required after completion with one notice, busy, locked, untagged,
// without a controller), the order of the gathered tokens and the unsolved
// holder, the special kind spreading, the abort's fade, late arrivals after
// a clear, and the handover's carried token.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/LinkedPiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using herotest::HeroDoubles;
using herotest::HeroOptions;
using herotest::HeroParts;
using piecetest::ChildLayoutDouble;
using piecetest::PieceDoubles;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// Counts recorded hub lines whose type is exactly the given one: the type must open the line and
// be followed by its end or a colon, so a longer type that merely starts the same way is not
// counted. The name is searched for anywhere in the line, and an empty name accepts every line of
// the type.
int HeardCount(const std::string& type, const std::string& name = "")
{
    return static_cast<int>(std::count_if(HubEvents().begin(), HubEvents().end(), [&](const std::string& line) {
        return line.rfind(type, 0) == 0 && (line.size() == type.size() || line[type.size()] == ':') &&
               (name.empty() || line.find(name) != std::string::npos);
    }));
}

// The tests read the hero and the piece straight after a Post, with no frame between, so they rely
// on the handlers having run by the time Send returns.
void Post(const char* key)
{
    EventHub::Instance()->Send(WorldEventType(key));
}

// The cast is unchecked, so the list must hold tokens; it serves a piece's tokens list here.
SpriteStateSwitcher* CarriedAt(System::Collections::Generic::List<ManagedObject*>* list, int32_t index)
{
    return static_cast<SpriteStateSwitcher*>(list->get_Item(index));
}

// Builds a world, the piece doubles and the hero doubles anew for each test. A test usually calls
// MakeHeroPiece first, then Holder for what lies around it, and then gathers either through hub
// events, which also run the circle's tweens, or by setting the radius and calling Gather
// directly.
class Pieces_LinkedPiece : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty string means the player started. A failure here ends SetUp and gtest skips the
        // test body, but TearDown still runs; its resets do nothing on pointers that are still
        // null.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        // Token flights start after a random delay, so a fixed seed keeps the frame of each
        // arrival the same from run to run.
        world->SeedRandom(11);
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        world->MakeTouchManager();
        pieces = std::make_unique<PieceDoubles>(*world);
        // The hero doubles receive a plain pointer to the piece doubles, so those must be made
        // first and outlive them.
        doubles = std::make_unique<HeroDoubles>(*world, pieces.get());
        // The hero gathers through the real piece table.
        SetHeroPieceServices(&LinkedPieceHeroServices());
        // HeardCount reads this record. A type missing from the list could give a count of 0 that
        // proves nothing, so add any new type here before counting it.
        world->RecordHubEvents({"ObjectUnsolved", "TokensGathered", "HeroPieceChanged", "ShowNotice"});
    }
    void TearDown() override
    {
        // Released in the reverse order of their making, because the hero doubles point at the
        // piece doubles and both were built on the world.
        doubles.reset();
        pieces.reset();
        world.reset();
    }

    // The hero at (0, -1) with its gathering piece at the origin: four
    // slots, a reach of 2 and an indicator.
    LinkedPiece* MakeHeroPiece(bool carrier = false)
    {
        HeroOptions options;
        options.at = Vector2(0.0f, -1.0f);
        options.body = false;
        options.rig = false;
        options.spriteForm = false;
        options.pieceSlots = 4;
        options.linkedPiece = true;
        options.carrier = carrier;
        hero = doubles->MakeHero(options);
        // The checked cast would give null for a piece of another class; linkedPiece in the
        // options asks for the class needed here.
        LinkedPiece* piece = mr::As<LinkedPiece>(hero.piece);
        indicator = world->MakeObject("Indicator", Vector2(0.0f, 0.0f), piece->get_gameObject());
        // The indicator field holds a component, not an object, so the object's transform stands
        // for it.
        piece->indicator = indicator->get_transform();
        world->Frames(1);
        // Set after the start frame, so the tests' value stands whatever the start did with the
        // field. The circle's scale is the radius divided by this reach: a radius of 1.0 gives
        // 0.5.
        piece->reach = 2.0f;
        return piece;
    }

    // A started holder; its piece's radius (a circle collider the piece
    // reads at start) when above 0, and a box of the size.
    WorldTouchController* Holder(const char* name, Vector2 at, int32_t tokens, int32_t kind = 0, float pieceRadius = 0.0f,
                                 float boxSize = 0.8f, bool tagged = true)
    {
        WorldTouchController* holder = pieces->MakeHolder(name, at, tokens, kind, tagged);
        // The box decides whether the overlap query meets the holder at all, while the piece's own
        // radius decides whether it then counts as inside. Keeping the two sizes apart lets a test
        // vary one without the other.
        holder->GetComponent<QuarnEngine::BoxCollider2D>()->set_size(Vector2(boxSize, boxSize));
        if (pieceRadius > 0.0f)
            holder->piece->get_gameObject()->AddComponent<QuarnEngine::CircleCollider2D>()->set_radius(pieceRadius);
        // The circle collider above has to exist before this frame, in which the piece starts and
        // reads its radius.
        world->Frames(1);
        return holder;
    }

    // Waits until no gathered token is still in flight. The limit of 100 frames, 2 s at 0.02 s
    // each, keeps a lost arrival from hanging the test; the loop then ends without a failure of
    // its own, so callers check the outcome.
    void Settle(InteractivePiece* piece)
    {
        for (int i = 0; i < 100 && piece->pendingCount > 0; ++i)
            world->Frames(1);
    }

    // Returns the layout's tokens in slot order, which can differ from the piece's own list. A
    // piece with no layout, or one of another class than the double, gives an empty result.
    std::vector<ManagedObject*> Placed(InteractivePiece* piece)
    {
        std::vector<ManagedObject*> placed;
        ChildLayoutDouble* layout = mr::As<ChildLayoutDouble>(piece->layout);
        for (int32_t i = 0; layout != nullptr && i < layout->placed->get_Count(); ++i)
            placed.push_back(layout->placed->get_Item(i));
        return placed;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<PieceDoubles> pieces;
    std::unique_ptr<HeroDoubles> doubles;
    HeroParts hero;
    QuarnEngine::GameObject* indicator = nullptr;
};
}  // namespace

// Runs the whole action through hub events: start, a partly grown circle, end, shrink and
// arrivals.
TEST_F(Pieces_LinkedPiece, AnActionEndedBeforeTheCircleGrewGathersOnlyWithinTheRadiusReached)
{
    LinkedPiece* piece = MakeHeroPiece();
    EXPECT_TRUE(piece->get_transform()->get_localScale() == Vector3(0.0f, 0.0f, 0.0f)) << "the circle is hidden after start";
    EXPECT_TRUE(piece->levelPending.IsTrue());
    // Its own awake takes no filter, even beside one.
    QuarnEngine::GameObject* filtered = world->MakeObject("Filtered", Vector2(9.0f, 9.0f));
    filtered->AddComponent<PieceFilter>();
    EXPECT_EQ(filtered->AddComponent<LinkedPiece>()->filter, nullptr);
    // Neither holder's piece has a radius, so the plain distance counts: this one is inside from a
    // radius of 0.6, the far one only from 1.6. Stopping the growth between the two separates
    // them.
    WorldTouchController* near = Holder("Near", Vector2(0.6f, 0.0f), 2);
    WorldTouchController* far = Holder("Far", Vector2(1.6f, 0.0f), 2);

    Post("HeroActionStart");
    EXPECT_TRUE(indicator->get_activeSelf().IsTrue());
    // Stops at the first frame that reaches 0.8. Fifty frames make 1 s, the full time of the
    // growth, so the loop cannot run on if the circle fails to grow.
    for (int i = 0; i < 50 && piece->gatherRadius < 0.8f; ++i)
        world->Frames(1);
    const float reached = piece->gatherRadius;
    ASSERT_GE(reached, 0.8f);
    ASSERT_LT(reached, 1.6f) << "the circle has not grown past the far holder";
    const Vector3 scale = piece->get_transform()->get_localScale();
    EXPECT_FLOAT_EQ(scale.x, reached / 2.0f);
    EXPECT_FLOAT_EQ(scale.y, reached / 2.0f);
    EXPECT_FLOAT_EQ(scale.z, 0.3f);
    EXPECT_EQ(piece->spinDirection, 0) << "the action selects the piece";

    Post("HeroActionEnd");
    EXPECT_FALSE(indicator->get_activeSelf().IsTrue());
    // Tokens are listed as soon as they are gathered, while still flying; pendingCount tells how
    // many have yet to arrive. Both are therefore 2 here, before any further frame.
    EXPECT_EQ(piece->TokenCount(), 2);
    EXPECT_EQ(piece->pendingCount, 2);
    // A holder made with several tokens keeps one on top and the others in its list, so both
    // counts are needed to show it empty.
    EXPECT_EQ(near->piece->TokenCount() + near->piece->TopTokenCount(), 0);
    EXPECT_EQ(far->piece->TokenCount() + far->piece->TopTokenCount(), 2) << "the far holder is outside the radius reached";
    EXPECT_TRUE(far->IsSolved().IsTrue());
    EXPECT_EQ(HeardCount("TokensGathered"), 1);
    EXPECT_EQ(piece->foundHolders->get_Count(), 0);

    // The circle shrinks at 3 units a second and is hidden at its end.
    world->Frames(static_cast<int>(reached / 3.0f / 0.02f) + 3);
    // For a radius of 0.8 the shrink takes 0.8 / 3 = 0.267 s, or 13 whole frames of 0.02 s. The 3
    // added frames cover the fraction the cast drops and leave some slack.
    EXPECT_TRUE(piece->get_transform()->get_localScale() == Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(piece->gatherRadius, 0.0f);
    EXPECT_EQ(piece->spinDirection, -1);
    EXPECT_EQ(piece->spriteRenderer->get_color().a, 0.0f);

    Settle(piece);
    EXPECT_EQ(piece->pendingCount, 0);
    // One event for two arrivals: it marks the end of the gathering, not each token.
    EXPECT_EQ(HeardCount("HeroPieceChanged"), 1);
}

// A holder is inside when its distance less its piece's radius is at most the gather radius, with
// equality counting as inside.
TEST_F(Pieces_LinkedPiece, TheEdgeRuleUsesTheHolderPiecesRadiusAndBrokenOrUntaggedHoldersAreSkipped)
{
    LinkedPiece* piece = MakeHeroPiece();
    // Three holders 1.5 from the piece, boxes large enough to overlap any
    // circle of radius 1: only their pieces' radii tell them apart.
    WorldTouchController* touching = Holder("Touching", Vector2(1.5f, 0.0f), 1, 0, 0.5f, 1.4f);
    // 1.5 - 0.4 = 1.1 lies outside a circle of 1.0. The box is 1.4 wide, so its near side is 0.8
    // from the centre and the query still meets it.
    WorldTouchController* short1 = Holder("ShortByTenth", Vector2(-1.5f, 0.0f), 1, 0, 0.4f, 1.4f);
    WorldTouchController* bare = Holder("NoRadius", Vector2(0.0f, 1.5f), 1, 0, 0.0f, 1.4f);
    WorldTouchController* untagged = Holder("Untagged", Vector2(0.5f, 0.5f), 1, 0, 0.0f, 0.8f, false);
    world->MakeBox("Stray", Vector2(-0.5f, 0.5f), Vector2(0.4f, 0.4f), "PieceLayer", "HolderTag");
    // Cleared after the setup, so that the count below holds only what the gathering logs.
    gameplaytest::LoggedErrors().clear();

    piece->SetGatherRadius(1.0f);
    piece->Gather();
    EXPECT_EQ(touching->piece->TopTokenCount(), 0) << "d - radius = 1.0 touches the circle";
    EXPECT_EQ(short1->piece->TopTokenCount(), 1);
    EXPECT_EQ(bare->piece->TopTokenCount(), 1);
    EXPECT_EQ(untagged->piece->TopTokenCount(), 1) << "a collider without the holder tag";
    EXPECT_EQ(piece->TokenCount(), 1);
    // Checked before the second gathering, which meets the same stray box again.
    ASSERT_EQ(gameplaytest::LoggedErrors().size(), 1u) << "the holder-tagged object without a controller";
    EXPECT_NE(gameplaytest::LoggedErrors()[0].find(std::string(kLinkedPieceNoControllerText) + "Stray"), std::string::npos);

    // Exactly the 1.1 that the second holder needs, while the one without a radius still lies at
    // 1.5.
    piece->SetGatherRadius(1.1f);
    piece->Gather();
    EXPECT_EQ(short1->piece->TopTokenCount(), 0);
    EXPECT_EQ(bare->piece->TopTokenCount(), 1);
    EXPECT_EQ(piece->TokenCount(), 2);
    EXPECT_EQ(HeardCount("ObjectUnsolved", "Touching"), 1) << "an emptied holder is left untouched by the second gathering";
}

// All five holders are within the radius of 2.0, the farthest at about 1.27, so only their state
// can keep them from giving.
TEST_F(Pieces_LinkedPiece, RequiredHoldersAfterCompletionKeepTheirTokensWithOneNoticeAndBusyOrLockedOnesAreSkipped)
{
    LinkedPiece* piece = MakeHeroPiece();
    WorldTouchController* requiredA = Holder("RequiredA", Vector2(0.8f, 0.0f), 2);
    WorldTouchController* requiredB = Holder("RequiredB", Vector2(-0.8f, 0.0f), 1);
    requiredA->isRequired = Bool::From(true);
    requiredB->isRequired = Bool::From(true);
    WorldTouchController* plain = Holder("Plain", Vector2(0.0f, 0.9f), 1);
    WorldTouchController* busy = Holder("Busy", Vector2(0.9f, 0.9f), 1);
    // Set by hand to look like a piece with a token still in flight; no real arrival will lower
    // it.
    busy->piece->pendingCount = 1;
    WorldTouchController* locked = Holder("Locked", Vector2(-0.9f, 0.9f), 1);
    locked->SetPieceLockFlags(kPieceNoGather);
    // Keeps the event's argument too, so the check below can prove both which notice was shown and
    // that two required holders caused just one. It must exist before the gathering sends it.
    herotest::HubArgumentRecorder notices({"ShowNotice"});

    // The level's completion ends the pending state through the hero.
    hero.hero->ClearPiecePending();
    // Proves that the hero's call reached the piece through the table. Required holders refuse
    // only in a completed level, so this has to come before the gathering.
    EXPECT_FALSE(piece->levelPending.IsTrue());
    piece->SetGatherRadius(2.0f);
    piece->Gather();
    EXPECT_EQ(requiredA->piece->TopTokenCount() + requiredA->piece->TokenCount(), 2);
    EXPECT_EQ(requiredB->piece->TopTokenCount(), 1);
    EXPECT_TRUE(requiredA->IsSolved().IsTrue());
    EXPECT_EQ(busy->piece->TopTokenCount(), 1);
    EXPECT_EQ(locked->piece->TopTokenCount(), 1);
    EXPECT_EQ(plain->piece->TopTokenCount(), 0);
    EXPECT_EQ(piece->TokenCount(), 1);
    EXPECT_EQ(herotest::HubArgumentRecorder::Heard(), (std::vector<std::string>{std::string("ShowNotice:") + kNoticeRequiredHolder}));
    EXPECT_EQ(HeardCount("ObjectUnsolved"), 1);
}

TEST_F(Pieces_LinkedPiece, ATopTokenAndTwoListedComeListedFirstAndTheHolderIsUnsolvedAndReleased)
{
    LinkedPiece* piece = MakeHeroPiece();
    WorldTouchController* holder = Holder("Three", Vector2(0.7f, 0.0f), 3);
    // Has no tokens and lies about 5.7 from the piece, far outside the circle, so its release
    // below does not come from being gathered.
    WorldTouchController* pressed = Holder("Pressed", Vector2(4.0f, 4.0f), 0);
    ASSERT_TRUE(holder->IsSolved().IsTrue());
    // Noted before the gathering, which empties the holder's lists. The listed tokens come first
    // in their order and the top token last.
    const std::vector<ManagedObject*> expected = {holder->piece->tokens->get_Item(0), holder->piece->tokens->get_Item(1),
                                                  holder->piece->topTokens->get_Item(0)};
    pressed->touchTarget->Press();
    ASSERT_EQ(LevelController::Instance()->pressedTarget, pressed->touchTarget);

    piece->SetGatherRadius(1.0f);
    piece->Gather();
    std::vector<ManagedObject*> carried;
    for (int32_t i = 0; i < piece->TokenCount(); ++i)
        carried.push_back(piece->tokens->get_Item(i));
    EXPECT_EQ(carried, expected);
    EXPECT_EQ(Placed(piece), expected) << "the layout's slots in the same order";
    EXPECT_EQ(mr::StringToUtf8(CarriedAt(piece->tokens, 2)->get_transform()->GetParent()->get_gameObject()->get_name()), "HeroPiece/slot2");
    EXPECT_EQ(CarriedAt(piece->tokens, 0)->GetSortingOrder(), 55) << "the hero re-applies its piece's sorting";
    EXPECT_EQ(holder->piece->TokenCount() + holder->piece->TopTokenCount(), 0);
    EXPECT_FALSE(holder->IsSolved().IsTrue());
    EXPECT_EQ(HeardCount("ObjectUnsolved", "Three"), 1);
    EXPECT_EQ(HeardCount("TokensGathered"), 1);
    EXPECT_FALSE(pressed->touchTarget->IsPressed().IsTrue()) << "the pressed unsolved holder is released";
    EXPECT_EQ(LevelController::Instance()->pressedTarget, nullptr);

    Settle(piece);
    EXPECT_EQ(HeardCount("HeroPieceChanged"), 1);
    // Arrived at their slots' origins, they drift within 0.15 of them.
    for (int32_t i = 0; i < 3; ++i)
    {
        const Vector3 at = CarriedAt(piece->tokens, i)->get_transform()->get_localPosition();
        EXPECT_LE(at.x * at.x + at.y * at.y, 0.15f * 0.15f + 1e-6f) << i;
    }
}

// The special kind is noted in gatheredSpecial at the gathering, but given to the plain tokens
// only at the last arrival, which also clears the note for the next gathering.
TEST_F(Pieces_LinkedPiece, OneSpecialTokenAmongThreeMakesEveryCarriedTokenSpecialAfterTheLastArrival)
{
    LinkedPiece* piece = MakeHeroPiece();
    Holder("Plain", Vector2(0.7f, 0.0f), 2, 0);
    Holder("Special", Vector2(-0.7f, 0.0f), 1, 1);
    piece->SetGatherRadius(1.0f);
    piece->Gather();
    ASSERT_EQ(piece->TokenCount(), 3);
    EXPECT_TRUE(piece->gatheredSpecial.IsTrue());
    int plain = 0;
    for (int32_t i = 0; i < 3; ++i)
        plain += CarriedAt(piece->tokens, i)->GetState() == 0 ? 1 : 0;
    EXPECT_EQ(plain, 2) << "the kinds change only when the last token arrives";

    Settle(piece);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(CarriedAt(piece->tokens, i)->GetState(), 1) << i;
    EXPECT_FALSE(piece->gatheredSpecial.IsTrue());
    EXPECT_EQ(HeardCount("HeroPieceChanged"), 1);
}

TEST_F(Pieces_LinkedPiece, AnAbortFadesTheCircleOutGrowingByAThirdOfTheAlphaLostAndGathersNothing)
{
    LinkedPiece* piece = MakeHeroPiece();
    WorldTouchController* holder = Holder("InRange", Vector2(0.5f, 0.0f), 1);
    Post("HeroActionStart");
    // 0.6 s into a growth of 1 s, so the abort meets a circle that is still growing and has tweens
    // to stop.
    world->Frames(30);
    const float startScale = piece->get_transform()->get_localScale().x;
    ASSERT_GT(startScale, 0.0f);

    Post("HeroActionAbort");
    EXPECT_FALSE(indicator->get_activeSelf().IsTrue());
    ASSERT_NE(piece->fadeRoutine, nullptr);
    // 0.2 s, half of the 0.4 s fade, so the alpha must lie strictly between 1 and 0.
    world->Frames(10);
    const float alpha = piece->spriteRenderer->get_color().a;
    EXPECT_GT(alpha, 0.0f);
    EXPECT_LT(alpha, 1.0f);
    // The growth is added to the scale the abort found: at an alpha of 0.4 the circle is larger by
    // 0.6 / 3 = 0.2.
    EXPECT_NEAR(piece->get_transform()->get_localScale().x, startScale + (1.0f - alpha) / 3.0f, 1e-5f);
    EXPECT_GT(piece->gatherRadius, 0.0f) << "the tweens stopped: the radius stays where it was";

    // Together with the 10 frames before this makes 0.5 s, past the end of the fade.
    world->Frames(15);
    EXPECT_TRUE(piece->get_transform()->get_localScale() == Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(piece->spriteRenderer->get_color().a, 0.0f);
    EXPECT_EQ(piece->fadeRoutine, nullptr);
    EXPECT_EQ(holder->piece->TopTokenCount(), 1);
    EXPECT_EQ(piece->TokenCount(), 0);
    EXPECT_EQ(HeardCount("TokensGathered"), 0);

    // A new action stops nothing left over and grows from 0 again.
    Post("HeroActionStart");
    // Read before any frame: the abort left the radius above 0, so the start itself must put it
    // back.
    EXPECT_EQ(piece->gatherRadius, 0.0f);
    EXPECT_EQ(piece->spriteRenderer->get_color().a, 20.0f / 255.0f) << "the selection's fade-in starts";
    world->Frames(3);
    EXPECT_GT(piece->gatherRadius, 0.0f);
}

TEST_F(Pieces_LinkedPiece, ArrivalsAfterTheTokensWereClearedChangeNothing)
{
    LinkedPiece* piece = MakeHeroPiece();
    Holder("Two", Vector2(0.7f, 0.0f), 2, 1);
    piece->SetGatherRadius(1.0f);
    piece->Gather();
    ASSERT_EQ(piece->pendingCount, 2);
    // Both tokens are still in flight, so their arrivals come after the list has been emptied.
    piece->ClearTokens();
    world->Frames(90);
    EXPECT_EQ(piece->pendingCount, 0) << "never below 0";
    EXPECT_EQ(HeardCount("HeroPieceChanged"), 0);
    // The holder's tokens were special, and the flag is cleared only by the last arrival of a
    // listed token. That it is still set shows the end was not reached.
    EXPECT_TRUE(piece->gatheredSpecial.IsTrue()) << "no arrival ran its end";

    // The shrink's end only hides a circle whose radius is back at 0.
    piece->SetGatherRadius(0.5f);
    // Called while the radius is 0.5, as if a new growth had begun before the old shrink reported
    // its end. The scale must stay at 0.5 / 2 = 0.25.
    piece->OnShrinkDone();
    EXPECT_FLOAT_EQ(piece->get_transform()->get_localScale().x, 0.25f);
}

// Follows one token from the layout to the hero's carrier, then checks that list and layout agree
// on what is left.
TEST_F(Pieces_LinkedPiece, TheHandoverTakesTheFirstLaidOutTokenAndItsEndTransfersItAndLaysTheRestOutAgain)
{
    LinkedPiece* piece = MakeHeroPiece(true);
    EXPECT_FALSE(piece->FinishTransfer().IsTrue()) << "an empty layout transfers nothing";
    EXPECT_EQ(piece->GetCarried(), nullptr);
    Holder("Two", Vector2(0.7f, 0.0f), 2);
    piece->SetGatherRadius(1.0f);
    piece->Gather();
    Settle(piece);
    SpriteStateSwitcher* first = CarriedAt(piece->tokens, 0);
    SpriteStateSwitcher* second = CarriedAt(piece->tokens, 1);
    ASSERT_EQ(piece->GetCarried(), first);

    Post("HandoverStart");
    ASSERT_EQ(hero.carrier->taken, first);
    // The carry is finished before the end event, which then takes the token out of both the
    // layout and the list.
    hero.carrier->FinishCarry();
    Post("HandoverEnd");
    EXPECT_EQ(piece->TokenCount(), 1);
    EXPECT_EQ(CarriedAt(piece->tokens, 0), second);
    // The second token moves up from slot 1 to slot 0, so the next handover again finds its token
    // in the first slot.
    EXPECT_EQ(Placed(piece), (std::vector<ManagedObject*>{second})) << "laid out again from the first slot";
    EXPECT_EQ(mr::StringToUtf8(second->get_transform()->GetParent()->get_gameObject()->get_name()), "HeroPiece/slot0");
}
