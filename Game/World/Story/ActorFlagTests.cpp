// The actor flag on real frames of the gameplay harness, with level records
// put into the level state: the flag against a table of records (none, all
// held, one id missing, one count 0), the one message of an empty list at
// the first save and none later, a flag whose object is deactivated by an
// earlier listener of the same save (it changes silently), the hub only
// while enabled, and the world's readers of the flag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Testing/FlagDoubles.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Game/World/Testing/FlagDoublesDefinitions.h"

using gameplaytest::GameplayWorld;
using gameplaytest::SiblingMessages;
using QuarnEngine::Vector2;

namespace
{
// The level the fixture makes current; the table below uses the next number, 702, as the other
// level.
constexpr int32_t kFlagTestLevel = 701;

// Sends the event straight through the hub, so the listening flags have recomputed by the time
// this returns and tests can check them without running a frame.
void FlagTestSave()
{
    EventHub::Instance()->Send(WorldEventType("LevelStateSaved"));
}

// Each test gets a fresh world, an empty set of level records and the real world service table,
// with level 701 as the running level. The table and the level id found at the start are put back
// afterwards, because both are global to the program.
class World_ActorFlag : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        previousWorld = GetGameWorldServices();
        SetGameWorldServices(&GameWorldServiceTable());
        state = LevelStateManager::Instance();
        previousLevel = state->GetCurrentLevelId();
        state->SetCurrentLevelOnly(kFlagTestLevel);
        state->levelRecords->Clear();
        // The message log is shared by the tests, so it is emptied here for the size checks to
        // count from zero.
        SiblingMessages().clear();
    }
    void TearDown() override
    {
        // The world goes first, so its flags are gone before the records and the current level
        // change under them.
        world.reset();
        state->levelRecords->Clear();
        state->SetCurrentLevelOnly(previousLevel);
        SetGameWorldServices(previousWorld);
        SiblingMessages().clear();
    }

    // The ids are added after the component is already enabled. That works because enabling does
    // not recompute: the list is complete before the first save reads it.
    ActorFlag* MakeFlag(const char* name, std::initializer_list<int32_t> ids, QuarnEngine::GameObject* parent = nullptr)
    {
        QuarnEngine::GameObject* object = world->MakeObject(name, Vector2(0.0f, 0.0f), parent);
        ActorFlag* flag = object->AddComponent<ActorFlag>();
        for (int32_t id : ids)
            flag->ids->Add(id);
        return flag;
    }

    std::unique_ptr<GameplayWorld> world;
    const GameWorldServices* previousWorld = nullptr;
    LevelStateManager* state = nullptr;
    int32_t previousLevel = 0;
};
}  // namespace

