// Test support of the save manager and the level state: the device id, the
// persistent data folder (a fresh temporary folder per test, also made the
// HOME of the process) and the screen's sleep timeout as fake internal
// calls; a fake gameplay world installed as the world's services; the
// level and group tables; and a fixture that starts every test with no
// save loaded and a fresh level state.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "Game/Core/DataTables.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveManager.h"
#include "Game/Core/Testing/GameCoreTestSupport.h"
#include "Kits/ManagedRuntime/Testing/StaticFieldTestSupport.h"
#include "Tools/DataBuilder/GameTableWriter.h"

namespace savetest
{
struct FakeWorld
{
    struct Object
    {
        ManagedObject* token;
        GameLevelObjectFacts facts;
    };
    // The save node the tests hand over (any managed object) and its facts.
    ManagedObject* node = nullptr;
    GameSaveNodeFacts nodeFacts{};
    bool nodeIsSaveNode = true;
    // The level controller.
    std::vector<Object> objects;
    int32_t itemCount = 0;
    bool done = false;
    // Holders: state code and the two item-list counts.
    struct Counts
    {
        int32_t state, first, second;
    };
    std::map<ManagedObject*, Counts> holders;
    ManagedObject* hero = nullptr;
    ManagedObject* heroHolder = nullptr;
    int32_t heroState = 0, heroCarried = 0;
    // What the core asked of the world.
    std::vector<std::string> calls;
};

inline FakeWorld& World()
{
    static FakeWorld world;
    return world;
}

inline std::string& DeviceId()
{
    static std::string id;
    return id;
}
inline std::string& DataFolder()
{
    static std::string folder;
    return folder;
}
inline int32_t& SleepTimeout()
{
    static int32_t timeout = 0;
    return timeout;
}

namespace fakes
{
inline ManagedString* DeviceIdentifier() { return mr::StringFromUtf8(DeviceId().c_str()); }
inline ManagedString* PersistentDataPath() { return mr::StringFromUtf8(DataFolder().c_str()); }
inline int32_t GetSleepTimeout() { return SleepTimeout(); }
inline void SetSleepTimeout(int32_t value)
{
    SleepTimeout() = value;
    World().calls.push_back("sleepTimeout " + std::to_string(value));
}

inline void ReportAchievement(ManagedString* id, double progress)
{
    World().calls.push_back("achievement " + mr::StringToUtf8(id) + " " + std::to_string(static_cast<int>(progress)));
}
inline ManagedObject* GetHero() { return World().hero; }
inline int32_t HeroState(ManagedObject*) { return World().heroState; }
inline int32_t HeroCarried(ManagedObject*) { return World().heroCarried; }
inline ManagedObject* HeroHolder(ManagedObject*) { return World().heroHolder; }
inline int32_t PieceState(ManagedObject* piece) { return World().holders[piece].state; }
inline int32_t PieceFirst(ManagedObject* piece) { return World().holders[piece].first; }
inline int32_t PieceSecond(ManagedObject* piece) { return World().holders[piece].second; }
inline void PieceClear(ManagedObject* piece)
{
    World().holders[piece] = {0, 0, 0};
    World().calls.push_back(piece == World().heroHolder ? "clear hero holder" : "clear holder");
}
inline void SetTouch(bool enabled) { World().calls.push_back(std::string("touch ") + (enabled ? "1" : "0")); }
inline bool DescribeNode(ManagedObject* node, GameSaveNodeFacts* facts)
{
    if (node != World().node || !World().nodeIsSaveNode)
        return false;
    *facts = World().nodeFacts;
    return true;
}
inline int32_t ItemCount() { return World().itemCount; }
inline bool Done() { return World().done; }
inline int32_t ObjectCount() { return static_cast<int32_t>(World().objects.size()); }
inline ManagedObject* ObjectAt(int32_t index) { return World().objects[static_cast<size_t>(index)].token; }
inline bool DescribeObject(ManagedObject* object, GameLevelObjectFacts* facts)
{
    for (const FakeWorld::Object& known : World().objects)
    {
        if (known.token == object)
        {
            *facts = known.facts;
            return true;
        }
    }
    return false;
}
}  // namespace fakes

inline const GameWorldServices& FakeWorldServices()
{
    static GameWorldServices services = [] {
        GameWorldServices table{};
        table.reportAchievementProgress = &fakes::ReportAchievement;
        table.heroCarryStateCode = &fakes::HeroState;
        table.heroCarriedCount = &fakes::HeroCarried;
        table.pieceStateCode = &fakes::PieceState;
        table.pieceItemCount = &fakes::PieceFirst;
        table.pieceSecondItemCount = &fakes::PieceSecond;
        table.pieceClearItems = &fakes::PieceClear;
        table.getHero = &fakes::GetHero;
        table.setTouchEnabled = &fakes::SetTouch;
        table.describeSaveNode = &fakes::DescribeNode;
        table.levelItemCount = &fakes::ItemCount;
        table.levelDone = &fakes::Done;
        table.levelObjectCount = &fakes::ObjectCount;
        table.levelObjectAt = &fakes::ObjectAt;
        table.describeLevelObject = &fakes::DescribeObject;
        table.heroItemHolder = &fakes::HeroHolder;
        return table;
    }();
    return services;
}

// A managed object to stand for a world object.
inline ManagedObject* Token()
{
    return gametest::KeepAlive(mr::New<IdList>());
}

inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFileText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline bool FileExists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// Levels 101-103 and 301-311 in group 1, 201-202 in group 2, 401 in group
// 4, 7 in group 1; groups 1 (start gate 5, 10 to collect) and 2 (start gate
// 8, 6 to collect).
inline void LoadTables()
{
    std::vector<LevelInfoRow> levels;
    for (int32_t id : {101, 102, 103, 7})
        levels.push_back({id, 0, 0, 0, 0, 0, 0, 1});
    for (int32_t id = 300; id <= 311; ++id)
        levels.push_back({id, 0, 0, 0, 0, 0, 0, 3});
    for (int32_t id : {201, 202})
        levels.push_back({id, 0, 0, 0, 0, 0, 0, 2});
    levels.push_back({401, 0, 0, 0, 0, 0, 0, 4});
    gametest::AddTextAsset("Texts/LevelTable", WriteLevelInfoTable(levels));
    gametest::AddTextAsset("Texts/GroupTable", WriteGroupInfoTable({{1, 10, std::string("Wind"), 101, 5}, {2, 6, std::nullopt, 201, 8}}));
    LevelInfoTable::Load();
}

inline bool LoggedContaining(const std::string& part)
{
    for (const std::string& error : gametest::Engine().errors)
    {
        if (error.find(part) != std::string::npos)
            return true;
    }
    return false;
}

class SaveStateTest : public gametest::GameCoreTest
{
protected:
    std::string savePath;
    std::string home;

