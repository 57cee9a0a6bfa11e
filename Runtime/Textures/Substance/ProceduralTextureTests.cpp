// Procedural textures: output formats, the placeholder, baked data, uploads
// of generated outputs (in place or new, mip chains, unknown formats),
// readable copies and their refusals, a clone putting itself into its new
// material, and the stored form.
#include "Runtime/Textures/Substance/ProceduralTexture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/Substance/Testing/ProceduralTestSupport.h"

using namespace proceduraltest;

namespace
{
// Drives procedural textures against a device that records its calls, and compares those calls,
// the texture's own state and the log with what each step should leave. Textures come from
// MakeTexture or Make, pixels from OutputPixels, and Record wraps them as an engine output for
// UploadGeneratedOutput; Loads and Frees then turn the recording into values that can be compared.
// The recording grows until ClearCalls, so a test clears it just before the step it measures.
// Steps within a test build on the texture left by the step before, so their order matters.
class Procedural_Texture : public ProceduralTest
{
protected:
    // "WxH format F mips M kind K" of each recorded LoadTexture2D.
    std::vector<std::string> Loads()
    {
        std::vector<std::string> loads;
        for (const RecordedGfxCall* call : Device().GetCallsTo(kGfxOp_LoadTexture2D))
        {
            // Arguments 4 to 8 of the call are width, height, format, mip count and kind. In these
            // tests kind 2 goes with a new device texture and kind 0 with an upload in place, so
            // the text alone tells the two apart.
            const std::vector<RecordedGfxArgument>& a = call->arguments;
            loads.push_back(a[4].text + "x" + a[5].text + " format " + a[6].text + " mips " + a[7].text + " kind " +
                            a[8].text);
        }
        return loads;
    }
    size_t Frees() { return Device().GetCallsTo(kGfxOp_FreeTexture).size(); }

    // Pixels of a generated output of the size, RGBA32 with mips, each
    // texel its coordinates.
    static std::vector<uint8_t> OutputPixels(int width, int height, int mips)
    {
        // The buffer has room for the whole chain but the loops fill the first level; the smaller
        // levels stay zero. For 8 x 4 with 4 mips that is 32 + 8 + 2 + 1 = 43 texels, 172 bytes,
        // of which 128 are written.
        std::vector<uint8_t> pixels((size_t)CalculateMipMapsSize(width, height, kTexFormatRGBA32, mips));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = &pixels[((size_t)y * width + x) * 4];
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = 200;
                p[3] = 255;
            }
        return pixels;
    }

    static SubstanceOutputRecord Record(std::vector<uint8_t>& pixels, int width, int height, uint8_t format, uint8_t mips)
    {
        SubstanceOutputRecord record;
        // The record borrows the vector's memory, so the vector must stay alive and keep its size
        // until the upload has run.
        record.pixels = pixels.data();
        record.width = uint16_t(width);
        record.height = uint16_t(height);
        record.format = format;
        record.mipCount = mips;
        return record;
    }
};
}  // namespace

