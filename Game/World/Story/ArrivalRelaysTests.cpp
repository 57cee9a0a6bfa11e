// The arrival relays on real frames of the gameplay harness: the check 0.1 s
// after start, the order in which one object's five receivers are handed
// the relay (seen by one recorder), arrival through a listed and an
// unlisted gate, receivers the object lacks (and those on other objects)
// skipped, and the second relay's test of the previous level, told to the
// circle sensor alone. The receivers are doubles of the tests' assembly
// behind the relays' receiver table and the interface's scroller entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "ScriptingAPI/ManagedGameObject.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
// The values run from 0 without gaps because they also index kRelayKindNames; a new kind needs its
// name at the same position there.
enum RelayReceiverKind : int32_t
{
    kRelayScroller = 0,
    kRelayGate,
    kRelayStation,
    kRelaySavePoint,
    kRelaySensor,
};
const char* const kRelayKindNames[] = {"scroller", "gate", "station", "save point", "sensor"};

// One receiver of a kind; an object may carry several.
struct RelayReceiverDouble : QuarnEngine::MonoBehaviour
{
    // Set right after the component is added; it tells the doubles apart, since all five kinds
    // share this one class.
    int32_t kind;
};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(RelayReceiverDouble);
QUARN_DEFINE_MANAGED_TYPE(RelayReceiverDouble)
{
    builder.Name("GameWorldTests", "RelayReceiverDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("kind", &RelayReceiverDouble::kind);
}

namespace
{
void AddRelayDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RelayReceiverDouble>();
}
// The comma expression registers the class while the program's static objects are initialised,
// before a test starts the player, and yields true for the variable.
const bool s_RelayDoublesAdded = (gameplaytest::AddGameplayTestClasses(&AddRelayDoubleClasses), true);

// One call to a receiver: the frame it came in, and the kind with the answer it was given.
struct RelayHeard
{
    int frame;
    std::string what;
};
std::vector<RelayHeard>& RelaysHeard()
{
    static std::vector<RelayHeard> heard;
    return heard;
}
// The receiver doubles are plain functions without a context argument, so they reach the frame
// counter through this pointer. The fixture owns the world and sets the pointer for the length of
// a test.
GameplayWorld* s_RelayWorld = nullptr;

// Stands for the component lookup of a real receiver: one match is enough, and an object without
// receivers answers false.
bool RelayObjectCarries(QuarnEngine::GameObject* object, int32_t kind)
{
    ManagedArrayOf<RelayReceiverDouble*>* receivers = object->GetComponents<RelayReceiverDouble>();
    for (int32_t i = 0; receivers != nullptr && i < receivers->length; ++i)
        if (receivers->Data()[i]->kind == kind)
            return true;
    return false;
}

// Records only when the object carries the kind. A call for a missing kind therefore leaves no
// trace, and the tests see it as skipped.
bool RelayRecord(QuarnEngine::GameObject* object, int32_t kind, bool arrived)
{
    if (!RelayObjectCarries(object, kind))
        return false;
    RelaysHeard().push_back({s_RelayWorld->FrameNumber(), std::string(kRelayKindNames[kind]) + (arrived ? " arrived" : " not arrived")});
    return true;
}

// The scroller entry takes the answer as a bool, while the other doubles read it from the relay
// they are handed.
bool RelayScroller(QuarnEngine::GameObject* object, bool arrived) { return RelayRecord(object, kRelayScroller, arrived); }
bool RelayGate(QuarnEngine::GameObject* object, InvokeRelay* relay)
{
    return RelayRecord(object, kRelayGate, relay->GetArrivalFlag().IsTrue());
}
bool RelayStation(QuarnEngine::GameObject* object, InvokeRelay* relay)
{
    return RelayRecord(object, kRelayStation, relay->GetArrivalFlag().IsTrue());
}
bool RelaySavePoint(QuarnEngine::GameObject* object, InvokeRelay* relay)
{
    return RelayRecord(object, kRelaySavePoint, relay->GetArrivalFlag().IsTrue());
}
bool RelaySensor(QuarnEngine::GameObject* object, InvokeRelay* relay)
{
    return RelayRecord(object, kRelaySensor, relay->GetArrivalFlag().IsTrue());
}
// Looks for the same sensor kind as RelaySensor but writes its own text, so a test can tell which
// of the two relays called.
bool RelaySensorB(QuarnEngine::GameObject* object, InvokeRelayB* relay)
{
    if (!RelayObjectCarries(object, kRelaySensor))
        return false;
    RelaysHeard().push_back({s_RelayWorld->FrameNumber(), std::string("sensor B") + (relay->GetArrivalFlag().IsTrue() ? " arrived" : " not arrived")});
    return true;
}

// Filled by position, so the order must match the fields of ArrivalRelayReceivers. The relays keep
// only a pointer to the table, which this constant satisfies by living as long as the program.
const ArrivalRelayReceivers kRelayDoubles = {&RelayGate, &RelayStation, &RelaySavePoint, &RelaySensor, &RelaySensorB};

// Builds a managed array of exactly the given length, with the values in the given order; no
// values give an array of length 0, which is not the same as a null list.
ManagedArrayOf<int32_t>* RelayIds(std::initializer_list<int32_t> values)
{
    auto* ids = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), static_cast<int32_t>(values.size())));
    int32_t i = 0;
    for (int32_t value : values)
        ids->Data()[i++] = value;
    return ids;
}

