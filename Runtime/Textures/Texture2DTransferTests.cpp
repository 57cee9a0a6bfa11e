// The stored form of Texture2D: the bytes the writer produces, its type
// tree, every reader (plain, byte-swapped, tree-guided, version 1), the
// refusal of stored sizes that do not hold together, and round trips through
// serialized files written by the data builder in both byte orders.
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

using namespace texturetest;

namespace
{
// The stored shape of a Texture2D with every value free, in the version 2
// layout or the version 1 layout (m_MipMap in place of m_MipCount).
struct StoredTexture2D
{
    static const char* GetTypeString() { return "Texture2D"; }

    // The version goes into the type tree's root node and not into the bytes, so only a
    // tree-guided reader can tell the two layouts apart.
    int version = 2;
    std::string name = "stored";
    int32_t width = 4;
    int32_t height = 4;
    // The defaults describe a record that holds together: 4 x 4 pixels of four bytes are 64 bytes,
    // which is also the length of the pixel vector below. A test then changes single fields.
    int32_t completeImageSize = 64;
    int32_t format = kTexFormatRGBA32;
    int32_t mipCount = 1;
    bool mipMap = false;
    bool readable = true;
    bool readAllowed = true;
    int32_t imageCount = 1;
    int32_t dimension = 2;
    GLTextureSettings settings;
    int32_t lightmapFormat = 0;
    int32_t colorSpace = 0;
    // Its length is written as the byte count, apart from completeImageSize, so a test can make
    // the two disagree or leave the bytes out.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64, 0x5A);
    StreamingInfo stream;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name", kHideInEditorMask);
        transfer.Transfer(width, "m_Width", 0x10);
        transfer.Transfer(height, "m_Height", 0x10);
        transfer.Transfer(completeImageSize, "m_CompleteImageSize", 0x10);
        transfer.Transfer(format, "m_TextureFormat", kHideInEditorMask);
        // The version 1 flag is one byte where version 2 has a four-byte count. Three bools then
        // stand before the align, which adds one byte; in version 2 there are two bools and it
        // adds two.
        if (version == 1)
            transfer.Transfer(mipMap, "m_MipMap", 0x10);
        else
            transfer.Transfer(mipCount, "m_MipCount", 0x10);
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed", 0x10);
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", 0x10);
        transfer.Transfer(dimension, "m_TextureDimension", kHideInEditorMask);
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(lightmapFormat, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        // The count comes from the vector, and the vector is not resized to a count that was read,
        // so this shape serves writing and tree building only.
        int32_t count = static_cast<int32_t>(pixels.size());
        transfer.TransferTypeless(&count, "image data");
        transfer.TransferTypelessData(count, pixels.data());
        transfer.Transfer(stream, "m_StreamData");
    }
};

// Binary and Swapped ignore the tree passed to ReadStored, so it may be null for them; the other
// two dereference it. The swapped forms take bytes in the opposite order to the machine's.
enum class StreamReader
{
    Binary,
    Swapped,
    TypeTree,
    TypeTreeSwapped,
};

// Reads the bytes into the texture as the serialized file reader would;
// true when the stream did not fail.
bool ReadStored(const std::vector<uint8_t>& bytes, StreamReader reader, const TypeTree* tree, Texture2D& texture,
                TransferOptions options = kNoTransferOptions)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    switch (reader)
    {
        case StreamReader::Binary:
        {
            BinaryReadTransfer transfer(options);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            texture.Transfer_BinaryRead(transfer);
            // The failure flag is read before End, while the reader is still set up; the other
            // branches keep the same order.
            const bool failed = transfer.GetCachedReader().HasFailed();
            transfer.GetCachedReader().End();
            return !failed;
        }
        case StreamReader::Swapped:
        {
            SwappedBinaryReadTransfer transfer(options);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            texture.Transfer_SwappedBinaryRead(transfer);
            const bool failed = transfer.GetCachedReader().HasFailed();
            transfer.GetCachedReader().End();
            return !failed;
        }
        case StreamReader::TypeTree:
        case StreamReader::TypeTreeSwapped:
        {
            // One transfer class serves both byte orders, told apart by this option. The options
            // are a copy, so the flag does not reach the caller.
            if (reader == StreamReader::TypeTreeSwapped)
                options |= kSwapEndianess;
            TypeTreeReadTransfer transfer(tree->Root(), 0, static_cast<int32_t>(bytes.size()), options);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            texture.Transfer_TypeTreeRead(transfer);
            const bool failed = transfer.GetCachedReader().HasFailed();
            transfer.GetCachedReader().End();
            return !failed;
        }
    }
    // Reached only by a value outside the enum, which counts as a failed read.
    return false;
}