TEST_F(Procedural_Texture, OutputFormatCodesGiveTheTextureFormatAndStoredCodesAboveThreeReadAsZero)
{
    // Pairs of a stored format code and the texture format it gives. Codes 1 and 3 both lead to 4
    // (RGBA32), so the code cannot be recovered from the texture format.
    const std::pair<int32_t, int32_t> cases[] = {{0, 33}, {1, 4}, {2, 32}, {3, 4}};
    for (const auto& c : cases)
    {
        ProceduralTexture* texture = MakeTexture("T", 1, 0, c.first);
        EXPECT_EQ(texture->GetOutputInfo().textureFormat, c.second) << c.first;
    }
    ProceduralTexture* normal = Make<ProceduralTexture>("N");
    normal->SetUsageMode(3);
    // Changes the texture's own usage mode and also puts the result into the output info, so both
    // places are checked below.
    normal->UpdateOutputFormat();
    EXPECT_EQ(normal->GetUsageMode(), 4) << "usage kind 3 becomes 4";
    EXPECT_EQ(normal->GetOutputInfo().usageKind, 4);

    // 7 and 4 lie above the range and -1 below it; all three end as 0. 3 is the highest code that
    // is kept.
    for (int32_t stored : {7, -1, 4, 3})
    {
        ProceduralTexture* written = MakeTexture("W", 1, 0, 0);
        // Set directly in the output info, after MakeTexture has done its work, so that an
        // out-of-range code reaches the writer.
        written->GetOutputInfo().format = stored;
        const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*written);
        EXPECT_EQ(written->GetOutputInfo().format, stored == 3 ? 3 : 0) << "writing clamps too";
        ProceduralTexture* read = Make<ProceduralTexture>("R");
        serializetest::ReadResult result = serializetest::ReadBytes<BinaryReadTransfer>(bytes, *read);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(read->GetOutputInfo().format, stored == 3 ? 3 : 0) << stored;
    }
}

