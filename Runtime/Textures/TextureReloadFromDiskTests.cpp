// Textures whose pixels went away after upload come back from their file:
// through the real persistent manager, over a file the data builder wrote.
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

using namespace texturetest;

namespace
{
// Runs against a real persistent manager and a fresh folder on disk, so a reload goes through the
// same file path as the first load.
class Textures_ReloadFromDisk : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_PersistentManager.Create();
        m_Folder = sceneloadtest::MakeFreshFolder("quarn-textures");
        // A fatal failure here makes gtest skip the test body, so no test writes below an empty
        // folder name; TearDown still runs.
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the loaded objects go while their manager still exists, then
        // the manager, then the folder, and the base fixture last.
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
        // The authored texture exists just to be written as object 1. It is deleted before the
        // load, so the texture tested below can have come from nowhere but the file.
        Texture2D* authored = MakeTexture2D(16, 16, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
        authored->SetName("from disk");
        authored->SetIsReadable(false);
        SerializedFileBuilder builder;
        builder.AddObject(1, *authored);
        ASSERT_TRUE(builder.WriteToFile(path));
        DeleteObject(authored);
    }

    LogCapture log;
    // The 1 is the identifier given to AddObject above; path and identifier together select the
    // object.
    const InstanceID id = GetPersistentManager().GetInstanceIDFromPath(path.c_str(), 1);
    Texture2D* texture = static_cast<Texture2D*>(LoadObjectByInstanceID(id));
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsUploaded()) << "uploaded after load";
    EXPECT_EQ(texture->GetTextureData(), nullptr) << "not readable: the pixels went after upload";
    EXPECT_TRUE(texture->HasReloadSource()) << "its file can produce it again";

    // Set after the load and absent from the file, so a reload that simply took over the stored
    // settings would lose it.
    texture->SetFilterMode(kTexFilterTrilinear);
    // Cleared after the filter change, so the calls examined below come from the mip reduction
    // alone.
    m_Device.ClearCalls();
    Texture::SetGlobalMipReduction(1, true);
    EXPECT_EQ(texture->GetFilterMode(), kTexFilterTrilinear) << "the run-time filter survives the reload";
    std::vector<const RecordedGfxCall*> loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
    ASSERT_EQ(loads.size(), 1u);
    // A reduction of 1 drops the top level: 16 >> 1 = 8.
    EXPECT_EQ(loads[0]->arguments[4].text, "8") << "uploaded again with the new reduction";
    std::vector<const RecordedGfxCall*> sampling = m_Device.GetCallsTo(kGfxOp_ApplyTextureSampling);
    ASSERT_FALSE(sampling.empty());
    // Argument 2 is the filter. The last sampling call counts, because it is the state the device
    // is left with.
    EXPECT_EQ(sampling.back()->arguments[2].text, "2");
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    // The streamed message is evaluated only when the expectation fails, so indexing an empty list
    // does not happen on success.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
}

TEST_F(Textures_ReloadFromDisk, StreamedPixelsAreReadOnlyFromInsideTheDataFolder)
{
    // 4 x 4 RGBA32 pixels at offset 16 of a resource file beside the
    // serialized file.
    const std::string resource = m_Folder + "/textures.resS";
    // Sixteen leading bytes, then 4 * 4 * 4 = 64 bytes of pixels. Each byte holds its own index,
    // so pixels read from a wrong offset would not compare equal.
    std::vector<uint8_t> fileBytes(16 + 64);
    for (size_t i = 0; i < fileBytes.size(); ++i)
        fileBytes[i] = static_cast<uint8_t>(i);
    {
        FILE* file = fopen(resource.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(fileBytes.data(), 1, fileBytes.size(), file);
        fclose(file);
    }
    struct Case
    {
        std::string path;
        uint32_t offset;
        uint32_t size;
        bool readable;
        bool accepted;
    };
    // Relative names and absolute paths inside the folder pass, but a ".." part is refused even
    // where it leads back inside, as in "sub/../textures.resS". The ranges fail for different
    // reasons: 17 + 64 = 81 runs one byte past the 80 in the file, 0xFFFFFFF0 + 64 would wrap to
    // 48 in 32 bits and look valid, and 60 bytes are fewer than the 64 the pixels need.
    const Case cases[] = {
        {"textures.resS", 16, 64, true, true},
        {"textures.resS", 16, 64, false, true},
        {m_Folder + "/textures.resS", 16, 64, true, true},
        {"../textures.resS", 16, 64, true, false},
        {"sub/../textures.resS", 16, 64, true, false},
        {"/etc/passwd", 0, 64, true, false},
        {m_Folder + "/../textures.resS", 16, 64, true, false},
        {"textures.resS", 17, 64, true, false},
        {"textures.resS", 0xFFFFFFF0u, 64, true, false},
        {"textures.resS", 0, 60, true, false},
        {"missing.resS", 0, 64, true, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + " at " + std::to_string(c.offset));
        // A file of its own for each case, so no load can be answered by an object from an earlier
        // one.
        const std::string path = m_Folder + "/streamed" + std::to_string(index++) + ".assets";
        {
            Texture2D* authored = MakeTexture2D(4, 4, kTexFormatRGBA32);
            authored->SetIsReadable(c.readable);
            StreamingInfo stream;
            stream.path = c.path.c_str();
            stream.offset = c.offset;
            stream.size = c.size;
            authored->SetStreamData(stream);
            SerializedFileBuilder builder;
            builder.AddObject(1, *authored);
            ASSERT_TRUE(builder.WriteToFile(path));
            DeleteObject(authored);
        }
        LogCapture log;
        m_Device.ClearCalls();
        const InstanceID id = GetPersistentManager().GetInstanceIDFromPath(path.c_str(), 1);
        Texture2D* texture = static_cast<Texture2D*>(LoadObjectByInstanceID(id));
        // A refused stream still yields a texture object; it just has no pixels and no upload.
        ASSERT_NE(texture, nullptr);
        std::vector<const RecordedGfxCall*> loads = m_Device.GetCallsTo(kGfxOp_LoadTexture2D);
        if (c.accepted)
        {
            EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
            ASSERT_EQ(loads.size(), 1u);
            // Readability decides whether the memory copy outlives the upload, not whether the
            // upload happens.
            EXPECT_EQ(texture->GetTextureData() != nullptr, c.readable);
            if (c.readable)
                EXPECT_EQ(std::vector<uint8_t>(texture->GetTextureData()->GetData(),
                                               texture->GetTextureData()->GetData() + 64),
                          std::vector<uint8_t>(fileBytes.begin() + 16, fileBytes.end()));
        }
        else
        {
            // Fatal, because the next check indexes the first message.
            ASSERT_EQ(log.Messages().size(), 1u);
            // rfind with position 0 can match only at the start, so this tests the prefix and
            // leaves the reason after the colon open. The name is empty because the authored
            // texture was given none.
            EXPECT_EQ(log.Messages()[0].rfind("Texture '' cannot read its pixels from '" + c.path + "': ", 0), 0u)
                << log.Messages()[0];
            EXPECT_TRUE(loads.empty());
            EXPECT_EQ(texture->GetTextureData(), nullptr);
        }
    }
}