// Swaps the two bytes of each pair: {1, 2, 3, 4} becomes {2, 1, 4, 3}. Comparing i + 1 with the
// size leaves a lone last byte alone and keeps an empty vector out of the loop, where size() - 1
// would wrap round.
std::vector<uint8_t> Swap16(std::vector<uint8_t> bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// Copies the bytes of all images. A missing store and a store without storage both give an empty
// vector, so a test that must tell them apart looks at the store itself.
std::vector<uint8_t> StorePixels(const Texture2D& texture)
{
    const SharedTextureData* store = texture.GetTextureData();
    if (store == nullptr || !store->HasStorage())
        return {};
    return std::vector<uint8_t>(store->GetData(), store->GetData() + store->GetImagesSize());
}

// Appends the value in the machine's own byte order, so layouts built with it match the unswapped
// writer.
void AppendInt(std::vector<uint8_t>& out, int32_t value)
{
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    out.insert(out.end(), raw, raw + 4);
}

// MakeSample and ExpectSameAsSample spell out the same values by hand, so a change to one needs
// the same change in the other.
class Textures_Texture2DTransfer : public TextureTest
{
protected:
    // A 4 x 2 RGB565 texture with counting pixels and non-default fields.
    Texture2D* MakeSample(const char* name = "sample")
    {
        // Two bytes per pixel make 4 x 2 pixels 16 bytes, the length filled below. The 16-bit
        // format matters, because its pixels have to be swapped by a big-endian read.
        Texture2D* texture = MakeTexture2D(4, 2, kTexFormatRGB565);
        texture->SetName(name);
        FillCountingBytes(const_cast<SharedTextureData*>(texture->GetTextureData())->GetData(), 16, 3);
        // The settings differ from those a new texture writes (filter mode 1, anisotropy 1, bias
        // 0, wrap mode 0), so one that a reader loses is noticed. The bias -0.25 is exact in
        // binary, which lets the check use EXPECT_EQ.
        texture->GetSettings().m_FilterMode = 2;
        texture->GetSettings().m_Aniso = 7;
        texture->GetSettings().m_MipBias = -0.25f;
        texture->GetSettings().m_WrapMode = 1;
        texture->SetStoredColorSpace(1);
        texture->SetUsageMode(6);
        return texture;
    }

    // The pixels are a parameter because the result of a correct read depends on the byte order of
    // the stream; the other values do not.
    void ExpectSameAsSample(const Texture2D& read, const std::vector<uint8_t>& pixels)
    {
        EXPECT_STREQ(read.GetName(), "sample");
        EXPECT_EQ(read.GetWidth(), 4);
        EXPECT_EQ(read.GetHeight(), 2);
        EXPECT_EQ(read.GetTextureFormat(), kTexFormatRGB565);
        EXPECT_EQ(read.GetMipmapCount(), 1);
        EXPECT_EQ(read.GetImageCount(), 1);
        EXPECT_EQ(read.GetDimension(), 2);
        EXPECT_EQ(read.GetFilterMode(), 2);
        EXPECT_EQ(read.GetAnisoLevel(), 7);
        EXPECT_EQ(read.GetSettings().m_MipBias, -0.25f);
        EXPECT_EQ(read.GetWrapMode(), 1);
        EXPECT_EQ(read.GetUsageMode(), 6);
        EXPECT_EQ(read.GetStoredColorSpace(), 1);
        EXPECT_TRUE(read.IsReadable());
        EXPECT_EQ(StorePixels(read), pixels);
        // Texel sizes are not among the stored fields, so 1/4 and 1/2 show that the read worked
        // them out from the new width and height.
        EXPECT_FLOAT_EQ(read.GetTexelSizeX(), 0.25f);
        EXPECT_FLOAT_EQ(read.GetTexelSizeY(), 0.5f);
    }
};
}  // namespace

