// The Metal stand-in's objects: reference counts, autorelease pools drained
// per scope, creation-order names, the class table of the descriptor
// classes, and the checks on values handed to resources.
#include "Kits/Metal/MetalObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
using namespace mtl;

TEST(MetalKit_Objects, RetainReleaseAndPoolsDrainedPerScope)
{
    // Called before the count is taken, so that whatever the first call creates is already in
    // alive. Made later, it would throw off the comparisons with alive below.
    CreateSystemDefaultDevice();  // the process's device, made once
    const int64_t alive = MetalObjectsAlive();
    Buffer* buffer = CreateSystemDefaultDevice()->newBufferWithLength(16);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(1u, buffer->retainCount());
    buffer->retain();
    EXPECT_EQ(2u, buffer->retainCount());
    {
        AutoreleasePool outer;
        // Autorelease hands over one of the two references but does not lower the count: it stays
        // at 2 until outer lets go. The test keeps the other reference and gives it up itself at
        // the end.
        buffer->autorelease();
        {
            AutoreleasePool inner;
            // The extra retain is paired with this autorelease, so the count goes to 3 with one
            // reference owed by each pool. The entry lands in inner, the innermost open pool, and
            // outer still holds just its own.
            buffer->retain()->autorelease();
            EXPECT_EQ(3u, buffer->retainCount());
            EXPECT_EQ(1u, inner.pendingCount());
            EXPECT_EQ(1u, outer.pendingCount());
        }
        EXPECT_EQ(2u, buffer->retainCount()) << "the inner pool gave its reference back at its end";
        // Drained by hand instead of by leaving the scope, so the pool can still be asked for its
        // pending count afterwards. The count goes from 2 to 1, which is the test's own reference.
        outer.drain();
        EXPECT_EQ(1u, buffer->retainCount()) << "drained, still open";
        EXPECT_EQ(0u, outer.pendingCount());
    }
    EXPECT_EQ(alive + 1, MetalObjectsAlive());
    buffer->release();
    EXPECT_EQ(alive, MetalObjectsAlive());

    // With no pool an autoreleased object is released at once, with an error.
    LogCapture log;
    Buffer* loose = CreateSystemDefaultDevice()->newBufferWithLength(4);
    // The null result tells the caller that the object is gone. The reference just given up was
    // the only one, so loose must not be used or released after this line.
    EXPECT_EQ(nullptr, loose->autorelease());
    EXPECT_EQ(alive, MetalObjectsAlive());
    EXPECT_TRUE(log.Contains("Metal kit: autorelease of MTLBuffer#"));
}

TEST(MetalKit_Objects, ObjectsAreNamedByCreationOrder)
{
    CreateSystemDefaultDevice();
    // The numbers restart after the device exists, so the device takes none of the new ones and
    // the buffer gets 1. Objects made earlier keep the numbers they have.
    ResetMetalObjectNumbers();
    // Ref takes over the reference that the new object is born with and does not retain again, so
    // both objects are destroyed when the test ends.
    Ref<Buffer> first(CreateSystemDefaultDevice()->newBufferWithLength(4));
    Ref<TextureDescriptor> second(new TextureDescriptor());
    EXPECT_EQ("MTLBuffer#1", first->name());
    EXPECT_EQ("MTLTextureDescriptor#2", second->name());
}

TEST(MetalKit_Objects, TheBundleOffersTheFifteenDescriptorClasses)
{
    const char* const names[] = {"MTLDepthStencilDescriptor",
                                 "MTLStencilDescriptor",
                                 "MTLRenderPipelineDescriptor",
                                 "MTLRenderPipelineColorAttachmentDescriptor",
                                 "MTLRenderPassDescriptor",
                                 "MTLRenderPassAttachmentDescriptor",
                                 "MTLRenderPassColorAttachmentDescriptor",
                                 "MTLRenderPassDepthAttachmentDescriptor",
                                 "MTLRenderPassStencilAttachmentDescriptor",
                                 "MTLSamplerDescriptor",
                                 "MTLVertexDescriptor",
                                 "MTLVertexAttributeDescriptor",
                                 "MTLVertexBufferLayoutDescriptor",
                                 "MTLTextureDescriptor",
                                 "MTLCompileOptions"};
    Bundle* bundle = Bundle::metalFramework();
    ASSERT_EQ(bundle, Bundle::metalFramework()) << "one bundle";
    // Counted after the bundle was fetched, so that only the objects made in the loop can change
    // the number.
    const int64_t alive = MetalObjectsAlive();
    for (const char* name : names)
    {
        const Class* klass = bundle->classNamed(name);
        ASSERT_NE(nullptr, klass) << name;
        // The object comes back holding one reference that belongs to the caller. The single
        // release below must therefore destroy it, and the alive count after the loop proves that
        // for all the classes together.
        Object* made = klass->newObject();
        EXPECT_STREQ(name, made->className());
        EXPECT_EQ(1u, made->retainCount());
        made->release();
    }
    EXPECT_EQ(alive, MetalObjectsAlive());
    // A class outside the list, like a null name, answers null, so a caller must check the result
    // before calling newObject on it.
    EXPECT_EQ(nullptr, Bundle::metalFramework()->classNamed("MTLHeapDescriptor"));
    EXPECT_EQ(nullptr, Bundle::metalFramework()->classNamed(nullptr));
}

