/*
 * Tests the asset caches against the test engine, and also the flow's names, size pairs and
 * durations and the game interface's service table. The fixture registers assets under their full
 * resource paths; the tests then read the loads, unloads, errors and writes that the engine
 * recorded to see which requests got through to it. The counting tests use caches from NewCache,
 * so each starts empty whatever the shared instance holds. Counts build up within a test, so its
 * steps depend on their order.
 */
#include <gtest/gtest.h>

#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/Testing/GameCoreTestSupport.h"
#include "ScriptingAPI/ManagedMaterial.h"

namespace
{
class Game_ResourceCache : public gametest::GameCoreTest
{
protected:
    void SetUp() override
    {
        gametest::GameCoreTest::SetUp();
        auto& engine = gametest::Engine();
        tower = gametest::KeepAlive(mr::New<QuarnEngine::GameObject>());
        level = gametest::KeepAlive(mr::New<QuarnEngine::GameObject>());
        glow = gametest::KeepAlive(mr::New<QuarnEngine::Material>());
        engine.assets["Prefabs/Tower"] = tower;
        // The same material also sits under a prefab path, so a game-object load there meets an
        // asset of the wrong kind and has to answer null.
        engine.assets["Prefabs/NotAPrefab"] = glow;
        // The name after the prefix is what GameFlow::LevelName(3) gives, which the level test
        // asks for.
        engine.assets["Levels/Level3"] = level;
        engine.assets["Materials/Glow"] = glow;
    }

    ManagedObject* tower = nullptr;
    ManagedObject* level = nullptr;
    ManagedObject* glow = nullptr;
};

TEST_F(Game_ResourceCache, CachedPathsReachTheEngineOnceAndMissingOnesEveryTime)
{
    auto& engine = gametest::Engine();
    ResourceCache* cache = ResourceCache::NewCache();
    EXPECT_EQ(cache->Load(gametest::Text("Tower"), Bool::From(true)), tower);
    EXPECT_EQ(cache->Load(gametest::Text("Tower"), Bool::From(true)), tower);
    // The second request was answered from the map, so the engine saw one load.
    EXPECT_EQ(engine.loads["Prefabs/Tower"], 1);

    // The second cache shares the engine but not the map. Its two uncached requests both go
    // through, which takes the count from 1 to 3.
    ResourceCache* uncached = ResourceCache::NewCache();
    uncached->Load(gametest::Text("Tower"), Bool::From(false));
    uncached->Load(gametest::Text("Tower"), Bool::From(false));
    EXPECT_EQ(engine.loads["Prefabs/Tower"], 3);

    // Missing, or not a game object: logged every time, never cached.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(cache->Load(gametest::Text("Gone"), Bool::From(true)), nullptr);
        EXPECT_EQ(cache->Load(gametest::Text("NotAPrefab"), Bool::From(true)), nullptr);
    }
    EXPECT_EQ(engine.loads["Prefabs/Gone"], 2);
    EXPECT_EQ(engine.loads["Prefabs/NotAPrefab"], 2);
    // Two rounds with two failing requests each make four errors. The first one names "Gone" as
    // the caller gave it, without "Prefabs/".
    EXPECT_EQ(engine.errors.size(), 4u);
    EXPECT_EQ(engine.errors[0], "ResourceCache: no game object at Gone in the game's resources");
}

TEST_F(Game_ResourceCache, TheLevelCacheAlwaysKeepsAndUnloadsOnlyWhenItHeldSomething)
{
    auto& engine = gametest::Engine();
    ResourceCache* cache = ResourceCache::NewCache();
    // Nothing has been loaded yet, so this clear must not reach the engine.
    cache->ClearLevelCache();
    EXPECT_EQ(engine.unloads, 0);

    EXPECT_EQ(cache->LoadLevelPrefab(GameFlow::LevelName(3)), level);
    EXPECT_EQ(cache->LoadLevelPrefab(GameFlow::LevelName(3)), level);
    EXPECT_EQ(engine.loads["Levels/Level3"], 1);
    // One prefab is held now, so this clear asks the engine to unload. The next one finds the map
    // empty and leaves the count at 1.
    cache->ClearLevelCache();
    EXPECT_EQ(engine.unloads, 1);
    cache->ClearLevelCache();
    EXPECT_EQ(engine.unloads, 1);
    // The clear dropped the key, so the same level name has to be loaded a second time.
    EXPECT_EQ(cache->LoadLevelPrefab(GameFlow::LevelName(3)), level);
    EXPECT_EQ(engine.loads["Levels/Level3"], 2);

    // Unload always asks the engine, whether or not the path was cached.
    cache->Load(gametest::Text("Tower"), Bool::From(true));
    cache->Unload(gametest::Text("Tower"));
    cache->Unload(gametest::Text("Never"));
    // One unload from the clear that found a prefab and one from each of the two Unload calls make
    // 3, although "Never" was not loaded at all.
    EXPECT_EQ(engine.unloads, 3);
    // Unload removed "Tower" from the map, so this request is the engine's second load of it.
    cache->Load(gametest::Text("Tower"), Bool::From(true));
    EXPECT_EQ(engine.loads["Prefabs/Tower"], 2);
    EXPECT_EQ(ResourceCache::Instance(), ResourceCache::Instance());
}