TEST_F(Textures_Texture2DTransfer, WrittenBytesFollowTheStoredLayout)
{
    Texture2D* texture = MakeTexture2D(2, 2, kTexFormatRGBA32);
    texture->SetName("tex");
    FillCountingBytes(const_cast<SharedTextureData*>(texture->GetTextureData())->GetData(), 16);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*texture);

    std::vector<uint8_t> expected;
    // A string is its length and its characters, then zeros up to a multiple of four: here 3, the
    // three letters and one zero byte.
    AppendInt(expected, 3);
    expected.insert(expected.end(), {'t', 'e', 'x', 0});
    // Width, height, image size (2 x 2 x 4 = 16), the format number of RGBA32 and one mip level.
    for (int32_t value : {2, 2, 16, 4, 1})
        AppendInt(expected, value);
    expected.insert(expected.end(), {1, 1, 0, 0});  // the two bools, then align
    // Image count 1 and dimension 2, then the first two texture settings, which stand before the
    // mip bias.
    for (int32_t value : {1, 2, 1, 1})
        AppendInt(expected, value);
    expected.insert(expected.end(), {0, 0, 0, 0});  // mip bias 0.0
    // The last texture setting, the lightmap format and the colour space, then the byte count that
    // precedes the pixels.
    for (int32_t value : {0, 0, 0, 16})
        AppendInt(expected, value);
    for (int i = 0; i < 16; ++i)
        expected.push_back(static_cast<uint8_t>(i * 7));
    for (int32_t value : {0, 0, 0})
        AppendInt(expected, value);  // stream offset, size, empty path
    EXPECT_EQ(bytes, expected);

    // The same bytes as the stored shape writes them, and the same tree.
    StoredTexture2D stored;
    stored.name = "tex";
    stored.width = 2;
    stored.height = 2;
    stored.completeImageSize = 16;
    // The stream data at the end takes three ints, or 12 bytes, and the 16 pixel bytes lie before
    // it, so they start 28 bytes from the end.
    stored.pixels.assign(expected.end() - 28, expected.end() - 12);
    EXPECT_EQ(serializetest::WriteBytes(stored), expected);
    TypeTree real;
    BuildObjectTypeTree(*texture, real, kNoTransferOptions);
    TypeTree shape;
    serializetest::BuildTypeTree(stored, shape);
    EXPECT_TRUE(TypeTree::EqualLayout(real.Root(), shape.Root()));
    EXPECT_EQ(real.Root().GetNode()->m_Version, 2);

    // The comparison above would still hold if both trees changed alike; this list pins the names,
    // types and order themselves.
    std::vector<std::string> fields;
    for (TypeTreeIterator child = real.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "m_Name:string", "m_Width:int", "m_Height:int", "m_CompleteImageSize:int",
                          "m_TextureFormat:int", "m_MipCount:int", "m_IsReadable:bool", "m_ReadAllowed:bool",
                          "m_ImageCount:int", "m_TextureDimension:int", "m_TextureSettings:GLTextureSettings",
                          "m_LightmapFormat:int", "m_ColorSpace:int", "image data:TypelessData",
                          "m_StreamData:StreamingInfo"}));
}