TEST_F(Procedural_Texture, ANewTextureShowsTheRedPlaceholderAndBakedDataUploadsInItsPlace)
{
    std::vector<uint8_t> placeholder;
    // The bytes are copied while the call runs, as the pointer need not stay valid after it. The
    // script has to be in place before MakeTexture, which already uploads the placeholder.
    Device().scripts.LoadTexture2D = [&](GfxTextureId, int, const void* pixels, size_t size, int, int, int, int,
                                         uint32_t, int, int) {
        placeholder.assign((const uint8_t*)pixels, (const uint8_t*)pixels + size);
    };
    Device().ClearCalls();
    ProceduralTexture* texture = MakeTexture("Diffuse", 1);
    EXPECT_EQ(Loads(), std::vector<std::string>{"1x1 format 5 mips 1 kind 2"});
    // Format 5 is ARGB32, so the bytes read as alpha 255, red 0, green 0, blue 255.
    EXPECT_EQ(placeholder, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(texture->GetOutputInfo().dataState, kProceduralDataPlaceholder);
    EXPECT_EQ(texture->GetOutputInfo().flags, kProceduralTextureUploaded);
    // The placeholder is on the device, yet the uploaded width stays 0. HasPixelData therefore
    // tells real pixels from the placeholder, which the uploaded flag does not.
    EXPECT_FALSE(texture->HasPixelData());
    // The script holds a reference to the local vector, so it is removed once the placeholder has
    // been checked.
    Device().scripts.LoadTexture2D = nullptr;

    // Baked data replaces the placeholder at the next awakening.
    std::vector<uint8_t> baked = OutputPixels(16, 16, 1);
    // This stores the pixels and their parameters; the upload itself waits for AwakeFromLoad.
    texture->SetBakedData(baked.data(), baked.size(), TextureParameters{16, 16, 1, kTexFormatRGBA32});
    Device().ClearCalls();
    texture->AwakeFromLoad(kAwakeFromLoadFromFile);
    // The one free is the placeholder's: 1 x 1 in format 5 cannot take 16 x 16 in format 4 in
    // place, so a new texture follows.
    EXPECT_EQ(Frees(), 1u);
    EXPECT_EQ(Loads(), std::vector<std::string>{"16x16 format 4 mips 1 kind 2"});
    EXPECT_EQ(texture->GetOutputInfo().dataState, kProceduralDataBaked);
    EXPECT_EQ(texture->GetWidth(), 16);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_TRUE(texture->GetBakedData().empty()) << "uploaded baked data is dropped";
    EXPECT_EQ(texture->GetTexelSizeX(), 1.0f / 16);

    // Baked data that does not match its parameters is dropped on setting
    // or reading, and the placeholder stays.
    ProceduralTexture* damaged = MakeTexture("Damaged", 2);
    LogCapture log;
    // 16 x 16 RGBA32 with one mip needs 1024 bytes and gets 1023. The refusal clears the
    // parameters along with the data, hence the width of 0 below.
    damaged->SetBakedData(baked.data(), baked.size() - 1, TextureParameters{16, 16, 1, kTexFormatRGBA32});
    EXPECT_TRUE(damaged->GetBakedData().empty());
    EXPECT_EQ(damaged->GetBakedParameters().width, 0);
    // A 16 x 16 texture has five levels (16, 8, 4, 2, 1), so nine cannot be right whatever the
    // byte count.
    damaged->SetBakedData(baked.data(), baked.size(), TextureParameters{16, 16, 9, kTexFormatRGBA32});
    EXPECT_TRUE(damaged->GetBakedData().empty()) << "more mips than the size has";
    damaged->SetBakedData(baked.data(), baked.size(), TextureParameters{16, 16, 1, 999});
    EXPECT_TRUE(damaged->GetBakedData().empty()) << "no such format";
    EXPECT_EQ(log.Count("its baked data does not match"), 3);
    // With the baked data dropped there is nothing to replace the placeholder, so awakening leaves
    // it as it was.
    damaged->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ(damaged->GetOutputInfo().dataState, kProceduralDataPlaceholder);
}

TEST_F(Procedural_Texture, GeneratedOutputsUploadInPlaceOnlyAtTheSameSizeMipsAndFormat)
{
    ProceduralTexture* texture = MakeTexture("Diffuse", 1);
    std::vector<uint8_t> big = OutputPixels(256, 256, 9);
    std::vector<uint8_t> small = OutputPixels(64, 64, 1);
    struct Step
    {
        std::vector<uint8_t>* pixels;
        int size;
        uint8_t format;
        uint8_t mips;
        std::string load;
        size_t frees;
    };
    // Each step is measured against the upload before it, so the rows cannot be reordered freely.
    // The first one frees the placeholder. It passes mip count 0, which becomes nine levels for
    // 256 texels, and so the second row, asking for nine outright, matches and goes in place.
    const Step steps[] = {
        {&big, 256, 0, 0, "256x256 format 4 mips 9 kind 2", 1},   // mip count 0: the full chain
        {&big, 256, 0, 9, "256x256 format 4 mips 9 kind 0", 0},   // the same: in place
        {&small, 64, 0, 1, "64x64 format 4 mips 1 kind 2", 1},    // another size: a new texture
        {&small, 64, 0, 1, "64x64 format 4 mips 1 kind 0", 0},
        {&small, 64, 1, 1, "64x64 format 10 mips 1 kind 2", 1},   // another format
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.load);
        Device().ClearCalls();
        SubstanceOutputRecord record = Record(*s.pixels, s.size, s.size, s.format, s.mips);
        texture->UploadGeneratedOutput(record);
        EXPECT_EQ(Loads(), std::vector<std::string>{s.load});
        EXPECT_EQ(Frees(), s.frees);
        EXPECT_EQ(texture->GetOutputInfo().dataState, kProceduralDataGenerated);
        EXPECT_TRUE(texture->HasPixelData());
        EXPECT_EQ(texture->GetWidth(), s.size);
        if (s.mips == 0)
            EXPECT_EQ(record.mipCount, 9) << "stored back into the record";
    }
    EXPECT_EQ(texture->GetMipmapCount(), 1);
    EXPECT_FALSE(texture->HasMipMap());

    const std::pair<uint8_t, int> formats[] = {{7, 33}, {11, 34}, {17, 12}, {0, 4}};
    // Sized for 64 x 64 RGBA32, 16384 bytes; the contents do not matter here, as the loop looks at
    // the resulting format.
    std::vector<uint8_t> block(64 * 64 * 4);
    for (const auto& f : formats)
    {
        SubstanceOutputRecord record = Record(block, 64, 64, f.first, 1);
        texture->UploadGeneratedOutput(record);
        EXPECT_EQ(texture->GetUploadedParameters().textureFormat, f.second) << int(f.first);
    }
    LogCapture log;
    // Engine format 5 has no texture format of its own. The output is still uploaded, as RGBA32,
    // with one message in the log.
    SubstanceOutputRecord odd = Record(block, 64, 64, 5, 1);
    texture->UploadGeneratedOutput(odd);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Substance output format 5 is not supposed to be generated by the Substance engine"});
    EXPECT_EQ(texture->GetUploadedParameters().textureFormat, kTexFormatRGBA32);

    // Unloading frees the device texture once; after a reset of the uploaded
    // parameters the next output makes a new texture.
    Device().ClearCalls();
    // Forgets the size, mips and format of the last upload, while the device texture itself
    // remains until UnloadFromDevice. The second unload finds nothing left to free.
    texture->ResetUploadedParameters();
    texture->UnloadFromDevice();
    texture->UnloadFromDevice();
    EXPECT_EQ(Frees(), 1u);
    EXPECT_EQ(texture->GetOutputInfo().dataState, kProceduralDataNone);
    SubstanceOutputRecord again = Record(block, 64, 64, 0, 1);
    // Same size, mips and format as the last upload, which would otherwise go in place; after the
    // reset and unload it has to make a new texture.
    texture->UploadGeneratedOutput(again);
    EXPECT_EQ(Loads(), std::vector<std::string>{"64x64 format 4 mips 1 kind 2"});
}

