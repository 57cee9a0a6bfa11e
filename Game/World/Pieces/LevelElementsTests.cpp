// The level builder's and exporter's calls for towers, the destination and
// footboards, through the world's installed table on real frames of the
// gameplay harness: a tower's values land on its holder's fields (and its
// tokens come from them at start), its holder group is kept or destroyed,
// it joins the level's objects; a placed tower is made again from the
// carrier's holder prefab; the exporter tells the kinds apart in its order
// and reads back what the builder wrote.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Game/Core/GameServices.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Visuals/AnimatorStateFollower.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/LevelElements.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using piecetest::PieceDoubles;
using QuarnEngine::Vector2;

namespace
{
// Turns a null string into readable text, so a comparison with a missing string fails with a
// message and does not convert a null pointer.
std::string Text(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : std::string("(null)"); }

// Gives each test a fresh gameplay world, the doubles built on it and the installed service table,
// through which the tests reach the builder's and exporter's calls.
class Pieces_LevelElements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion here ends SetUp; GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        doubles = std::make_unique<PieceDoubles>(*world);
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 2.4f);
        table = GetGameWorldServices();
        ASSERT_NE(table, nullptr);
        // The tests share the controller singleton, and the first one expects exactly one level
        // object after its registration, so it needs a level that begins with none.
        LevelController::Instance()->BeginLevel();
    }
    void TearDown() override
    {
        // The cache is a singleton that outlives the fixture. Its entry may point at an object of
        // this world, so it is removed before the world goes.
        ResourceCache::Instance()->prefabs->Remove(mr::StringFromUtf8(kCarrierItemPrefab));
        LevelController::Instance()->BeginLevel();
        // The doubles were constructed from the world, so they are released before it.
        doubles.reset();
        world.reset();
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<PieceDoubles> doubles;
    const GameWorldServices* table = nullptr;
};

TEST_F(Pieces_LevelElements, ATowersValuesLandOnItsHolderWhichJoinsTheLevelAndStartsWithThem)
{
    ASSERT_NE(table->setTowerValues, nullptr);
    WorldTouchController* holder = doubles->MakeHolder("Tower", Vector2(1.0f, 0.0f), 0, 0);
    // The initialisers follow the struct's order, in which the option flag stands before the
    // option value: UID 7, link A 3, item count 2, state code 1, flag true, option value 4, link B
    // 6, mark true. The numbers all differ, so a value written to the wrong field shows up.
    const GameTowerValues values{7, 3, 2, 1, true, 4, 6, true};
    EXPECT_EQ(table->setTowerValues(world->MakeObject("Bare", Vector2(0.0f, 0.0f)), &values), nullptr) << "no holder";
    ASSERT_EQ(table->setTowerValues(holder->get_gameObject(), &values), holder);
    EXPECT_EQ(holder->id, 7) << "UID";
    EXPECT_EQ(holder->groupNumber, 3) << "link A";
    EXPECT_EQ(holder->initialTokenCount, 2) << "item count";
    EXPECT_EQ(holder->initialKind, 1) << "state code";
    EXPECT_TRUE(holder->isRequired.IsTrue()) << "option flag";
    EXPECT_EQ(holder->blockLevel, 4) << "option value";
    EXPECT_EQ(holder->signalId, 6) << "link B";
    EXPECT_TRUE(holder->isBonus.IsTrue()) << "mark flag";

    // Registered after the values are written, so the lookup by id 7 below can find the tower.
    table->registerTower(holder);
    LevelController* controller = LevelController::Instance();
    ASSERT_EQ(controller->GetLevelObjects()->get_Count(), 1);
    EXPECT_EQ(controller->GetLevelObjects()->get_Item(0), holder);
    EXPECT_EQ(controller->FindLevelObject(7), holder);
    // One frame lets the holder start and make its tokens from the values. The two tokens may be
    // split between the ordinary and the top ones, so the check adds both counts.
    world->Frames(1);
    EXPECT_EQ(holder->piece->TokenCount() + holder->piece->TopTokenCount(), 2) << "the tokens of the item count";
    EXPECT_EQ(holder->piece->CarriesSpecial(), 1) << "of the state code's kind";
}