TEST_F(Textures_Texture2DTransfer, EveryReaderReadsTheWrittenTexture)
{
    Texture2D* sample = MakeSample();
    const std::vector<uint8_t> pixels = StorePixels(*sample);
    const std::vector<uint8_t> little = serializetest::WriteObjectBytes(*sample);
    TypeTree tree;
    BuildObjectTypeTree(*sample, tree, kNoTransferOptions);
    std::vector<uint8_t> big(little);
    // The conversion works in place, so the little-endian bytes are kept apart. The tree knows the
    // image data only as typeless bytes, which leaves the swap of 16-bit pixels to the reader.
    ASSERT_TRUE(SerializedFileBuilder::SwapObjectData(tree, big));

    for (StreamReader reader : {StreamReader::Binary, StreamReader::Swapped, StreamReader::TypeTree,
                                StreamReader::TypeTreeSwapped})
    {
        SCOPED_TRACE(static_cast<int>(reader));
        const bool bigEndian = reader == StreamReader::Swapped || reader == StreamReader::TypeTreeSwapped;
        Texture2D* read = MakeTexture2D(8, 8, kTexFormatAlpha8);  // an older store to be replaced
        LogCapture log;
        ASSERT_TRUE(ReadStored(bigEndian ? big : little, reader, &tree, *read));
        // gtest evaluates the streamed text only when the check fails, so the first message is not
        // fetched from an empty list.
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
        // A big-endian stream keeps 16-bit pixels in its own byte order.
        ExpectSameAsSample(*read, bigEndian ? Swap16(pixels) : pixels);
    }
}

TEST_F(Textures_Texture2DTransfer, BigEndianPixelsSwapByFormat)
{
    struct Case
    {
        TextureFormat format;
        int unit;  // 0 untouched
    };
    // The swap goes by the format and not by the width of its components: ARGBFloat is reversed in
    // groups of four bytes, while RGBAFloat and RHalf come through as stored.
    const Case cases[] = {{kTexFormatARGB4444, 2}, {kTexFormatRGB565, 2},  {kTexFormatRGBA4444, 2},
                          {kTexFormatARGBFloat, 4}, {kTexFormatRGBA32, 0},  {kTexFormatRHalf, 0},
                          {kTexFormatRGBAFloat, 0}, {kTexFormatAlpha8, 0}, {kTexFormatDXT1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        StoredTexture2D stored;
        stored.format = c.format;
        // Image size and byte count have to follow the format, or the read would refuse the record
        // and no swap would be seen.
        stored.completeImageSize = CalculateImageSize(4, 4, c.format);
        stored.pixels.resize(static_cast<size_t>(stored.completeImageSize));
        FillCountingBytes(stored.pixels.data(), stored.pixels.size());
        TypeTree tree;
        serializetest::BuildTypeTree(stored, tree);
        std::vector<uint8_t> bytes = serializetest::WriteBytes(stored);
        ASSERT_TRUE(SerializedFileBuilder::SwapObjectData(tree, bytes));

        std::vector<uint8_t> expected = stored.pixels;
        // With a unit of 0 the index would never move on, hence the test in the loop condition.
        // For RGB565 the first bytes 0, 7, 14, 21 become 7, 0, 21, 14.
        for (size_t i = 0; c.unit != 0 && i < expected.size(); i += c.unit)
            std::reverse(expected.begin() + i, expected.begin() + i + c.unit);
        for (StreamReader reader : {StreamReader::Swapped, StreamReader::TypeTreeSwapped})
        {
            Texture2D* read = Make<Texture2D>();
            ASSERT_TRUE(ReadStored(bytes, reader, &tree, *read));
            EXPECT_EQ(StorePixels(*read), expected);
        }
    }
}

TEST_F(Textures_Texture2DTransfer, VersionOneMipFlagGivesTheFullDeviceChain)
{
    StoredTexture2D stored;
    stored.version = 1;
    // The longer side sets the length of the chain: 256, 128, 64 and so on down to 1 are nine
    // levels, although the height reaches 1 at the seventh.
    stored.width = 256;
    stored.height = 64;
    stored.mipMap = true;
    stored.completeImageSize = CalculateImageMipMapSize(256, 64, kTexFormatRGBA32);
    stored.pixels.assign(static_cast<size_t>(stored.completeImageSize), 0x11);
    TypeTree tree;
    // Built after the version is set, as the version decides both the root's number and which mip
    // field the tree holds.
    serializetest::BuildTypeTree(stored, tree);
    ASSERT_EQ(tree.Root().GetNode()->m_Version, 1);
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(stored);

    LogCapture log;
    Texture2D* read = Make<Texture2D>();
    ASSERT_TRUE(ReadStored(bytes, StreamReader::TypeTree, &tree, *read));
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(read->GetMipmapCount(), 9);
    EXPECT_EQ(read->GetTextureData()->GetMipCount(), 9);
    EXPECT_EQ(read->GetGPUWidth(), 256);

    // Without the flag only level 0 is stored, 256 x 64 x 4 = 65536 bytes. The tree built above
    // still fits, because new values do not change the layout.
    stored.mipMap = false;
    stored.completeImageSize = 256 * 64 * 4;
    stored.pixels.resize(static_cast<size_t>(stored.completeImageSize));
    Texture2D* single = Make<Texture2D>();
    ASSERT_TRUE(ReadStored(serializetest::WriteBytes(stored), StreamReader::TypeTree, &tree, *single));
    EXPECT_EQ(single->GetMipmapCount(), 1);
}

TEST_F(Textures_Texture2DTransfer, StorageOnlyWithBytesReadabilityOrBuiltinResources)
{
    struct Case
    {
        bool bytes;
        bool readable;
        TransferOptions options;
        bool storage;
    };
    // One condition is enough for storage: the first, second and last rows each meet a single one,
    // and the third meets none.
    const Case cases[] = {
        {true, false, 0, true},
        {false, true, 0, true},
        {false, false, 0, false},
        {false, false, 0x1000000, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bytes) + std::to_string(c.readable) + std::to_string(c.options));
        StoredTexture2D stored;
        stored.readable = c.readable;
        // Clearing the vector writes a byte count of 0 while m_CompleteImageSize stays 64, the
        // value expected below as the image size.
        if (!c.bytes)
            stored.pixels.clear();
        Texture2D* read = Make<Texture2D>();
        ASSERT_TRUE(ReadStored(serializetest::WriteBytes(stored), StreamReader::Binary, nullptr, *read, c.options));
        ASSERT_NE(read->GetTextureData(), nullptr) << "the size fields are always kept";
        EXPECT_EQ(read->GetTextureData()->HasStorage(), c.storage);
        EXPECT_EQ(read->GetTextureData()->GetImageSize(), 64);
        EXPECT_EQ(read->GetWidth(), 4);
        if (c.storage && !c.bytes)
        {
            EXPECT_EQ(StorePixels(*read), std::vector<uint8_t>(64, 0)) << "zero-filled";
        }
    }
}

