// The settings managers in the global managers file: written by the data
// builder, read back by the player's loading steps into the manager context,
// with their consistency checks and wake-ups run and their references to the
// file's assets resolved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/DefaultCursor.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/Loading/GlobalManagersLoading.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/DataBuilder/GlobalManagersBuilder.h"
#include "Tools/DataBuilder/SampleGlobalManagers.h"

namespace
{
// Assets of the global managers' assets file with one value; under class ID
// 28 one stands in for a texture.
class GlobalManagersTestAssetBase : public NamedObject
{
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    GlobalManagersTestAssetBase(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // Gives each asset content of its own, so a test can tell that the object's data was read back
    // and not just an object of the right class created.
    int32_t m_Value = 0;
};

// One function serves both writing and reading. The base part goes first, which keeps the name
// ahead of the value in the stored layout.
template<class TransferFunction>
void GlobalManagersTestAssetBase::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(GlobalManagersTestAssetBase)

class GlobalManagersTestTexture : public GlobalManagersTestAssetBase
{
    // The declared parent is NamedObject, not the C++ base, because GlobalManagersTestAssetBase is
    // never registered as a class of its own.
    QUARN_DECLARE_OBJECT_CLASS(GlobalManagersTestTexture, NamedObject, CLASS_Texture2D)
public:
    GlobalManagersTestTexture(MemoryLabel label, ObjectCreationMode mode) : GlobalManagersTestAssetBase(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<GlobalManagersTestTexture>(false); }
};

// A second class under its own ID, so that the assets file in the tests holds objects of two
// different classes.
class GlobalManagersTestOther : public GlobalManagersTestAssetBase
{
    QUARN_DECLARE_OBJECT_CLASS(GlobalManagersTestOther, NamedObject, 1310)
public:
    GlobalManagersTestOther(MemoryLabel label, ObjectCreationMode mode) : GlobalManagersTestAssetBase(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<GlobalManagersTestOther>(false); }
};

// One bit for each manager slot a test asks the loader for. The graphics settings are left out
// here; the test that needs them adds their bit.
const uint32_t kSettingsMask =
    (1u << ManagerContext::kPlayerSettings) | (1u << ManagerContext::kBuildSettings) |
    (1u << ManagerContext::kQualitySettings);

class Player_GlobalManagersFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        // Comes before the registrations below, so that they go into the fixture's own class
        // tables, which TearDown takes out again.
        m_ClassTables.Install();
        PlayerSettings::RegisterClass();
        BuildSettings::RegisterClass();
        QualitySettings::RegisterClass();
        GraphicsSettings::RegisterClass();
        PreloadData::RegisterClass();
        GlobalManagersTestTexture::RegisterClass();
        GlobalManagersTestOther::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        // Has to follow every registration, since the ranges are worked out from the complete
        // class tree.
        ClassRegistry::BuildDerivedRanges();
        m_ManagerContext.Install();
        m_PersistentManager.Create();
        m_Folder = sceneloadtest::MakeFreshFolder("quarn-globalmanagers");
        // A fatal failure here skips the test body, but googletest still runs TearDown.
        ASSERT_FALSE(m_Folder.empty());
        // As in the player: the data folder is current and files go by their
        // bare names, the way the managers file names its assets file.
        SetCurrentDirectoryPath(m_Folder.c_str());
    }

    // Undoes SetUp roughly backwards. Objects go first, while their classes and the persistent
    // manager still exist, and the current directory is reset before the folder it points to is
    // removed.
    void TearDown() override
    {
        sceneloadtest::DestroyAuthoredObjects(m_Authored);
        sceneloadtest::DestroyAllLoadedObjects();
        ResetCurrentDirectory();
        m_PersistentManager.Destroy();
        m_ManagerContext.Restore();
        m_ClassTables.Restore();
        sceneloadtest::RemoveFolder(m_Folder);
    }

    // Instance IDs are handed out at run time, so the tests ask for the ID that belongs to a file
    // and path ID and do not write down fixed numbers.
    static InstanceID IDOf(const char* name, int64_t pathID)
    {
        return GetPersistentManager().GetInstanceIDFromPath(name, pathID);
    }

    // Creates an object with default values and remembers its ID for the clean-up. Returns null on
    // failure, which the test has to check itself.
    template<class T>
    T* Author()
    {
        T* object = sceneloadtest::CreateDefaultObject<T>();
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and do
        // not compile in a function that returns one.
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_Authored.push_back(object->GetInstanceID());
        return object;
    }

    static size_t CountLive(int32_t classID)
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        FindInstanceIDsOfClass(classID, ids, false);
        return ids.size();
    }

    std::string m_Folder;
    // IDs, not pointers, because a test may destroy these objects midway, before it loads the
    // written file.
    std::vector<InstanceID> m_Authored;

