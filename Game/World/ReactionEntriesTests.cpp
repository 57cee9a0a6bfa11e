// The world's table entries the visuals' scene reactions and relays read,
// over the real world components on the gameplay harness: a requirement
// list's counts and entries against stored level records, a map gate's
// target level, the hint zone's flag through the timed enabler's reader,
// and objects of other classes answering none.
#include <gtest/gtest.h>

#include <memory>

#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Testing/FlagDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
constexpr int32_t kReactionEntryLevel = 731;

RequirementEntry* EntryOf(int32_t levelId, std::initializer_list<int32_t> values)
{
    auto* ids = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), static_cast<int32_t>(values.size())));
    int32_t i = 0;
    for (int32_t value : values)
        ids->Data()[i++] = value;
    RequirementEntry* entry = mr::New<RequirementEntry>();
    entry->levelId = levelId;
    entry->itemIds = ids;
    return entry;
}

bool ZoneFlagDouble(ManagedObject* sender, bool* flag)
{
    QuarnEngine::Transform* zone = mr::As<QuarnEngine::Transform>(sender);
    if (zone == nullptr)
        return false;
    *flag = zone->get_gameObject()->get_activeSelf().IsTrue();
    return true;
}

class World_ReactionEntries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        LevelStateManager::Instance()->levelRecords->Clear();
    }
    void TearDown() override
    {
        LevelStateManager::Instance()->levelRecords->Clear();
        world.reset();
    }
    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

TEST_F(World_ReactionEntries, RequirementListsGatesAndHintZonesReadThroughTheTable)
{
    const GameWorldServices& table = GameWorldServiceTable();
    ASSERT_NE(table.readRequirementList, nullptr);
    ASSERT_NE(table.requirementEntryMet, nullptr);
    ASSERT_NE(table.gateTargetLevel, nullptr);
    ASSERT_NE(table.readHintZoneFlag, nullptr);
    ASSERT_NE(table.heroEnterActionPose, nullptr);
    ASSERT_NE(table.enterGate, nullptr);
    ASSERT_NE(table.activateTimedSensor, nullptr);

    gameplaytest::StoreTestLevelRecord(kReactionEntryLevel, {{1, 1}, {2, 0}});
    QuarnEngine::GameObject* object = world->MakeObject("Needs", Vector2(0.0f, 0.0f));
    object->AddComponent<gameplaytest::SiblingMessageRecorder>();
    object->SetActive(Bool::From(false));
    RequirementList* list = object->AddComponent<RequirementList>();
    list->entries = mr::New<System::Collections::Generic::List<RequirementEntry*>>();
    list->entries->Add(EntryOf(kReactionEntryLevel, {1}));
    list->entries->Add(EntryOf(kReactionEntryLevel, {2}));
    list->entries->Add(EntryOf(kReactionEntryLevel, {1, 3}));
    object->SetActive(Bool::From(true));
    int32_t count = -1, met = -1;
    bool all = true;
    EXPECT_TRUE(table.readRequirementList(list, &count, &met, &all));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(met, 1);
    EXPECT_FALSE(all);
    EXPECT_TRUE(table.requirementEntryMet(list, 0));
    EXPECT_FALSE(table.requirementEntryMet(list, 1));
    EXPECT_FALSE(table.requirementEntryMet(list, 7)) << "out of range";
    EXPECT_FALSE(table.readRequirementList(object->get_transform(), &count, &met, &all)) << "no list";
    EXPECT_FALSE(table.requirementEntryMet(nullptr, 0));

    MapGate* gate = world->MakeObject("Gate", Vector2(0.0f, 0.0f))->AddComponent<MapGate>();
    gate->targetLevelId = 204;
    int32_t level = 0;
    EXPECT_TRUE(table.gateTargetLevel(gate, &level));
    EXPECT_EQ(level, 204);
    EXPECT_FALSE(table.gateTargetLevel(list, &level));
    table.enterGate(list);            // no gate: nothing
    table.heroEnterActionPose(list);  // no hero: nothing
    table.activateTimedSensor(list);  // no sensor: nothing

    const TimedEnablerFlagReader previous = GetTimedEnablerFlagReader();
    SetTimedEnablerFlagReader(&ZoneFlagDouble);
    bool active = false;
    EXPECT_TRUE(table.readHintZoneFlag(object->get_transform(), &active));
    EXPECT_TRUE(active);
    EXPECT_FALSE(table.readHintZoneFlag(list, &active));
    SetTimedEnablerFlagReader(previous);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