TEST(MetalKit_Objects, DescriptorsHoldWhatIsSetOnThem)
{
    CreateSystemDefaultDevice();
    const int64_t alive = MetalObjectsAlive();
    {
        Ref<RenderPassDescriptor> pass(new RenderPassDescriptor());
        // A descriptor may also live on the stack. It counts as alive until its scope closes,
        // which is why the inner braces end before the final count is compared.
        TextureDescriptor d;
        Ref<Texture> texture(CreateSystemDefaultDevice()->newTextureWithDescriptor(&d));
        // One reference is held by the Ref and one by the attachment, which makes 2.
        pass->colorAttachment(0)->setTexture(texture.get());
        EXPECT_EQ(2u, texture->retainCount()) << "the attachment holds the texture";
        EXPECT_EQ(nullptr, pass->colorAttachment(8));
        Ref<RenderPassColorAttachmentDescriptor> replacement(new RenderPassColorAttachmentDescriptor());
        // Replacing the attachment drops the old one, and its destruction drops the texture: the
        // count falls from 2 to 1. A reference leaked anywhere in this chain would show up here or
        // in the alive count at the end.
        pass->setColorAttachment(0, replacement.get());
        EXPECT_EQ(1u, texture->retainCount()) << "the replaced attachment let go";
        EXPECT_EQ(replacement.get(), pass->colorAttachment(0));
    }
    EXPECT_EQ(alive, MetalObjectsAlive());
}

