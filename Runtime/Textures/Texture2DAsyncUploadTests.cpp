// Textures whose pixels live in a resource file: the upload request they
// queue right after they were read (its sizes and packed word), and the
// upload the manager makes from the bytes it reads, through the real
// persistent manager, read manager and upload manager over files the data
// builder wrote.
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/Serialize/Loading/LoadingServices.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/TextureLayerInterfaces.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

using namespace texturetest;

namespace
{
// What the loader's hook saw of a texture right after it was read.
struct ReadHookRecord
{
    // Holds the request's address as an integer, as GetPendingUpload hands it out. Zero means
    // nothing was queued, which is what the tests of refused streams look for.
    uint64_t handle = 0;
    uint64_t fence = 0;
    // Starts as true so that a hook that never ran fails the test expecting no pixels, instead of
    // passing by default.
    bool storeHadPixels = true;
    // A copy of the request's fields. The tests read it after integration, when the manager's own
    // request has already been completed.
    AsyncUploadRequest request;
};

// Passed to the loader as a progress callback together with a ReadHookRecord. It runs between the
// read and the integration, the one moment when the store's state and the pending request can both
// be seen before the upload is finished. It changes nothing on the texture.
void RecordPendingUpload(Object& object, void* userData)
{
    ReadHookRecord& record = *static_cast<ReadHookRecord*>(userData);
    const SharedTextureData* store = static_cast<Texture2D&>(object).GetTextureData();
    // A store without storage counts as no pixels: an unreadable streamed texture may have a store
    // that knows only its sizes.
    record.storeHadPixels = store != nullptr && store->HasStorage();
    GetAsyncResourceUploader()->GetPendingUpload(object, record.handle, record.fence);
    // The handle is the request's address, so a zero handle becomes a null pointer and the record
    // keeps its default request.
    if (const AsyncUploadRequest* request = reinterpret_cast<const AsyncUploadRequest*>(record.handle))
    {
        record.request.packed = request->packed;
        record.request.flags = request->flags;
        record.request.uploadKind = request->uploadKind;
        record.request.imageDataSize = request->imageDataSize;
        record.request.imageCount = request->imageCount;
        record.request.fileOffset = request->fileOffset;
        record.request.converted = request->converted;
        record.request.stored = request->stored;
        record.request.textureID = request->textureID;
        record.request.unscaledTextureID = request->unscaledTextureID;
        record.request.name = request->name;
    }
}

uint32_t Field(uint32_t word, uint32_t shift, uint32_t mask)
{
    return AsyncUploadWord::Get(word, shift, mask);
}

// Runs the whole path: WriteResource and WriteStreamed put pixels and a serialized texture into a
// fresh folder, LoadThroughLoader reads and integrates it, and the recorded device calls and
// captured bytes show what was uploaded. Each test therefore works on real files and needs every
// manager SetUp creates.
class Textures_Texture2DAsyncUpload : public TextureTest
{
protected:
    // The base fixture comes first, then the managers, then the interfaces that join the texture
    // layer to them. If the folder can't be made, the fatal assertion skips the test body, but
    // gtest still runs TearDown.
    void SetUp() override
    {
        TextureTest::SetUp();
        m_PersistentManager.Create();
        CreateAsyncUploadManager();
        InstallTextureLayerInterfaces();
        m_Folder = sceneloadtest::MakeFreshFolder("quarn-asyncupload");
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        // Loaded objects go first, while the upload manager and the persistent manager they came
        // from still exist. The remaining steps undo SetUp in reverse order.
        sceneloadtest::DestroyAllLoadedObjects();
        RemoveTextureLayerInterfaces();
        DestroyAsyncUploadManager();
        m_PersistentManager.Destroy();
        sceneloadtest::RemoveFolder(m_Folder);
        TextureTest::TearDown();
    }

