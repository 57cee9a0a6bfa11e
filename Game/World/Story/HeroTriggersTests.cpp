// The hero triggers on real frames of the gameplay harness: the delayed
// message trigger's tag rule (any solid collider for an empty tag, only the
// hero's solid one for the hero tag, triggers never), its enter and exit
// lists with their delays and once option, a second run started while the
// first is pending, and the hero trigger sending the hero's skeleton form
// back to idle when the hero leaves (through a copy of the hero's parts
// table with that entry recorded).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Story/HeroTriggers.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
// A target of the delayed messages: what it received, with the argument.
struct TriggerMessageProbe : QuarnEngine::MonoBehaviour
{
    void OnMarked(ManagedObject* sender);
};

// One list shared by all probes, in order of arrival. It outlives a single test, so SetUp clears
// it.
std::vector<std::pair<std::string, ManagedObject*>>& ProbeSeen()
{
    static std::vector<std::pair<std::string, ManagedObject*>> seen;
    return seen;
}

void TriggerMessageProbe::OnMarked(ManagedObject* sender)
{
    // The object's name tells which list sent the message; the sender pointer is kept just to be
    // compared.
    ProbeSeen().emplace_back(mr::StringToUtf8(get_gameObject()->get_name()), sender);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(TriggerMessageProbe);
QUARN_DEFINE_MANAGED_TYPE(TriggerMessageProbe)
{
    builder.Name("GameWorldTests", "TriggerMessageProbe").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // The registered name must equal the methodName set in MessagesTo, since the message finds its
    // method by that text.
    builder.Method("OnMarked", &TriggerMessageProbe::OnMarked, kMethodAttrPublic);
}

namespace
{
// The comma expression registers the probe class during static initialisation, before a SetUp
// starts the player, and leaves true as the value.
const bool s_TriggerProbeAdded =
    (gameplaytest::AddGameplayTestClasses([](mr::AssemblyBuilder& assembly) { assembly.Add<TriggerMessageProbe>(); }), true);

std::vector<std::string>& IdleCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A plain function without captures, so its address fits the table's entry; the driver argument is
// dropped and just the call is counted.
void RecordReturnToIdle(ManagedObject*) { IdleCalls().push_back("idle"); }

class World_HeroTriggers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)s_TriggerProbeAdded;
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<herotest::HeroDoubles>(*world);
        hero = heroes->MakeHero(herotest::HeroOptions{});
        // The hero must be known to the level controller before a HeroTrigger's first frame,
        // because its Start reads it from there.
        LevelController::Instance()->SetHero(hero.hero);
        ProbeSeen().clear();
        IdleCalls().clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(gameplaytest::LoggedExceptions(), std::vector<std::string>{});
        // The doubles were built on the world, so they go before it.
        heroes.reset();
        world.reset();
    }

    // A list of one message to a new probe after the delay.
    DelayedMessageStarter* MessagesTo(const char* probe, float delay, bool once)
    {
        DelayedMessageStarter* list = mr::New<DelayedMessageStarter>();
        list->Construct();
        list->once = Bool::From(once);
        DelayedMessage* message = mr::New<DelayedMessage>();
        message->Construct();
        // Each call makes its own probe object, named so that ProbeSeen tells enter from exit
        // messages.
        message->target = world->MakeObject(probe, Vector2(20.0f, 0.0f));
        message->target->AddComponent<TriggerMessageProbe>();
        message->methodName = mr::StringFromUtf8("OnMarked");
        message->delay = delay;
        list->messages->Add(message);
        return list;
    }

    // The tag is given as a key of the names table, such as "HeroTag", not as the tag's text; null
    // asks for no tag.
    QuarnEngine::Collider2D* Box(const char* name, const char* tagKey, bool trigger)
    {
        // Placed at (10, 5), away from the markers at (0, 0), so that physics adds no contacts to
        // the handler calls the tests make themselves.
        QuarnEngine::GameObject* object = world->MakeBox(name, Vector2(10.0f, 5.0f), Vector2(1.0f, 1.0f), nullptr, tagKey);
        auto* box = object->GetComponent<QuarnEngine::BoxCollider2D>();
        box->set_isTrigger(Bool::From(trigger));
        return box;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<herotest::HeroDoubles> heroes;
    herotest::HeroParts hero;
};