    void SetUp() override
    {
        gametest::GameCoreTest::SetUp();
        static const bool registered = [] {
            mr::RegisterInternalCallTyped("QuarnEngine.SystemInfo::get_deviceUniqueIdentifier", &fakes::DeviceIdentifier);
            mr::RegisterInternalCallTyped("QuarnEngine.Application::get_persistentDataPath", &fakes::PersistentDataPath);
            mr::RegisterInternalCallTyped("QuarnEngine.Screen::get_sleepTimeout", &fakes::GetSleepTimeout);
            mr::RegisterInternalCallTyped("QuarnEngine.Screen::set_sleepTimeout", &fakes::SetSleepTimeout);
            return true;
        }();
        ASSERT_TRUE(registered);
        std::string pattern = ::testing::TempDir() + "savetest-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
        ::setenv("HOME", home.c_str(), 1);
        DataFolder() = home + "/Documents";
        ASSERT_EQ(::mkdir(DataFolder().c_str(), 0700), 0);
        savePath = DataFolder() + kSaveFileName;
        DeviceId() = "device-A";
        SleepTimeout() = 0;
        World() = FakeWorld();
        SetGameWorldServices(&FakeWorldServices());
        LoadTables();

        // A save manager of the test's own: what an earlier test's run left
        // in the process's one (its tree, a file it keeps as it is) is not
        // this run's.
        m_SaveManager.emplace(mr::ClassOf<SaveManager>(), "instance");
        LevelStateManager* state = LevelStateManager::Instance();
        state->Reset();
        state->groupCompleted = state->reentry = state->restartedEntry = state->resumeAtCheckpoint = state->firstVisit = Bool::From(false);
        state->startFromSave = Bool::From(true);
        state->heroCarry = IdList::New(0, 0);
        PerLevelState::Instance()->ClearAll();
    }

    void TearDown() override
    {
        SetGameWorldServices(nullptr);
        m_SaveManager.reset();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    std::optional<mrtest::ScopedEmptyStaticField> m_SaveManager;

    // A loaded new save (the file written) at a level of the table.
    SaveData* NewSaveAt(int32_t levelId)
    {
        SaveManager::Instance()->Load();
        LevelStateManager::Instance()->SetCurrentLevel(levelId);
        return SaveManager::Instance()->data;
    }

    static GroupRecord* AddGroup(SaveData* data, int32_t groupId, int32_t best, int32_t state)
    {
        GroupRecord* group = GroupRecord::New();
        group->best = best;
        group->state = state;
        data->groups->set_Item(SaveKey(groupId), group);
        return group;
    }

    static LevelRecord* AddLevel(GroupRecord* group, int32_t levelId, int32_t itemCount)
    {
        LevelRecord* level = LevelRecord::New(levelId);
        level->itemCount = itemCount;
        group->levels->set_Item(SaveKey(levelId), level);
        return level;
    }

    // The tree in the save file now (null when it does not decode).
    SaveData* FileTree()
    {
        std::string error;
        return SaveManager::DecodeSaveText(ReadFileText(savePath), error);
    }
};
}  // namespace savetest