// A holder id below 1 destroys the group at once (the state restore of the
// same build reads it); a higher one is given to it; a tower without a
// group is left alone.
TEST_F(Pieces_LevelElements, TheTowersHolderGroupIsDestroyedBelowOneElseTakesTheId)
{
    // A row gives the starting state and the id passed in, then whether a live group should remain
    // and which holder id the level object's description should report.
    struct Case
    {
        const char* name;
        bool hasGroup;
        int32_t holderId;
        bool groupAfter;
        int32_t describedId;
    };
    const Case cases[] = {{"no holder", true, 0, false, 0},  {"negative", true, -2, false, 0}, {"three", true, 3, true, 3},
                          {"no group, 0", false, 0, false, 0}, {"no group, 5", false, 5, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WorldTouchController* holder = doubles->MakeHolder(c.name, Vector2(1.0f, 0.0f), 0, 0);
        // Starts from 9, a number no row passes in, so the row "three" shows that the id was
        // really replaced and not just left in place.
        if (c.hasGroup)
            holder->get_gameObject()->AddComponent<HolderGroup>()->groupId = 9;
        table->setTowerHolder(holder, c.holderId);
        HolderGroup* group = holder->get_gameObject()->GetComponent<HolderGroup>();
        EXPECT_EQ(group != nullptr && LevelObjectAlive(group), c.groupAfter);
        // Reads the result back through the table as well: 3 where the group took the id, 0 where
        // no group is left.
        GameLevelObjectFacts facts{};
        ASSERT_TRUE(table->describeLevelObject(holder, &facts));
        EXPECT_EQ(facts.holderId, c.describedId);
        // Destroyed inside the loop so that the next row does not meet this row's holder.
        world->DestroyNow(holder->get_gameObject());
    }
    // A null tower must be accepted without effect; returning from the call is the whole check.
    table->setTowerHolder(nullptr, 3);
}

TEST_F(Pieces_LevelElements, APlacedTowerIsMadeAgainFromTheCarriersHolderUnderTheObjectsGroup)
{
    ASSERT_NE(table->createPlacedTower, nullptr);
    // createPlacedTower finds the root and its group by name, so both objects must carry exactly
    // these constants, with the group directly under the root.
    QuarnEngine::GameObject* root = world->MakeObject(kLevelRootName, Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* group = world->MakeObject(kLevelObjectsGroupName, Vector2(0.0f, 0.0f), root);
    // The prefab stands at (40, 40), far from the requested (2.5, -1), so the position checks
    // would fail if the copy kept its place.
    WorldTouchController* prefab = doubles->MakeHolder("RisingHolderPrefab", Vector2(40.0f, 40.0f), 0, 0);
    // Put straight into the cache under the key createPlacedTower loads, so the test does not
    // depend on a real asset.
    ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kCarrierItemPrefab), prefab->get_gameObject());

    auto* tower = mr::As<WorldTouchController>(table->createPlacedTower(2.5f, -1.0f, 12));
    ASSERT_NE(tower, nullptr);
    EXPECT_NE(tower, prefab);
    EXPECT_EQ(tower->get_transform()->GetParent(), group->get_transform());
    EXPECT_FLOAT_EQ(tower->get_transform()->get_position().x, 2.5f);
    EXPECT_FLOAT_EQ(tower->get_transform()->get_position().y, -1.0f);
    EXPECT_TRUE(tower->IsCreatedAtRunTime().IsTrue()) << "marked as placed: its place is saved";
    EXPECT_EQ(tower->id, 12);
    GameLevelObjectFacts facts{};
    ASSERT_TRUE(table->describeLevelObject(tower, &facts));
    EXPECT_TRUE(facts.keepsPosition);

    // Takes the group and the first tower with it. The next call then finds no root and must leave
    // its copy without a parent.
    world->DestroyNow(root);
    auto* loose = mr::As<WorldTouchController>(table->createPlacedTower(0.0f, 0.0f, 13));
    ASSERT_NE(loose, nullptr) << "without a built level";
    EXPECT_EQ(loose->get_transform()->GetParent(), nullptr);
    world->DestroyNow(loose->get_gameObject());

    // This prefab loads and is copied, but the copy has no controller, so the call has to drop it
    // and return null.
    ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kCarrierItemPrefab),
                                                 world->MakeObject("NoHolder", Vector2(40.0f, 40.0f)));
    EXPECT_EQ(table->createPlacedTower(0.0f, 0.0f, 14), nullptr) << "a prefab without a holder";
}