TEST_F(Game_ResourceCache, MaterialsAreCachedByPathToo)
{
    auto& engine = gametest::Engine();
    PrefabCache* cache = PrefabCache::NewCache();
    EXPECT_EQ(cache->Load(gametest::Text("Glow"), Bool::From(true)), glow);
    EXPECT_EQ(cache->Load(gametest::Text("Glow"), Bool::From(true)), glow);
    EXPECT_EQ(engine.loads["Materials/Glow"], 1);
    EXPECT_EQ(cache->Load(gametest::Text("Dull"), Bool::From(true)), nullptr);
    EXPECT_EQ(cache->Load(gametest::Text("Dull"), Bool::From(true)), nullptr);
    // Comparing the whole list also shows that the two requests for "Glow" reported nothing.
    EXPECT_EQ(engine.errors, (std::vector<std::string>{"PrefabCache: no material at Dull in the game's resources",
                                                       "PrefabCache: no material at Dull in the game's resources"}));
    EXPECT_EQ(PrefabCache::Instance(), PrefabCache::Instance());
}

TEST_F(Game_ResourceCache, FlowNamesAndSizePairs)
{
    EXPECT_EQ(gametest::Utf8(GameFlow::LevelName(12)), "Level12");
    // The number is not clamped: -1 simply follows the word, sign included.
    EXPECT_EQ(gametest::Utf8(GameFlow::GetLevelName(-1)), "Level-1");
    EXPECT_EQ(gametest::Utf8(GameFlow::SoundTableName()), "SoundEffects");
    // A pair needs exactly one underscore, so "1024" and "1_2_3" give 0 and 0. The sides are read
    // separately: "x_768" loses its width but keeps 768. A leading sign is accepted, as in
    // "-5_+6".
    const struct
    {
        const char* text;
        int32_t width, height;
    } cases[] = {{"1024_768", 1024, 768}, {"1024", 0, 0}, {"1_2_3", 0, 0}, {"x_768", 0, 768}, {"_", 0, 0}, {"-5_+6", -5, 6}};
    for (const auto& c : cases)
    {
        const GameSizePair pair = GameFlow::ParseSizePair(gametest::Text(c.text));
        // The case's text is added to the message, since a failure in this loop would not
        // otherwise show which case it was.
        EXPECT_EQ(pair.width, c.width) << c.text;
        EXPECT_EQ(pair.height, c.height) << c.text;
    }
    // The flow's durations: a value of 0 or less leaves its duration; the
    // reset brings back 0.6 s out and 1.2 s in.
    GameFlow* flow = GameFlow::Settings();
    // The settings object is shared by its callers, so the test resets the durations before it
    // starts and again at its end.
    EXPECT_EQ(flow, GameFlow::Settings());
    flow->ResetTransitionDurations();
    flow->SetTransitionDurations(0.0f, 2.0f);
    EXPECT_EQ(flow->fadeOut, 0.6f);
    EXPECT_EQ(flow->fadeIn, 2.0f);
    // The refused -1 leaves the 2.0 from the call before, not the reset's 1.2.
    flow->SetTransitionDurations(0.25f, -1.0f);
    EXPECT_EQ(flow->fadeOut, 0.25f);
    EXPECT_EQ(flow->fadeIn, 2.0f);
    flow->ResetTransitionDurations();
    EXPECT_EQ(flow->fadeOut, 0.6f);
    EXPECT_EQ(flow->fadeIn, 1.2f);
}
// The game interface's table: the pointer test and the scene change's input
// switch go through the event system it gives; without a table, or without
// an event system, neither does anything.
QuarnEngine::Behaviour* s_TestEventSystem = nullptr;
// Reads the variable on each call, so the test can bring in an event system without setting the
// table again.
QuarnEngine::Behaviour* TestCurrentEventSystem() { return s_TestEventSystem; }
// Reports two hits left of x = 100 and none from there on, whatever y is. So x = 10 is over the
// interface and x = 200 is not.
int32_t TestRaycastHitCount(QuarnEngine::Behaviour*, float x, float) { return x < 100.0f ? 2 : 0; }

TEST_F(Game_ResourceCache, TheInterfacesTableAnswersThePointerTestAndTakesTheInputSwitch)
{
    auto& engine = gametest::Engine();
    const GameUiServices ui = {&TestCurrentEventSystem, &TestRaycastHitCount, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    SetGameUiServices(&ui);
    s_TestEventSystem = nullptr;
    // The table is set but it gives no event system yet, so the pointer test says no and the input
    // switch writes nothing.
    EXPECT_FALSE(GameUtil::IsPointerOverUi(10.0f, 10.0f).IsTrue());
    GameFlow::SetUiInputEnabled(Bool::From(false));
    EXPECT_TRUE(engine.behaviourWrites.empty());

    s_TestEventSystem = static_cast<QuarnEngine::Behaviour*>(gametest::KeepAlive(mr::New<QuarnEngine::Behaviour>()));
    EXPECT_TRUE(GameUtil::IsPointerOverUi(10.0f, 10.0f).IsTrue());
    EXPECT_FALSE(GameUtil::IsPointerOverUi(200.0f, 10.0f).IsTrue());
    GameFlow::SetUiInputEnabled(Bool::From(false));
    // One write in all: the earlier switch, made without an event system, left nothing behind.
    EXPECT_EQ(engine.behaviourWrites, (std::vector<std::string>{"enabled 0"}));
    // The table is a local variable handed over by address, so it is withdrawn before the test
    // returns.
    SetGameUiServices(nullptr);
    s_TestEventSystem = nullptr;
    EXPECT_FALSE(GameUtil::IsPointerOverUi(10.0f, 10.0f).IsTrue());
}
}  // namespace