// Drops the frame numbers and keeps the order of the calls, so a single comparison checks who was
// told, what and in which sequence.
std::vector<std::string> RelayWhats()
{
    std::vector<std::string> whats;
    for (const RelayHeard& heard : RelaysHeard())
        whats.push_back(heard.what);
    return whats;
}

// Puts the doubles behind both tables for each test and saves what was there before: the two table
// pointers, the target gate and the previous level are global state that other tests may read.
class World_ArrivalRelays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_RelayDoublesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        s_RelayWorld = world.get();
        previousUi = GetGameUiServices();
        // Starts from an empty table, so the scroller entry is the only one the interface offers
        // during a test.
        ui = GameUiServices{};
        ui.scrollerApplyRelay = &RelayScroller;
        SetGameUiServices(&ui);
        previousReceivers = GetArrivalRelayReceivers();
        SetArrivalRelayReceivers(&kRelayDoubles);
        state = LevelStateManager::Instance();
        savedTargetGate = state->targetGate;
        savedPreviousLevel = state->previousLevel;
        RelaysHeard().clear();
    }
    void TearDown() override
    {
        world.reset();
        s_RelayWorld = nullptr;
        // The installed table is a member of this fixture, so the global pointer has to be moved
        // off it before the fixture is destroyed.
        SetGameUiServices(previousUi);
        SetArrivalRelayReceivers(previousReceivers);
        state->targetGate = savedTargetGate;
        state->previousLevel = savedPreviousLevel;
        RelaysHeard().clear();
    }

    // Adds one double for each listed kind, in the listed order; an empty list gives an object
    // without receivers.
    QuarnEngine::GameObject* MakeCarrier(const char* name, std::initializer_list<int32_t> kinds)
    {
        QuarnEngine::GameObject* object = world->MakeObject(name, Vector2(0.0f, 0.0f));
        for (int32_t kind : kinds)
            object->AddComponent<RelayReceiverDouble>()->kind = kind;
        return object;
    }

    std::unique_ptr<GameplayWorld> world;
    GameUiServices ui{};
    const GameUiServices* previousUi = nullptr;
    const ArrivalRelayReceivers* previousReceivers = nullptr;
    LevelStateManager* state = nullptr;
    int32_t savedTargetGate = 0;
    int32_t savedPreviousLevel = 0;
};
}  // namespace

TEST_F(World_ArrivalRelays, TheCheckComesAfterATenthOfASecondAndTellsTheFiveReceiversInOrder)
{
    state->targetGate = 4;
    // The receivers are added in another order than the relay asks them.
    QuarnEngine::GameObject* object =
        MakeCarrier("carrier", {kRelaySensor, kRelaySavePoint, kRelayGate, kRelayScroller, kRelayStation});
    InvokeRelay* relay = object->AddComponent<InvokeRelay>();
    // Assigned after the component is added, which is early enough: the list is read by the
    // delayed check, not by Start.
    relay->gateIds = RelayIds({1, 4});
    // This frame starts the relay, and its number is the base for the timing below.
    world->Frames(1);
    const int started = world->FrameNumber();
    // Four frames of 0.02 s make 0.08 s, still short of the 0.1 s delay.
    world->Frames(4);
    EXPECT_TRUE(RelaysHeard().empty()) << "not before 0.1 s";
    // Seven frames in all make 0.14 s, so the check has run by now.
    world->Frames(3);
    EXPECT_EQ(RelayWhats(), (std::vector<std::string>{"scroller arrived", "gate arrived", "station arrived", "save point arrived",
                                                      "sensor arrived"}));
    ASSERT_FALSE(RelaysHeard().empty());
    // 0.1 s is five frames of 0.02 s after the frame that started it.
    EXPECT_GE(RelaysHeard()[0].frame, started + 5);
    // One frame of slack allows for the rounding of the summed frame times.
    EXPECT_LE(RelaysHeard()[0].frame, started + 6);
    EXPECT_TRUE(relay->GetArrivalFlag().IsTrue());
    // Another 0.4 s would hold several more checks if the call repeated; the count stays at five,
    // one for each receiver.
    world->Frames(20);
    EXPECT_EQ(RelaysHeard().size(), 5u) << "one check";
}

