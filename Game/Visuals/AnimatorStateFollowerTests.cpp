// Floating items and the hero's item carrier on real frames of the gameplay
// harness, as one table of cases: the drift's bounds under seeds (its local
// depth kept under a parent away from depth 0), the travel's random delay,
// a state set to itself, and the carrier's take, reverse and release, drop,
// confirm and cancel. The carrier's animator is the stand-in; its level
// calls are recorded through the world's table; the rising holder prefab
// is an object of the scene in the resource cache.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameServices.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Visuals/AnimatorStateFollower.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/Visuals/Testing/AnimatorStandIn.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// The comma expression runs the registration during static initialisation, ahead of the player
// start in SetUp, and then yields true.
const bool s_CarrierClassesAdded = (RegisterGameVisuals(), true);

// The recorders below are plain function pointers with no place for a fixture pointer, so they
// write to this shared list. Entries keep the order of the calls, which the cases compare whole.
std::vector<std::string>& LevelCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
// Gives the name of the game object that a component sits on, or "(none)" when the cast yields no
// component, so a wrong argument shows up as text in the comparison instead of ending the run.
std::string NameOf(ManagedObject* object)
{
    auto* component = mr::As<QuarnEngine::Component>(object);
    return component != nullptr ? mr::StringToUtf8(component->get_gameObject()->get_name()) : std::string("(none)");
}
// Stands in for turning a spawned object into a level item. Its transform is answer enough, since
// NameOf needs only a component to find the game object in the later calls.
ManagedObject* CarrierTestCreated(QuarnEngine::GameObject* object)
{
    LevelCalls().push_back("created " + mr::StringToUtf8(object->get_name()));
    return object->get_transform();
}
void CarrierTestRise(ManagedObject* object) { LevelCalls().push_back("rise " + NameOf(object)); }
void CarrierTestStopRise(ManagedObject* object) { LevelCalls().push_back("stop rise " + NameOf(object)); }
void CarrierTestExpire(ManagedObject* object) { LevelCalls().push_back("expire " + NameOf(object)); }
// A fixed id that the confirm case finds again at the end of "register RisingHolder(Clone) 7".
int32_t CarrierTestNextId() { return 7; }
void CarrierTestRegister(ManagedObject* object, int32_t id)
{
    LevelCalls().push_back("register " + NameOf(object) + " " + std::to_string(id));
}

std::vector<std::string>& Drops()
{
    static std::vector<std::string> drops;
    return drops;
}
// The label is the string bound to the delegate in MakeCarrier, so an entry also proves that the
// bound target arrives. %g drops trailing zeros, which makes the carry point read " at (5, 1)",
// and two such numbers always fit the 64 characters.
void HeardDrop(ManagedString* label, Vector3 at)
{
    char text[64];
    std::snprintf(text, sizeof(text), " at (%g, %g)", static_cast<double>(at.x), static_cast<double>(at.y));
    Drops().push_back(mr::StringToUtf8(label) + text);
}