// Values outside what a resource holds fail the call with a kit error and
// write nothing.
TEST(MetalKit_Objects, ValuesOutsideAResourceFailTheCall)
{
    Device* device = CreateSystemDefaultDevice();
    LogCapture log;
    struct TextureCase
    {
        const char* what;
        uint32_t type, format, width, height, levels, samples;
    };
    // Each row breaks one rule and keeps the other values acceptable, so a refusal can be traced
    // to that rule. A 4 x 4 texture has at most three levels (4, 2 and 1 pixels a side), so 4
    // levels are one too many. Format 70 is PixelFormatRGBA8Unorm.
    const TextureCase refused[] = {
        {"a side above 16384", TextureType2D, 70, 16385, 4, 1, 1},
        {"a side of 0", TextureType2D, 70, 0, 4, 1, 1},
        {"an unknown format", TextureType2D, 9999, 4, 4, 1, 1},
        {"too many levels", TextureType2D, 70, 4, 4, 4, 1},
        {"a cube that is not square", TextureTypeCube, 70, 4, 8, 1, 1},
        {"a sample count not supported", TextureType2DMultisample, 70, 4, 4, 1, 8},
        {"samples on a plain 2D texture", TextureType2D, 70, 4, 4, 1, 4},
    };
    for (const TextureCase& k : refused)
    {
        TextureDescriptor d;
        d.textureType = k.type;
        d.pixelFormat = k.format;
        d.width = k.width;
        d.height = k.height;
        d.mipmapLevelCount = k.levels;
        d.sampleCount = k.samples;
        // Read again for every case, so that each refusal must log exactly one error. A descriptor
        // reported twice would fail just as one refused in silence would.
        const int64_t errors = MetalKitErrorCount();
        EXPECT_EQ(nullptr, device->newTextureWithDescriptor(&d)) << k.what;
        EXPECT_EQ(errors + 1, MetalKitErrorCount()) << k.what;
    }

    // Three levels of 4 x 4, 2 x 2 and 1 x 1 pixels. The format is left at the descriptor's
    // default, and the row sizes below count on it taking 4 bytes a pixel.
    TextureDescriptor d;
    d.width = 4;
    d.height = 4;
    d.mipmapLevelCount = 3;
    Ref<Texture> texture(device->newTextureWithDescriptor(&d));
    ASSERT_TRUE(texture);
    // The fill is not zero, so a refused write that still copied something would stand out in the
    // zeroed storage checked further down.
    std::vector<uint8_t> bytes(64 * 4, 0xAB);
    struct RegionCase
    {
        const char* what;
        Region region;
        uint32_t level;
        size_t bytesPerRow;
    };
    // MakeRegion takes x, y, width and height. The first case ends at 2 + 3 = 5 on a side of 4.
    // The second ends at 1 + 2 = 3 on level 1, which is 2 pixels high. The levels run from 0 to 2,
    // so level 3 does not exist. Four pixels need 16 bytes a row, so 12 are too few.
    const RegionCase outside[] = {
        {"past the right edge", MakeRegion(2, 0, 3, 1), 0, 16},
        {"past the bottom of level 1", MakeRegion(0, 1, 2, 2), 1, 8},
        {"a level the texture lacks", MakeRegion(0, 0, 1, 1), 3, 4},
        {"rows shorter than the region", MakeRegion(0, 0, 4, 2), 0, 12},
        {"an empty region", MakeRegion(0, 0, 0, 1), 0, 4},
    };
    for (const RegionCase& k : outside)
    {
        // Writing and reading back must refuse the same regions, so every case goes through both
        // calls.
        EXPECT_FALSE(texture->replaceRegion(k.region, k.level, bytes.data(), k.bytesPerRow)) << k.what;
        EXPECT_FALSE(texture->getBytes(bytes.data(), k.bytesPerRow, 0, k.region, k.level, 0)) << k.what;
    }
    // A new texture's storage is all zeros, so any other byte here could only come from one of the
    // refused calls.
    for (uint32_t level = 0; level < 3; ++level)
    {
        const uint8_t* stored = texture->storage(level, 0);
        for (size_t i = 0; i < texture->storageBytes(level); ++i)
            ASSERT_EQ(0, stored[i]) << "nothing written, level " << level;
    }
    // A region inside is written and read back.
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The region is the right column of level 1, one pixel wide and two high. With 4 bytes per
    // row, bytes 1 to 4 go to pixel (1, 0) and bytes 5 to 8 to pixel (1, 1).
    ASSERT_TRUE(texture->replaceRegion(MakeRegion(1, 0, 1, 2), 1, pixels, 4));
    uint8_t read[8] = {};
    ASSERT_TRUE(texture->getBytes(read, 4, 0, MakeRegion(1, 0, 1, 2), 1, 0));
    EXPECT_EQ(0, std::memcmp(pixels, read, 8));
    EXPECT_EQ(5, texture->pixel(1, 0, 1, 1)[0]) << "row 1 of level 1 is the second row given";
    // The left column was not part of the region and must still be zero.
    EXPECT_EQ(0, texture->pixel(1, 0, 0, 1)[0]);

    // Buffers: 0 bytes, above the limit.
    EXPECT_EQ(nullptr, device->newBufferWithLength(0));
    // The cast comes before the shift, since shifting a plain int by 40 is undefined.
    EXPECT_EQ(nullptr, device->newBufferWithLength(size_t(1) << 40));
}

