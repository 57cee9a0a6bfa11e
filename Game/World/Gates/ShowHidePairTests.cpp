// The show-hide pair and the reparenting prop on real frames of the
// gameplay harness. The pair: its parts, sprite fade and collider following
// `shown`, its sound only while the scene is ready, Close posting
// PairClosed also when hidden, a missing second part said once. The
// reparenting: three markers replaced by exactly three registered clones in
// their places (inactive markers and those of an earlier call left alone),
// the prefab that cannot be loaded leaving the level objects as they were,
// the flag's 3.0 s and the finish's 0.5 s on the virtual clock, the
// notifications' handlers and the refusal of another delegate type.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/ResourceCache.h"
#include "Game/World/Gates/ReparentOnEvent.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/CanvasGroupSequence.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/CoreEventArgs.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// The handlers below are plain functions with no object of their own, so what they hear goes into
// this one list. It outlives a test, which is why the reparenting fixture clears it in SetUp.
std::vector<std::string>& ReparentHeard()
{
    static std::vector<std::string> heard;
    return heard;
}
void HeardFlagRaised(ManagedObject* sender, System::EventArgs* args)
{
    // Records whether arguments came along, so a raise with null arguments reads "none" and fails
    // the comparison instead of crashing here.
    ReparentHeard().push_back(std::string("flagRaised ") + (mrtest::ClassNameOf(sender)) + (args != nullptr ? " args" : " none"));
}
void HeardFinished(ManagedObject* sender, System::EventArgs*) { ReparentHeard().push_back("finished " + mrtest::ClassNameOf(sender)); }

// --- The pair ---

class World_ShowHidePair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body but still run TearDown, where
        // resetting the null pointers does nothing.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        pieces = std::make_unique<piecetest::PieceDoubles>(*world);
        // The hero doubles are given the piece doubles, and both are given the world, so the three
        // must be made in this order.
        heroes = std::make_unique<herotest::HeroDoubles>(*world, pieces.get());
        world->RecordHubEvents({"PairClosed", "HudActionEnabled"});
        herotest::PartLog().clear();
    }
    void TearDown() override
    {
        // Released in the reverse of the order they were made, so nothing outlives what it was
        // given.
        heroes.reset();
        pieces.reset();
        world.reset();
    }

    // A pair with a 2D box (its switched behaviour), a sprite part and a
    // second part, started by one frame.
    ShowHidePair* MakePair(bool shown, bool withOther = true)
    {
        QuarnEngine::GameObject* object = world->MakeBox("Pair", Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
        // Kept inactive while it is put together, so that the pair wakes and starts with its parts
        // and `shown` already set.
        object->SetActive(Bool::From(false));
        ShowHidePair* made = object->AddComponent<ShowHidePair>();
        // The sprite's object is a child of the pair's object, while the second part's object
        // stands apart from it.
        made->spritePart = world->MakeObject("PairSprite", Vector2(0.0f, 1.0f), object)->AddComponent<QuarnEngine::SpriteRenderer>();
        if (withOther)
            made->otherPart = world->MakeObject("PairPanel", Vector2(0.0f, -1.0f))->get_transform();
        made->shown = Bool::From(shown);
        object->SetActive(Bool::From(true));
        // This frame runs Start. With `shown` false it hides the parts, and without a second part
        // it already logs the error.
        world->Frames(1);
        return made;
    }

    static bool SpriteActive(ShowHidePair* pair) { return pair->spritePart->get_gameObject()->get_activeSelf().IsTrue(); }
    // Needs a second part: a pair made with withOther false has none to read.
    static bool OtherActive(ShowHidePair* pair) { return pair->otherPart->get_gameObject()->get_activeSelf().IsTrue(); }
    static bool ColliderOn(ShowHidePair* pair) { return pair->switchedBehaviour->get_enabled().IsTrue(); }
    static float SpriteAlpha(ShowHidePair* pair) { return pair->spritePart->get_color().a; }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<piecetest::PieceDoubles> pieces;
    std::unique_ptr<herotest::HeroDoubles> heroes;
};
}  // namespace