    // A resource file of `prefix` bytes then the pixels (byte i = i + seed).
    std::vector<uint8_t> WriteResource(const std::string& name, size_t prefix, size_t size, uint8_t seed = 0)
    {
        std::vector<uint8_t> bytes(prefix + size);
        // The pattern counts from the start of the file, prefix included, and wraps at 256. With
        // prefix 32 and seed 3 the first pixel byte is 35, while the first byte of the file is 3,
        // so an upload that ignored the offset would show up in the comparison.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i + seed);
        FILE* file = fopen((m_Folder + "/" + name).c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file != nullptr)
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
        // Only the part after the prefix is returned, ready to be compared with the uploaded
        // bytes.
        return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(prefix), bytes.end());
    }

    // Writes `authored` (then deletes it) into its own serialized file with
    // the stream data given; answers the file's path.
    std::string WriteStreamed(Texture2D* authored, const std::string& streamPath, uint32_t offset, uint32_t size)
    {
        // The counter gives each call its own file name, so a test that loops over cases never
        // loads a texture through a path that was already used.
        const std::string path = m_Folder + "/streamed" + std::to_string(m_FileCount++) + ".assets";
        StreamingInfo stream;
        // The stream data borrows the caller's string, which outlives this function's use of it.
        stream.path = streamPath.c_str();
        stream.offset = offset;
        stream.size = size;
        authored->SetStreamData(stream);
        SerializedFileBuilder builder;
        // Local identifier 1 is what LoadThroughLoader and GetInstanceIDFromPath ask for later, so
        // the two sides have to agree.
        builder.AddObject(1, *authored);
        EXPECT_TRUE(builder.WriteToFile(path));
        // The authored object is gone before the load, so whatever a test sees afterwards came
        // from the files.
        DeleteObject(authored);
        return path;
    }

    // Reads the file's texture as the loading thread does (the loader's
    // hook sees it right after the read), then integrates it.
    Texture2D* LoadThroughLoader(const std::string& path, ReadHookRecord& record)
    {
        // This helper returns a value, so it can't use the ASSERT macros, which need a void
        // function. It records failures with EXPECT and returns null, which callers check before
        // they use the texture.
        LoadProgress progress;
        progress.callbacks.emplace_back(&RecordPendingUpload, &record);
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        pathIDs.push_back(1);
        EXPECT_EQ(GetPersistentManager().LoadFileObjects(path.c_str(), pathIDs, ids, 1, 0, progress), 0);
        EXPECT_EQ(ids.size(), 1u);
        if (ids.size() != 1)
            return nullptr;
        // At this point the texture has been read but not integrated, so a queued upload must
        // still be open. Tests that expect no request leave the handle at zero and skip this.
        if (record.handle != 0)
            EXPECT_FALSE(GetAsyncResourceUploader()->IsUploadComplete(record.handle, record.fence));
        GetPersistentManager().IntegrateAllLoadedObjects();
        return static_cast<Texture2D*>(Object::IDToPointer(ids[0]));
    }

    // The bytes of every LoadTexture2D while it runs.
    void CapturePixels()
    {
        // Uploads are appended in call order, so m_Uploaded[i] belongs to the i-th LoadTexture2D
        // call. The list is never emptied here, and tests that load more than once clear it
        // themselves.
        m_Device.scripts.LoadTexture2D = [this](GfxTextureId, int, const void* pixels, size_t size, int, int, int,
                                                int, uint32_t, int, int) {
            const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
            m_Uploaded.emplace_back(bytes, bytes + size);
        };
    }

    // Calls of one operation at any depth (the manager's uploads run inside
    // the device's WaitAsyncUpload).
    std::vector<const RecordedGfxCall*> CallsTo(int slot) const
    {
        // The result points at the recorded calls and doesn't copy them, so it should be used
        // before the recording is cleared.
        std::vector<const RecordedGfxCall*> calls;
        for (const RecordedGfxCall& call : m_Device.GetCalls())
        {
            if (call.slot == slot)
                calls.push_back(&call);
        }
        return calls;
    }

