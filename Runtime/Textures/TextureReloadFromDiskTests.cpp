// Textures whose pixels went away after upload come back from their file:
// through the real persistent manager, over a file the data builder wrote.
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

using namespace texturetest;

namespace
{
class Textures_ReloadFromDisk : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_PersistentManager.Create();
        m_Folder = sceneloadtest::MakeFreshFolder("quarn-textures");
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        sceneloadtest::DestroyAllLoadedObjects();
        m_PersistentManager.Destroy();
        sceneloadtest::RemoveFolder(m_Folder);
        TextureTest::TearDown();
    }

    sceneloadtest::OwnPersistentManager m_PersistentManager;
    std::string m_Folder;
};
}  // namespace

TEST_F(Textures_ReloadFromDisk, AQualityChangeReloadsFreedPixelsAndKeepsRunTimeSettings)
{
    const std::string path = m_Folder + "/textures.assets";
    {
        Texture2D* authored = MakeTexture2D(16, 16, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
        authored->SetName("from disk");
        authored->SetIsReadable(false);
        SerializedFileBuilder builder;
        builder.AddObject(1, *authored);
        ASSERT_TRUE(builder.WriteToFile(path));
        DeleteObject(authored);
    }

    LogCapture log;
    const InstanceID id = GetPersistentManager().GetInstanceIDFromPath(path.c_str(), 1);
    Texture2D* texture = static_cast<Texture2D*>(LoadObjectByInstanceID(id));
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsUploaded()) << "uploaded after load";
    EXPECT_EQ(texture->GetTextureData(), nullptr) << "not readable: the pixels went after upload";
    EXPECT_TRUE(texture->HasReloadSource()) << "its file can produce it again";

    texture->SetFilterMode(kTexFilterTrilinear);
    m_Device.ClearCalls();
    Texture::SetGlobalMipReduction(1, true);
    EXPECT_EQ(texture->GetFilterMode(), kTexFilterTrilinear) << "the run-time filter survives the reload";
    std::vector<const RecordedGfxCall*> loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]->arguments[4].text, "8") << "uploaded again with the new reduction";
    std::vector<const RecordedGfxCall*> sampling = m_Device.GetCallsTo(kGfxOp_ApplyTextureSampling);
    ASSERT_FALSE(sampling.empty());
    EXPECT_EQ(sampling.back()->arguments[2].text, "2");
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
}
