// Cubemap: creation checks, the whole-cube upload, the face mip rebuild and
// the stored source-texture references.
#include "Runtime/Textures/Cubemap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

using namespace texturetest;

namespace
{
// Fixture for the cubemap tests. It adds a cubemap factory to the recording device (m_Device) and
// the object helpers used through TextureTest.
class Textures_Cubemap : public TextureTest
{
protected:
    // Passes an image count of 1 so that each use also relies on InitTexture ignoring it, and a
    // mip count of -1 so that the flags decide the levels: with kCreateMipmaps, size 64 gives 7
    // (64, 32, 16, 8, 4, 2, 1). The check is non-fatal, so the cubemap is returned even if
    // creation failed.
    Cubemap* MakeCubemap(int size, TextureFormat format, int flags)
    {
        Cubemap* cubemap = Make<Cubemap>();
        cubemap->Reset();
        EXPECT_TRUE(cubemap->InitTexture(size, size, format, flags, 1, -1, nullptr));
        return cubemap;
    }
};

// Fills the cubemap straight from serialized bytes, without going through InitTexture and its size
// checks. The failure state is taken before End() finishes the read, and becomes the result.
bool ReadCubemapBytes(const std::vector<uint8_t>& bytes, Cubemap& cubemap)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    cubemap.Transfer_BinaryRead(transfer);
    const bool failed = transfer.GetCachedReader().HasFailed();
    transfer.GetCachedReader().End();
    return !failed;
}
}  // namespace

TEST_F(Textures_Cubemap, InitTextureRefusesNonPowerOfTwoAndNonSquareFaces)
{
    LogCapture log;
    Cubemap* cubemap = Make<Cubemap>();
    // 48 x 48 is square but not a power of two, and 64 x 32 is the reverse, so each call trips
    // exactly one of the two checks.
    EXPECT_FALSE(cubemap->InitTexture(48, 48, kTexFormatRGBA32, 0, 1, -1, nullptr));
    EXPECT_FALSE(cubemap->InitTexture(64, 32, kTexFormatRGBA32, 0, 1, -1, nullptr));
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Texture has non-power of two size", "Cubemap faces must be square"}));
    EXPECT_EQ(cubemap->GetTextureData(), nullptr) << "unchanged";
    ASSERT_TRUE(cubemap->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1, nullptr));
    EXPECT_EQ(cubemap->GetImageCount(), 6) << "the image count given is ignored";
    EXPECT_EQ(cubemap->GetDimension(), kTexDimCube);
    EXPECT_EQ(cubemap->GetSliceCount(), 6);
    // Creation itself sizes the reference list, which lets the round-trip test assign by index
    // without resizing.
    EXPECT_EQ(cubemap->m_SourceTextures.size(), 6u);
}

TEST_F(Textures_Cubemap, UploadsAllFacesWholeAndForcesClamp)
{
    // A reduction of two levels is set so that the upload can show it is ignored: all 7 levels are
    // still expected.
    Texture::SetGlobalMipReduction(2, false);
    Cubemap* cubemap = MakeCubemap(64, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    cubemap->SetWrapMode(kTexWrapRepeat);
    const SharedTextureData* store = cubemap->GetTextureData();
    const std::string id = std::to_string(cubemap->GetTextureID());
    // One face with its whole chain is 5461 pixels of 4 bytes, 21844 bytes, so the upload must
    // pass 131064 bytes for six.
    const int faceSize = CalculateImageMipMapSize(64, 64, kTexFormatRGBA32);
    m_Device.ClearCalls();
    cubemap->UploadTexture(false);
    std::vector<const RecordedGfxCall*> loads = m_Device.GetCallsTo(kGfxOp_LoadTextureCube);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]->ToString(), "LoadTextureCube(" + id + ", ptr, " + std::to_string(faceSize * 6) +
                                        ", 64, 4, 7, 0, 3, " + std::to_string(faceSize) + ")")
        << "no levels skipped";
    // The device is handed the store's own memory, not a copy.
    EXPECT_EQ(loads[0]->arguments[1].pointer, store->GetData());
    EXPECT_EQ(cubemap->GetWrapMode(), kTexWrapClamp);
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_ApplyTextureSampling).back()->arguments[1].text, "4");
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_DropSharedTextureData), 1);
    // The upload's share of the store has been released, leaving one reference.
    EXPECT_EQ(store->GetRefCount(), 1);
    EXPECT_EQ(cubemap->GetTextureData(), store) << "readable: kept";
    EXPECT_TRUE(cubemap->IsUploaded());

    m_Device.ClearCalls();
    cubemap->UploadTexture(false);
    // Argument 7 was 3 for the first upload; uploading the same cubemap again gives 1.
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_LoadTextureCube)[0]->arguments[7].text, "1") << "an update";
    // Once the cubemap is not readable, the next upload gives up its store.
    cubemap->SetIsReadable(false);
    cubemap->UploadTexture(true);
    EXPECT_EQ(cubemap->GetTextureData(), nullptr);
}