TEST_F(Procedural_Texture, AReadableRawOutputIsReadBackAfterEveryGenerationAndOthersSayWhyNot)
{
    // The last argument is format code 1, the raw one, which reading pixels back requires together
    // with the material's readable flag.
    ProceduralTexture* texture = MakeTexture("Diffuse", 1, 0, 1);
    ProceduralMaterial* material = MakeMaterial("Bricks", kLoadingGenerate, {texture}, {}, MakeArchive());
    // Awakening links the texture to its material, and the readable check goes through that link.
    material->AwakeFromLoad(kAwakeFromLoadFromFile);
    material->SetFlags(material->GetFlags() | kProceduralReadable);
    ASSERT_EQ(texture->GetMaterial(), material);

    for (int generation = 0; generation < 2; ++generation)
    {
        std::vector<uint8_t> pixels = OutputPixels(8, 4, 4);
        // The first byte differs between the two rounds, 100 and then 101, so a copy left over
        // from the first generation would be noticed.
        pixels[0] = uint8_t(100 + generation);
        SubstanceOutputRecord record = Record(pixels, 8, 4, 0, 0);
        texture->UploadGeneratedOutput(record);
        // The output has four levels, 172 bytes, but the readable copy keeps 8 x 4 x 4 = 128.
        EXPECT_EQ(texture->GetBakedData().size(), 8u * 4 * 4) << "the first level only";
        ImageBuffer image(8, 4, kTexFormatRGBA32);
        ASSERT_TRUE(texture->ExtractImage(image, 0, 0));
        EXPECT_EQ(image.GetRowPtr(0)[0], 100 + generation);
        // Green holds the row number, so 3 at the last texel of row 3 shows that rows are neither
        // flipped nor shifted.
        EXPECT_EQ(image.GetRowPtr(3)[7 * 4 + 1], 3);
        // Another size or format converts through a temporary image.
        ImageBuffer argb(4, 2, kTexFormatARGB32);
        EXPECT_TRUE(texture->ExtractImage(argb, 1, 0));
    }

    struct Case
    {
        int32_t formatCode;
        bool readable;
        const char* warning;
    };
    // Each case breaks one of the two conditions and keeps the other. Nothing is uploaded in
    // between, so the refusal comes from the settings and not from a new output.
    const Case cases[] = {
        {0, true, "Substance Bricks should be set to RAW in order to use GetPixels32 on its texture outputs."},
        {1, false,
         "The isReadable property of Substance Bricks should be set to true in order to use GetPixels32 on its texture "
         "outputs."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        texture->GetOutputInfo().format = c.formatCode;
        material->SetFlags(c.readable ? material->GetFlags() | kProceduralReadable
                                      : material->GetFlags() & ~kProceduralReadable);
        LogCapture log;
        ImageBuffer image(8, 4, kTexFormatRGBA32);
        EXPECT_FALSE(texture->ExtractImage(image, 0, 0));
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{c.warning, "Texture data not accessible."}));
        EXPECT_EQ(log.Types(), (std::vector<LogType>{LogType_Warning, LogType_Error}));
    }

    // Without a readable copy the read fails with the error alone.
    ProceduralTexture* bare = MakeTexture("Bare", 2, 0, 1);
    LogCapture log;
    ImageBuffer image(8, 4, kTexFormatRGBA32);
    EXPECT_FALSE(bare->ExtractImage(image, 0, 0));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Texture data not accessible."});
}