TEST_F(Textures_Texture2DTransfer, StreamedTexturesWriteNoPixels)
{
    Texture2D* texture = MakeTexture2D(4, 4, kTexFormatRGBA32);
    StreamingInfo info;
    info.offset = 4096;
    info.size = 64;
    info.path = "archive:/CAB-1/CAB-1.resS";
    texture->SetStreamData(info);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*texture);

    Texture2D* read = Make<Texture2D>();
    ASSERT_TRUE(ReadStored(bytes, StreamReader::Binary, nullptr, *read));
    EXPECT_EQ(read->GetStreamData().offset, 4096u);
    EXPECT_EQ(read->GetStreamData().size, 64u);
    EXPECT_EQ(std::string(read->GetStreamData().path.c_str()), info.path.c_str());
    // The image size is stored even though the pixels lie elsewhere, so the store can still be set
    // up at its full length.
    EXPECT_EQ(read->GetTextureData()->GetImageSize(), 64);
    EXPECT_EQ(StorePixels(*read), std::vector<uint8_t>(64, 0)) << "readable: zero storage, no pixels were written";
}

TEST_F(Textures_Texture2DTransfer, StoredSizesThatDoNotHoldTogetherAreRefused)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*damage)(StoredTexture2D&);
        const char* reason;
    };
    // Each row breaks one rule of a valid record. A 4 x 4 image has three levels (4, 2, 1), so a
    // mip count of 4 is one too many, and two levels need 64 + 16 = 80 bytes, more than the 64
    // given. The 63-byte row shortens the pixels as well, so that the byte count agrees and only
    // the image size is wrong. The huge size comes without bytes, which keeps the byte count rule
    // out of the way.
    const Case cases[] = {
        {"width above 16384", [](StoredTexture2D& s) { s.width = 16385; }, "width or height is out of range"},
        {"negative height", [](StoredTexture2D& s) { s.height = -4; }, "width or height is out of range"},
        {"format 0", [](StoredTexture2D& s) { s.format = 0; }, "texture format is invalid"},
        {"format 1000", [](StoredTexture2D& s) { s.format = 1000; }, "texture format is invalid"},
        {"two images", [](StoredTexture2D& s) { s.imageCount = 2; }, "image count is wrong"},
        {"no mips", [](StoredTexture2D& s) { s.mipCount = 0; }, "mip count is out of range"},
        {"more mips than the chain", [](StoredTexture2D& s) { s.mipCount = 4; }, "mip count is out of range"},
        {"image size below one level", [](StoredTexture2D& s) { s.completeImageSize = 63; s.pixels.resize(63); },
         "image size is smaller than its mip levels"},
        {"image size below its mips", [](StoredTexture2D& s) { s.mipCount = 2; }, "image size is smaller than its mip levels"},
        {"byte count neither 0 nor the images", [](StoredTexture2D& s) { s.pixels.resize(32); },
         "image data size does not match"},
        {"huge image size", [](StoredTexture2D& s) { s.completeImageSize = 0x7FFFFFFF; s.pixels.clear(); },
         "image data is too large"},
        {"bytes for an empty image", [](StoredTexture2D& s) { s.width = 0; }, "empty image"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredTexture2D stored;
        c.damage(stored);
        // The stream data follows the pixels, so this path comes back only if a reader that
        // refuses the record still steps over the stored bytes.
        stored.stream.path = "after";
        const std::vector<uint8_t> bytes = serializetest::WriteBytes(stored);
        TypeTree tree;
        serializetest::BuildTypeTree(stored, tree);
        for (StreamReader reader : {StreamReader::Binary, StreamReader::TypeTree})
        {
            // Starts with a store and a width of 8, so the null store and zero width below show
            // that a refusal also drops the old contents.
            Texture2D* read = MakeTexture2D(8, 8, kTexFormatRGBA32);
            LogCapture log;
            ReadStored(bytes, reader, &tree, *read);
            // One broken rule gives one message and no follow-up reports. Stopping here also
            // guards the indexing below.
            ASSERT_EQ(log.Size(), 1u);
            EXPECT_EQ(log.Entries()[0].type, LogType_Error);
            EXPECT_NE(log.Messages()[0].find("Texture2D 'stored' cannot be read: "), std::string::npos)
                << log.Messages()[0];
            EXPECT_NE(log.Messages()[0].find(c.reason), std::string::npos) << log.Messages()[0];
            EXPECT_EQ(read->GetTextureData(), nullptr) << "no store is left";
            EXPECT_EQ(read->GetWidth(), 0);
            EXPECT_EQ(std::string(read->GetStreamData().path.c_str()), "after") << "the rest of the stream is read";
        }
    }

    // A stream that ends early.
    StoredTexture2D stored;
    std::vector<uint8_t> bytes = serializetest::WriteBytes(stored);
    // The name takes 12 bytes (length, six characters, two of padding), the next five ints 20, the
    // bools with their padding 4 and the image count 4. The cut at 40 falls just before the
    // dimension.
    bytes.resize(40);
    Texture2D* read = Make<Texture2D>();
    LogCapture log;
    EXPECT_FALSE(ReadStored(bytes, StreamReader::Binary, nullptr, *read));
    EXPECT_EQ(read->GetTextureData(), nullptr);
}