TEST_F(Textures_Cubemap, CubemapsThatAreNotACubeAreNotUploaded)
{
    LogCapture log;
    Cubemap* empty = Make<Cubemap>();
    // A stored cubemap whose faces are 16 x 8: the height follows the
    // (empty) name in the stored bytes.
    Cubemap* source = MakeCubemap(16, kTexFormatRGBA32, 0);
    std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*source);
    // Guards the hard-coded offset: the byte must hold the old size before it is patched, and the
    // later height check proves that the right field changed. InitTexture would refuse 16 x 8,
    // hence the detour through bytes.
    ASSERT_EQ(bytes[8], 16);
    bytes[8] = 8;
    Cubemap* flat = Make<Cubemap>();
    ASSERT_TRUE(ReadCubemapBytes(bytes, *flat));
    ASSERT_EQ(flat->GetGPUHeight(), 8);
    m_Device.ClearCalls();
    empty->UploadTexture(false);
    flat->UploadTexture(false);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6",
                                                        "GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"}));
    EXPECT_TRUE(m_Device.GetCalls().empty());
}

TEST_F(Textures_Cubemap, MipRebuildPerFace)
{
    LogCapture log;
    Cubemap* plain = MakeCubemap(8, kTexFormatRGBA32, 0);
    // Without a mip chain the rebuild does nothing and logs nothing, as the single message
    // expected at the end shows.
    plain->RebuildMipMap();
    Cubemap* cubemap = MakeCubemap(8, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    // Fills only level 0 (256 bytes) of each face with its own value, 10 to 60. Faces lie
    // GetImageSize() bytes apart, which includes their smaller levels.
    SharedTextureData* data = cubemap->GetTextureDataForWriting();
    for (int face = 0; face < 6; ++face)
        std::memset(data->GetData() + face * data->GetImageSize(), 10 * (face + 1), 8 * 8 * 4);
    cubemap->RebuildMipMap();
    for (int face = 0; face < 6; ++face)
    {
        ImageRef last;
        // Level 3 of an 8 x 8 face is its single last pixel. Averaging a uniform face keeps its
        // value, so a different one would mean a stale level or pixels mixed in from another face.
        ASSERT_TRUE(cubemap->GetTextureData()->GetImageRef(face, 3, last));
        EXPECT_EQ(last.GetImageData()[0], 10 * (face + 1)) << face;
    }
    Cubemap* compressed = MakeCubemap(8, kTexFormatETC_RGB4, Texture2D::kCreateMipmaps);
    compressed->RebuildMipMap();
    // One message for the compressed cubemap, not one per face.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"}));
}

TEST_F(Textures_Cubemap, SourceTexturesRoundTrip)
{
    Cubemap* cubemap = MakeCubemap(4, kTexFormatRGBA32, 0);
    std::vector<Texture2D*> faces;
    for (int i = 0; i < 6; ++i)
    {
        faces.push_back(MakeTexture2D(4, 4, kTexFormatRGBA32));
        cubemap->m_SourceTextures[i] = faces.back();
    }
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*cubemap);
    Cubemap* read = Make<Cubemap>();
    LogCapture log;
    ASSERT_TRUE(ReadCubemapBytes(bytes, *read));
    EXPECT_TRUE(log.Messages().empty());
    ASSERT_EQ(read->m_SourceTextures.size(), 6u);
    // Compares instance IDs, so the check concerns the stored references rather than the textures'
    // contents.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(read->m_SourceTextures[i].GetInstanceID(), faces[i]->GetInstanceID()) << i;
    EXPECT_EQ(read->GetImageCount(), 6);
    // Writing the copy again must give identical bytes, which also covers serialized fields not
    // compared one by one.
    EXPECT_EQ(serializetest::WriteObjectBytes(*read), bytes);
}