    // Joins a LoadTexture2D call's texture, size, format, level count and upload kind into one
    // line, so a single string comparison covers them all and a failure prints readably. The
    // arguments are recorded as text, and the indices follow that call's parameter order.
    static std::string Describe(const RecordedGfxCall* call)
    {
        const std::vector<RecordedGfxArgument>& a = call->arguments;
        return a[0].text + ": " + a[4].text + "x" + a[5].text + " format " + a[6].text + " mips " + a[7].text +
               " kind " + a[8].text;
    }

    sceneloadtest::OwnPersistentManager m_PersistentManager;
    std::string m_Folder;
    int m_FileCount = 0;
    std::vector<std::vector<uint8_t>> m_Uploaded;
};
}  // namespace

TEST_F(Textures_Texture2DAsyncUpload, AStreamedTextureQueuesWhenReadAndIsUploadedFromTheFileBytes)
{
    // 16 x 16 RGBA32 with its 5 levels, trilinear, anisotropy 3, clamped.
    const int imageSize = CalculateMipMapsSize(16, 16, kTexFormatRGBA32, 5);
    // Five levels hold 256 + 64 + 16 + 4 + 1 = 341 pixels, or 1364 bytes at 4 bytes each. They
    // start 32 bytes into the file to prove that the offset is used.
    const std::vector<uint8_t> pixels = WriteResource("textures.resS", 32, static_cast<size_t>(imageSize), 3);
    Texture2D* authored = MakeTexture2D(16, 16, kTexFormatRGBA32, Texture2D::kCreateMipmaps);
    authored->SetName("streamed");
    authored->SetIsReadable(false);
    authored->SetFilterMode(kTexFilterTrilinear);
    authored->SetAnisoLevel(3);
    authored->SetWrapMode(kTexWrapClamp);
    const std::string path = WriteStreamed(authored, "textures.resS", 32, static_cast<uint32_t>(imageSize));

    // Created after the files are written, so that only messages from the load count.
    LogCapture log;
    CapturePixels();
    ReadHookRecord record;
    Texture2D* texture = LoadThroughLoader(path, record);
    ASSERT_NE(texture, nullptr);

    // Right after the read: no CPU pixels, a queued request.
    EXPECT_FALSE(record.storeHadPixels) << "a streamed unreadable texture allocates no pixels";
    ASSERT_NE(record.handle, 0u);
    EXPECT_NE(record.fence, 0u);
    const uint32_t word = record.request.packed;
    using namespace AsyncUploadWord;
    EXPECT_EQ(Field(word, kMipCountShift, kMipCountMask), 5u);
    EXPECT_EQ(Field(word, kAnisoShift, kAnisoMask), 3u);
    EXPECT_EQ(Field(word, kDimensionShift, kDimensionMask), 2u);
    EXPECT_EQ(Field(word, kUsageShift, kUsageMask), 0u);
    EXPECT_EQ(Field(word, kFilterShift, kFilterMask), 2u);
    EXPECT_EQ(Field(word, kWrapShift, kWrapMask), 1u);
    // 16 x 16 is already a power of two, so the image needs neither conversion nor a second,
    // unscaled texture.
    EXPECT_EQ(word & (kConversionBit | kUnscaledBit), 0u);
    EXPECT_NE(word & kSourceMipsBit, 0u);
    EXPECT_EQ(record.request.flags, 0);
    EXPECT_EQ(record.request.uploadKind, 3u);
    // The request covers the pixels alone. The 32 bytes before them appear only in the file
    // offset.
    EXPECT_EQ(record.request.imageDataSize, static_cast<uint32_t>(imageSize));
    EXPECT_EQ(record.request.imageCount, 1);
    EXPECT_EQ(record.request.fileOffset, 32u);
    EXPECT_EQ(record.request.textureID, texture->GetTextureID());
    EXPECT_EQ(record.request.name, "streamed");

    // Integrated: uploaded from the bytes read, labelled, and without a
    // store (it held only sizes).
    EXPECT_TRUE(GetAsyncResourceUploader()->IsUploadComplete(record.handle, record.fence));
    std::vector<const RecordedGfxCall*> loads = CallsTo(kGfxOp_LoadTexture2D);
    // Fatal, because the next line indexes the first element.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(Describe(loads[0]), std::to_string(texture->GetTextureID()) + ": 16x16 format 4 mips 5 kind 3");
    ASSERT_EQ(m_Uploaded.size(), 1u);
    EXPECT_EQ(m_Uploaded[0], pixels);
    std::vector<const RecordedGfxCall*> sampling = CallsTo(kGfxOp_ApplyTextureSampling);
    // Sampling may be applied more than once. The last call is the one that stays in effect, so it
    // is the one checked.
    ASSERT_FALSE(sampling.empty());
    EXPECT_EQ(sampling.back()->arguments[2].text, "2") << "trilinear";
    EXPECT_EQ(sampling.back()->arguments[3].text, "1") << "clamped";
    EXPECT_EQ(static_cast<int>(CallsTo(kGfxOp_LabelTexture).size()), 1);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    AsyncUploadRequest* request = nullptr;
    // Starts at a value other than zero so that the check below proves the call wrote it.
    uint32_t generation = 7;
    texture->GetAsyncUploadHandle(request, generation);
    EXPECT_EQ(request, nullptr) << "the handle is forgotten once waited for";
    EXPECT_EQ(generation, 0u);
    // The message is evaluated only when the expectation fails, so indexing the first entry never
    // happens on an empty list.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
}