// The exporter's kinds come in its order (a holder that is also a gate is a
// tower); each reads back what the builder's entry wrote, into its own
// record only.
TEST_F(Pieces_LevelElements, TheExporterTellsTheKindsApartAndReadsBackTheBuildersValues)
{
    WorldTouchController* tower = doubles->MakeHolder("Tower", Vector2(1.0f, 0.0f), 0, 0);
    tower->get_gameObject()->AddComponent<HolderGroup>();
    // The option flag is false and the mark flag true, so mixing up the two flags would be noticed
    // here. The UID of -1 must come back unchanged.
    const GameTowerValues values{-1, 3, 2, 1, false, 4, 6, true};
    ASSERT_NE(table->setTowerValues(tower->get_gameObject(), &values), nullptr);
    table->setTowerHolder(tower, 5);
    QuarnEngine::GameObject* destination = world->MakeObject("Destination", Vector2(2.0f, 0.0f));
    destination->AddComponent<LevelDestination>();
    QuarnEngine::GameObject* footboard = world->MakeObject("Footboard", Vector2(3.0f, 0.0f));
    footboard->AddComponent<Footboard>();
    QuarnEngine::GameObject* bare = world->MakeObject("Bare", Vector2(4.0f, 0.0f));
    EXPECT_TRUE(table->setDestinationValue(destination, 8));
    EXPECT_TRUE(table->setFootboardValue(footboard, -3));
    // Entries for the wrong kind must report false; the footboard's own value is still -3 when it
    // is read back below.
    EXPECT_FALSE(table->setDestinationValue(footboard, 8)) << "no destination";
    EXPECT_FALSE(table->setFootboardValue(bare, 8)) << "no footboard";
    // Carries both a tower's and a gate's component, so the kind it gets depends on the order of
    // the checks.
    WorldTouchController* gateTower = doubles->MakeHolder("GateTower", Vector2(5.0f, 0.0f), 0, 0);
    gateTower->get_gameObject()->AddComponent<MapGate>();

    EXPECT_EQ(table->levelElementKind(tower->get_gameObject()), kGameElementTower);
    EXPECT_EQ(table->levelElementKind(gateTower->get_gameObject()), kGameElementTower);
    EXPECT_EQ(table->levelElementKind(destination), kGameElementDestination);
    EXPECT_EQ(table->levelElementKind(footboard), kGameElementFootboard);
    EXPECT_EQ(table->levelElementKind(bare), kGameElementItem);

    // The numbers written by the builder's entry come back with the links and the state code as
    // text, and the holder id 5 comes from the group, not from the tower's own fields.
    TowerData* towerRecord = mr::New<TowerData>();
    ASSERT_TRUE(table->readLevelElement(tower->get_gameObject(), towerRecord));
    EXPECT_EQ(towerRecord->towerUID, -1) << "as it stands; the exporter numbers it";
    EXPECT_EQ(Text(towerRecord->linkA), "3");
    EXPECT_EQ(towerRecord->lightCount, 2);
    EXPECT_EQ(Text(towerRecord->stateCode), "1");
    EXPECT_FALSE(towerRecord->optionFlag.IsTrue());
    EXPECT_EQ(towerRecord->optionValue, 4);
    EXPECT_EQ(Text(towerRecord->linkB), "6");
    EXPECT_EQ(Text(towerRecord->markFlag), kLevelMarkFlagText);
    EXPECT_EQ(towerRecord->holderId, 5);
    // Reads into the same record again, so the text left by the first read must be replaced by
    // null and not merely skipped.
    tower->isBonus = Bool::From(false);
    ASSERT_TRUE(table->readLevelElement(tower->get_gameObject(), towerRecord));
    EXPECT_EQ(towerRecord->markFlag, nullptr) << "a clear mark flag is written as none";

    DestinationData* destinationRecord = mr::New<DestinationData>();
    ASSERT_TRUE(table->readLevelElement(destination, destinationRecord));
    EXPECT_EQ(destinationRecord->value, 8);
    FootboardData* footboardRecord = mr::New<FootboardData>();
    ASSERT_TRUE(table->readLevelElement(footboard, footboardRecord));
    EXPECT_EQ(footboardRecord->value, -3);
    // The footboard holds -3 and the record 8, so the check after this one shows that a refused
    // record is left untouched.
    EXPECT_FALSE(table->readLevelElement(footboard, destinationRecord)) << "a record of another kind";
    EXPECT_EQ(destinationRecord->value, 8);
}
}  // namespace