// Cube faces and array slices are slices of their own; a 3D texture's
// depth slices are written with bytes per image; a pass clears only the
// face, slice or depth plane it names.
TEST(MetalKit_Objects, CubeArrayAnd3DTexturesKeepTheirSlicesApart)
{
    Device* device = CreateSystemDefaultDevice();
    struct Case
    {
        const char* what;
        uint32_t type, depth, arrayLength, slices;
    };
    // Faces and array layers count as slices, while the depth of a 3D texture does not: it has one
    // slice that is 4 planes deep.
    const Case cases[] = {
        {"cube", TextureTypeCube, 1, 1, 6},
        {"2D array", TextureType2DArray, 1, 3, 3},
        {"3D", TextureType3D, 4, 1, 1},
    };
    for (const Case& k : cases)
    {
        TextureDescriptor d;
        d.textureType = k.type;
        d.width = 4;
        d.height = 4;
        d.depth = k.depth;
        d.arrayLength = k.arrayLength;
        d.mipmapLevelCount = 2;
        Ref<Texture> texture(device->newTextureWithDescriptor(&d));
        ASSERT_TRUE(texture) << k.what;
        EXPECT_EQ(k.slices, texture->sliceCount()) << k.what;
        EXPECT_EQ(k.depth, texture->levelDepth(0)) << k.what;
        // Depth halves from level to level as width and height do, so the 3D texture has 2 planes
        // at level 1. An array or a cube stays at 1.
        EXPECT_EQ(k.depth > 1 ? 2u : 1u, texture->levelDepth(1)) << k.what;

        // The last slice (or the last two depth slices) of level 0.
        std::vector<uint8_t> bytes(4 * 4 * 4 * 2);
        // There are 128 bytes, enough for two 4 x 4 images of 64 bytes each. The values run from 1
        // to 128 without wrapping, so the first image starts with 1 and the second with 65.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (uint8_t)(i + 1);
        // Slice 5 of the cube, slice 2 of the array and slice 0 of the 3D texture.
        const uint32_t slice = k.slices - 1;
        Region region = MakeRegion(0, 0, 4, 4);
        if (k.depth > 1)
        {
            // Planes 2 and 3 of the four are written, which leaves plane 1 free for the clear
            // below.
            region.origin.z = 2;
            region.size.depth = 2;
        }
        // A row is 4 pixels of 4 bytes, so 16 bytes, and an image is 4 such rows, so 64 bytes. The
        // second size is the step from one depth plane to the next.
        ASSERT_TRUE(texture->replaceRegion(region, 0, slice, bytes.data(), 16, 64)) << k.what;
        EXPECT_EQ(1, texture->pixel(0, slice, 0, 0, k.depth > 1 ? 2 : 0)[0]) << k.what;
        if (k.depth > 1)
            EXPECT_EQ(65, texture->pixel(0, 0, 0, 0, 3)[0]) << "the next depth slice, 64 bytes on";
        if (k.slices > 1)
            EXPECT_EQ(0, texture->pixel(0, 0, 0, 0)[0]) << k.what << ": slice 0 untouched";
        // The slice count itself is the first index out of range, for example 6 for the cube.
        EXPECT_FALSE(texture->replaceRegion(MakeRegion(0, 0, 1, 1), 0, k.slices, bytes.data(), 4, 0))
            << k.what << ": a slice past the last";

        // A pass clearing slice 0 (or depth plane 1) leaves the written one.
        AutoreleasePool pool;
        Ref<CommandQueue> queue(device->newCommandQueue());
        Ref<RenderPassDescriptor> pass(new RenderPassDescriptor());
        pass->colorAttachment(0)->setTexture(texture.get());
        pass->colorAttachment(0)->loadAction = LoadActionClear;
        // White at full alpha is stored as 255 in every byte, a value the test never wrote, so
        // cleared pixels cannot be mistaken for the earlier ones.
        pass->colorAttachment(0)->clearColor = ClearColor{1, 1, 1, 1};
        pass->colorAttachment(0)->depthPlane = k.depth > 1 ? 1 : 0;
        // Nothing is committed here: the clear has already reached the texture once the encoder
        // has ended.
        queue->commandBuffer()->renderCommandEncoderWithDescriptor(pass.get())->endEncoding();
        // The pixel in the far corner is read, so a clear that stopped short of the whole plane
        // would fail.
        EXPECT_EQ(255, texture->pixel(0, 0, 3, 3, k.depth > 1 ? 1 : 0)[0]) << k.what;
        // The slice or plane written earlier must still begin with 1, which shows that the clear
        // kept to its own.
        EXPECT_EQ(k.depth > 1 ? 1 : (k.slices > 1 ? 1 : 255), texture->pixel(0, slice, 0, 0, k.depth > 1 ? 2 : 0)[0])
            << k.what;
    }
}

// PVRTC levels are written whole with 0 bytes per row; a 1 x 1 level takes
// the format's smallest size (2 x 2 blocks).
TEST(MetalKit_Objects, PVRTCLevelsAreWrittenWholeWithZeroBytesPerRow)
{
    TextureDescriptor d;
    d.pixelFormat = 160;
    d.width = 1;
    d.height = 1;
    Ref<Texture> texture(CreateSystemDefaultDevice()->newTextureWithDescriptor(&d));
    ASSERT_TRUE(texture);
    // One pixel rounds up to one 8 x 4 block, which the format's minimum raises to 2 blocks each
    // way: 2 x 2 x 8 bytes = 32.
    EXPECT_EQ(32u, texture->storageBytes(0));
    std::vector<uint8_t> bytes(32);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)i;
    // The region is given in pixels, 1 x 1, yet all 32 bytes of the level are taken from the
    // source.
    ASSERT_TRUE(texture->replaceRegion(MakeRegion(0, 0, 1, 1), 0, 0, bytes.data(), 0, 0));
    EXPECT_EQ(0, std::memcmp(bytes.data(), texture->storage(0, 0), 32));
}