TEST_F(Textures_Texture2DAsyncUpload, ATextureReadOnTheMainThreadQueuesWhenIntegratedAndAReadableOneKeepsItsPixels)
{
    // 4 x 4 pixels at 4 bytes each make exactly 64 bytes, starting at offset 0.
    const std::vector<uint8_t> pixels = WriteResource("textures.resS", 0, 64);
    for (bool readable : {false, true})
    {
        SCOPED_TRACE(readable ? "readable" : "not readable");
        Texture2D* authored = MakeTexture2D(4, 4, kTexFormatRGBA32);
        authored->SetIsReadable(readable);
        const std::string path = WriteStreamed(authored, "textures.resS", 0, 64);
        LogCapture log;
        // The fixture lives through both rounds of the loop, so the first round's upload has to be
        // dropped before counting again.
        m_Uploaded.clear();
        CapturePixels();
        m_Device.ClearCalls();
        const InstanceID id = GetPersistentManager().GetInstanceIDFromPath(path.c_str(), 1);
        // Loads by instance ID in one call, without the loader's hook, so only the finished result
        // can be checked: one upload of the file's bytes in both rounds.
        Texture2D* texture = static_cast<Texture2D*>(LoadObjectByInstanceID(id));
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(m_Uploaded.size(), 1u);
        EXPECT_EQ(m_Uploaded[0], pixels);
        // The upload is the same either way; readability decides only whether the CPU copy
        // survives it.
        EXPECT_EQ(texture->GetTextureData() != nullptr, readable);
        if (readable)
            EXPECT_EQ(std::vector<uint8_t>(texture->GetTextureData()->GetData(),
                                           texture->GetTextureData()->GetData() + 64),
                      pixels);
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
    }
}

