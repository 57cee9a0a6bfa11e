// The passage flags: the table of ids 406 and 407 (others reported and
// answered false), a passage's opening marking its gate's id, and the
// component that arms a passage's opening when the hero arrives through
// its gate, on the gameplay harness with the level's registered items read
// through a copy of the world's table (a stand-in of the tests' assembly
// carries the id), and once through the world's own table with the game's
// registered level item.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Gates/ButtonGates.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/PassageFlags.h"
#include "Game/World/Gates/Testing/GateDoubles.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/RegisteredItem.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/WorldServices.h"
#include "ScriptingAPI/ManagedGameObject.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
// Carries just an id, so a test can register an item by hand, without the game's RegisteredItem,
// which registers itself when it starts.
struct RegisteredItemDouble : QuarnEngine::MonoBehaviour
{
    int32_t id;
};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(RegisteredItemDouble);
QUARN_DEFINE_MANAGED_TYPE(RegisteredItemDouble)
{
    builder.Name("GameWorldTests", "RegisteredItemDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("id", &RegisteredItemDouble::id);
}

namespace
{
// The comma expression adds the class during static initialisation, before a test can start the
// player, and yields true only to have a value to store. SetUp names the constant so that it
// counts as used.
const bool s_ItemDoubleAdded =
    (gameplaytest::AddGameplayTestClasses([](mr::AssemblyBuilder& assembly) { assembly.Add<RegisteredItemDouble>(); }), true);

int32_t DoubleItemId(ManagedObject* item)
{
    RegisteredItemDouble* found = mr::As<RegisteredItemDouble>(item);
    // An item of another type gives 0, an id that no test here registers or looks for.
    return found != nullptr ? found->id : 0;
}

std::string MissingFlag(int32_t id)
{
    return "PassageFlagList: no passage flag for id " + std::to_string(id);
}

class World_PassageFlags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)s_ItemDoubleAdded;
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        heroes = std::make_unique<herotest::HeroDoubles>(*world);
        gates = std::make_unique<gatetest::GateDoubles>(*world);
        // Only a copy is changed, so the world's own table keeps its own id reader and the last
        // test can install it as it is.
        table = GameWorldServiceTable();
        table.registeredItemId = &DoubleItemId;
        // Kept for TearDown: the table installed next is a member of this fixture and must not
        // stay installed once the fixture is gone.
        previous = GetGameWorldServices();
        SetGameWorldServices(&table);
        // A fresh run's table.
        PassageFlagList::Instance()->Init();
        // Errors logged during the setup are dropped, because the tests compare the whole list and
        // not just its end.
        gameplaytest::LoggedErrors().clear();
    }
    void TearDown() override
    {
        SetGameWorldServices(previous);
        // The list outlives the fixture, so the marks of this test are wiped before another one
        // runs.
        PassageFlagList::Instance()->Init();
        // The doubles were built on the world, so they go before it, in the reverse order of
        // SetUp.
        gates.reset();
        heroes.reset();
        world.reset();
    }

    // A passage gate registered as the level's item of the id.
    MapGatePassage* MakeRegisteredPassage(int32_t itemId, bool withPassage = true)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Passage", Vector2(0.0f, 0.0f));
        // Gate and item get the same id because an opening marks the gate's id, while arming looks
        // up the item's.
        object->AddComponent<MapGate>()->gateId = itemId;
        MapGatePassage* passage = withPassage ? object->AddComponent<MapGatePassage>() : nullptr;
        RegisteredItemDouble* item = object->AddComponent<RegisteredItemDouble>();
        item->id = itemId;
        LevelController::Instance()->RegisterItem(item);
        return passage;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<herotest::HeroDoubles> heroes;
    std::unique_ptr<gatetest::GateDoubles> gates;
    GameWorldServices table{};
    const GameWorldServices* previous = nullptr;
};

TEST_F(World_PassageFlags, TheTableKnowsOnly406And407AndReportsEveryOtherId)
{
    PassageFlagList* flags = PassageFlagList::Instance();
    EXPECT_EQ(PassageFlagList::Instance(), flags) << "one table for the run";
    EXPECT_FALSE(flags->HasOpened(406).IsTrue());
    EXPECT_FALSE(flags->HasOpened(407).IsTrue());
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
    EXPECT_FALSE(flags->HasOpened(405).IsTrue());
    flags->MarkOpened(405);
    EXPECT_FALSE(flags->HasOpened(405).IsTrue()) << "never gains an id";
    // One report for each of the three calls with 405: the question, the mark and the second
    // question.
    EXPECT_EQ(gameplaytest::LoggedErrors(), (std::vector<std::string>{MissingFlag(405), MissingFlag(405), MissingFlag(405)}));
    flags->MarkOpened(407);
    EXPECT_TRUE(flags->HasOpened(407).IsTrue());
    EXPECT_FALSE(flags->HasOpened(406).IsTrue());
}

