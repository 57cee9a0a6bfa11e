// The level controller through the game's event hub on the gameplay
// harness: solve and unsolve sequences, the first completion against the
// stored record, the commit's order, wrong event data, the level-wide
// switches and the touchability under colliders of the blocking layers.
// The level objects and the hero are the harness's doubles, reached
// through the world's table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Game/World/Testing/LevelDoublesDefinitions.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using gameplaytest::LevelDoubles;
using gameplaytest::LevelObjectDouble;
using QuarnEngine::Vector2;

namespace
{
// SetUp makes this level the current one and StoreRecord files its record under the same id, so
// the controller finds that record when it decides whether a completion is the first. The tests
// register doubles, send hub events and then read the controller's fields, the doubles' call
// counters, the recorded events or the logged errors.
constexpr int32_t kControllerTestLevel = 101;

// Goes through the hub instead of calling the controller, so the listener registration and the
// choice by event type are exercised too. Callers check results right after this returns, which
// relies on the hub delivering within the call.
void PostWithData(const char* key, ManagedObject* data)
{
    EventHub::Instance()->SendWithData(WorldEventType(key), data);
}

// Looks for the text anywhere in a logged line and does not clear the log, so an error from an
// earlier step still counts unless the caller clears the list first.
bool ErrorLogged(const char* text)
{
    for (const std::string& line : gameplaytest::LoggedErrors())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

class World_LevelController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        doubles = std::make_unique<LevelDoubles>();
        controller = LevelController::Instance();
        // The controller is one shared instance that outlives a test. BeginLevel empties its lists
        // and counters but keeps the dirty flag, the highlight state, the hero and the pressed
        // target, so those four are cleared by hand below.
        controller->BeginLevel();
        controller->progressDirty = Bool::From(false);
        controller->objectsHighlighted = Bool::From(false);
        controller->hero = nullptr;
        controller->pressedTarget = nullptr;
        state = LevelStateManager::Instance();
        state->SetCurrentLevelOnly(kControllerTestLevel);
        // A completed record left from another test would keep the controller from marking a first
        // completion.
        state->levelRecords->Clear();
    }
    void TearDown() override
    {
        // The lists are emptied while the world still exists, because their entries are objects
        // made in it; the doubles and then the world go afterwards.
        controller->BeginLevel();
        controller->progressDirty = Bool::From(false);
        state->levelRecords->Clear();
        doubles.reset();
        world.reset();
    }

    // Makes a double and registers it at once. Registration adds to the required and bonus counts,
    // so this has to come after BeginLevel, which would set them back to 0. The defaults put the
    // object at the origin with block level 0.
    LevelObjectDouble* Registered(int32_t id, bool required, bool bonus, Vector2 at = Vector2(0.0f, 0.0f), int32_t blockLevel = 0)
    {
        LevelObjectDouble* piece = gameplaytest::MakeLevelObject(*world, "piece", at, id, required, bonus, blockLevel);
        controller->RegisterLevelObject(piece);
        return piece;
    }

