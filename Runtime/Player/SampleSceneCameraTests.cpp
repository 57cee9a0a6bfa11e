// The data builder's sample scenes carry a camera each, stored in the
// camera's own form and loaded back as a Camera; the player's check of its
// first scene file runs over the same folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Tools/DataBuilder/SampleScene.h"
#include "Tools/DataBuilder/SceneBuilder.h"

class Player_SampleSceneCameras : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_ClassTables.Install();
        m_GameObjects.Register();
        Behaviour::RegisterClass();
        Camera::RegisterClass();
        PreloadData::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        ClassRegistry::BuildDerivedRanges();
        m_GameObjects.Initialize();
        Behaviour::InitializeClass();
        Camera::InitializeClass();
        GetMessageHandler().ResolveAll();
        m_ManagerContext.Install();
        m_PersistentManager.Create();
        m_Folder = sceneloadtest::MakeFreshFolder("quarn-samplecameras");
        ASSERT_FALSE(m_Folder.empty());
        SetCurrentDirectoryPath(m_Folder.c_str());
    }

    void TearDown() override
    {
        sceneloadtest::DestroyAllLoadedObjects();
        ResetCurrentDirectory();
        m_PersistentManager.Destroy();
        m_ManagerContext.Restore();
        Behaviour::CleanupClass();
        m_GameObjects.Cleanup();
        m_ClassTables.Restore();
        sceneloadtest::RemoveFolder(m_Folder);
    }

    std::string m_Folder;

private:
    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::GameObjectClasses m_GameObjects;
    sceneloadtest::FreshManagerContext m_ManagerContext;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
};

TEST_F(Player_SampleSceneCameras, EachSampleSceneLoadsOneCameraWithItsDefaults)
{
    ASSERT_TRUE(WriteSampleScenes(m_Folder));
    const char* const expectedNames[] = {"Camera", "MenuCamera"};
    for (int32_t buildIndex = 0; buildIndex < 2; ++buildIndex)
    {
        SCOPED_TRACE(buildIndex);
        const std::string file = SceneBuilder::SceneFileName(buildIndex);
        std::vector<Camera*> cameras;
        for (int64_t pathID = 1; pathID <= 24; ++pathID)
        {
            const InstanceID id = GetPersistentManager().GetInstanceIDFromPath(file.c_str(), pathID);
            if (Camera* camera = PPtr<Camera>::FromInstanceID(id).Dereference())
                cameras.push_back(camera);
        }
        ASSERT_EQ(cameras.size(), 1u);
        Camera& camera = *cameras[0];
        EXPECT_STREQ(camera.GetGameObject().GetName(), expectedNames[buildIndex]);
        EXPECT_EQ(camera.GetFieldOfView(), 60.0f);
        EXPECT_EQ(camera.GetNear(), 0.3f);
        EXPECT_EQ(camera.GetFar(), 1000.0f);
        EXPECT_EQ(camera.GetClearFlags(), 1);
        EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu);
        EXPECT_TRUE(camera.GetEnabled());
    }
}

// The player's check of its first scene before loading it: a missing or
// unreadable "level0" is named with its path and why; a sound one passes.
class Player_FirstSceneCheck : public Player_SampleSceneCameras
{
};

TEST_F(Player_FirstSceneCheck, AMissingOrUnreadableLevel0IsNamedWithItsPathAndWhy)
{
    const std::string path = m_Folder + "/level0";
    EXPECT_EQ(CheckFirstSceneFile(), "The first scene \"level0\" was not found (" + path + "), quitting player!");

    const std::vector<uint8_t> zeros(40, 0);
    ASSERT_TRUE(WriteBytesToFile(zeros.data(), zeros.size(), path.c_str()));
    EXPECT_EQ(CheckFirstSceneFile(), "The first scene \"level0\" could not be loaded (" + path +
                                         "): Unknown error occurred while loading 'level0'. Quitting player!");

    ASSERT_TRUE(WriteSampleScenes(m_Folder));
    EXPECT_EQ(CheckFirstSceneFile(), "");
}