// "Compiling" checks that the text declares the function asked for; tests
// script errors and warnings.
TEST(MetalKit_Objects, LibrariesFindTheirDeclaredFunctionsAndScriptedOutcomes)
{
    // A device of its own, so the outcomes scripted below do not reach tests that use the shared
    // one. It is declared before the pool and so is destroyed after the pool has drained.
    Device device;
    AutoreleasePool pool;
    const std::string source = "#include <metal_stdlib>\nvertex float4 vs_main(uint id [[vertex_id]]) { return 0; }\n"
                               "fragment half4 fs_main() { return half4(1); }\nfloat helper(float x) { return x; }\n";
    Error* error = nullptr;
    Ref<Library> library(device.newLibraryWithSource(source, nullptr, &error));
    ASSERT_TRUE(library);
    EXPECT_EQ(nullptr, error);
    Ref<Function> vertex(library->newFunctionWithName("vs_main"));
    Ref<Function> fragment(library->newFunctionWithName("fs_main"));
    ASSERT_TRUE(vertex);
    ASSERT_TRUE(fragment);
    // Metal's function types: 1 is a vertex function and 2 a fragment function.
    EXPECT_EQ(1u, vertex->functionType());
    EXPECT_EQ(2u, fragment->functionType());
    LogCapture log;
    EXPECT_EQ(nullptr, library->newFunctionWithName("helper")) << "not an entry point";
    // The name asked for is only the beginning of vs_main, so a lookup that matched prefixes would
    // wrongly find it.
    EXPECT_EQ(nullptr, library->newFunctionWithName("vs_mai"));
    EXPECT_EQ(2, log.Count("declares no function"));

    // The outcome applies to sources that contain the first text. The flag decides whether the
    // compile fails or still gives a library, and the last text becomes the error's description.
    device.scriptCompileOutcome("#error", true, "program_source:1: error: broken");
    device.scriptCompileOutcome("unused_variable", false, "program_source:2: warning: unused variable");
    EXPECT_EQ(nullptr, device.newLibraryWithSource(source + "#error\n", nullptr, &error));
    ASSERT_NE(nullptr, error);
    EXPECT_EQ("program_source:1: error: broken", error->localizedDescription());
    // The error pointer still holds the previous failure at this point, so the check of its text
    // also shows that it was replaced. With a warning both the library and the error are set, so
    // failure has to be judged by the library and not by the error.
    Ref<Library> warned(device.newLibraryWithSource(source + "// unused_variable\n", nullptr, &error));
    EXPECT_TRUE(warned) << "a warning still gives the library";
    ASSERT_NE(nullptr, error);
    EXPECT_EQ("program_source:2: warning: unused variable", error->localizedDescription());
}

TEST(MetalKit_Objects, TheDeviceAnswersItsScriptedCapabilities)
{
    // Again a private device, since the answers set here would otherwise change what later tests
    // see.
    Device device;
    EXPECT_EQ("Quarn Metal stand-in", device.deviceName());
    EXPECT_FALSE(device.supportsFeatureSet(1));
    device.setFeatureSetAnswer(1, true);
    EXPECT_TRUE(device.supportsFeatureSet(1));
    // By default 4 samples are supported and 8 are not, in line with the 8-sample texture refused
    // in an earlier test.
    EXPECT_TRUE(device.supportsTextureSampleCount(4));
    EXPECT_FALSE(device.supportsTextureSampleCount(8));
    device.setSampleCountAnswer(8, true);
    EXPECT_TRUE(device.supportsTextureSampleCount(8));
    EXPECT_TRUE(device.respondsToSelector("supportsTextureSampleCount:"));
    // Switches off only the device's claim to answer the query, the state in which a caller that
    // asks respondsToSelector first must do without it.
    device.setRespondsToSampleCountQuery(false);
    EXPECT_FALSE(device.respondsToSelector("supportsTextureSampleCount:"));
}
}  // namespace
