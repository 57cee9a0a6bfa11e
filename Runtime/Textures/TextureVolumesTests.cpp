// Texture2DArray and Texture3D: creation checks in order, block sizes and
// fill bytes, uploads, what stays after upload, and the stored form with its
// refusals.
#include "Runtime/Textures/TextureVolumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

using namespace texturetest;

namespace
{
// Limits that the range messages in the tests below quote: 256 slices and 4096 pixels. They are
// set after the base SetUp so that they hold whatever it did, and gtest runs SetUp before each
// test, so a test may lower them freely.
class Textures_TextureVolumes : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        Caps().has2DArrayTextures = true;
        Caps().has3DTextures = true;
        Caps().maxTextureArraySlices = 256;
        Caps().maxTextureSize = 4096;
    }
};

// Runs the object's binary read over the bytes and reports whether the reader stayed free of
// errors. The object is not awakened, so a test sees just what reading leaves behind. The failure
// flag has to be fetched before End closes the reader.
bool ReadVolumeBytes(const std::vector<uint8_t>& bytes, Object& texture)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    texture.Transfer_BinaryRead(transfer);
    const bool failed = transfer.GetCachedReader().HasFailed();
    transfer.GetCachedReader().End();
    return !failed;
}

// An empty range passes too, so callers also check the size they expect.
bool AllBytesAre(const uint8_t* data, size_t size, uint8_t value)
{
    return std::all_of(data, data + size, [value](uint8_t b) { return b == value; });
}
}  // namespace

TEST_F(Textures_TextureVolumes, ArrayChecksInOrder)
{
    struct Case
    {
        int width, height, depth;
        TextureFormat format;
        bool supported;
        const char* message;
    };
    // One row per check, in the order of the checks. The second row breaks two at once, width 24
    // and format 99, and expects the size message, which proves the size is looked at first. 8192
    // is a power of two, so it gets past that check and fails on range. The last row asks for 4096
    // x 4096 x 256 pixels of 16 bytes, 64 GB.
    const Case cases[] = {
        {16, 16, 2, kTexFormatRGBA32, false, "Texture2DArray is not supported on this platform/GPU"},
        {24, 16, 2, 99, true, "Texture2DArray has non-power of two size"},
        {16, 16, 2, 99, true, "Invalid texture format (99) for Texture2DArray"},
        {8192, 16, 2, kTexFormatRGBA32, true, "Texture2DArray has out of range width (got 8192 max supported 4096)"},
        {16, 8192, 2, kTexFormatRGBA32, true, "Texture2DArray has out of range height (got 8192 max supported 4096)"},
        {16, 16, 0, kTexFormatRGBA32, true, "Texture2DArray has out of range depth (got 0 max supported 256)"},
        {16, 16, 257, kTexFormatRGBA32, true, "Texture2DArray has out of range depth (got 257 max supported 256)"},
        {4096, 4096, 256, kTexFormatRGBAFloat, true, "Texture2DArray is too large; only support up to 2GB sizes"},
    };
    for (const Case& c : cases)
    {
        Caps().has2DArrayTextures = c.supported;
        Texture2DArray* array = Make<Texture2DArray>();
        LogCapture log;
        EXPECT_FALSE(array->InitTexture(c.width, c.height, c.depth, c.format, false));
        // Exactly one message: the first failed check ends the creation.
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{c.message}));
        EXPECT_EQ(array->GetData(), nullptr);
    }
}