    // Writes the record straight into the level state, without a commit, so a test can choose what
    // was stored before the level was played.
    void StoreRecord(bool completed)
    {
        LevelRecord* record = LevelRecord::New(kControllerTestLevel);
        record->doneFlag = Bool::From(completed);
        state->levelRecords->set_Item(kControllerTestLevel, record);
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<LevelDoubles> doubles;
    LevelController* controller = nullptr;
    LevelStateManager* state = nullptr;
};

TEST_F(World_LevelController, SolveAndUnsolveSequencesCountAndSound)
{
    // Objects: R required, B bonus, X both. Steps: "+i" solves object i,
    // "-i" unsolves it.
    struct Case
    {
        const char* what;
        const char* objects;
        std::vector<std::string> steps;
        bool sceneReady;
        // The solved counters expected after the last step, not the numbers of registered objects.
        int32_t required, bonus;
        bool completed;
        std::vector<std::string> sounds;
    };
    // With "RR", the steps "-0" and "+1" take the required counter from 0 to -1 and back to 0,
    // which is short of 2, so the level is not completed. With "BB" the required count and the
    // required solved are both 0, yet that equality does not complete the level. An unsolve after
    // completion lowers the counter but leaves the flag set.
    const Case cases[] = {
        {"required ones complete the level", "RR", {"+0", "+1"}, true, 2, 0, true, {"ObjectSolved", "ObjectSolved"}},
        {"bonus ones never complete it", "BB", {"+0", "+1"}, true, 0, 2, false, {"BonusSolved", "BonusSolved"}},
        {"required and bonus counts twice, one sound", "X", {"+0"}, true, 1, 1, true, {"ObjectSolved"}},
        {"unsolved bonus stops at zero", "BB", {"+0", "-0", "-1", "-0"}, true, 0, 0, false, {"BonusSolved"}},
        {"unsolved required goes below zero", "RR", {"-0", "+1"}, true, 0, 0, false, {"ObjectSolved"}},
        {"an unsolve keeps the completion", "R", {"+0", "-0"}, true, 0, 0, true, {"ObjectSolved"}},
        {"no sound while the scene is not ready", "RB", {"+0", "+1"}, false, 1, 1, true, {}},
    };
    for (const Case& c : cases)
    {
        controller->BeginLevel();
        // BeginLevel keeps the dirty flag, so without this line the check at the end of a case
        // could pass on the previous case's value.
        controller->progressDirty = Bool::From(false);
        LevelDoubles::Sounds().clear();
        LevelDoubles::SceneReady() = c.sceneReady;
        std::vector<LevelObjectDouble*> objects;
        int32_t id = 1;
        // Ids start at 1 while the steps index the vector from 0, so "+0" means the object with id
        // 1. An 'X' meets both conditions and is registered as required and bonus.
        for (const char* kind = c.objects; *kind != 0; ++kind)
            objects.push_back(Registered(id++, *kind == 'R' || *kind == 'X', *kind == 'B' || *kind == 'X'));
        // The sign picks the event and is cut off before the number is parsed: "-1" sends
        // ObjectUnsolved for objects[1].
        for (const std::string& step : c.steps)
            PostWithData(step[0] == '+' ? "ObjectSolved" : "ObjectUnsolved", objects[std::stoi(step.substr(1))]);
        EXPECT_EQ(controller->requiredSolved, c.required) << c.what;
        EXPECT_EQ(controller->GetBonusSolved(), c.bonus) << c.what;
        EXPECT_EQ(controller->IsLevelCompleted().IsTrue(), c.completed) << c.what;
        EXPECT_TRUE(controller->progressDirty.IsTrue()) << c.what;
        EXPECT_EQ(LevelDoubles::Sounds(), c.sounds) << c.what;
    }
    // The unsolve below zero is visible on its own.
    controller->BeginLevel();
    // In the table the matching case ends at 0 because a solve follows; a single unsolve leaves
    // the -1 in view.
    LevelObjectDouble* lone = Registered(1, true, false);
    PostWithData("ObjectUnsolved", lone);
    EXPECT_EQ(controller->requiredSolved, -1);
}

TEST_F(World_LevelController, TheFirstCompletionAgainstTheStoredRecordAndTheCommitsOrder)
{
    // Four event types are recorded in the order they are sent, so the comparisons below check the
    // order of a commit as well as its contents.
    world->RecordHubEvents({"LevelCompleted", "LevelStateSaved", "ProgressCommitted", "LevelCompletionReady"});
    struct Case
    {
        const char* what;
        int stored;  // -1 none, 0 stored not completed, 1 stored completed
        bool completed;
        std::vector<std::string> events;
    };
    // The stored record alone decides the difference: the same objects are solved in the three
    // cases, but a record already marked completed leaves levelCompleted false and the commit
    // without LevelCompleted.
    const Case cases[] = {
        {"no stored record", -1, true, {"LevelCompleted", "LevelStateSaved", "ProgressCommitted"}},
        {"a stored record not completed", 0, true, {"LevelCompleted", "LevelStateSaved", "ProgressCommitted"}},
        {"a stored completed record", 1, false, {"LevelStateSaved", "ProgressCommitted"}},
    };
    for (const Case& c : cases)
    {
        controller->BeginLevel();
        controller->progressDirty = Bool::From(false);
        state->levelRecords->Clear();
        if (c.stored >= 0)
            StoreRecord(c.stored == 1);
        HubEvents().clear();
        LevelObjectDouble* required = Registered(1, true, false);
        // Three solved bonus objects give the itemCount of 3 expected below and set bonusAboveTwo;
        // the later part solves one and expects the flag to stay false.
        std::vector<LevelObjectDouble*> bonus = {Registered(2, false, true), Registered(3, false, true), Registered(4, false, true)};
        PostWithData("ObjectSolved", required);
        for (LevelObjectDouble* piece : bonus)
            PostWithData("ObjectSolved", piece);
        // The flag tells of a first completion, not of a finished level: with a stored completed
        // record it stays false even though the one required object is solved.
        EXPECT_EQ(controller->IsLevelCompleted().IsTrue(), c.completed) << c.what;

        controller->CommitProgress();
        EXPECT_EQ(HubEvents(), c.events) << c.what;
        EXPECT_FALSE(controller->progressDirty.IsTrue()) << c.what;
        EXPECT_TRUE(controller->bonusAboveTwo.IsTrue()) << c.what;
        // The full store wrote the level's bonus count into its record.
        const LevelRecord* record = state->GetLevelRecord(kControllerTestLevel);
        ASSERT_NE(record, nullptr) << c.what;
        EXPECT_EQ(record->itemCount, 3) << c.what;

        HubEvents().clear();
        // The first commit cleared the dirty flag, so a second one with no solve in between sends
        // nothing.
        controller->CommitProgress();
        EXPECT_TRUE(HubEvents().empty()) << c.what << ": nothing to commit";
        // The completion flag has to survive the commit, because the end of the sequence is
        // answered with LevelCompletionReady only when it is set.
        EventHub::Instance()->Send(WorldEventType("SequenceFinished"));
        EXPECT_EQ(HubEvents(), c.completed ? std::vector<std::string>{"LevelCompletionReady"} : std::vector<std::string>{})
            << c.what;
    }

    // While the scene is not ready only the bonus count is stored; without a
    // stored state the store says so and the commit still goes on.
    controller->BeginLevel();
    // The loop's commits stored a record for this level; it is removed so that the count has no
    // record to go into.
    state->levelRecords->Clear();
    LevelDoubles::SceneReady() = false;
    HubEvents().clear();
    PostWithData("ObjectSolved", Registered(1, false, true));
    controller->CommitProgress();
    EXPECT_TRUE(ErrorLogged(kLevelNoRecordText));
    EXPECT_EQ(HubEvents(), (std::vector<std::string>{"LevelStateSaved", "ProgressCommitted"}));
    EXPECT_FALSE(controller->bonusAboveTwo.IsTrue());
    StoreRecord(false);
    // There is no BeginLevel in between, so the bonus counter goes from 1 to 2. This solve also
    // sets the dirty flag again; without it the next commit would do nothing.
    PostWithData("ObjectSolved", Registered(2, false, true));
    controller->CommitProgress();
    EXPECT_EQ(state->GetLevelRecord(kControllerTestLevel)->itemCount, 2);
    EXPECT_FALSE(state->GetLevelRecord(kControllerTestLevel)->doneFlag.IsTrue()) << "only the count is stored";
}

TEST_F(World_LevelController, WrongEventDataIsLoggedAndChangesNothing)
{
    LevelObjectDouble* required = Registered(1, true, true);
    LevelObjectDouble* gone = Registered(2, true, false);
    world->DestroyNow(gone);
    // One valid solve sets both counters to 1, a baseline that wrong data must leave alone. The
    // destroyed object still counts as required, so the level stays uncompleted at 1 of 2.
    PostWithData("ObjectSolved", required);
    // Cleared after the valid solve, so that a true value at the end can come only from one of the
    // wrong events.
    controller->progressDirty = Bool::From(false);
    QuarnEngine::GameObject* plain = world->MakeObject("plain", Vector2(0.0f, 0.0f));
    const struct
    {
        const char* type;
        ManagedObject* data;
        const char* error;
    } cases[] = {
        {"ObjectSolved", nullptr, kLevelMsgSolvedNotObject},
        {"ObjectSolved", plain, kLevelMsgSolvedNotObject},
        {"ObjectSolved", gone, kLevelMsgSolvedNotObject},
        {"ObjectUnsolved", plain, kLevelMsgUnsolvedNotObject},
        {"ObjectUnsolved", mr::StringFromUtf8("1"), kLevelMsgUnsolvedNotObject},
    };
    for (const auto& c : cases)
    {
        gameplaytest::LoggedErrors().clear();
        PostWithData(c.type, c.data);
        // Comparing the whole list requires exactly one message per event, not merely that the
        // message occurs.
        EXPECT_EQ(gameplaytest::LoggedErrors(), std::vector<std::string>{c.error}) << c.type;
    }
    EXPECT_EQ(controller->requiredSolved, 1);
    EXPECT_EQ(controller->GetBonusSolved(), 1);
    EXPECT_FALSE(controller->progressDirty.IsTrue());
    // Types outside the table and a null type are ignored.
    gameplaytest::LoggedErrors().clear();
    EventHub::Instance()->Send(WorldEventType("LevelCompleted"));
    // The data is a valid level object, so if a null type were taken for a solve, requiredSolved
    // would become 2 instead of staying 1.
    controller->HandleEvent(controller, GameEvent::New(nullptr, required, nullptr));
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
    EXPECT_EQ(controller->requiredSolved, 1);
}

TEST_F(World_LevelController, TouchEnabledCases)
{
    struct Case
    {
        int32_t id;
        // Per object (ids 5, 5, 7): touch enabled after, touch calls, collider calls.
        bool touch[3];
        int32_t touchCalls[3];
        int32_t colliderCalls[3];
    };
    // Two objects share id 5, and both have to react. The call counts separate an object that was
    // switched off from one that was left alone: for -1 the touch is false after one call, for the
    // unknown id 3 it is false after none.
    const Case cases[] = {
        {100, {true, true, true}, {1, 1, 1}, {0, 0, 0}},
        {5, {true, true, false}, {1, 1, 0}, {0, 0, 0}},
        {7, {false, false, true}, {0, 0, 1}, {0, 0, 0}},
        {-1, {false, false, false}, {1, 1, 1}, {1, 1, 1}},
        {3, {false, false, false}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        controller->BeginLevel();
        // Fresh doubles are made for each case, so the call counters start at 0 and touch starts
        // off.
        LevelObjectDouble* objects[3] = {Registered(5, false, false), Registered(5, false, false), Registered(7, false, false)};
        controller->SetObjectsTouchEnabled(c.id);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(objects[i]->touchEnabled.IsTrue(), c.touch[i]) << "id " << c.id << " object " << i;
            EXPECT_EQ(objects[i]->touchCalls, c.touchCalls[i]) << "id " << c.id << " object " << i;
            EXPECT_EQ(objects[i]->colliderCalls, c.colliderCalls[i]) << "id " << c.id << " object " << i;
            if (c.colliderCalls[i] > 0)
                EXPECT_TRUE(objects[i]->colliderEnabled.IsTrue());
        }
    }
}

TEST_F(World_LevelController, TouchabilityUnderTheBlockingLayers)
{
    world->MakeBox("wallA", Vector2(-1.0f, 0.0f), Vector2(0.6f, 0.6f), "BlockingLayerA");
    world->MakeBox("coverB", Vector2(1.0f, 0.0f), Vector2(0.6f, 0.6f), "BlockingLayerB");
    world->MakeBox("plain", Vector2(0.0f, 1.0f), Vector2(0.6f, 0.6f));
    world->Frames(1);
    // Block level 2 makes the switch visible: level 1 is below it and leaves the object touchable,
    // level 2 reaches it and blocks.
    LevelObjectDouble* underA = Registered(1, false, false, Vector2(-1.0f, 0.0f), 2);
    // Its block level 5 is above the levels 0 to 3 used in the single-layer cases, so it is the
    // second blocking layer, which ignores the level, that makes it untouchable there.
    LevelObjectDouble* underB = Registered(2, false, false, Vector2(1.0f, 0.1f), 5);
    LevelObjectDouble* onPlain = Registered(3, false, false, Vector2(0.0f, 1.0f), 0);
    LevelObjectDouble* free = Registered(4, false, false, Vector2(0.0f, -1.5f), 0);
    LevelObjectDouble* gone = Registered(5, false, false, Vector2(-1.0f, 0.0f), 0);
    gone->touchable = Bool::From(true);
    // Destroyed but still registered under the first box. Nothing is expected of it; the refresh
    // has to get past it to the others.
    world->DestroyNow(gone);

    struct Case
    {
        const char* what;
        char layer;
        int32_t level;
        bool underA, underB, onPlain, free;
    };
    const Case cases[] = {
        {"A below the block level", 'A', 1, true, false, true, true},
        {"A at the block level", 'A', 2, false, false, true, true},
        {"A above the block level", 'A', 3, false, false, true, true},
        {"B below its block level is still covered", 'B', 0, true, false, true, true},
        {"every layer at a high level", 'M', 9, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        for (LevelObjectDouble* piece : {underA, underB, onPlain, free})
            piece->touchable = Bool::From(!c.underA);  // a value the refresh must overwrite either way
        if (c.layer == 'A')
            controller->RefreshTouchableA(c.level);
        else if (c.layer == 'B')
            controller->RefreshTouchableB(c.level);
        else
            controller->RefreshTouchable(-1, c.level);
        EXPECT_EQ(underA->touchable.IsTrue(), c.underA) << c.what;
        EXPECT_EQ(underB->touchable.IsTrue(), c.underB) << c.what;
        EXPECT_EQ(onPlain->touchable.IsTrue(), c.onPlain) << c.what;
        EXPECT_EQ(free->touchable.IsTrue(), c.free) << c.what;
    }
}

TEST_F(World_LevelController, RegistrationLookUpsAndTheLevelWideSwitches)
{
    // One controller, on the hub once, for its five types in their order.
    const int32_t listeners = EventHub::Instance()->CountListeners(WorldEventType("GateEntered"));
    EXPECT_EQ(LevelController::Instance(), controller);
    EXPECT_EQ(EventHub::Instance()->CountListeners(WorldEventType("GateEntered")), listeners);
    System::Collections::Generic::List<ManagedString*>* types = LevelController::GetEventTypes(controller);
    std::vector<std::string> typeTexts;
    for (int32_t i = 0; i < types->get_Count(); ++i)
        typeTexts.push_back(mr::StringToUtf8(types->get_Item(i)));
    EXPECT_EQ(typeTexts, (std::vector<std::string>{"GateEntered", "ObjectSolved", "ObjectUnsolved", "SequenceFinished",
                                                   "ExitToMainScene"}));

    EXPECT_EQ(controller->NextObjectId(), 1);
    LevelObjectDouble* three = Registered(3, true, false);
    LevelObjectDouble* seven = Registered(7, false, true);
    LevelObjectDouble* secondThree = Registered(3, true, true);
    // The next id comes from the largest id, 7 + 1, not from the number of objects, which is 3
    // here.
    EXPECT_EQ(controller->NextObjectId(), 8);
    // Three objects give 2 and 2 because the last one is both required and bonus.
    EXPECT_EQ(controller->requiredCount, 2);
    EXPECT_EQ(controller->GetBonusCount(), 2);
    // With a repeated id the first registered object wins; once it is destroyed, the look-up
    // further down falls through to the second.
    EXPECT_EQ(controller->FindLevelObject(3), three);
    EXPECT_EQ(controller->FindLevelObject(4), nullptr);
    // The world's table reads the controller.
    const GameWorldServices* table = GetGameWorldServices();
    EXPECT_EQ(table->levelObjectCount(), 3);
    EXPECT_EQ(table->findLevelObject(7), seven);

    // A destroyed object stays registered and is skipped by every walk.
    world->DestroyNow(seven);
    world->DestroyNow(three);
    // Of the ids 3, 7 and 3 just the last object is alive, so the result drops from 8 to 3 + 1.
    EXPECT_EQ(controller->NextObjectId(), 4);
    EXPECT_EQ(controller->FindLevelObject(3), secondThree);
    EXPECT_EQ(controller->GetLevelObjects()->get_Count(), 3);
    // A destroyed object keeps its slot: index 1 reads as null and index 2 still names the same
    // object. Code that walks by index through the table must expect null entries.
    EXPECT_EQ(table->levelObjectAt(1), nullptr);
    EXPECT_EQ(table->levelObjectAt(2), secondThree);
    controller->SetObjectsTouchEnabled(100);
    // SetUp left the hero null, so this call also covers highlighting without a hero.
    controller->SetObjectsHighlighted(Bool::From(true));
    EXPECT_EQ(secondThree->highlightCalls, 1);

    // Highlighting reaches every object and the hero once per change.
    auto* hero = world->MakeObject("hero", Vector2(0.0f, 0.0f))->AddComponent<gameplaytest::HeroDouble>();
    controller->SetHero(hero);
    EXPECT_EQ(table->getHero(), hero);
    // The flag is already true from before the hero was set, so the call returns without reaching
    // him; a hero set while highlighting is on hears of it at the next change.
    controller->SetObjectsHighlighted(Bool::From(true));
    EXPECT_EQ(hero->highlightCalls, 0) << "an unchanged value does nothing";
    controller->SetObjectsHighlighted(Bool::From(false));
    controller->SetObjectsHighlighted(Bool::From(false));
    EXPECT_EQ(secondThree->highlightCalls, 2);
    EXPECT_EQ(hero->highlightCalls, 1);
    EXPECT_FALSE(hero->highlighted.IsTrue());

    // The hero's control: the motor stops only when the pointer input goes off.
    controller->SetHeroControl(Bool::From(true), Bool::From(true));
    EXPECT_TRUE(hero->control.IsTrue());
    EXPECT_TRUE(hero->pointerInput.IsTrue());
    EXPECT_EQ(hero->motorStops, 0);
    // The same switch through the world's table, which takes plain bools.
    table->setHeroControl(false, false);
    EXPECT_FALSE(hero->control.IsTrue());
    EXPECT_FALSE(hero->pointerInput.IsTrue());
    EXPECT_EQ(hero->motorStops, 1);

    // Reset leaves the dirty flag, the hero, the pressed target, the
    // highlight state and the selected piece; BeginLevel also turns the
    // touch targets' input on.
    QuarnEngine::GameObject* gate = world->MakeObject("gate", Vector2(0.0f, 0.0f));
    controller->RegisterGate(gate);
    controller->RegisterItem(gate);
    // Sets the dirty flag and raises both solved counters to 1, so the zeros after the reset prove
    // something.
    PostWithData("ObjectSolved", secondThree);
    controller->objectsHighlighted = Bool::From(true);
    auto* target = world->MakeObject("target", Vector2(2.0f, 2.0f))->AddComponent<TouchTarget>();
    controller->pressedTarget = target;
    controller->selectedHeroPiece = gate;
    // Turned off beforehand so that the check after beginLevel sees it being turned on.
    TouchTarget::SetInputEnabled(Bool::From(false));
    table->beginLevel();
    EXPECT_TRUE(TouchTarget::GetInputEnabled().IsTrue());
    EXPECT_EQ(controller->requiredCount, 0);
    EXPECT_EQ(controller->requiredSolved, 0);
    EXPECT_EQ(controller->GetBonusSolved(), 0);
    EXPECT_EQ(controller->GetBonusCount(), 0);
    EXPECT_FALSE(controller->IsLevelCompleted().IsTrue());
    EXPECT_EQ(controller->GetLevelObjects()->get_Count(), 0);
    EXPECT_EQ(controller->GetRegisteredItems()->get_Count(), 0);
    EXPECT_EQ(controller->GetGates()->get_Count(), 0);
    EXPECT_TRUE(controller->progressDirty.IsTrue());
    EXPECT_EQ(controller->GetHero(), hero);
    EXPECT_EQ(controller->pressedTarget, target);
    EXPECT_TRUE(controller->objectsHighlighted.IsTrue());
    EXPECT_EQ(controller->selectedHeroPiece, gate);
    // The reset kept both references and the controller outlives this test's world, so they are
    // dropped before the objects go.
    controller->pressedTarget = nullptr;
    controller->selectedHeroPiece = nullptr;
}

TEST_F(World_LevelController, LeavingTheLevelAndNotices)
{
    world->RecordHubEvents({"ShowNotice"});
    controller->ShowBlockedNotice();
    controller->ShowKindNotice(1);
    controller->ShowKindNotice(2);
    // One notice for the blocked link and one for each of the two kinds; only their number is
    // checked.
    ASSERT_EQ(HubEvents().size(), 3u);

    // A gate: the counters and lists reset before the level change; a level
    // the level table does not know (this harness loads none) is logged by
    // its id and the game goes back to the main scene, nothing raised.
    const struct
    {
        int32_t current, target, named;
    } unknown[] = {{99998, 99999, 99998}, {99997, kControllerTestLevel, 99997}};
    for (const auto& c : unknown)
    {
        SCOPED_TRACE(c.named);
        gameplaytest::LoggedErrors().clear();
        // A solved object leaves both counters at 1 and the list filled, so the reset on entering
        // the gate can be seen.
        PostWithData("ObjectSolved", Registered(1, true, true));
        state->targetLevel = c.target;
        state->SetCurrentLevelOnly(c.current);
        state->leaving = Bool::From(false);
        // The event is sent inside RaisedBy so that a managed exception on the way comes back as a
        // value; null means none was raised.
        ManagedObject* raised = mrtest::RaisedBy([] { EventHub::Instance()->Send(WorldEventType("GateEntered")); });
        EXPECT_EQ(raised, nullptr);
        EXPECT_TRUE(ErrorLogged(("LevelController: level " + std::to_string(c.named) +
                                 " is not in the level table; the game goes back to the main scene").c_str()));
        EXPECT_TRUE(state->leaving.IsTrue()) << "the main scene";
        EXPECT_EQ(controller->GetBonusSolved(), 0);
        EXPECT_EQ(controller->requiredSolved, 0);
        EXPECT_EQ(controller->GetLevelObjects()->get_Count(), 0);
    }
    state->SetCurrentLevelOnly(kControllerTestLevel);

    // Leaving for the main scene marks the level state.
    state->leaving = Bool::From(false);
    EventHub::Instance()->Send(WorldEventType("ExitToMainScene"));
    EXPECT_TRUE(state->leaving.IsTrue());
    // SetUp and TearDown do not touch this flag, so the test puts it back before it ends.
    state->leaving = Bool::From(false);
}
}  // namespace