class Visuals_ItemsAndCarrier : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(s_CarrierClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        m_AnimatorStandIn = visualstest::InstallAnimatorStandIn();
        // "Elsewhere" is neither the take nor the return state; the reverse case uses it as the
        // state from which nothing may happen.
        visualstest::KnowAnimatorStates({kCarrierTakeState, kCarrierReturnState, "Elsewhere"});
        world = std::make_unique<GameplayWorld>();
        previous = GetGameWorldServices();
        // Starting from a copy keeps the services that are not replaced below as they were.
        // Without a previous table the copy starts out with null entries.
        table = previous != nullptr ? *previous : GameWorldServices{};
        table.setCreatedAtRunTime = &CarrierTestCreated;
        table.startRise = &CarrierTestRise;
        table.stopRise = &CarrierTestStopRise;
        table.fadeOutAndExpire = &CarrierTestExpire;
        table.nextObjectId = &CarrierTestNextId;
        table.registerLevelObject = &CarrierTestRegister;
        // The address of a member is handed over, so the table stays valid until TearDown puts the
        // previous one back.
        SetGameWorldServices(&table);
        LevelCalls().clear();
        Drops().clear();
        container = world->MakeObject(kCarrierContainerName, Vector2(0.0f, 0.0f));
        // The prefab stands at (50, 50), far from the carry point at (5, 1), so a spawned copy
        // that kept the prefab's own place would fail the drop case.
        QuarnEngine::GameObject* prefab = world->MakeObject("RisingHolder", Vector2(50.0f, 50.0f));
        prefab->SetActive(Bool::From(false));
        // Putting the prefab in the cache under its path lets the carrier find it without an asset
        // on disk.
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kCarrierItemPrefab), prefab);
    }
    void TearDown() override
    {
        // The cache is reached through a global instance and not owned by the fixture, so the
        // entry goes before the world that made the prefab is reset.
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kCarrierItemPrefab));
        SetGameWorldServices(previous);
        world.reset();
    }

    // A token with its travel effects under a holder at the place.
    SpriteStateSwitcher* MakeToken(const char* name, Vector3 at)
    {
        QuarnEngine::GameObject* holder = world->MakeObject((std::string(name) + "Holder").c_str(), Vector2(at.x, at.y));
        // MakeObject takes only x and y, so the holder's depth is set here on its own.
        holder->get_transform()->set_position(at);
        QuarnEngine::GameObject* object = world->MakeObject(name, Vector2(at.x, at.y), holder);
        // A local depth other than 0 makes a lost depth visible: under a holder at depth 5 the
        // token stands at world depth 5.25, and code that mixed up the two would not leave 0.25
        // behind.
        object->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.25f));
        // The renderer goes on before the switcher because the fixture never assigns
        // token->spriteRenderer, which Alpha reads; the switcher has to find it by itself.
        object->AddComponent<QuarnEngine::SpriteRenderer>();
        SpriteStateSwitcher* token = object->AddComponent<SpriteStateSwitcher>();
        token->effectObject = world->MakeObject("Trail", Vector2(at.x, at.y), object)->AddComponent<QuarnEngine::MeshRenderer>();
        token->particles = world->MakeObject("Sparks", Vector2(at.x, at.y), object)->AddComponent<QuarnEngine::ParticleSystem>();
        return token;
    }

    // The carrier on a child of the hero with its carry point 1 up.
    AnimatorStateFollower* MakeCarrier()
    {
        QuarnEngine::GameObject* heroObject = world->MakeObject("Hero", Vector2(5.0f, 0.0f));
        QuarnEngine::GameObject* object = world->MakeObject("Carrier", Vector2(5.0f, 0.0f), heroObject);
        // The animator is added first for the same reason: the cases use carrier->animator, and
        // nothing here sets it.
        object->AddComponent<QuarnEngine::Animator>();
        AnimatorStateFollower* carrier = object->AddComponent<AnimatorStateFollower>();
        // The places given to MakeObject count in the world even under a parent, so the carry
        // point is at (5, 1) and not at the sum of its parents' places. The drop case expects just
        // these numbers.
        carrier->carryPoint = world->MakeObject("CarryPoint", Vector2(5.0f, 1.0f), object)->get_transform();
        carrier->dropCallback = mr::DelegateFromFunction<CarrierDropHandler>(mr::StringFromUtf8("dropped"), &HeardDrop);
        return carrier;
    }

    static float Alpha(SpriteStateSwitcher* token) { return token->spriteRenderer->get_color().a; }
    static std::string ParentName(QuarnEngine::Component* component)
    {
        QuarnEngine::Transform* parent = component->get_transform()->GetParent();
        return parent != nullptr ? mr::StringToUtf8(parent->get_gameObject()->get_name()) : std::string("(root)");
    }

    std::unique_ptr<visualstest::AnimatorStandInScope> m_AnimatorStandIn;
    std::unique_ptr<GameplayWorld> world;
    const GameWorldServices* previous = nullptr;
    GameWorldServices table{};
    QuarnEngine::GameObject* container = nullptr;
};
}  // namespace