TEST_F(Textures_Texture2DTransfer, AnEmptyTextureReadsBackEmptyAndSilently)
{
    Texture2D* empty = Make<Texture2D>();
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*empty);
    // The target holds an image beforehand, so the checks show that reading an empty texture
    // clears it.
    Texture2D* read = MakeTexture2D(4, 4, kTexFormatRGBA32);
    LogCapture log;
    ASSERT_TRUE(ReadStored(bytes, StreamReader::Binary, nullptr, *read));
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(read->GetTextureData(), nullptr);
    EXPECT_EQ(read->GetWidth(), 0);
    EXPECT_EQ(read->GetImageCount(), 0);

    // A degenerate record without bytes is the same empty texture.
    StoredTexture2D degenerate;
    // A zero side without bytes makes the record empty whatever its other fields say. Seven mips
    // would otherwise be out of range, yet nothing is logged, and the texture reports one mip and
    // format -1 instead of the stored values. The same kind of zero side with bytes is refused in
    // the test above.
    degenerate.width = 5;
    degenerate.height = 0;
    degenerate.format = 189;
    degenerate.mipCount = 7;
    degenerate.pixels.clear();
    ASSERT_TRUE(ReadStored(serializetest::WriteBytes(degenerate), StreamReader::Binary, nullptr, *read));
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(read->GetWidth(), 0);
    EXPECT_EQ(read->GetMipmapCount(), 1);
    EXPECT_EQ(read->GetTextureFormat(), -1);
    EXPECT_EQ(read->GetTextureData(), nullptr);
}