TEST_F(Textures_TextureVolumes, VolumeChecksInOrder)
{
    struct Case
    {
        int width, height, depth;
        TextureFormat format;
        const char* message;
    };
    // The 4096 row equals the device limit from SetUp and is still refused, because volumes have
    // their own limit of 2048. The last row has sizes that are each allowed but come to 2048 x
    // 2048 x 2048 x 4 bytes, 32 GB.
    const Case cases[] = {
        {32, 32, 3, kTexFormatRGBA32, "Texture3D has non-power of two size (32x32x3)"},
        {32, 32, 4, 99, "Invalid texture format (99) for Texture3D"},
        {32, 32, 4, kTexFormatETC_RGB4, "Texture3D does not support compressed formats (format 34)"},
        {4096, 1, 1, kTexFormatRGBA32, "Texture3D has out of range width / height / depth (4096x1x1, max allowed 2048)"},
        {2048, 2048, 2048, kTexFormatRGBA32, "Texture3D (2048x2048x2048) is too large, currently up to 2GB is allowed"},
    };
    for (const Case& c : cases)
    {
        Texture3D* volume = Make<Texture3D>();
        LogCapture log;
        EXPECT_FALSE(volume->InitTexture(c.width, c.height, c.depth, c.format, false));
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{c.message}));
    }
}

TEST_F(Textures_TextureVolumes, ArrayBlockIsSlicesOfChainsFilledWithFF)
{
    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(256, 256, 4, kTexFormatRGBA32, true));
    EXPECT_EQ(array->GetMipmapCount(), 9);
    // The chain from 256 x 256 down to 1 x 1 has 87381 pixels; at 4 bytes each that is 349524 per
    // slice, and four slices make 1398096.
    EXPECT_EQ(array->GetSliceSize(), 349524u);
    EXPECT_EQ(array->GetDataSize(), 1398096u);
    EXPECT_TRUE(AllBytesAre(array->GetData(), array->GetDataSize(), 0xFF));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array->GetData()) % 32, 0u);
    EXPECT_EQ(array->GetDimension(), kTexDim2DArray);
    EXPECT_EQ(array->GetSliceCount(), 4);
}

TEST_F(Textures_TextureVolumes, VolumeBlockIsLevelsWithASparePixelFilledWithCD)
{
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(16, 16, 16, kTexFormatAlpha8, true));
    EXPECT_EQ(volume->GetMipmapCount(), 5);
    // 4096 + 512 + 64 + 8 + 1 pixels of one byte. The spare pixel is not part of the reported
    // size, so the fill is checked one byte further.
    EXPECT_EQ(volume->GetDataSize(), 4681u);
    EXPECT_TRUE(AllBytesAre(volume->GetData(), 4681 + 1, 0xCD));
    EXPECT_EQ(volume->GetDimension(), kTexDim3D);
}

TEST_F(Textures_TextureVolumes, UploadsKeepOrDropTheBlock)
{
    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    array->SetIsReadable(false);
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    volume->SetIsReadable(false);
    const std::string arrayID = std::to_string(array->GetTextureID());
    const std::string volumeID = std::to_string(volume->GetTextureID());
    // Drops calls made during creation, so index 0 below is the first upload after this point.
    m_Device.ClearCalls();
    array->AwakeFromLoad(kAwakeFromLoadDefault);
    volume->UploadTexture(false);
    // 64 is the size of one slice (4 x 4 x 4 bytes), not of the block. The volume call below
    // passes its whole block, 256 bytes.
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_LoadTexture2DArray)[0]->ToString(),
              "LoadTexture2DArray(" + arrayID + ", ptr, 64, 4, 4, 2, 4, 1, 2, 0)");
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_LoadTexture3D)[0]->ToString(),
              "LoadTexture3D(" + volumeID + ", ptr, 256, 4, 4, 4, 4, 1, 2)");
    EXPECT_NE(array->GetData(), nullptr) << "arrays keep their block";
    EXPECT_EQ(volume->GetData(), nullptr) << "unreadable volumes drop theirs";
    EXPECT_EQ(volume->GetDataSize(), 0u);

    m_Device.ClearCalls();
    array->Apply(false);
    // Argument 8, counted from the texture ID as 0, was 2 in the first upload and is 0 now that
    // the texture is already on the device.
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_LoadTexture2DArray)[0]->arguments[8].text, "0") << "an update";
    array->UnloadFromGfxDevice(false);
    EXPECT_FALSE(array->IsUploaded());

    // Without device support nothing is sent; a code-made texture without a
    // block does not upload after load.
    Caps().has2DArrayTextures = false;
    Caps().has3DTextures = false;
    Texture3D* made = Make<Texture3D>();
    m_Device.ClearCalls();
    // The array still has its block, so there are pixels to send; the missing device support stops
    // even a forced upload.
    array->UploadTexture(true);
    made->AwakeFromLoad(kAwakeFromLoadClone);
    EXPECT_TRUE(m_Device.GetCalls().empty());
}

