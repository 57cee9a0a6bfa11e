// The tutorial sprite fades on real frames of the gameplay harness, with
// TokensGathered, PairClosed, StoryEnded and the actor flag's messages
// driven through the hub and HudActionEnabled recorded there: the visible
// rule (0.9 is not faded, 0.91 is), the reactions by the hero's token count
// (1 to 4), the fade-by-hero's pair and control, the story-piece fade with
// and without its flag, and the sequential fader's keys. A guide sequence
// counts as stepped when its marker shows.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Gates/TutorialFades.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/CanvasGroupSequence.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using QuarnEngine::SpriteRenderer;
using QuarnEngine::Vector2;

namespace
{
// The story pieces the tests' reader knows, with their line sets.
std::map<ManagedObject*, int32_t>& StoryPieces()
{
    // The reader is a plain function pointer and can carry no fixture with it, so the map is a
    // static that outlives each test. SetUp and TearDown both empty it.
    static std::map<ManagedObject*, int32_t> pieces;
    return pieces;
}

// Follows the reader's contract: false for an object that is not in the map, with lineSet left
// untouched, and true with the line set written otherwise.
bool ReadStoryPieceDouble(ManagedObject* teller, int32_t* lineSet)
{
    const auto found = StoryPieces().find(teller);
    if (found == StoryPieces().end())
        return false;
    *lineSet = found->second;
    return true;
}

// Recorded events read as name, colon, value. The tests compare the whole list, so an event posted
// twice fails as surely as a missing one.
const std::vector<std::string> kHudOff = {"HudActionEnabled:0"};
const std::vector<std::string> kNoHud = {};

class World_TutorialFades : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // When this fails, the test body is skipped but TearDown still runs; it then resets
        // pointers that are still null.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        // Both doubles are built on the world, and the heroes also take the pieces, so the order
        // here is world, pieces, heroes. TearDown releases them in reverse.
        pieces = std::make_unique<piecetest::PieceDoubles>(*world);
        heroes = std::make_unique<herotest::HeroDoubles>(*world, pieces.get());
        herotest::HeroOptions options;
        options.body = false;
        options.rig = false;
        options.pieceSlots = 4;
        parts = heroes->MakeHero(options);
        // The level object that the guides refer to by id 5. It is registered with the level
        // controller here, before a test makes a guide.
        holder = pieces->MakeHolder("Holder5", Vector2(3.0f, 0.0f), 0, 0);
        holder->id = 5;
        LevelController::Instance()->RegisterLevelObject(holder);
        world->Frames(1);
        // Recording begins after the hero and holder have had their frame, so their setup leaves
        // nothing in the list.
        world->RecordHubEvents({"HudActionEnabled", "PairClosed"});
        // The reader is global to the program, so the one found here is kept and put back by
        // TearDown; otherwise a later test would read through this file's double.
        readerBefore = GetStoryPieceLineSetReader();
        SetStoryPieceLineSetReader(&ReadStoryPieceDouble);
        StoryPieces().clear();
    }
    void TearDown() override
    {
        SetStoryPieceLineSetReader(readerBefore);
        StoryPieces().clear();
        heroes.reset();
        pieces.reset();
        world.reset();
    }

    // Confirms the count through the hero's own getter, which is the one the fades read, so a
    // wrong setup shows here and not as a puzzling fade result.
    void HoldTokens(int32_t count)
    {
        parts.piece->SetupTokens(count, 0);
        ASSERT_EQ(parts.hero->GetPieceTokenCount(), count);
    }

    SpriteRenderer* MakeSprite(const char* name, float alpha)
    {
        SpriteRenderer* sprite = world->MakeObject(name, Vector2(0.0f, 3.0f))->AddComponent<SpriteRenderer>();
        SetAlpha(sprite, alpha);
        return sprite;
    }
    static void SetAlpha(SpriteRenderer* sprite, float alpha) { sprite->set_color(QuarnEngine::Color(1.0f, 1.0f, 1.0f, alpha)); }
    static float Alpha(SpriteRenderer* sprite) { return sprite->get_color().a; }

    // A guide from the hero to holder 5; stepped once its marker shows.
    CanvasGroupSequence* MakeGuide(const char* name)
    {
        CanvasGroupSequence* guide = world->MakeObject(name, Vector2(0.0f, 0.0f))->AddComponent<CanvasGroupSequence>();
        // The marker is switched off at once, because Stepped reads nothing but the marker's own
        // active flag.
        guide->marker = world->MakeObject((std::string(name) + "Marker").c_str(), Vector2(0.0f, 0.0f));
        guide->marker->SetActive(Bool::From(false));
        guide->ids->Add(-1);
        guide->ids->Add(5);
        return guide;
    }
    static bool Stepped(CanvasGroupSequence* guide) { return guide->marker->get_activeSelf().IsTrue(); }
    // Re-arms a guide, so that a later Stepped reports a new step and not one left over from
    // before.
    static void Unstep(CanvasGroupSequence* guide) { guide->marker->SetActive(Bool::From(false)); }

    // The object is active, so the component is enabled as soon as it is added, while its start
    // waits for the next frame. Tests fill the fields in between. A component that needs its
    // fields on enable cannot be made this way; see the story fade's test.
    template<class C>
    C* MakeFade(const char* name)
    {
        return world->MakeObject(name, Vector2(0.0f, 0.0f))->AddComponent<C>();
    }

    // Clears the record first, so the list holds only what this one event caused. Dispatch is
    // synchronous, so HudActionEnabled can be checked right after the call, while fades still need
    // frames.
    static void Gathered()
    {
        HubEvents().clear();
        EventHub::Instance()->Send(WorldEventType("TokensGathered"));
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<piecetest::PieceDoubles> pieces;
    std::unique_ptr<herotest::HeroDoubles> heroes;
    herotest::HeroParts parts;
    WorldTouchController* holder = nullptr;
    StoryPieceLineSetReader readerBefore = nullptr;
};
}  // namespace