TEST_F(Procedural_Texture, ANewTextureForAMaterialPutsItselfIntoThePropertiesThatHeldItsSource)
{
    ProceduralTexture* source = MakeTexture("Diffuse", 1);
    source->SetUsageMode(6);
    source->SetStoredColorSpace(1);
    ProceduralMaterial* material = MakeMaterial("Bricks", kLoadingGenerate, {source}, {}, MakeArchive());
    material->AwakeFromLoad(kAwakeFromLoadFromFile);
    QuarnTexEnv env;
    env.m_Texture = PPtr<Texture>(source);
    // One property holds the source and another an unrelated texture, to show that the swap
    // touches just the first.
    material->GetSavedProperties().m_TexEnvs[materialtest::Prop("_MainTex")] = env;
    Texture2D* other = Make<Texture2D>("Other");
    env.m_Texture = PPtr<Texture>(other);
    material->GetSavedProperties().m_TexEnvs[materialtest::Prop("_DetailTex")] = env;

    ProceduralTexture* made = ProceduralTexture::CreateForMaterial(*source, material);
    Track(made);
    EXPECT_STREQ(made->GetName(), "Diffuse");
    EXPECT_EQ(made->GetMaterial(), material);
    EXPECT_EQ(made->GetSubstanceMaterial().GetInstanceID(), material->GetInstanceID());
    // The description is taken over from the source, but the texture ID in it must be the new
    // texture's own; the UID below stays the source's.
    EXPECT_EQ(made->GetOutputInfo().textureID, made->GetInstanceID());
    EXPECT_EQ(made->GetOutputInfo().TextureUID(), 1u);
    EXPECT_EQ(made->GetOutputInfo().dataState, kProceduralDataPlaceholder);
    EXPECT_EQ(made->GetUsageMode(), 6);
    EXPECT_EQ(made->GetStoredColorSpace(), 1);
    EXPECT_EQ(made->GetSourceIdentity(), source->GetTextureID());
    // The flag marks a swap that is still pending. The first generated output puts the new texture
    // into the material and clears the flag, so the material does not show a placeholder in the
    // meantime.
    EXPECT_NE(made->GetOutputInfo().flags & kProceduralTextureRefreshMaterial, 0u);
    EXPECT_EQ(material->GetTexture(materialtest::Prop("_MainTex")), source) << "not before its first output";

    std::vector<uint8_t> pixels = OutputPixels(4, 4, 1);
    SubstanceOutputRecord record = Record(pixels, 4, 4, 0, 1);
    made->UploadGeneratedOutput(record);
    EXPECT_EQ(material->GetTexture(materialtest::Prop("_MainTex")), made);
    EXPECT_EQ(material->GetTexture(materialtest::Prop("_DetailTex")), other);
    EXPECT_EQ(made->GetOutputInfo().flags & kProceduralTextureRefreshMaterial, 0u);
}