TEST_F(Textures_Texture2DTransfer, RoundTripsThroughSerializedFilesInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Texture2D* sample = MakeSample();
        const std::vector<uint8_t> pixels = StorePixels(*sample);
        if (bigEndian)
        {
            // A big-endian writer stores 16-bit pixels in its own order.
            std::vector<uint8_t> stored = Swap16(pixels);
            // The vector named pixels keeps the order expected after the read, while the store
            // gets the swapped bytes. A pair a, b is written as b, a, and the read of the
            // big-endian file turns it back into a, b.
            std::memcpy(const_cast<SharedTextureData*>(sample->GetTextureData())->GetData(), stored.data(), stored.size());
        }
        Texture2D* streamed = MakeTexture2D(4, 4, kTexFormatRGBA32);
        streamed->SetName("streamed");
        // With the pixels streamed and the texture not readable, nothing asks for storage when it
        // is read back.
        streamed->SetIsReadable(false);
        StreamingInfo info;
        info.offset = 128;
        info.size = 64;
        info.path = "sharedassets0.assets.resS";
        streamed->SetStreamData(info);

        // Each byte order is tried with type trees in the file and without them, and both must
        // give the same objects.
        for (bool typeTrees : {true, false})
        {
            SerializedFileBuilder builder(kSerializedFileVersionCurrent, bigEndian);
            builder.SetWriteTypeTrees(typeTrees);
            builder.AddObject(1, *sample);
            builder.AddObject(2, *streamed);
            std::vector<uint8_t> file;
            ASSERT_TRUE(builder.Write(file));

            SerializedAssetFile* opened = QUARN_NEW(SerializedAssetFile, kMemSerialization)();
            // The file is opened over the local vector, which is declared first and so outlives
            // the Release at the end of the turn.
            ASSERT_EQ(opened->OpenFromMemory(file.data(), file.size(), "memory.assets", ResourceImageGroup(), 0),
                      kSerializedFileOpened);
            EXPECT_EQ(opened->GetClassID(1), CLASS_Texture2D);
            LogCapture log;
            Texture2D* read = Make<Texture2D>();
            opened->ReadObject(1, 1, true, nullptr, nullptr, *read);
            ExpectSameAsSample(*read, pixels);
            Texture2D* readStreamed = Make<Texture2D>();
            opened->ReadObject(2, 1, true, nullptr, nullptr, *readStreamed);
            EXPECT_FALSE(readStreamed->GetTextureData()->HasStorage()) << "streamed and not readable: no pixels";
            EXPECT_EQ(readStreamed->GetStreamData().offset, 128u);
            EXPECT_EQ(std::string(readStreamed->GetStreamData().path.c_str()), "sharedassets0.assets.resS");
            EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
            opened->Release();
        }
    }
}