TEST_F(World_TutorialFades, AHintAboveNineTenthsIsVisibleAndTheFadeOnEventPostsOnEveryGathering)
{
    struct Case
    {
        float alpha;
        float after;
    };
    // 0.9 is not faded, 0.91 is; a hidden hint stays hidden.
    const Case cases[] = {{0.9f, 0.9f}, {0.91f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    // With no tokens held, any reaction below shows that this component does not ask for a count.
    HoldTokens(0);
    for (const Case& c : cases)
    {
        SpriteFadeOnEvent* fade = MakeFade<SpriteFadeOnEvent>("Fade");
        fade->hintSprite = MakeSprite("Hint", c.alpha);
        fade->sequence = MakeGuide("Guide");
        world->Frames(1);
        EXPECT_TRUE(Stepped(fade->sequence)) << "its start steps its sequence";
        Gathered();
        // Expected for each alpha, also for the hints that do not fade: switching the HUD action
        // off does not depend on the hint being visible.
        EXPECT_EQ(HubEvents(), kHudOff) << "with no token count asked, alpha " << c.alpha;
        // Enough frames to see a 0.5 s fade through, so the final alpha can be compared exactly.
        // The sequential fader's test finds such a fade still under way after 12 frames.
        world->Frames(26);
        EXPECT_EQ(Alpha(fade->hintSprite), c.after) << c.alpha;
        // A component left alive would hear the next case's event as well and post a second
        // HudActionEnabled, and the comparison with the one-entry list would fail.
        world->DestroyNow(fade->get_gameObject());
    }

    // The B form asks for two tokens first, with the same rule.
    HoldTokens(2);
    for (const Case& c : cases)
    {
        SpriteFadeOnEventB* fade = MakeFade<SpriteFadeOnEventB>("FadeB");
        fade->hintSprite = MakeSprite("Hint", c.alpha);
        // Both sequences are left empty here. The start and the reaction have to skip them, which
        // the check for logged exceptions at the end confirms.
        world->Frames(1);
        Gathered();
        world->Frames(26);
        EXPECT_EQ(Alpha(fade->hintSprite), c.after) << c.alpha;
        world->DestroyNow(fade->get_gameObject());
    }
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_TutorialFades, TheTokenCountDecidesTheListenersAndTheBForm)
{
    // Each of the three guides has its own marker, so the start's two steps and the event's one
    // can be told apart.
    HeroEventListener* listener = MakeFade<HeroEventListener>("Listener");
    listener->firstSequence = MakeGuide("First");
    listener->secondSequence = MakeGuide("Second");
    listener->thirdSequence = MakeGuide("Third");
    world->Frames(1);
    EXPECT_TRUE(Stepped(listener->firstSequence)) << "its start steps the second and the first sequence";
    EXPECT_TRUE(Stepped(listener->secondSequence));
    EXPECT_FALSE(Stepped(listener->thirdSequence));
    for (int32_t tokens = 1; tokens <= 4; ++tokens)
    {
        HoldTokens(tokens);
        // The third guide would stay marked from the previous count. Hiding its marker makes each
        // count prove its own step.
        Unstep(listener->thirdSequence);
        Gathered();
        // The limit is 2 or more, not exactly 2: count 1 does nothing, while 2, 3 and 4 all act.
        const bool acts = tokens >= 2;
        EXPECT_EQ(Stepped(listener->thirdSequence), acts) << tokens;
        EXPECT_EQ(HubEvents(), acts ? kHudOff : kNoHud) << tokens;
    }
    // Gone before the next part, because with 2 or more tokens it would add its own
    // HudActionEnabled to the one expected from the B form.
    world->DestroyNow(listener->get_gameObject());

    SpriteFadeOnEventB* fade = MakeFade<SpriteFadeOnEventB>("FadeB");
    fade->hintSprite = MakeSprite("Hint", 1.0f);
    fade->sequence = MakeGuide("Sequence");
    fade->nextSequence = MakeGuide("Next");
    world->Frames(1);
    EXPECT_TRUE(Stepped(fade->sequence));
    EXPECT_FALSE(Stepped(fade->nextSequence));
    for (int32_t tokens = 1; tokens <= 4; ++tokens)
    {
        HoldTokens(tokens);
        // Back to fully visible for each count. For count 1 the alpha must still be 1 after the
        // frames, and for 2 to 4 a visible hint is what allows the fade-out to start.
        SetAlpha(fade->hintSprite, 1.0f);
        Unstep(fade->nextSequence);
        Gathered();
        world->Frames(26);
        const bool acts = tokens >= 2;
        EXPECT_EQ(Alpha(fade->hintSprite), acts ? 0.0f : 1.0f) << tokens;
        EXPECT_EQ(Stepped(fade->nextSequence), acts) << tokens;
        EXPECT_EQ(HubEvents(), acts ? kHudOff : kNoHud) << tokens;
    }
    // Disabled, it no longer hears the hub.
    fade->set_enabled(Bool::From(false));
    // The hero still holds 4 tokens from the loop and the hint is visible again, so being disabled
    // is the only reason left for nothing to happen.
    SetAlpha(fade->hintSprite, 1.0f);
    Gathered();
    world->Frames(26);
    EXPECT_EQ(Alpha(fade->hintSprite), 1.0f);
    EXPECT_EQ(HubEvents(), kNoHud);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_TutorialFades, TheFadeByHeroFollowsTheTokenCountAndItsOwnPair)
{
    SpriteFadeByHero* fade = MakeFade<SpriteFadeByHero>("ByHero");
    // Alpha 0.5 is neither end of a fade, so the 0 seen after one frame has to come from the
    // start's hiding and the 1 seen later from its fade-in.
    fade->firstSprite = MakeSprite("First", 0.5f);
    fade->secondSprite = MakeSprite("Second", 0.5f);
    fade->sequence = MakeGuide("Sequence");
    QuarnEngine::GameObject* panel = world->MakeObject("PairPanel", Vector2(0.0f, 2.0f));
    fade->pair = world->MakeObject("Pair", Vector2(0.0f, 2.0f))->AddComponent<ShowHidePair>();
    // The pair shows and hides this panel, so the panel's active flag tells the test whether the
    // pair is open.
    fade->pair->otherPart = panel->get_transform();
    world->Frames(1);
    EXPECT_EQ(Alpha(fade->firstSprite), 0.0f) << "its start hides both at once, then fades them in";
    world->Frames(26);
    EXPECT_EQ(Alpha(fade->firstSprite), 1.0f);
    EXPECT_EQ(Alpha(fade->secondSprite), 1.0f);
    EXPECT_FALSE(panel->get_activeSelf().IsTrue()) << "the pair starts hidden";

    struct Case
    {
        int32_t tokens;
        float first, second;
        bool pairShown;
    };
    // Three tokens come last, because that case opens the pair and takes the hero's control, and
    // the steps after the loop need both in that state. Counts 4 and 0 show that the cases match
    // exact numbers: 4 is not treated as 3 or more.
    const Case cases[] = {{1, 1.0f, 0.0f, false}, {2, 0.0f, 1.0f, false}, {4, 1.0f, 1.0f, false}, {0, 1.0f, 1.0f, false},
                          {3, 0.0f, 0.0f, true}};
    for (const Case& c : cases)
    {
        HoldTokens(c.tokens);
        // The previous case may have left a sprite at 0, for example the second one after count 1.
        // Both go back to 1, so that each fade-out has a visible sprite to act on.
        SetAlpha(fade->firstSprite, 1.0f);
        SetAlpha(fade->secondSprite, 1.0f);
        Gathered();
        world->Frames(26);
        EXPECT_EQ(Alpha(fade->firstSprite), c.first) << c.tokens;
        EXPECT_EQ(Alpha(fade->secondSprite), c.second) << c.tokens;
        EXPECT_EQ(panel->get_activeSelf().IsTrue(), c.pairShown) << c.tokens;
        // PairClosed is recorded too, so the exact match also shows that opening the pair does not
        // post its closing.
        EXPECT_EQ(HubEvents(), c.pairShown ? kHudOff : kNoHud) << c.tokens;
        EXPECT_EQ(parts.hero->HasControl().IsTrue(), !c.pairShown) << "three tokens take the hero's control";
    }

    // Another pair's closing changes nothing.
    ShowHidePair* other = world->MakeObject("OtherPair", Vector2(0.0f, 2.0f))->AddComponent<ShowHidePair>();
    other->otherPart = world->MakeObject("OtherPanel", Vector2(0.0f, 2.0f))->get_transform();
    world->Frames(1);
    // Posts PairClosed with the other pair as its data. The component compares that with its own
    // pair, so the control stays taken and the guide unstepped.
    other->Close();
    EXPECT_FALSE(parts.hero->HasControl().IsTrue());
    EXPECT_FALSE(Stepped(fade->sequence));
    // Its own pair's closing gives the control back and steps its sequence.
    HubEvents().clear();
    fade->pair->Close();
    // An assertion and not an expectation, because the next line indexes the list. The single
    // entry also shows that the closing does not switch the HUD action back on.
    ASSERT_EQ(HubEvents().size(), 1u);
    // Looks for the name at position 0 only, since the recorded text may go on with the event's
    // data.
    EXPECT_EQ(HubEvents()[0].rfind("PairClosed", 0), 0u);
    // No frame has passed since Close: the control and the step both come back within the
    // synchronous dispatch.
    EXPECT_TRUE(parts.hero->HasControl().IsTrue());
    EXPECT_TRUE(Stepped(fade->sequence));
    EXPECT_FALSE(panel->get_activeSelf().IsTrue());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_TutorialFades, TheStoryFadeShowsForLineSetZeroUntilItsFlagIsSet)
{
    QuarnEngine::GameObject* object = world->MakeObject("StoryFade", Vector2(0.0f, 0.0f));
    // FadeOnEvent hides its sprites when it is enabled, not at its start. The object stays
    // inactive until the sprites are assigned; enabled earlier, it would find both fields empty
    // and hide nothing.
    object->SetActive(Bool::From(false));
    FadeOnEvent* fade = object->AddComponent<FadeOnEvent>();
    // Sits on the same object as the fade, since the flag's message is what reaches
    // OnActorFlagChanged there.
    ActorFlag* flag = object->AddComponent<ActorFlag>();
    fade->firstSprite = MakeSprite("First", 1.0f);
    fade->secondSprite = MakeSprite("Second", 1.0f);
    object->SetActive(Bool::From(true));
    // Checked without a frame in between, because the hiding is immediate and not a fade.
    EXPECT_EQ(Alpha(fade->firstSprite), 0.0f) << "enabling hides both at once";
    EXPECT_EQ(Alpha(fade->secondSprite), 0.0f);

    QuarnEngine::GameObject* pieceZero = world->MakeObject("PieceZero", Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* pieceOne = world->MakeObject("PieceOne", Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* teller = world->MakeObject("Teller", Vector2(0.0f, 0.0f));
    // The object itself is the key, and the same pointer is later sent as the event's data, so the
    // reader finds it by identity.
    StoryPieces()[pieceZero] = 0;
    StoryPieces()[pieceOne] = 1;
    auto storyEnded = [](ManagedObject* data) { EventHub::Instance()->SendWithData(WorldEventType("StoryEnded"), data); };

    // A storyteller, a story told with another line set and no data change nothing.
    for (ManagedObject* data : {static_cast<ManagedObject*>(teller), static_cast<ManagedObject*>(pieceOne), static_cast<ManagedObject*>(nullptr)})
    {
        storyEnded(data);
        world->Frames(26);
        // The three data values fail at different points: the teller is not in the map, the second
        // piece is known but has line set 1, and null is no object at all.
        EXPECT_EQ(Alpha(fade->firstSprite), 0.0f);
    }
    storyEnded(pieceZero);
    world->Frames(26);
    EXPECT_EQ(Alpha(fade->firstSprite), 1.0f) << "a story piece told with line set 0 fades both in";
    EXPECT_EQ(Alpha(fade->secondSprite), 1.0f);

    // The level's save sets the sibling flag, whose message fades both out.
    EventHub::Instance()->Send(WorldEventType("LevelStateSaved"));
    // An assertion, since the checks below mean nothing if the flag did not react to the save. The
    // fade's own copy is expected to follow in the same dispatch, before any frame.
    ASSERT_TRUE(flag->IsSet().IsTrue());
    EXPECT_TRUE(fade->flagged.IsTrue());
    world->Frames(26);
    EXPECT_EQ(Alpha(fade->firstSprite), 0.0f);
    EXPECT_EQ(Alpha(fade->secondSprite), 0.0f);
    // The same event that faded the sprites in before. Only flagged differs now, so it alone
    // accounts for the 0 that follows.
    storyEnded(pieceZero);
    world->Frames(26);
    EXPECT_EQ(Alpha(fade->firstSprite), 0.0f) << "once flagged, stories are ignored";

    // A flag set during a scene change is taken without a fade; a cleared
    // one lets stories fade the sprites in again.
    flag->isSet = Bool::From(false);
    // Called directly with isSet written by hand, so that only the receiver is tested: it copies
    // the sender's state. Clearing starts no fade by itself; the sprites come back only with the
    // next story.
    fade->OnActorFlagChanged(flag);
    EXPECT_FALSE(fade->flagged.IsTrue());
    storyEnded(pieceZero);
    world->Frames(26);
    EXPECT_EQ(Alpha(fade->firstSprite), 1.0f);
    // SceneReady returns a reference to state shared by the doubles, so it is put back to true
    // right after the call; the frames that follow then run in a ready scene.
    herotest::HeroDoubles::SceneReady() = false;
    flag->isSet = Bool::From(true);
    fade->OnActorFlagChanged(flag);
    herotest::HeroDoubles::SceneReady() = true;
    EXPECT_TRUE(fade->flagged.IsTrue());
    world->Frames(26);
    // The flag has been taken, yet the sprites stay visible, because the fade-out also needs a
    // ready scene.
    EXPECT_EQ(Alpha(fade->firstSprite), 1.0f);
    // Senders that are no actor flag are ignored.
    fade->OnActorFlagChanged(teller);
    fade->OnActorFlagChanged(nullptr);
    // Still true: a sender of the wrong type is ignored and does not count as a cleared flag.
    EXPECT_TRUE(fade->flagged.IsTrue());

    // Without a reader nothing counts as a story piece.
    SetStoryPieceLineSetReader(nullptr);
    // Left at true, the flag would block the story by itself and hide the effect of the missing
    // reader. The alpha goes to 0 for the same reason, so that a fade-in would show.
    fade->flagged = Bool::From(false);
    SetAlpha(fade->firstSprite, 0.0f);
    storyEnded(pieceZero);
    world->Frames(26);
    EXPECT_EQ(Alpha(fade->firstSprite), 0.0f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_TutorialFades, TheSequentialFaderShowsTheSpriteAtItsKeysIndex)
{
    // The component's construction already gives it two empty lists, so the test can add to them
    // without creating any.
    SequentialFader* fader = MakeFade<SequentialFader>("Sequential");
    std::vector<QuarnEngine::GameObject*> keys;
    for (int i = 0; i < 4; ++i)
    {
        keys.push_back(world->MakeObject(("Key" + std::to_string(i)).c_str(), Vector2(0.0f, 0.0f)));
        fader->keys->Add(keys.back());
        // Only the first three keys get a sprite. The fourth is a listed key whose index, 3, lies
        // past the end of the sprites.
        if (i < 3)
            fader->sprites->Add(MakeSprite(("Sprite" + std::to_string(i)).c_str(), 1.0f));
    }
    // A key listed twice counts at its first place.
    fader->keys->Add(keys[1]);
    world->Frames(1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Alpha(fader->sprites->get_Item(i)), 0.0f) << "its start hides every sprite";

    // A key at index 3 with only three sprites, an unknown key and none: nothing.
    fader->SendMessage(mr::StringFromUtf8("ShowFor"), keys[3]);
    // The hero is a real object that is not in keys, so the search finds no index; the null key of
    // the next line has to end the same way.
    fader->ShowFor(parts.hero);
    fader->ShowFor(nullptr);
    world->Frames(26);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Alpha(fader->sprites->get_Item(i)), 0.0f) << i;
    // Called by name with a listed key, the sprite at its index fades in.
    fader->SendMessage(mr::StringFromUtf8("ShowFor"), keys[1]);
    // This key stands at index 1 and again at index 4. Index 4 has no sprite, so a search that
    // took the last match would show nothing; the middle sprite appearing proves that the first
    // match counts.
    world->Frames(12);
    EXPECT_GT(Alpha(fader->sprites->get_Item(1)), 0.0f);
    EXPECT_LT(Alpha(fader->sprites->get_Item(1)), 1.0f) << "over half a second";
    // 12 and 14 frames make the 26 that see a whole fade through.
    world->Frames(14);
    EXPECT_EQ(Alpha(fader->sprites->get_Item(1)), 1.0f);
    // The other two sprites have stayed at 0, so showing one sprite does not touch its neighbours.
    EXPECT_EQ(Alpha(fader->sprites->get_Item(0)), 0.0f);
    EXPECT_EQ(Alpha(fader->sprites->get_Item(2)), 0.0f);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