TEST_F(World_HeroTriggers, TheTagDecidesWhichSolidCollidersStartTheEnterList)
{
    QuarnEngine::Collider2D* plain = Box("Plain", nullptr, false);
    QuarnEngine::Collider2D* heroTrigger = Box("HeroTriggerBox", "HeroTag", true);
    QuarnEngine::Collider2D* heroSolid = hero.hero->GetComponent<QuarnEngine::BoxCollider2D>();
    // The cases cross the two tag settings with solid and trigger colliders. The hero-tagged
    // trigger is refused under both settings, which shows that the solid rule does not depend on
    // the tag.
    const struct
    {
        const char* what;
        bool anyTag;
        QuarnEngine::Collider2D* other;
        bool fires;
    } cases[] = {
        {"empty tag, plain solid", true, plain, true},
        {"empty tag, a trigger", true, heroTrigger, false},
        {"hero tag, plain solid", false, plain, false},
        {"hero tag, the hero's trigger", false, heroTrigger, false},
        {"hero tag, the hero's solid box", false, heroSolid, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProbeSeen().clear();
        // A new marker for each case, so lastCollider begins as null and the refused cases can
        // check that it stays so.
        DelayedMessageTrigger* trigger = world->MakeBox("Marker", Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f))->AddComponent<DelayedMessageTrigger>();
        // Construct has already set the hero tag, so the other cases need no assignment.
        if (c.anyTag)
            trigger->tag = mr::StringFromUtf8("");
        trigger->enterMessages = MessagesTo("Probe", 0.1f, false);
        trigger->OnTriggerEnter2D(c.other);
        // A frame is 0.02 s, so 8 frames make 0.16 s, past the 0.1 s delay.
        world->Frames(8);
        EXPECT_EQ(ProbeSeen().size(), c.fires ? 1u : 0u);
        if (c.fires)
        {
            EXPECT_EQ(ProbeSeen()[0].second, trigger) << "the trigger itself is the argument";
            EXPECT_EQ(trigger->GetLastCollider(), c.other);
        }
        else
            EXPECT_EQ(trigger->GetLastCollider(), nullptr);
    }
}

TEST_F(World_HeroTriggers, EnterAndExitListsRunAgainUnlessOnceAndASecondColliderStartsASecondRun)
{
    QuarnEngine::Collider2D* heroSolid = hero.hero->GetComponent<QuarnEngine::BoxCollider2D>();
    DelayedMessageTrigger* trigger = world->MakeBox("Marker", Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f))->AddComponent<DelayedMessageTrigger>();
    trigger->enterMessages = MessagesTo("Enter", 0.2f, false);
    trigger->exitMessages = MessagesTo("Exit", 0.0f, true);
    // In each pass 5 frames (0.1 s) are too early for the 0.2 s message and 8 more (0.26 s) are
    // enough. The first pass yields Enter and Exit, so the second starts from pass * 2 = 2
    // entries; it adds Enter alone, as the exit list is used up.
    for (int pass = 0; pass < 2; ++pass)
    {
        trigger->OnTriggerEnter2D(heroSolid);
        world->Frames(5);
        EXPECT_EQ(ProbeSeen().size(), static_cast<size_t>(pass * 2)) << "0.2 s not yet over";
        world->Frames(8);
        trigger->OnTriggerExit2D(heroSolid);
        // Even a delay of 0 gets some frames to be delivered before the next pass counts.
        world->Frames(3);
    }
    std::vector<std::string> names;
    for (const auto& seen : ProbeSeen())
        names.push_back(seen.first);
    EXPECT_EQ(names, (std::vector<std::string>{"Enter", "Exit", "Enter"})) << "the exit list fires once";

    // A second collider while the first's message is pending: two runs.
    ProbeSeen().clear();
    // Solid and hero-tagged, so the trigger accepts it just as it does the hero's box.
    QuarnEngine::Collider2D* other = Box("Other", "HeroTag", false);
    trigger->OnTriggerEnter2D(heroSolid);
    world->Frames(2);
    trigger->OnTriggerEnter2D(other);
    EXPECT_EQ(trigger->GetLastCollider(), other);
    // The runs start 0.04 s apart and end at about 0.2 s and 0.24 s. After 17 frames (0.34 s) both
    // have arrived, so the second run neither replaced nor restarted the first.
    world->Frames(15);
    EXPECT_EQ(ProbeSeen().size(), 2u);
}

TEST_F(World_HeroTriggers, TheHeroLeavingSendsItsSkeletonFormBackToIdle)
{
    // A copy keeps the other services working for the hero while this one entry is recorded.
    HeroFormServices forms = *GetHeroFormServices();
    forms.skeletonFormReturnToIdle = &RecordReturnToIdle;
    const HeroFormServices* before = GetHeroFormServices();
    SetHeroFormServices(&forms);
    QuarnEngine::Collider2D* heroSolid = hero.hero->GetComponent<QuarnEngine::BoxCollider2D>();
    QuarnEngine::Collider2D* plain = Box("Plain", nullptr, false);
    HeroTrigger* trigger = world->MakeBox("Zone", Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f))->AddComponent<HeroTrigger>();
    // One frame lets Start run, which fills the trigger's hero field checked next.
    world->Frames(1);
    ASSERT_EQ(trigger->hero, hero.hero);
    trigger->OnTriggerEnter2D(heroSolid);
    EXPECT_EQ(IdleCalls(), std::vector<std::string>{}) << "entering shows nothing";
    // A solid collider without the hero tag leaves first, to show that the tag and not the mere
    // exit causes the call.
    trigger->OnTriggerExit2D(plain);
    EXPECT_EQ(IdleCalls(), std::vector<std::string>{});
    trigger->OnTriggerExit2D(heroSolid);
    // The call also depends on the made hero having a rig driver, since the trigger skips the
    // service without one.
    EXPECT_EQ(IdleCalls(), std::vector<std::string>{"idle"});
    // The replaced table is a local of this test, so the former one goes back before it ends.
    SetHeroFormServices(before);
}
}  // namespace