TEST_F(World_ActorFlag, TheFlagFollowsTheRecordOfTheRunningLevel)
{
    struct Case
    {
        const char* what;
        int record;  // 0: none, 1: of the running level, 2: of another level
        // Pairs of an object id and the item count stored for it in the record.
        std::initializer_list<std::pair<int32_t, int32_t>> counts;
        std::initializer_list<int32_t> ids;
        bool set;
    };
    // A new flag starts cleared, so the rows that expect true prove a real change. The empty list
    // sits beside a record whose only count is 0, which shows that the record is not consulted for
    // it. The last row stores its 0 under level 702, so level 701 still has no record and id 3
    // counts as done.
    const Case cases[] = {
        {"no record: every id counts as done", 0, {}, {3, 4}, true},
        {"every id held", 1, {{3, 1}, {4, 2}}, {3, 4}, true},
        {"the record lacks one id", 1, {{3, 1}}, {3, 4}, false},
        {"one id with count 0", 1, {{3, 1}, {4, 0}}, {3, 4}, false},
        {"a negative count", 1, {{3, -2}, {4, 1}}, {3, 4}, false},
        {"an empty list beside a record", 1, {{3, 0}}, {}, true},
        {"a record of another level only", 2, {{3, 0}}, {3}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        state->levelRecords->Clear();
        if (c.record != 0)
            gameplaytest::StoreTestLevelRecord(c.record == 1 ? kFlagTestLevel : kFlagTestLevel + 1, c.counts);
        ActorFlag* flag = MakeFlag("flag", c.ids);
        world->Frames(1);
        EXPECT_FALSE(flag->IsSet().IsTrue()) << "nothing before a save";
        FlagTestSave();
        EXPECT_EQ(flag->IsSet().IsTrue(), c.set);
        // Removes this row's flag, so that the next row's save is answered by its own flag alone.
        world->DestroyNow(flag->get_gameObject());
    }
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(World_ActorFlag, AnEmptyListIsSetAtTheFirstSaveWithOneMessageToItsOwnObject)
{
    ActorFlag* flag = MakeFlag("flag", {});
    // The recorder sits beside the flag, where the message is sent; a second recorder on another
    // object would add an entry if the message travelled further.
    auto* own = flag->get_gameObject()->AddComponent<gameplaytest::SiblingMessageRecorder>();
    world->MakeObject("other", Vector2(1.0f, 0.0f))->AddComponent<gameplaytest::SiblingMessageRecorder>();
    world->Frames(2);
    EXPECT_TRUE(SiblingMessages().empty()) << "enabling sends nothing";
    // The first save changes the flag from cleared to set and sends the message. The other two
    // compute true again and return before sending, which leaves one entry.
    for (int save = 0; save < 3; ++save)
    {
        FlagTestSave();
        world->Frames(1);
    }
    ASSERT_EQ(SiblingMessages().size(), 1u);
    EXPECT_EQ(SiblingMessages()[0].message, "ActorFlagChanged");
    EXPECT_EQ(SiblingMessages()[0].receiver, own);
    EXPECT_EQ(SiblingMessages()[0].sender, flag);
    EXPECT_TRUE(flag->IsSet().IsTrue());

    // A listed id: each change is told once, an unchanged save not at all.
    SiblingMessages().clear();
    // The first flag is still on the hub here, but its empty list keeps computing true, so it adds
    // nothing to the counts below.
    ActorFlag* listed = MakeFlag("listed", {9});
    listed->get_gameObject()->AddComponent<gameplaytest::SiblingMessageRecorder>();
    // Traced from a cleared flag: 0 keeps it cleared, 1 sets it, the second 1 changes nothing, 0
    // clears it and 2 sets it again. That makes three messages, after saves 1, 3 and 4.
    const int32_t counts[] = {0, 1, 1, 0, 2};
    const bool expected[] = {false, true, true, false, true};
    size_t messages = 0;
    for (size_t i = 0; i < std::size(counts); ++i)
    {
        gameplaytest::StoreTestLevelRecord(kFlagTestLevel, {{9, counts[i]}});
        FlagTestSave();
        EXPECT_EQ(listed->IsSet().IsTrue(), expected[i]) << "save " << i;
        // Save 0 needs no entry, because the flag starts cleared and a count of 0 leaves it so.
        if (i > 0 && expected[i] != expected[i - 1])
            ++messages;
        EXPECT_EQ(SiblingMessages().size(), messages) << "save " << i;
    }
}

TEST_F(World_ActorFlag, AFlagWhoseObjectAnEarlierListenerDeactivatedChangesSilently)
{
    // The first flag shows or hides the second one's object through a
    // ShowIfTrigger; both hear the same save, the first one first.
    ActorFlag* shower = MakeFlag("shower", {5});
    QuarnEngine::GameObject* shown = world->MakeObject("shown", Vector2(0.0f, 0.0f));
    ShowIfTrigger* trigger = shower->get_gameObject()->AddComponent<ShowIfTrigger>();
    trigger->target = shown->get_transform();
    // Added after the first flag, so it joins the hub later and hears each save second; the test
    // depends on this order.
    ActorFlag* hidden = shown->AddComponent<ActorFlag>();
    hidden->ids->Add(6);
    shown->AddComponent<gameplaytest::SiblingMessageRecorder>();
    world->Frames(1);

    // Id 5 is done, so the first flag is set and the second object stays shown; id 6 has count 0,
    // so the second flag stays cleared and sends nothing.
    gameplaytest::StoreTestLevelRecord(kFlagTestLevel, {{5, 1}, {6, 0}});
    FlagTestSave();
    ASSERT_TRUE(shower->IsSet().IsTrue());
    EXPECT_TRUE(shown->get_activeSelf().IsTrue());
    EXPECT_FALSE(hidden->IsSet().IsTrue());

    // The counts swap. The first flag clears and its message makes the trigger deactivate the
    // second object, all inside the same dispatch. The second flag is then still called, finds id
    // 6 done and changes while its object is already inactive.
    gameplaytest::StoreTestLevelRecord(kFlagTestLevel, {{5, 0}, {6, 1}});
    FlagTestSave();
    EXPECT_FALSE(shower->IsSet().IsTrue());
    EXPECT_FALSE(shown->get_activeSelf().IsTrue()) << "the trigger hid the second flag's object";
    EXPECT_TRUE(hidden->IsSet().IsTrue()) << "the running save still reached it";
    EXPECT_TRUE(SiblingMessages().empty()) << "its object was inactive";

    // Inactive, it is off the hub; a direct recompute stays silent too.
    gameplaytest::StoreTestLevelRecord(kFlagTestLevel, {{5, 0}, {6, 0}});
    FlagTestSave();
    EXPECT_TRUE(hidden->IsSet().IsTrue()) << "not listening while inactive";
    // Called directly, the flag reads the count 0 that the save before could not bring to it, and
    // clears without a message.
    hidden->Recompute();
    EXPECT_FALSE(hidden->IsSet().IsTrue());
    EXPECT_TRUE(SiblingMessages().empty());
}

TEST_F(World_ActorFlag, ItListensOnlyWhileEnabledAndTheWorldReadsIt)
{
    ActorFlag* flag = MakeFlag("flag", {2, 7});
    flag->set_enabled(Bool::From(false));
    // With no record for the level this save would set the flag, so its staying cleared shows that
    // it was not called.
    FlagTestSave();
    EXPECT_FALSE(flag->IsSet().IsTrue()) << "disabled: off the hub";
    flag->set_enabled(Bool::From(true));
    FlagTestSave();
    EXPECT_TRUE(flag->IsSet().IsTrue());
    // Another event type does nothing.
    gameplaytest::StoreTestLevelRecord(kFlagTestLevel, {{2, 1}});
    EventHub::Instance()->Send(WorldEventType("ProgressCommitted"));
    // The record now lacks id 7, so a recompute would have cleared the flag; its staying set shows
    // that none ran.
    EXPECT_TRUE(flag->IsSet().IsTrue());

    const GameWorldServices& table = GameWorldServiceTable();
    ASSERT_NE(table.readActorFlag, nullptr);
    ASSERT_NE(table.actorFlagItemIds, nullptr);
    bool isSet = false;
    EXPECT_TRUE(table.readActorFlag(flag, &isSet));
    EXPECT_TRUE(isSet);
    // A transform is a managed object of another type, so the cast inside the reader gives null
    // and the answer is false.
    EXPECT_FALSE(table.readActorFlag(flag->get_transform(), &isSet)) << "not an actor flag";
    EXPECT_FALSE(table.readActorFlag(nullptr, &isSet));
    ManagedArrayOf<int32_t>* ids = table.actorFlagItemIds(flag->get_gameObject());
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->length, 2);
    EXPECT_EQ(ids->Data()[0], 2);
    EXPECT_EQ(ids->Data()[1], 7);
    // An object without a flag answers null, not an empty array.
    EXPECT_EQ(table.actorFlagItemIds(world->MakeObject("bare", Vector2(0.0f, 0.0f))), nullptr);
    // Only the component is destroyed. The pointer still has the right type, so it is the reader's
    // check for a live object that turns it away.
    world->DestroyNow(flag);
    EXPECT_FALSE(table.readActorFlag(flag, &isSet)) << "destroyed";
}