TEST_F(World_ShowHidePair, ItsPartsFadeAndColliderFollowShownWithASoundOnlyWhileReady)
{
    ShowHidePair* pair = MakePair(false);
    // Fatal, because ColliderOn below reads through this pointer.
    ASSERT_NE(pair->switchedBehaviour, nullptr) << "it takes its object's collider as it wakes";
    EXPECT_EQ(pair->switchedBehaviour, pair->GetComponent<QuarnEngine::Collider2D>());
    EXPECT_FALSE(SpriteActive(pair)) << "it starts hidden";
    EXPECT_FALSE(OtherActive(pair));
    EXPECT_FALSE(ColliderOn(pair));
    EXPECT_TRUE(herotest::PartLog().empty()) << "hiding plays nothing";

    pair->SetShown(Bool::From(true));
    EXPECT_TRUE(pair->IsShown().IsTrue());
    EXPECT_TRUE(SpriteActive(pair));
    EXPECT_TRUE(OtherActive(pair));
    EXPECT_TRUE(ColliderOn(pair));
    // The whole log is compared, so a second sound or any other entry would fail too.
    EXPECT_EQ(herotest::PartLog(), std::vector<std::string>{std::string("sfx ") + kPairShowSound});
    // No frame has run since SetShown, so the alpha must be 0 as soon as the call returns.
    EXPECT_EQ(SpriteAlpha(pair), 0.0f) << "the fade starts from transparent";
    // A frame is 0.02 s, so 26 frames make 0.52 s, just past the 0.5 s fade.
    world->Frames(26);
    EXPECT_EQ(SpriteAlpha(pair), 1.0f);

    // During a scene change the parts show, silently.
    pair->SetShown(Bool::From(false));
    herotest::PartLog().clear();
    // The flag is shared by the doubles, so it is put back right after the one call that needs it
    // off.
    herotest::HeroDoubles::SceneReady() = false;
    pair->SetShown(Bool::From(true));
    herotest::HeroDoubles::SceneReady() = true;
    EXPECT_TRUE(SpriteActive(pair));
    EXPECT_TRUE(OtherActive(pair));
    EXPECT_TRUE(herotest::PartLog().empty());

    // Called directly, this switches the collider and leaves `shown` alone, so the two can differ
    // until the next SetShown.
    pair->SetBehaviourEnabled(Bool::From(false));
    EXPECT_FALSE(ColliderOn(pair));
    EXPECT_TRUE(pair->IsShown().IsTrue()) << "the behaviour alone";

    // A pair set shown in the scene stays shown at start.
    ShowHidePair* shownPair = MakePair(true);
    // With `shown` true Start does nothing, so these checks find the parts as MakePair left them.
    EXPECT_TRUE(OtherActive(shownPair));
    EXPECT_TRUE(ColliderOn(shownPair));
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_ShowHidePair, CloseHidesAndPostsPairClosedAlsoWhenHidden)
{
    ShowHidePair* pair = MakePair(false);
    HubEvents().clear();
    // Sent by name, so this also covers the registration of Close with the managed type, which a
    // direct call would not.
    pair->SendMessage(mr::StringFromUtf8("Close"));
    ASSERT_EQ(HubEvents().size(), 1u) << "closing a hidden pair still posts";
    // An entry is the event's name, a colon and its data as text, which shows that the pair itself
    // was sent.
    EXPECT_EQ(HubEvents()[0], "PairClosed:" + mr::StringToUtf8(mr::ObjectToString(pair)));
    pair->SetShown(Bool::From(true));
    pair->Close();
    // One event from the message and one from the direct call. SetShown in between posts nothing.
    EXPECT_EQ(HubEvents().size(), 2u);
    EXPECT_FALSE(pair->IsShown().IsTrue());
    EXPECT_FALSE(OtherActive(pair));
    EXPECT_FALSE(ColliderOn(pair));
    world->Frames(26);
    // The sprite's object has been inactive since Close, yet its alpha still reaches 0 because the
    // fade runs on the pair.
    EXPECT_EQ(SpriteAlpha(pair), 0.0f);
}