TEST_F(Procedural_Texture, TheStoredFormRoundTripsEveryField)
{
    ProceduralTexture* texture = MakeTexture("Diffuse", 0x1234, 3, 2);
    ProceduralMaterial* material = Make<ProceduralMaterial>("Bricks");
    texture->SetSubstanceMaterial(material);
    SubstanceOutputInfo& info = texture->GetOutputInfo();
    // The values differ from one another where they can, so that two fields stored in the wrong
    // order would show.
    info.alphaSource = 5;
    info.alphaSourceUID = 0x5566ull << 32;
    info.alphaSourceIsGrayscale = false;
    info.alphaSourceIsInverted = true;
    info.mipmaps = 3;
    std::vector<uint8_t> baked = OutputPixels(4, 2, 1);
    texture->SetBakedData(baked.data(), baked.size(), TextureParameters{4, 2, 1, kTexFormatRGBA32});
    texture->SetUsageMode(6);
    texture->SetStoredColorSpace(1);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*texture);
    ProceduralTexture* read = Make<ProceduralTexture>("Other");
    ASSERT_FALSE(serializetest::ReadBytes<SwappedBinaryReadTransfer>(
                     [&] {
                         TypeTree tree;
                         TypeTreeBuildTransfer build(tree, kNoTransferOptions, texture, sizeof(ProceduralTexture));
                         texture->Transfer_TypeTreeBuild(build);
                         // The swap works on a copy, guided by the type tree built from the
                         // texture, because the unswapped bytes are needed again for the
                         // comparisons below.
                         std::vector<uint8_t> swapped = bytes;
                         EXPECT_TRUE(SerializedFileBuilder::SwapObjectData(tree, swapped));
                         return swapped;
                     }(),
                     *read)
                     .failed);
    // Writing the read object again must give the same bytes, which also covers stored fields that
    // have no check of their own here.
    EXPECT_EQ(serializetest::WriteObjectBytes(*read), bytes);
    EXPECT_STREQ(read->GetName(), "Diffuse");
    EXPECT_EQ(read->GetSubstanceMaterial().GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(read->GetOutputInfo().alphaSourceUID, 0x5566ull << 32);
    EXPECT_TRUE(read->GetOutputInfo().alphaSourceIsInverted);
    EXPECT_EQ(read->GetBakedParameters().height, 2);
    EXPECT_EQ(read->GetBakedData(), baked);
    EXPECT_EQ(read->GetUsageMode(), 6);
    // Bytes after the name: material reference, UIDs, the two bools with
    // their alignment.
    const size_t afterName = 4 + 8;  // "Diffuse" is 7 bytes: 4 + 7 + 1
    // The material reference takes 12 bytes, so the UID follows it. MakeTexture's 0x1234 sits in
    // the upper 32 bits of the stored value.
    EXPECT_EQ(serializetest::StoredAt<uint64_t>(bytes, afterName + 12), 0x1234ull << 32);
    EXPECT_EQ(serializetest::StoredAt<int32_t>(bytes, afterName + 20), 3);
    EXPECT_EQ(serializetest::StoredAt<int32_t>(bytes, afterName + 24), 5);
    // The 8-byte alpha source UID fills offsets 28 to 35, the two bools take 36 and 37, and two
    // bytes of alignment bring the mipmaps to 40.
    EXPECT_EQ(bytes[afterName + 36], 0);
    EXPECT_EQ(bytes[afterName + 37], 1);
    EXPECT_EQ(serializetest::StoredAt<int32_t>(bytes, afterName + 40), 3);
    EXPECT_EQ(serializetest::StoredAt<int32_t>(bytes, afterName + 44), 2);

    // A truncated stream keeps nothing of the baked data.
    ProceduralTexture* cut = Make<ProceduralTexture>("Cut");
    LogCapture log;
    // The last 12 bytes are the baked texture format, the lightmap format and the colour space.
    // The 32 baked pixel bytes are therefore still complete in the stream, and are dropped because
    // their parameters are not.
    serializetest::ReadBytes<BinaryReadTransfer>(std::vector<uint8_t>(bytes.begin(), bytes.end() - 12), *cut);
    EXPECT_TRUE(cut->GetBakedData().empty());
}