private:
    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::FreshManagerContext m_ManagerContext;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
};
}  // namespace

TEST_F(Player_GlobalManagersFile, SampleSettingsManagersLoadIntoTheManagerContext)
{
    ASSERT_TRUE(WriteSampleGlobalManagers(m_Folder, GetSampleScenePaths()));
    // With no manager left over from writing, the managers found further down must have come from
    // the file.
    EXPECT_EQ(CountLive(CLASS_GlobalGameManager), 0u) << "the written managers are gone";

    settingstest::ScopedIntegerPreferences preferences;
    // Overrides the quality level stored in the file. The sample has six levels, so 2 is a valid
    // index and is what m_CurrentQuality must show at the end.
    preferences.integers["QuarnGraphicsQuality"] = 2;
    const char* const managers = GlobalManagersBuilder::GetManagersFileName();
    const char* const assets = GlobalManagersBuilder::GetAssetsFileName();
    {
        // The early step takes the player settings, then stops at the input
        // manager, which the sample does not write.
        LogCapture quiet;
        EXPECT_NE(LoadEarlyGlobalManagers(managers).find("Failed to load InputManager (internal index #1)"),
                  std::string::npos);
    }
    // Shows that a manager read before the early step stopped stays in the context.
    ASSERT_NE(TryGetPlayerSettings(), nullptr);
    // The loader returns its error text, so an empty string means that every requested step went
    // through.
    EXPECT_EQ(LoadRemainingGlobalManagers(managers, assets, kSettingsMask | (1u << ManagerContext::kGraphicsSettings)),
              "");

    PlayerSettings* player = GetPlayerSettings();
    GraphicsSettings* graphics = TryGetGraphicsSettings();
    ASSERT_NE(graphics, nullptr);
    // Comparing with the ID mapped from the managers file shows that the object in the context is
    // the one stored there. The other managers are checked the same way below.
    EXPECT_EQ(graphics->GetInstanceID(), IDOf(GlobalManagersBuilder::GetManagersFileName(), 7));
    EXPECT_EQ(graphics->m_LensFlare.m_Mode, 1);
    EXPECT_TRUE(graphics->m_AlwaysIncludedShaders.empty());
    BuildSettings* build = GetBuildSettings();
    QualitySettings* quality = GetQualitySettings();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(build, nullptr);
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(player->GetInstanceID(), IDOf(GlobalManagersBuilder::GetManagersFileName(), 1));
    EXPECT_EQ(build->GetInstanceID(), IDOf(GlobalManagersBuilder::GetManagersFileName(), 11));
    EXPECT_EQ(quality->GetInstanceID(), IDOf(GlobalManagersBuilder::GetManagersFileName(), 12));

    EXPECT_EQ(player->bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(player->defaultScreenOrientation, 4);
    EXPECT_EQ(build->scenes, GetSampleScenePaths());
    EXPECT_EQ(build->GetLevelName(1), "level1") << "awoken after loading";
    // The lookup takes the bare scene name, without folder or extension, and gives the position in
    // the scene list, here the second entry.
    EXPECT_EQ(build->GetSceneIndexByName("menu"), 1);
    // Fatal on a mismatch, because the next check reads element 5, the last of six.
    ASSERT_EQ(quality->m_QualitySettings.size(), 6u);
    EXPECT_EQ(quality->m_QualitySettings[5].name, "Fantastic");
    EXPECT_EQ(quality->m_CurrentQuality, 2) << "from the preference";
}

// Writes two managers that refer to assets in the second file, destroys the originals, loads
// everything back and checks the references, the corrected values and the cursor hand-over.
TEST_F(Player_GlobalManagersFile, ManagersReferToAssetsOfTheAssetsFile)
{
    GlobalManagersTestTexture* cursor = Author<GlobalManagersTestTexture>();
    GlobalManagersTestOther* preloaded = Author<GlobalManagersTestOther>();
    PlayerSettings* player = Author<PlayerSettings>();
    QualitySettings* quality = Author<QualitySettings>();
    ASSERT_TRUE(cursor != nullptr && preloaded != nullptr && player != nullptr && quality != nullptr);
    cursor->m_Value = 7;
    preloaded->m_Value = 9;
    // Resets before the fields are set; done later, it would wipe the values the test looks for.
    player->Reset();
    player->companyName = "Quarn";
    // The reference is set through the object's ID at writing time. After loading it must hold the
    // ID of the asset in the assets file instead.
    player->defaultCursor.instanceID = cursor->GetInstanceID();
    player->cursorHotspot = Vector2f(2.0f, 3.0f);
    player->preloadedAssets.push_back(PPtr<Object>(preloaded));
    quality->m_QualitySettings.resize(2);
    quality->m_QualitySettings[1].name = "Custom";
    // Deliberately a value that the consistency check does not keep: 3 is written and 2 is
    // expected after loading.
    quality->m_QualitySettings[1].shadowCascades = 3;
    quality->m_CurrentQuality = 1;

    {
        GlobalManagersBuilder builder;
        builder.GetManagersFile().SetWriteTypeTrees(true);
        builder.GetAssetsFile().SetWriteTypeTrees(true);
        EXPECT_TRUE(builder.SetManager(ManagerContext::kPlayerSettings, *player));
        EXPECT_TRUE(builder.SetManager(ManagerContext::kQualitySettings, *quality));
        {
            // Three refusals, each logged once: a manager of the wrong class for its slot, an
            // index one past the last slot and a negative index. The two managers set before stay
            // as they are.
            LogCapture capture;
            EXPECT_FALSE(builder.SetManager(ManagerContext::kPlayerSettings, *quality));
            EXPECT_FALSE(builder.SetManager(ManagerContext::kGlobalManagerCount, *quality));
            EXPECT_FALSE(builder.SetManager(-1, *quality));
            EXPECT_EQ(capture.Count("GlobalManagersBuilder:"), 3);
        }
        // The builder returns the path ID it gave the asset. The same numbers, 2 and 3, are used
        // below to find the assets in the loaded file.
        EXPECT_EQ(builder.AddAsset(*cursor), 2);
        // Only the cursor is later required to be in memory; for this asset the test checks just
        // the reference.
        EXPECT_EQ(builder.AddAsset(*preloaded, false), 3);
        ASSERT_TRUE(builder.Write(m_Folder));
    }
    // The originals must be gone before loading, or the checks below could find them in place of
    // the objects read from the file.
    sceneloadtest::DestroyAuthoredObjects(m_Authored);

    // Holds no quality preference, so the level stored in the file, 1, has to survive.
    settingstest::ScopedIntegerPreferences noPreference;
    const char* const managers = GlobalManagersBuilder::GetManagersFileName();
    const char* const assets = GlobalManagersBuilder::GetAssetsFileName();
    // There is no early step in this test: the mask includes the player settings, so this call
    // loads them too.
    EXPECT_EQ(LoadRemainingGlobalManagers(managers, assets, kSettingsMask), "");

    PlayerSettings* readPlayer = GetPlayerSettings();
    QualitySettings* readQuality = GetQualitySettings();
    ASSERT_NE(readPlayer, nullptr);
    ASSERT_NE(readQuality, nullptr);
    // Its bit is in the mask although the file has no build settings. The load still reports no
    // error and simply leaves the slot empty.
    EXPECT_EQ(GetBuildSettings(), nullptr) << "not in the file";
    EXPECT_EQ(readPlayer->companyName, "Quarn");
    const InstanceID cursorID = IDOf(GlobalManagersBuilder::GetAssetsFileName(), 2);
    EXPECT_EQ(readPlayer->defaultCursor.instanceID, cursorID);
    ASSERT_EQ(readPlayer->preloadedAssets.size(), 1u);
    EXPECT_EQ(readPlayer->preloadedAssets[0].GetInstanceID(), IDOf(GlobalManagersBuilder::GetAssetsFileName(), 3));
    // The cast also checks the class: it gives null if the ID leads to an object of another type.
    auto* readCursor = dynamic_cast<GlobalManagersTestTexture*>(Object::IDToPointer(cursorID));
    ASSERT_NE(readCursor, nullptr) << "listed in the PreloadData";
    EXPECT_EQ(readCursor->m_Value, 7);

    ASSERT_EQ(readQuality->m_QualitySettings.size(), 2u);
    EXPECT_EQ(readQuality->m_QualitySettings[1].name, "Custom");
    EXPECT_EQ(readQuality->m_QualitySettings[1].shadowCascades, 2) << "checked after loading";
    EXPECT_EQ(readQuality->m_CurrentQuality, 1);

    // The class post-start-up step hands the loaded cursor on.
    if (DefaultCursorState* state = GetDefaultCursorState())
        *state = DefaultCursorState();
    // The state was reset just above, so the texture and hotspot checked below can only come from
    // this call.
    PlayerSettings::OnClassPostStartup();
    ASSERT_NE(GetDefaultCursorState(), nullptr);
    EXPECT_EQ(GetDefaultCursorState()->texture, cursorID);
    EXPECT_EQ(GetDefaultCursorState()->hotspot, Vector2f(2.0f, 3.0f));
}