TEST_F(World_ShowHidePair, APairWithoutItsSecondPartSaysSoOnceAndSwitchesTheRest)
{
    ShowHidePair* pair = MakePair(false, false);
    pair->SetShown(Bool::From(true));
    pair->Close();
    // SetShown has run three times by now: from Start, from the direct call and from Close. Only
    // the first may log.
    ASSERT_EQ(gameplaytest::LoggedErrors().size(), 1u);
    EXPECT_EQ(gameplaytest::LoggedErrors()[0], std::string(kPairNoOtherPartError) + "Pair");
    EXPECT_FALSE(SpriteActive(pair));
    // Close posts its event even though the second part is missing.
    EXPECT_EQ(HubEvents().size(), 1u);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

// --- The reparenting ---

namespace
{
// Builds on the pair's fixture for its world, doubles and TearDown, and adds a hero, two
// registered holders and the prop with its markers.
class World_ReparentOnEvent : public World_ShowHidePair
{
protected:
    void SetUp() override
    {
        World_ShowHidePair::SetUp();
        ReparentHeard().clear();
        herotest::HeroOptions options;
        options.body = false;
        options.rig = false;
        hero = heroes->MakeHero(options).hero;
        // Two holders the level had before.
        for (int32_t id : {1, 2})
        {
            // Ids 1 and 2 are the starting list. Tests that expect no replacement yet compare
            // against exactly these.
            WorldTouchController* before = pieces->MakeHolder(("Before" + std::to_string(id)).c_str(), Vector2(-5.0f, 0.0f), 0, 0);
            before->id = id;
            LevelController::Instance()->RegisterLevelObject(before);
        }
        // The reparenting prop, inactive, with a shelf of three markers, an
        // inactive fourth and a marker on the prop itself.
        QuarnEngine::GameObject* object = world->MakeObject("Reparent", Vector2(20.0f, 0.0f));
        object->SetActive(Bool::From(false));
        reparent = object->AddComponent<ReparentOnEvent>();
        // Id 99 would turn up in LevelIds if the prop's own marker were ever given a clone.
        object->AddComponent<ReparentMarker>()->id = 99;
        shelf = world->MakeObject("Shelf", Vector2(21.0f, 1.0f), object);
        for (int i = 0; i < 4; ++i)
        {
            QuarnEngine::GameObject* place = world->MakeObject(("Marker" + std::to_string(i)).c_str(), Vector2(0.0f, 0.0f), shelf);
            // Position, scale and ids differ from marker to marker, so a clone in the wrong place
            // shows. For i = 2 they are position (3, -1, 0.25), scale (3, 0.5, 1), id 13 and group
            // number 5.
            place->get_transform()->set_localPosition(Vector3(1.0f + i, -0.5f * i, 0.25f));
            place->get_transform()->set_localScale(Vector3(1.0f + i, 0.5f, 1.0f));
            ReparentMarker* marker = place->AddComponent<ReparentMarker>();
            marker->id = 11 + i;
            marker->groupNumber = 3 + i;
            markers.push_back(marker);
        }
        // Its id is 14, so a clone made for this inactive marker would show in the list.
        markers[3]->get_gameObject()->SetActive(Bool::From(false));
        // The frame lets the new objects start and brings out the hero's expected error, which
        // must be logged before the list is cleared.
        world->Frames(1);
        // The hero stands without a body: its motor says so once.
        gameplaytest::LoggedErrors().clear();
    }

    // The holder prefab at the prop's path in the pieces' resource table.
    void AddPrefab()
    {
        WorldTouchController* prefab = pieces->MakeHolder("ReparentHolder", Vector2(50.0f, 50.0f), 0, 0);
        // No expected list holds 77, so a clone that kept the prefab's id instead of taking its
        // marker's would fail.
        prefab->id = 77;
        auto* catalogue = static_cast<ResourceManager*>(GetManagerContext().GetManager(ManagerContext::kResourceManager));
        const std::string path = std::string(kGamePrefabPrefix) + kReparentPrefabPath;
        // The catalogue refers to the prefab by instance id, so the object made above has to stay
        // alive while the test loads it.
        catalogue->AddResource(path.c_str(), PPtr<Object>::FromInstanceID(
                                                 static_cast<QuarnEngine::Object*>(prefab->get_gameObject())->GetInstanceIdentifier()));
        // Takes the prefab table of a new cache, so entries kept from earlier loads cannot answer
        // in place of the catalogue.
        ResourceCache::Instance()->prefabs = ResourceCache::NewCache()->prefabs;
    }

    // Gives the ids in list order, so comparisons check order as well as content. The cast is
    // unchecked and relies on these tests registering nothing but touch controllers.
    static std::vector<int32_t> LevelIds()
    {
        std::vector<int32_t> ids;
        System::Collections::Generic::List<ManagedObject*>* objects = LevelController::Instance()->GetLevelObjects();
        for (int32_t i = 0; i < objects->get_Count(); ++i)
            ids.push_back(static_cast<WorldTouchController*>(objects->get_Item(i))->id);
        return ids;
    }

    ReparentEventHandler* Handler(void (*function)(ManagedObject*, System::EventArgs*))
    {
        return mr::DelegateFromStatic<ReparentEventHandler>(function);
    }

    // These pointers own nothing. They refer to objects of the harness world and must not be used
    // after TearDown.
    Hero* hero = nullptr;
    ReparentOnEvent* reparent = nullptr;
    QuarnEngine::GameObject* shelf = nullptr;
    std::vector<ReparentMarker*> markers;
};
}  // namespace

TEST_F(World_ReparentOnEvent, ThreeMarkersBecomeExactlyThreeRegisteredClonesInTheirPlaces)
{
    AddPrefab();
    reparent->AddFinished(Handler(&HeardFinished));
    // Control is taken away first, so that finding it back at the end proves the finish returned
    // it.
    LevelController::Instance()->SetHeroControl(Bool::From(false), Bool::From(true));
    reparent->Reparent();
    EXPECT_TRUE(reparent->get_gameObject()->get_activeSelf().IsTrue()) << "it activates itself";
    // Ids 1 and 2 are gone, and neither 14 nor 99 was added.
    EXPECT_EQ(LevelIds(), (std::vector<int32_t>{11, 12, 13})) << "the list holds exactly the three clones";
    System::Collections::Generic::List<ManagedObject*>* objects = LevelController::Instance()->GetLevelObjects();
    for (int i = 0; i < 3; ++i)
    {
        // The ids above came out in marker order, so clone i belongs to marker i.
        auto* clone = static_cast<WorldTouchController*>(objects->get_Item(i));
        QuarnEngine::Transform* at = clone->get_transform();
        EXPECT_EQ(clone->groupNumber, 3 + i) << "the marker's second value";
        EXPECT_EQ(at->GetParent(), shelf->get_transform()) << "under the marker's parent";
        // Compared in local space, because the markers were placed relative to the shelf, which
        // itself stands away from the origin.
        EXPECT_EQ(at->get_localPosition(), Vector3(1.0f + i, -0.5f * i, 0.25f));
        EXPECT_EQ(at->get_localScale(), Vector3(1.0f + i, 0.5f, 1.0f));
        EXPECT_FALSE(markers[i]->get_gameObject()->get_activeSelf().IsTrue()) << "the marker goes";
    }
    EXPECT_TRUE(reparent->get_gameObject()->get_activeSelf().IsTrue()) << "its own marker is no place for a clone";
    EXPECT_FALSE(markers[3]->get_gameObject()->get_activeSelf().IsTrue());

    // 0.5 s later it finishes: finished, the hero's control, the HUD action.
    HubEvents().clear();
    // 24 frames make 0.48 s and the two after them 0.52 s, so the checks sit on either side of the
    // 0.5 s without depending on the exact frame.
    world->Frames(24);
    EXPECT_TRUE(ReparentHeard().empty()) << "0.48 s after";
    EXPECT_TRUE(HubEvents().empty());
    world->Frames(2);
    EXPECT_EQ(ReparentHeard(), std::vector<std::string>{"finished ReparentOnEvent"});
    EXPECT_EQ(HubEvents(), std::vector<std::string>{"HudActionEnabled:1"});
    EXPECT_TRUE(hero->HasControl().IsTrue());

    // A second reparenting empties the list and finds no active marker.
    reparent->Reparent();
    EXPECT_TRUE(LevelIds().empty());
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_ReparentOnEvent, APrefabThatCannotBeLoadedLeavesTheLevelObjectsAsTheyWere)
{
    // AddPrefab was not called, so the load fails. The old list and the markers must survive that.
    reparent->Reparent();
    EXPECT_EQ(LevelIds(), (std::vector<int32_t>{1, 2}));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(markers[i]->get_gameObject()->get_activeSelf().IsTrue()) << i;
    // One entry although three markers are waiting: the failed load is reported once, not once per
    // marker.
    EXPECT_EQ(gameplaytest::LoggedErrors(),
              std::vector<std::string>{std::string("ResourceCache: no game object at ") + kReparentPrefabPath + " in the game's resources"})
        << "the resource cache names the path";
    // The moment still ends.
    HubEvents().clear();
    // At 0.52 s the finish has run, so a failed load does not leave the HUD action off.
    world->Frames(26);
    EXPECT_EQ(HubEvents(), std::vector<std::string>{"HudActionEnabled:1"});
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_ReparentOnEvent, ASetFlagRaisesFlagRaisedAndReparentsThreeSecondsLater)
{
    AddPrefab();
    // SetUp leaves the prop inactive. It is switched on before the flag is added, so that the flag
    // wakes and can hear the hub.
    reparent->get_gameObject()->SetActive(Bool::From(true));
    ActorFlag* flag = reparent->get_gameObject()->AddComponent<ActorFlag>();
    reparent->AddFlagRaised(Handler(&HeardFlagRaised));
    // A flag that is not set: no timed call, no notification.
    reparent->OnActorFlagChanged(flag);
    // A null and an object that is not a flag must both be ignored without an exception, which the
    // last line of the test confirms.
    reparent->OnActorFlagChanged(nullptr);
    reparent->OnActorFlagChanged(hero);
    EXPECT_TRUE(ReparentHeard().empty());
    // Shows that no delayed reparenting is waiting, which the empty list of heard handlers alone
    // would not.
    EXPECT_FALSE(reparent->IsInvokingAny().IsTrue());

    // The level's save sets it: its message reaches the prop.
    EventHub::Instance()->Send(WorldEventType("LevelStateSaved"));
    ASSERT_TRUE(flag->IsSet().IsTrue());
    EXPECT_EQ(ReparentHeard(), std::vector<std::string>{"flagRaised ReparentOnEvent args"});
    // 149 frames make 2.98 s and 151 make 3.02 s, so the 3.0 s delay is caught from both sides.
    world->Frames(149);
    EXPECT_EQ(LevelIds(), (std::vector<int32_t>{1, 2})) << "2.98 s after the flag";
    world->Frames(2);
    EXPECT_EQ(LevelIds(), (std::vector<int32_t>{11, 12, 13})) << "3.02 s after the flag";
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_ReparentOnEvent, HandlersComeAndGoAndAnotherDelegateTypeIsRefused)
{
    ReparentEventHandler* finished = Handler(&HeardFinished);
    reparent->AddFinished(finished);
    // The same delegate goes in a second time on purpose: it must be called twice, and each
    // removal must take out one entry.
    reparent->AddFinished(finished);
    reparent->Finish();
    EXPECT_EQ(ReparentHeard().size(), 2u) << "every handler added is called";
    ReparentHeard().clear();
    reparent->RemoveFinished(finished);
    reparent->Finish();
    EXPECT_EQ(ReparentHeard().size(), 1u);
    ReparentHeard().clear();
    reparent->RemoveFinished(finished);
    // With the last handler removed, finishing must cope with having none to call.
    reparent->Finish();
    EXPECT_TRUE(ReparentHeard().empty());

    // A handler of the same signature but another delegate type.
    PieceEventHandler* other = mr::DelegateFromStatic<PieceEventHandler>(&HeardFinished);
    // A local: GCC 12's undefined-behaviour checks mis-instrument a call
    // through a member pointer on a member reached through a captured this.
    ReparentOnEvent* const target = reparent;
    // These methods share one signature that takes a general delegate, so the type can only be
    // checked when they run.
    for (auto add : {&ReparentOnEvent::AddFlagRaised, &ReparentOnEvent::AddFinished, &ReparentOnEvent::RemoveFinished})
    {
        ManagedObject* raised = mrtest::RaisedBy([&] { (target->*add)(other); });
        EXPECT_EQ(mrtest::ClassNameOf(raised), "InvalidCastException");
    }
    // Both are still null, so a refused handler leaves no trace. `finished` was emptied by the two
    // removals above.
    EXPECT_EQ(reparent->flagRaised, nullptr);
    EXPECT_EQ(reparent->finished, nullptr);

    // Its two small operations.
    reparent->StepSequence();
    CanvasGroupSequence* guide = world->MakeObject("Guide", Vector2(0.0f, 0.0f))->AddComponent<CanvasGroupSequence>();
    guide->marker = world->MakeObject("GuideMarker", Vector2(0.0f, 0.0f));
    // Switched off first, so that finding it active later can only come from the step.
    guide->marker->SetActive(Bool::From(false));
    guide->ids->Add(-1);
    guide->ids->Add(1);
    reparent->sequence = guide;
    reparent->StepSequence();
    EXPECT_TRUE(guide->marker->get_activeSelf().IsTrue()) << "its sequence stepped";
    // The prop is inactive from SetUp. Without this line the check after Deactivate would pass
    // even if it did nothing.
    reparent->get_gameObject()->SetActive(Bool::From(true));
    reparent->Deactivate();
    EXPECT_FALSE(reparent->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