TEST_F(Visuals_ItemsAndCarrier, Cases)
{
    // The lambdas reach the fixture through F&, the base of the class that TEST_F makes. Its
    // members are public for that reason, since protected ones cannot be used through a reference
    // to the base.
    typedef Visuals_ItemsAndCarrier F;
    const struct
    {
        const char* name;
        std::function<void(F&)> run;
    } cases[] = {
        {"the drift stays within 0.15 of the parent's origin under each seed and keeps its local depth",
         [](F& f) {
             SpriteStateSwitcher* token = f.MakeToken("Drifter", Vector3(3.0f, 4.0f, 5.0f));
             // Each seed gives the drift another random path of 300 frames, 6 s at 0.02 s a frame.
             for (const int32_t seed : {3, 11, 29})
             {
                 f.world->SeedRandom(seed);
                 token->StartFloat();
                 float farthest = 0.0f;
                 for (int i = 0; i < 300; ++i)
                 {
                     f.world->Frames(1);
                     const Vector3 at = token->get_transform()->get_localPosition();
                     // Only x and y count towards the distance, as the local depth of 0.25 would
                     // by itself exceed the bound of 0.15.
                     farthest = std::max(farthest, std::sqrt(at.x * at.x + at.y * at.y));
                     ASSERT_FLOAT_EQ(at.z, 0.25f) << "seed " << seed << " frame " << i;
                 }
                 // Without this check a token that never moved would meet the upper bound too.
                 EXPECT_GT(farthest, 0.0f) << seed;
                 EXPECT_LE(farthest, 0.15f + 1e-5f) << seed;
             }
         }},
        {"a travel with a random delay starts 0.1 to 0.4 s late with its effects on from the call",
         [](F& f) {
             SpriteStateSwitcher* token = f.MakeToken("Traveller", Vector3(0.0f, 0.0f, 0.0f));
             for (const int32_t seed : {1, 5, 9, 13})
             {
                 f.world->SeedRandom(seed);
                 // The travel of the seed before has left the token elsewhere. The wait below
                 // takes x == 0 for "not started", so each round has to begin at exactly 0.
                 token->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.25f));
                 token->MoveTo(nullptr, Bool::From(true), Bool::From(false), 1.0f, 0.0f);
                 // Checked before any frame has run, so the effects must come on in the call
                 // itself and not when the delay ends.
                 EXPECT_TRUE(token->particles->get_gameObject()->get_activeSelf().IsTrue());
                 EXPECT_TRUE(token->effectObject->get_gameObject()->get_activeSelf().IsTrue());
                 int frames = 0;
                 // The cap of 40 frames is 0.8 s, well past the latest start allowed. A travel
                 // that never starts therefore fails the upper bound instead of looping for ever.
                 while (token->get_transform()->get_localPosition().x == 0.0f && frames < 40)
                 {
                     f.world->Frames(1);
                     ++frames;
                 }
                 // The first moving frame comes within a frame of the delay.
                 EXPECT_GE(frames * 0.02f, 0.1f - 1e-4f) << seed;
                 // A delay of 0.4 s is over at frame 20 and the movement may show only at frame
                 // 21, so 21 x 0.02 = 0.42 still passes. At the lower end, 5 frames give 0.1.
                 EXPECT_LE(frames * 0.02f, 0.4f + 0.02f + 1e-4f) << seed;
                 // Another 1.2 s lets the travel arrive, after which the effects must be off and
                 // the drift must have taken over.
                 f.world->Frames(60);
                 EXPECT_FALSE(token->particles->get_gameObject()->get_activeSelf().IsTrue()) << "arrived, effects off";
                 EXPECT_TRUE(token->floating.IsTrue());
             }
         }},
        {"a state set to itself changes nothing, not even the trail's material",
         [](F& f) {
             SpriteStateSwitcher* token = f.MakeToken("Same", Vector3(0.0f, 0.0f, 0.0f));
             QuarnEngine::Renderer* trail = token->effectObject->GetComponent<QuarnEngine::Renderer>();
             QuarnEngine::Material* before = trail->get_sharedMaterial();
             // Half alpha serves as a mark: a state applied afresh could replace the colour, and
             // the check below would notice.
             token->SetAlpha(0.5f);
             token->SetState(0, Bool::From(true));
             f.world->Frames(3);
             EXPECT_EQ(trail->get_sharedMaterial(), before);
             EXPECT_FLOAT_EQ(Alpha(token), 0.5f);
             // The loop at the end does not clear this log, so an error logged by an earlier case
             // fails the check as well.
             EXPECT_TRUE(gameplaytest::LoggedErrors().empty()) << "nothing was loaded";
         }},
        {"a missing item is not taken",
         [](F& f) {
             AnimatorStateFollower* carrier = f.MakeCarrier();
             carrier->Take(nullptr);
             EXPECT_EQ(carrier->carried, nullptr);
             EXPECT_TRUE(visualstest::Played().empty());
         }},
        {"take: the item moves under the carry point where it stands and the take state plays from its start",
         [](F& f) {
             SpriteStateSwitcher* token = f.MakeToken("Taken", Vector3(1.0f, 2.0f, 0.0f));
             AnimatorStateFollower* carrier = f.MakeCarrier();
             // Set beforehand so that the false at the end can only come from Take.
             carrier->arrived = Bool::From(true);
             carrier->Take(token);
             EXPECT_EQ(ParentName(token), "CarryPoint");
             // The carry point is at (5, 1), so an unchanged (1, 2) shows that the new parent did
             // not shift the item in the world.
             const Vector3 at = token->get_transform()->get_position();
             EXPECT_FLOAT_EQ(at.x, 1.0f);
             EXPECT_FLOAT_EQ(at.y, 2.0f);
             // An entry reads as object, state, layer and start time; the 0 at the end is the
             // start of the state.
             EXPECT_EQ(visualstest::Played(), (std::vector<std::string>{"Carrier CarryTake -1 0"}));
             EXPECT_FALSE(carrier->arrived.IsTrue());
         }},
        {"reverse from the take state plays the return from the mirrored point; release sends the item home floating",
         [](F& f) {
             SpriteStateSwitcher* token = f.MakeToken("Returned", Vector3(1.0f, 2.0f, 0.0f));
             AnimatorStateFollower* carrier = f.MakeCarrier();
             carrier->Take(token);
             // Cleared so that the true after Release is proof that the release started the drift.
             token->floating = Bool::From(false);
             // A time of 1.25 is one whole round and 0.25 of the next. The mirror of 0.25 is 1 -
             // 0.25 = 0.75, so the whole round must not count in the return's start.
             visualstest::SetAnimatorState(carrier->animator, kCarrierTakeState, 1.25f);
             carrier->Reverse();
             EXPECT_EQ(visualstest::Played().back(), "Carrier CarryReturn -1 0.75");
             EXPECT_TRUE(carrier->arrived.IsTrue());
             carrier->Drop();
             EXPECT_TRUE(Drops().empty()) << "a drop after a reverse does nothing";
             EXPECT_TRUE(LevelCalls().empty());
             carrier->Release();
             EXPECT_EQ(ParentName(token), "ReturnedHolder");
             EXPECT_TRUE(token->floating.IsTrue());
         }},
        {"reverse outside the take state changes nothing; release before arriving neither",
         [](F& f) {
             SpriteStateSwitcher* token = f.MakeToken("Kept", Vector3(1.0f, 2.0f, 0.0f));
             AnimatorStateFollower* carrier = f.MakeCarrier();
             carrier->Take(token);
             visualstest::SetAnimatorState(carrier->animator, "Elsewhere", 0.5f);
             carrier->Reverse();
             // The one entry is the play that Take made; Reverse has added none.
             EXPECT_EQ(visualstest::Played().size(), 1u);
             EXPECT_FALSE(carrier->arrived.IsTrue());
             // Release acts only once the item has arrived, and arrived is still false here, so
             // the item stays under the carry point.
             carrier->Release();
             EXPECT_EQ(ParentName(token), "CarryPoint");
         }},
        {"drop: the item fades out, a rising level item is spawned at the carry point and the callback hears where",
         [](F& f) {
             SpriteStateSwitcher* token = f.MakeToken("Dropped", Vector3(1.0f, 2.0f, 0.0f));
             AnimatorStateFollower* carrier = f.MakeCarrier();
             carrier->Take(token);
             carrier->Drop();
             // The order matters: the copy must be a level item before it can be told to rise.
             // "(Clone)" shows that a copy was spawned and the cached prefab itself left alone.
             EXPECT_EQ(LevelCalls(), (std::vector<std::string>{"created RisingHolder(Clone)", "rise RisingHolder(Clone)"}));
             EXPECT_EQ(Drops(), (std::vector<std::string>{"dropped at (5, 1)"}));
             // An ASSERT, because the next lines read through the pointer.
             ASSERT_NE(carrier->spawned, nullptr);
             EXPECT_EQ(ParentName(carrier->spawned), kCarrierContainerName);
             EXPECT_FLOAT_EQ(carrier->spawned->get_transform()->get_position().y, 1.0f);
             // 30 frames are 0.6 s, enough for the fade to end at exactly 0. The token is still
             // there afterwards, which lets Cancel bring it back.
             f.world->Frames(30);
             EXPECT_FLOAT_EQ(Alpha(token), 0.0f);
         }},
        {"confirm: the spawned item stops rising and is registered with the next free id",
         [](F& f) {
             SpriteStateSwitcher* token = f.MakeToken("Confirmed", Vector3(1.0f, 2.0f, 0.0f));
             AnimatorStateFollower* carrier = f.MakeCarrier();
             carrier->Confirm();
             EXPECT_TRUE(LevelCalls().empty()) << "nothing spawned yet";
             carrier->Take(token);
             carrier->Drop();
             // Leaves out the calls made by Drop, so the comparison covers those of Confirm alone,
             // with the stop ahead of the registration.
             LevelCalls().clear();
             carrier->Confirm();
             EXPECT_EQ(LevelCalls(), (std::vector<std::string>{"stop rise RisingHolder(Clone)", "register RisingHolder(Clone) 7"}));
         }},
        {"cancel: the item fades in at home and floats, the spawned item fades out and goes",
         [](F& f) {
             SpriteStateSwitcher* token = f.MakeToken("Cancelled", Vector3(1.0f, 2.0f, 0.0f));
             AnimatorStateFollower* carrier = f.MakeCarrier();
             carrier->Take(token);
             // Moves the item away from home as the carrying would. Otherwise (1, 2) at the end
             // would prove nothing, as the item would never have left it.
             token->get_transform()->set_position(Vector3(5.0f, 1.0f, 0.0f));
             carrier->Drop();
             // Lets the fade-out finish first, so the full alpha at the end has to come from the
             // fade-in of Cancel.
             f.world->Frames(30);
             LevelCalls().clear();
             carrier->Cancel();
             EXPECT_EQ(LevelCalls(), (std::vector<std::string>{"expire RisingHolder(Clone)"}));
             EXPECT_EQ(ParentName(token), "CancelledHolder");
             const Vector3 at = token->get_transform()->get_position();
             EXPECT_FLOAT_EQ(at.x, 1.0f);
             EXPECT_FLOAT_EQ(at.y, 2.0f);
             EXPECT_TRUE(token->floating.IsTrue());
             f.world->Frames(30);
             EXPECT_FLOAT_EQ(Alpha(token), 1.0f);
         }},
    };
    // The cases run in order in the same world. A failed ASSERT leaves only the lambda it stands
    // in, so the cases after it still run, and the trace adds the case's name to each failure.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The recordings are emptied before each case because several of them compare whole lists
        // or sizes.
        visualstest::Played().clear();
        LevelCalls().clear();
        Drops().clear();
        c.run(*this);
    }
    // Checked once for the whole table, so an exception logged in any case fails the test, though
    // without that case's name.
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