TEST_F(Textures_Texture2DAsyncUpload, SizesTheDeviceCannotTakeAreConvertedIntoScaledAndPaddedImages)
{
    // With no support for sizes that aren't powers of two, 100 x 60 has to become 128 x 64.
    Caps().npotSupport = 0;
    // 100 x 60 RGBA32: x in the first byte, y in the second.
    std::vector<uint8_t> pixels(100 * 60 * 4);
    for (int y = 0; y < 60; ++y)
    {
        for (int x = 0; x < 100; ++x)
        {
            // The red and green bytes store the pixel's own position, so the checks below can tell
            // where an uploaded pixel came from. Pixel (42, 17) holds 42 and 17. Blue is constant
            // and must survive scaling unchanged.
            uint8_t* pixel = &pixels[static_cast<size_t>(y * 100 + x) * 4];
            pixel[0] = static_cast<uint8_t>(x);
            pixel[1] = static_cast<uint8_t>(y);
            pixel[2] = 7;
            pixel[3] = 255;
        }
    }
    {
        FILE* file = fopen((m_Folder + "/npot.resS").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(pixels.data(), 1, pixels.size(), file);
        fclose(file);
    }

    struct Case
    {
        int usage;
        std::vector<std::string> loads;
        bool unscaled;
        float texelX;
        float texelY;
    };
    // Usage 0 gives a scaled main texture and a padded unscaled one, and reports texels of the
    // authored 100 x 60. Padded usage makes the main texture itself the padded image, so there is
    // one upload and the texel size follows the 128 x 64 that was uploaded.
    const Case cases[] = {
        {0, {"main: 128x64 format 4 mips 1 kind 3", "unscaled: 128x64 format 4 mips 1 kind 3"}, true, 1.0f / 100.0f,
         1.0f / 60.0f},
        {kTexUsagePadded, {"main: 128x64 format 4 mips 1 kind 3"}, false, 1.0f / 128.0f, 1.0f / 64.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usage);
        Texture2D* authored = MakeTexture2D(100, 60, kTexFormatRGBA32);
        authored->SetIsReadable(false);
        authored->SetUsageMode(c.usage);
        const std::string path = WriteStreamed(authored, "npot.resS", 0, static_cast<uint32_t>(pixels.size()));
        LogCapture log;
        m_Uploaded.clear();
        CapturePixels();
        m_Device.ClearCalls();
        ReadHookRecord record;
        Texture2D* texture = LoadThroughLoader(path, record);
        ASSERT_NE(texture, nullptr);

        using namespace AsyncUploadWord;
        // Padding counts as a conversion too, so the bit is set in both cases. Only the unscaled
        // bit tells them apart.
        EXPECT_NE(record.request.packed & kConversionBit, 0u);
        EXPECT_EQ((record.request.packed & kUnscaledBit) != 0, c.unscaled);
        EXPECT_NE(record.request.flags & AsyncUploadRequest::kFlagNeedsConversion, 0);
        EXPECT_EQ(record.request.converted.width, 128);
        EXPECT_EQ(record.request.converted.height, 64);
        // The converted size is 32768 bytes, while the file supplies 24000.
        EXPECT_EQ(record.request.converted.imageSize, 128 * 64 * 4);
        EXPECT_EQ(record.request.stored.format, kTexFormatRGBA32);

        std::vector<std::string> loads;
        for (const RecordedGfxCall* call : CallsTo(kGfxOp_LoadTexture2D))
        {
            std::string text = Describe(call);
            const std::string id = call->arguments[0].text;
            // Texture identifiers aren't known in advance, so they are replaced by the role they
            // play. An identifier that matches neither texture stays in the text and makes the
            // comparison fail visibly.
            text.replace(0, id.size(),
                         id == std::to_string(texture->GetTextureID()) ? "main"
                         : id == std::to_string(texture->GetUnscaledIdentity()) ? "unscaled"
                                                                                 : id);
            loads.push_back(text);
        }
        EXPECT_EQ(loads, c.loads);
        EXPECT_EQ(texture->HasUnscaledTexture(), c.unscaled);
        EXPECT_EQ(texture->GetGPUWidth(), 128);
        float texelX = 0;
        float texelY = 0;
        texture->GetScriptTexelSize(texelX, texelY);
        EXPECT_EQ(texelX, c.texelX);
        EXPECT_EQ(texelY, c.texelY);

        // The padded image: the pixels in the top-left corner, the last
        // column and row repeated.
        ASSERT_EQ(m_Uploaded.size(), c.loads.size());
        // The padded image is the last upload in both cases: the second of two for usage 0, the
        // only one for padded usage.
        const std::vector<uint8_t>& padded = m_Uploaded.back();
        ASSERT_EQ(padded.size(), 128u * 64u * 4u);
        // Rows are 128 pixels wide after padding, so pixel (42, 17) starts at byte (17 * 128 + 42)
        // * 4 = 8872.
        auto paddedPixel = [&](int x, int y) { return padded.data() + (y * 128 + x) * 4; };
        EXPECT_EQ(paddedPixel(42, 17)[0], 42);
        EXPECT_EQ(paddedPixel(42, 17)[1], 17);
        // Column 127 lies beyond the authored width and repeats column 99; in the same way row 63
        // repeats row 59 below.
        EXPECT_EQ(paddedPixel(127, 17)[0], 99);
        EXPECT_EQ(paddedPixel(5, 63)[1], 59);
        if (c.unscaled)
        {
            const std::vector<uint8_t>& scaled = m_Uploaded[0];
            EXPECT_EQ(scaled[(10 * 128 + 64) * 4 + 2], 7);
            // Scaled values depend on the filter, so the check asks only that red still grows from
            // the left edge to the right.
            EXPECT_LT(scaled[(10 * 128 + 0) * 4 + 0], scaled[(10 * 128 + 127) * 4 + 0]);
        }
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
    }
}

TEST_F(Textures_Texture2DAsyncUpload, StreamsTheTextureMayNotReadQueueNothing)
{
    // A good 64-byte file exists, so the last two cases are refused for their numbers and not
    // because the file is absent.
    WriteResource("textures.resS", 0, 64);
    struct Case
    {
        std::string path;
        uint32_t offset;
        uint32_t size;
    };
    // The first two paths lead out of the data folder. Offset 8 with size 64 would end at byte 72
    // of a 64-byte file, and 60 bytes are fewer than the 64 that a 4 x 4 RGBA32 image needs.
    const Case cases[] = {
        {"../textures.resS", 0, 64},
        {"/etc/passwd", 0, 64},
        {"textures.resS", 8, 64},
        {"textures.resS", 0, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + " at " + std::to_string(c.offset));
        Texture2D* authored = MakeTexture2D(4, 4, kTexFormatRGBA32);
        authored->SetIsReadable(false);
        const std::string path = WriteStreamed(authored, c.path, c.offset, c.size);
        LogCapture log;
        m_Device.ClearCalls();
        ReadHookRecord record;
        Texture2D* texture = LoadThroughLoader(path, record);
        // A refused stream doesn't fail the load: the texture object still arrives, but without
        // pixels or upload.
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(record.handle, 0u);
        EXPECT_EQ(record.fence, 0u);
        EXPECT_EQ(GetAsyncUploadManager()->GetQueuedCount(), 0u);
        ASSERT_EQ(log.Messages().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the reason after the colon open.
        EXPECT_EQ(log.Messages()[0].rfind("Texture '' cannot read its pixels from '" + c.path + "': ", 0), 0u)
            << log.Messages()[0];
        EXPECT_EQ(static_cast<int>(CallsTo(kGfxOp_LoadTexture2D).size()), 0);
        EXPECT_EQ(texture->GetTextureData(), nullptr);
    }
}

TEST_F(Textures_Texture2DAsyncUpload, ACubemapRequestIsOneClampedSixFaceImage)
{
    // The request a cubemap fills: six faces read as one image at the
    // device size, wrap forced to clamp, no conversion and no unscaled
    // texture even where they were asked for.
    Cubemap* cube = Make<Cubemap>();
    cube->Reset();
    ASSERT_TRUE(cube->InitTexture(64, 64, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, nullptr));
    // Set to repeat on purpose, so that the clamp seen below can only come from filling the
    // request.
    cube->SetWrapMode(kTexWrapRepeat);
    AsyncUploadRequest& request = *GetAsyncUploadManager()->AcquireUploadCommand();
    // Both bits are set beforehand to show that filling the request clears them, not merely that
    // it leaves them unset.
    request.packed = AsyncUploadWord::kConversionBit | AsyncUploadWord::kUnscaledBit;
    cube->FillAsyncUploadRequest(request);
    // This is the size of one face with all its levels: 5461 pixels, or 21844 bytes, which makes
    // 131064 for six faces.
    const int faceSize = cube->GetTextureData()->GetImageSize();
    EXPECT_EQ(request.faceSize, static_cast<uint32_t>(faceSize));
    EXPECT_EQ(request.imageDataSize, static_cast<uint32_t>(faceSize * 6));
    EXPECT_EQ(request.imageCount, 1);
    EXPECT_EQ(request.width, 64);
    EXPECT_EQ(request.height, 64);
    EXPECT_EQ(Field(request.packed, AsyncUploadWord::kWrapShift, AsyncUploadWord::kWrapMask), 1u);
    EXPECT_EQ(request.packed & (AsyncUploadWord::kConversionBit | AsyncUploadWord::kUnscaledBit), 0u);
    // Filling the request changes the cubemap's own wrap mode as well as the packed word.
    EXPECT_EQ(cube->GetWrapMode(), kTexWrapClamp);

    // Streamed from a file: the six faces go to the device in one call.
    const uint32_t total = static_cast<uint32_t>(faceSize * 6);
    const std::vector<uint8_t> pixels = WriteResource("cube.resS", 0, total, 9);
    Cubemap* authored = Make<Cubemap>();
    authored->Reset();
    ASSERT_TRUE(authored->InitTexture(64, 64, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, nullptr));
    authored->SetIsReadable(false);
    const std::string path = WriteStreamed(authored, "cube.resS", 0, total);
    std::vector<uint8_t> uploaded;
    // Cubemaps reach the device through a different call from 2D textures, so CapturePixels
    // wouldn't see them.
    m_Device.scripts.LoadTextureCube = [&](GfxTextureId, const void* data, size_t size, int, int, int, int, uint32_t,
                                           int) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        uploaded.assign(bytes, bytes + size);
    };
    LogCapture log;
    m_Device.ClearCalls();
    ReadHookRecord record;
    Texture2D* texture = LoadThroughLoader(path, record);
    ASSERT_NE(texture, nullptr);
    // The dimension field reads 4 for a cubemap, where the 2D texture earlier had 2.
    EXPECT_EQ(Field(record.request.packed, AsyncUploadWord::kDimensionShift, AsyncUploadWord::kDimensionMask), 4u);
    std::vector<const RecordedGfxCall*> cubes = CallsTo(kGfxOp_LoadTextureCube);
    ASSERT_EQ(cubes.size(), 1u);
    // One call carries all six faces, so the total size and the size of a face are passed
    // separately.
    EXPECT_EQ(cubes[0]->arguments[2].text, std::to_string(total));
    EXPECT_EQ(cubes[0]->arguments[3].text, "64");
    EXPECT_EQ(cubes[0]->arguments[5].text, "7") << "7 levels a face";
    EXPECT_EQ(cubes[0]->arguments[8].text, std::to_string(faceSize));
    EXPECT_EQ(uploaded, pixels);
    std::vector<const RecordedGfxCall*> sampling = CallsTo(kGfxOp_ApplyTextureSampling);
    ASSERT_FALSE(sampling.empty());
    EXPECT_EQ(sampling.back()->arguments[1].text, "4") << "a cube";
    EXPECT_EQ(sampling.back()->arguments[3].text, "1") << "clamped";
    EXPECT_EQ(static_cast<int>(CallsTo(kGfxOp_LoadTexture2D).size()), 0);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
}