TEST_F(World_PassageFlags, APassagesOpeningMarksItsGatesId)
{
    MapGatePassage* known = MakeRegisteredPassage(406);
    MapGatePassage* other = MakeRegisteredPassage(12);
    world->Frames(1);
    // The frame before this lets the new components start; only what the two openings log is
    // compared below.
    gameplaytest::LoggedErrors().clear();
    herotest::PartLog().clear();
    known->Open();
    other->Open();
    EXPECT_TRUE(PassageFlagList::Instance()->HasOpened(406).IsTrue());
    // Id 406 is in the table and is marked silently; id 12 is not, so its mark gives the single
    // error.
    EXPECT_EQ(gameplaytest::LoggedErrors(), (std::vector<std::string>{MissingFlag(12)}));
    // Two sounds show that an id unknown to the table does not keep its passage from opening.
    EXPECT_EQ(herotest::PartLogOf("sfx"), (std::vector<std::string>{"sfx PassageOpen", "sfx PassageOpen"}));
}

// Each row after the first breaks one condition of ArmPassage, so a failure points to one check.
// In the last row the item is registered as 407 but 999 is looked up, so nothing is found and the
// method returns before it asks the flag table.
TEST_F(World_PassageFlags, TheOpeningIsArmedOnlyOnTheFirstArrivalThroughItsGate)
{
    const struct
    {
        const char* what;
        int32_t targetGate;
        int32_t itemId;
        bool registeredPassage;
        bool openedBefore;
        bool armed;
    } rows[] = {
        {"first arrival through the gate", 2, 407, true, false, true},
        {"arrival through another gate", 3, 407, true, false, false},
        {"the passage opened earlier in the run", 2, 407, true, true, false},
        {"the item carries no passage", 2, 407, false, false, false},
        {"no item of the id", 2, 999, true, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Without a new table, the row that marks 407 would keep the passage from arming in the
        // rows after it.
        PassageFlagList::Instance()->Init();
        if (row.openedBefore)
            PassageFlagList::Instance()->MarkOpened(407);
        LevelController::Instance()->ClearRegisteredItems();
        LevelStateManager::Instance()->targetGate = row.targetGate;
        // Registered before the frame in which the arming component starts, as Start looks for the
        // item just once.
        MapGatePassage* passage = MakeRegisteredPassage(407, row.registeredPassage);
        PassageOpenFlags* arm = world->MakeObject("Arm", Vector2(0.0f, 0.0f))->AddComponent<PassageOpenFlags>();
        // Both ids are set before the next frame, in which Start reads them.
        arm->arrivalGateId = 2;
        arm->passageItemId = row.itemId;
        world->Frames(1);
        // A row without a passage has no field to compare; it shows only that the arming gets
        // through without one.
        if (passage != nullptr)
            EXPECT_EQ(passage->openLaterOnLoad.IsTrue(), row.armed);
        // Both objects go before the next row, which makes its own pair.
        world->DestroyNow(arm->get_gameObject());
        if (passage != nullptr)
            world->DestroyNow(passage->get_gameObject());
    }
    LevelController::Instance()->ClearRegisteredItems();
}

TEST_F(World_PassageFlags, TheArmingFindsTheGamesOwnRegisteredItemsThroughTheWorldsTable)
{
    // The world's own table: the registered level item registers itself when
    // it starts, and the table reads its id.
    SetGameWorldServices(&GameWorldServiceTable());
    LevelController::Instance()->ClearRegisteredItems();
    LevelStateManager::Instance()->targetGate = 2;
    QuarnEngine::GameObject* object = world->MakeObject("Passage", Vector2(0.0f, 0.0f));
    object->AddComponent<MapGate>()->gateId = 407;
    MapGatePassage* passage = object->AddComponent<MapGatePassage>();
    object->AddComponent<RegisteredItem>()->id = 407;
    world->Frames(1);
    // Confirms that the item registered itself in the frame above. The arming component is made
    // only after this, so the result does not depend on which of the two would start first.
    ASSERT_EQ(LevelController::Instance()->FindRegisteredItem(407), object->GetComponent<RegisteredItem>());
    PassageOpenFlags* arm = world->MakeObject("Arm", Vector2(0.0f, 0.0f))->AddComponent<PassageOpenFlags>();
    arm->arrivalGateId = 2;
    arm->passageItemId = 407;
    world->Frames(1);
    EXPECT_TRUE(passage->openLaterOnLoad.IsTrue());
    // The controller is reached through Instance and is not remade by the fixture, so the item is
    // taken out of its list here.
    LevelController::Instance()->ClearRegisteredItems();
}
}  // namespace