TEST_F(Textures_TextureVolumes, StoredFormRoundTripsAndTheByteCountWins)
{
    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    // The block is 2 x 84 = 168 bytes, and i * 3 modulo 256 does not repeat within 256 steps. All
    // bytes differ, so a shifted or swapped slice would fail the comparison.
    for (uint32_t i = 0; i < array->GetDataSize(); ++i)
        array->GetData()[i] = static_cast<uint8_t>(i * 3);
    std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*array);
    Texture2DArray* read = Make<Texture2DArray>();
    ASSERT_TRUE(ReadVolumeBytes(bytes, *read));
    ASSERT_EQ(read->GetDataSize(), array->GetDataSize());
    EXPECT_EQ(std::memcmp(read->GetData(), array->GetData(), array->GetDataSize()), 0);
    EXPECT_EQ(read->GetSliceSize(), array->GetSliceSize());
    EXPECT_EQ(read->GetMipmapCount(), 3);
    EXPECT_EQ(serializetest::WriteObjectBytes(*read), bytes);

    // A stored m_DataSize that differs: the image data's byte count is kept.
    // m_DataSize follows the name (4 bytes), five ints.
    bytes[4 + 5 * 4] = 1;
    Texture2DArray* differing = Make<Texture2DArray>();
    ASSERT_TRUE(ReadVolumeBytes(bytes, *differing));
    // The stored size was 168 and now reads 1, while the image data still holds 168 bytes.
    EXPECT_EQ(differing->GetDataSize(), array->GetDataSize());

    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 2, 2, kTexFormatRGBA32, true));
    // 77 differs from the 0xCD fill, so a block that was merely created and not read would be
    // noticed.
    volume->GetData()[5] = 77;
    const std::vector<uint8_t> volumeBytes = serializetest::WriteObjectBytes(*volume);
    Texture3D* readVolume = Make<Texture3D>();
    ASSERT_TRUE(ReadVolumeBytes(volumeBytes, *readVolume));
    EXPECT_EQ(readVolume->GetDataSize(), volume->GetDataSize());
    EXPECT_EQ(readVolume->GetData()[5], 77);
    // Levels of 4 x 2 x 2, 2 x 1 x 1 and 1 x 1 x 1: the longest side decides the count.
    EXPECT_EQ(readVolume->GetMipmapCount(), 3);
}

TEST_F(Textures_TextureVolumes, StoredSizesThatDoNotHoldTogetherAreRefused)
{
    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    const std::vector<uint8_t> good = serializetest::WriteObjectBytes(*array);
    struct Case
    {
        size_t offset;  // of an int after the empty name
        int32_t value;
    };
    // m_Width, m_Height, m_Depth, m_Format, m_MipCount.
    const Case cases[] = {{4, 3}, {4, 32768}, {8, -4}, {12, 3}, {16, 999}, {20, 5}, {12, 4}};
    // The good object holds 2 slices of 64 bytes, 128 in all. Depth 4 is a valid size by itself
    // but implies 256 bytes, so it is the byte count that gives it away; 5 levels are more than
    // the 3 a 4 x 4 image can have.
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        Texture2DArray* read = Make<Texture2DArray>();
        LogCapture log;
        // The result is ignored here: a refusal shows as a missing block and a single error.
        ReadVolumeBytes(bytes, *read);
        EXPECT_EQ(read->GetData(), nullptr) << c.offset << " " << c.value;
        ASSERT_EQ(log.Messages().size(), 1u);
        // rfind from position 0 tests for a prefix; the reason after it may vary by case.
        EXPECT_EQ(log.Messages()[0].rfind("Texture2DArray '' cannot be read: ", 0), 0u) << log.Messages()[0];
    }
}