TEST_F(World_ArrivalRelays, ArrivalThroughListedAndUnlistedGatesWithTheReceiversTheObjectCarries)
{
    // A row sets the hero's target gate, the relay's list and the receivers on its object, and
    // expects both the stored flag and the exact texts heard.
    struct Case
    {
        const char* what;
        int32_t targetGate;
        bool listNull;
        std::initializer_list<int32_t> gateIds;
        std::initializer_list<int32_t> kinds;
        bool arrived;
        std::vector<std::string> heard;
    };
    // The flag and the telling are tested apart. An unlisted gate still reaches the receivers,
    // with "not arrived"; gate 0 with an empty list shows that 0 is not matched by default; and
    // the last row arrives with nobody to tell, so the flag is true while the log stays empty.
    const Case cases[] = {
        {"a listed gate", 7, false, {3, 7}, {kRelayGate, kRelaySensor}, true, {"gate arrived", "sensor arrived"}},
        {"an unlisted gate: still told", 5, false, {3, 7}, {kRelayStation, kRelaySavePoint}, false,
         {"station not arrived", "save point not arrived"}},
        {"an empty list", 0, false, {}, {kRelayScroller}, false, {"scroller not arrived"}},
        {"no list at all", 3, true, {}, {kRelayGate}, false, {"gate not arrived"}},
        {"no receiver on the object", 3, false, {3}, {}, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RelaysHeard().clear();
        state->targetGate = c.targetGate;
        QuarnEngine::GameObject* object = MakeCarrier("carrier", c.kinds);
        // Receivers of every kind on a neighbour object hear nothing.
        QuarnEngine::GameObject* neighbour =
            MakeCarrier("neighbour", {kRelayScroller, kRelayGate, kRelayStation, kRelaySavePoint, kRelaySensor});
        InvokeRelay* relay = object->AddComponent<InvokeRelay>();
        relay->gateIds = c.listNull ? nullptr : RelayIds(c.gateIds);
        // Ten frames are 0.2 s, enough for the start and the delayed check.
        world->Frames(10);
        EXPECT_EQ(relay->GetArrivalFlag().IsTrue(), c.arrived);
        EXPECT_EQ(RelayWhats(), c.heard);
        // Both objects go, so that the next row starts without receivers left over from this one.
        world->DestroyNow(object);
        world->DestroyNow(neighbour);
    }
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_ArrivalRelays, TheSecondRelayTestsThePreviousLevelAndTellsTheSensorAlone)
{
    // Gate 2 is not among the listed levels, so a relay that tested the gate by mistake would
    // report "not arrived". The same value serves the last relay of this test.
    state->targetGate = 2;
    state->previousLevel = 103;
    QuarnEngine::GameObject* object = MakeCarrier("carrier", {kRelayScroller, kRelayGate, kRelayStation, kRelaySavePoint, kRelaySensor});
    InvokeRelayB* relay = object->AddComponent<InvokeRelayB>();
    relay->levelIds = RelayIds({102, 103});
    world->Frames(10);
    // The object carries all five kinds, yet one entry is expected, because this relay has a
    // single receiver to call.
    EXPECT_EQ(RelayWhats(), (std::vector<std::string>{"sensor B arrived"}));
    EXPECT_TRUE(relay->GetArrivalFlag().IsTrue());

    RelaysHeard().clear();
    // The first relay has already made its one check, so only the new relay reads 104, which its
    // list lacks.
    state->previousLevel = 104;
    InvokeRelayB* other = MakeCarrier("other", {kRelaySensor})->AddComponent<InvokeRelayB>();
    other->levelIds = RelayIds({102, 103});
    world->Frames(10);
    EXPECT_EQ(RelayWhats(), (std::vector<std::string>{"sensor B not arrived"}));

    // With neither table the relays decide and tell nobody.
    RelaysHeard().clear();
    SetArrivalRelayReceivers(nullptr);
    SetGameUiServices(nullptr);
    InvokeRelay* lone = MakeCarrier("lone", {kRelayGate, kRelayScroller})->AddComponent<InvokeRelay>();
    lone->gateIds = RelayIds({2});
    world->Frames(10);
    // Gate 2 is in the list, so the flag is set even though both tables are gone; the decision
    // does not depend on anyone being there to hear it.
    EXPECT_TRUE(lone->GetArrivalFlag().IsTrue());
    EXPECT_TRUE(RelaysHeard().empty());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
