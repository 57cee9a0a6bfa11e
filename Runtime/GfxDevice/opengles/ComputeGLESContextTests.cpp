// Compute on Mesa's llvmpipe (OpenGL ES 3.1 level): a dispatch writing a
// storage buffer that the CPU reads back; compile and link failures; the
// deferred barriers counted through the entry-point table (issued merged at
// the next dispatch or draw, only when the stamps need them, the command
// barrier left pending by direct dispatches and issued by an indirect one);
// two counters handing one shared slot over, and a counter copied into a
// buffer; the random-write slots and the constant writes' size messages;
// random-write images bound at draws with their image-access barriers, and
// the framebuffer barrier before resolving or copying depth into a texture a
// shader wrote; the reflection into a compute shader's program record, with
// and without merging; constant blocks, textures, buffers and random-write
// targets reaching two dispatches; random-write buffers bound at draws.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
std::vector<GLbitfield>& Barriers()
{
    static std::vector<GLbitfield> issued;
    return issued;
}
decltype(GLEntryPointsGLES::glMemoryBarrier) s_RealBarrier = nullptr;
void CountingBarrier(GLbitfield bits)
{
    Barriers().push_back(bits);
    s_RealBarrier(bits);
}

struct UniformCall
{
    int columns;
    GLsizei count;
};
std::vector<UniformCall>& UniformCalls()
{
    static std::vector<UniformCall> calls;
    return calls;
}
void Counting4fv(GLuint, GLint, GLsizei count, const GLfloat*)
{
    UniformCalls().push_back({4, count});
}
void Counting1fv(GLuint, GLint, GLsizei count, const GLfloat*)
{
    UniformCalls().push_back({1, count});
}

const char kFillSource[] = "#version 310 es\n"
                           "layout(local_size_x = 4) in;\n"
                           "layout(std430, binding = 0) buffer Out { uint values[]; };\n"
                           "void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 3u + 1u; }\n";

class ComputeGLES_Context : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // OpenGL ES 3.1, the first level with compute.
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 64, 64, {}, 4));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        if (!GetGraphicsCapabilities().hasComputeShaders)
            GTEST_SKIP() << "the context has no compute shaders";
        GLEntryPointsGLES& gl = Device().GetInterface().gl;
        s_RealBarrier = gl.glMemoryBarrier;
        gl.glMemoryBarrier = &CountingBarrier;
        Barriers().clear();
        UniformCalls().clear();
    }
    void TearDown() override
    {
        if (real && real->Ready())
        {
            for (ComputeProgramHandle& handle : programs)
                Device().FreeComputeProgram(handle);
            if (s_RealBarrier != nullptr)
                Device().GetInterface().gl.glMemoryBarrier = s_RealBarrier;
        }
        real.reset();
    }
    GfxDeviceGLES& Device() { return *real->device; }
    DeviceStateGLES& State() { return Device().GetState(); }
    ComputeProgramHandle& Build(const char* source)
    {
        programs.emplace_back();
        Device().BuildComputeProgram(programs.back(), source, std::strlen(source));
        return programs.back();
    }
    uint32_t CounterValue(DataBufferGLES* storage, int64_t offset)
    {
        uint32_t value = 0xEEEEEEEE;
        const void* mapped = storage->Map(offset, 4, GL_MAP_READ_BIT);
        if (mapped != nullptr)
            std::memcpy(&value, mapped, 4);
        storage->Unmap();
        return value;
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    std::deque<ComputeProgramHandle> programs;  // references stay valid
};
}  // namespace

TEST_F(ComputeGLES_Context, ADispatchWritesAStorageBufferTheCpuReadsBack)
{
    ComputeProgramHandle& fill = Build(kFillSource);
    ASSERT_NE(nullptr, fill.object);
    Device().NewComputeBuffer(7, 16, 4, 0);
    ASSERT_TRUE(Device().BindComputeBufferAsStorage(7, 0, -1, -1, false, true));
    Device().DispatchCompute(fill, 4, 1, 1);
    uint32_t values[16] = {};
    Barriers().clear();
    Device().ReadComputeBuffer(7, values, sizeof(values));
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(i * 3 + 1, values[i]) << i;
    // The shader's write is made visible to the mapping first.
    ASSERT_EQ(1u, Barriers().size());
    EXPECT_EQ(static_cast<GLbitfield>(GL_BUFFER_UPDATE_BARRIER_BIT), Barriers()[0]);
    // A second read needs no barrier.
    Device().ReadComputeBuffer(7, values, sizeof(values));
    EXPECT_EQ(1u, Barriers().size());
    Device().FreeComputeBuffer(7);
    EXPECT_EQ(nullptr, Device().GetComputeState().Find(7));
    Device().ReadComputeBuffer(7, values, sizeof(values));  // no record: nothing
}

TEST_F(ComputeGLES_Context, ProgramsThatDoNotBuildGiveNoHandle)
{
    {
        LogCapture log;
        ComputeProgramHandle& broken = Build("#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { nope; }\n");
        EXPECT_EQ(nullptr, broken.object);
    }
    // Compiles, but a compute program without a main does not link.
    LogCapture log;
    ComputeProgramHandle& unlinked = Build("#version 310 es\nlayout(local_size_x = 1) in;\nvoid helper() {}\n");
    EXPECT_EQ(nullptr, unlinked.object);
    EXPECT_TRUE(log.Contains("ERROR: Unable to link compute shader!")) << "or the compile refused it";
}

TEST_F(ComputeGLES_Context, BarriersWaitForTheNextUseAndOnlyWhenTheStampsNeedThem)
{
    ComputeProgramHandle& fill = Build(kFillSource);
    ASSERT_NE(nullptr, fill.object);
    Device().NewComputeBuffer(3, 16, 4, 0x100);
    // A shader write, then a read by the next dispatch: the storage barrier
    // is pending until that dispatch, which issues it with the command bit
    // left pending (a direct dispatch does not cover it).
    ASSERT_TRUE(Device().BindComputeBufferAsStorage(3, 0, -1, -1, false, true));
    Device().DispatchCompute(fill, 4, 1, 1);
    EXPECT_TRUE(Barriers().empty()) << "nothing was written before the first dispatch";
    ASSERT_TRUE(Device().BindComputeBufferAsStorage(3, 0, -1, -1, true, false));
    EXPECT_NE(0u, State().pendingBarriers & GL_SHADER_STORAGE_BARRIER_BIT);
    EXPECT_NE(0u, State().pendingBarriers & GL_COMMAND_BARRIER_BIT);
    EXPECT_TRUE(Barriers().empty()) << "deferred";
    Device().DispatchCompute(fill, 4, 1, 1);
    ASSERT_EQ(1u, Barriers().size());
    EXPECT_EQ(static_cast<GLbitfield>(GL_SHADER_STORAGE_BARRIER_BIT), Barriers()[0]);
    EXPECT_EQ(static_cast<GLbitfield>(GL_COMMAND_BARRIER_BIT), State().pendingBarriers) << "left for an indirect use";
    EXPECT_EQ(kBarrierMaskDraw, State().allowedBarriers);
    // Bound again without a write since: no new barrier.
    ASSERT_TRUE(Device().BindComputeBufferAsStorage(3, 0, -1, -1, true, false));
    Device().DispatchCompute(fill, 4, 1, 1);
    EXPECT_EQ(1u, Barriers().size());
    // An indirect dispatch covers the pending command bit.
    Device().NewComputeBuffer(5, 3, 4, 0x100);
    const uint32_t groups[3] = {1, 1, 1};
    Device().WriteComputeBuffer(5, groups, sizeof(groups));
    Device().DispatchComputeIndirect(fill, 5, 0);
    ASSERT_EQ(2u, Barriers().size());
    EXPECT_EQ(static_cast<GLbitfield>(GL_COMMAND_BARRIER_BIT), Barriers()[1]);
    EXPECT_EQ(0u, State().pendingBarriers & GL_COMMAND_BARRIER_BIT);
    // The CPU write's buffer-update barrier waits for a use its mask covers.
    EXPECT_NE(0u, State().pendingBarriers & GL_BUFFER_UPDATE_BARRIER_BIT);
    Device().FreeComputeBuffer(5);
    Device().FreeComputeBuffer(3);
}

TEST_F(ComputeGLES_Context, TwoCountersOnOneSlotHandItOver)
{
    ComputeStateGLES& compute = Device().GetComputeState();
    Device().NewComputeBuffer(1, 4, 4, 2);
    Device().NewComputeBuffer(2, 4, 4, 2);
    Device().SetComputeBufferCounter(1, 5);
    Device().SetComputeBufferCounter(2, 9);
    ASSERT_TRUE(Device().BindComputeBufferAsStorage(1, 0, 0, 8, true, true));
    EXPECT_EQ(compute.Find(1), compute.GetSlotOwner(2));
    EXPECT_EQ(5u, CounterValue(compute.GetSharedCounters(), 8)) << "its counter copied into slot 2";
    // The second takes the slot: the first's value goes back to it first.
    Device().SetComputeBufferCounter(1, 6);  // written into the slot it owns
    ASSERT_TRUE(Device().BindComputeBufferAsStorage(2, 0, 0, 8, true, true));
    EXPECT_EQ(compute.Find(2), compute.GetSlotOwner(2));
    EXPECT_EQ(6u, CounterValue(compute.Find(1)->counter, 0));
    EXPECT_EQ(9u, CounterValue(compute.GetSharedCounters(), 8));
    EXPECT_EQ(-1, compute.Find(1)->atomicSlot);
    // And back.
    Device().SetComputeBufferCounter(2, 11);
    ASSERT_TRUE(Device().BindComputeBufferAsStorage(1, 0, 0, 8, true, true));
    EXPECT_EQ(11u, CounterValue(compute.Find(2)->counter, 0));
    EXPECT_EQ(6u, CounterValue(compute.GetSharedCounters(), 8));

    // The first's counter, from the slot it owns, copied into another
    // buffer's data at byte 4.
    Device().NewComputeBuffer(8, 4, 4, 0);
    Device().CopyComputeBufferCount(1, 8, 4);
    uint32_t copied[4] = {1, 1, 1, 1};
    Device().ReadComputeBuffer(8, copied, sizeof(copied));
    EXPECT_EQ(0u, copied[0]);
    EXPECT_EQ(6u, copied[1]);
    Device().FreeComputeBuffer(8);

    // An offset past the 256 slots is refused and binds no counter.
    LogCapture log;
    EXPECT_FALSE(Device().BindComputeBufferAsStorage(2, 0, 0, 1024, true, true));
    EXPECT_TRUE(log.Contains("Compute buffer counter offset 1024 lies outside the 256 counter slots"));
    EXPECT_EQ(-1, compute.Find(2)->atomicSlot);
    Device().FreeComputeBuffer(1);
    EXPECT_EQ(nullptr, compute.GetSlotOwner(2)) << "a freed buffer leaves its slot";
    Device().FreeComputeBuffer(2);
}

TEST_F(ComputeGLES_Context, RandomWriteSlotsZeroToSeven)
{
    EXPECT_FALSE(Device().HasWritables());
    for (int bad : {8, -1})
    {
        LogCapture log;
        Device().BindWritableBuffer(bad, 4);
        Device().BindWritableTexture(bad, GfxTextureId(4));
        EXPECT_EQ(2u, log.Entries().size());
        EXPECT_TRUE(log.Contains("Random write target index out of bounds"));
        EXPECT_FALSE(Device().HasWritables()) << bad;
    }
    Device().BindWritableBuffer(3, 4);
    EXPECT_TRUE(Device().HasWritables());
    EXPECT_EQ(3, State().highestRandomWriteSlot);
    Device().BindWritableTexture(3, GfxTextureId(9));
    EXPECT_EQ(0u, State().randomWriteBuffers[3]) << "a texture clears the slot's buffer";
    EXPECT_EQ(9u, State().randomWriteTextures[3]);
    Device().BindWritableBuffer(7, 5);
    EXPECT_EQ(7, State().highestRandomWriteSlot);
    Device().UnbindWritables();
    EXPECT_FALSE(Device().HasWritables());
    EXPECT_EQ(0u, State().randomWriteTextures[3]);
    EXPECT_EQ(0u, State().randomWriteBuffers[7]);
}

TEST_F(ComputeGLES_Context, ConstantWritesCheckTheirSize)
{
    ComputeProgramHandle& fill = Build(kFillSource);
    ASSERT_NE(nullptr, fill.object);
    GLInterfaceGLES& gl = Device().GetInterface();
    const auto real4fv = gl.gl.glProgramUniform4fv;
    const auto real1fv = gl.gl.glProgramUniform1fv;
    gl.gl.glProgramUniform4fv = &Counting4fv;
    gl.gl.glProgramUniform1fv = &Counting1fv;
    const float values[20] = {};
    const ComputeConstantGLES vectors{0, 0, 4, 4, 1};  // four vec4
    {
        LogCapture log;
        EXPECT_TRUE(WriteComputeConstantsGLES(gl, fill.object->program, vectors, values, 20 * 4));
        EXPECT_TRUE(log.Contains("ComputeShader: Trying to set uniform with 20 elements whereas only 16 were expected. "
                                 "The excess data is being discarded."));
        ASSERT_EQ(1u, UniformCalls().size());
        EXPECT_EQ(4, UniformCalls()[0].columns);
        EXPECT_EQ(4, UniformCalls()[0].count) << "the array size";
    }
    {
        LogCapture log;
        EXPECT_FALSE(WriteComputeConstantsGLES(gl, fill.object->program, vectors, values, 12 * 4));
        EXPECT_TRUE(log.Contains(
            "ComputeShader: Trying to set uniform with 12 elements whereas 16 were expected. Could not set uniform."));
        EXPECT_EQ(1u, UniformCalls().size()) << "nothing set";
    }
    {
        // Three rows of one column: no setter.
        LogCapture log;
        const ComputeConstantGLES column{0, 0, 1, 1, 3};
        EXPECT_FALSE(WriteComputeConstantsGLES(gl, fill.object->program, column, values, 3 * 4));
        EXPECT_TRUE(log.Contains("ComputeShader: no uniform setter for 3 rows of 1 columns"));
        EXPECT_EQ(1u, UniformCalls().size());
    }
    const ComputeConstantGLES scalar{0, 0, 1, 1, 1};
    EXPECT_TRUE(WriteComputeConstantsGLES(gl, fill.object->program, scalar, values, 4));
    ASSERT_EQ(2u, UniformCalls().size());
    EXPECT_EQ(1, UniformCalls()[1].columns);
    gl.gl.glProgramUniform4fv = real4fv;
    gl.gl.glProgramUniform1fv = real1fv;
}

TEST(ComputeGLES, PendingBarriersOutsideTheMaskStayPending)
{
    // The bookkeeping alone: a dispatch's mask leaves the vertex-attribute
    // bit for a draw.
    DeviceStateGLES state;
    state.allowedBarriers = kBarrierMaskDraw;
    MarkBarrierPendingGLES(state, kBarrierVertexAttribute, 5);
    MarkBarrierPendingGLES(state, kBarrierShaderStorage, 5);
    EXPECT_EQ(static_cast<uint32_t>(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT),
              state.pendingBarriers);
    state.barrierStamps[kBarrierUniform] = 9;
    MarkBarrierPendingGLES(state, kBarrierUniform, 9);
    EXPECT_EQ(0u, state.pendingBarriers & GL_UNIFORM_BARRIER_BIT) << "a barrier as new as the write";
}

namespace
{
// Render-texture formats: ARGB32, and 24-bit depth.
const int kImageTestColorFormat = 0;
const int kImageTestDepthFormat = 2;

std::vector<GLuint>& ImageBindings()
{
    static std::vector<GLuint> units;
    return units;
}
decltype(GLEntryPointsGLES::glBindImageTexture) s_RealBindImage = nullptr;
void CountingBindImage(GLuint unit, GLuint texture, GLint level, GLboolean layered, GLint layer, GLenum access,
                       GLenum format)
{
    ImageBindings().push_back(unit);
    s_RealBindImage(unit, texture, level, layered, layer, access, format);
}
}  // namespace

TEST_F(ComputeGLES_Context, RandomWriteTexturesAreBoundAtDrawsWithTheBarriersTheirWritesNeed)
{
    GLEntryPointsGLES& gl = Device().GetInterface().gl;
    s_RealBindImage = gl.glBindImageTexture;
    gl.glBindImageTexture = &CountingBindImage;
    ImageBindings().clear();
    GfxRenderSurfaceGLES* target = static_cast<GfxRenderSurfaceGLES*>(
        Device().NewColorTargetSurface(Device().CreateTextureId(), 16, 16, 1, 1, kImageTestColorFormat, 0, 0));
    ASSERT_NE(nullptr, target);
    const TextureRecordGLES* record = FindTextureRecordGLES(target->textureID);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(static_cast<uint32_t>(GL_RGBA8), record->imageFormat);

    // A draw writes the image at slot 2: bound, no barrier yet (nothing
    // wrote it before).
    Device().BindWritableTexture(2, target->textureID);
    Device().PrepareDraw();
    EXPECT_EQ((std::vector<GLuint>{2}), ImageBindings());
    EXPECT_TRUE(Barriers().empty());
    // The next draw writing it again waits for the first one's writes.
    Device().PrepareDraw();
    ASSERT_EQ(1u, Barriers().size());
    EXPECT_EQ(static_cast<GLbitfield>(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT), Barriers()[0]);
    EXPECT_EQ(2u, ImageBindings().size());

    // Resolving into it or copying depth into a shader-written texture: the
    // framebuffer barrier at once, once.
    Device().UnbindWritables();
    Device().PrepareDraw();
    Barriers().clear();
    GfxRenderSurfaceGLES* depthCopy = static_cast<GfxRenderSurfaceGLES*>(
        Device().NewDepthTargetSurface(Device().CreateTextureId(), 16, 16, 1, kImageTestDepthFormat, 0, 0));
    ASSERT_NE(nullptr, depthCopy);
    Device().CopyDepthSurfaceToTexture(nullptr, depthCopy);
    EXPECT_TRUE(Barriers().empty()) << "no shader wrote the depth texture";
    GfxRenderSurfaceGLES* msaa = static_cast<GfxRenderSurfaceGLES*>(
        Device().NewColorTargetSurface(0, 16, 16, 4, 1, kImageTestColorFormat, 0, 0));
    ASSERT_NE(nullptr, msaa);
    Device().ResolveMultisampledColor(msaa, target);
    ASSERT_EQ(1u, Barriers().size());
    EXPECT_EQ(static_cast<GLbitfield>(GL_FRAMEBUFFER_BARRIER_BIT), Barriers()[0]);
    Device().ResolveMultisampledColor(msaa, target);
    EXPECT_EQ(1u, Barriers().size()) << "written before the last framebuffer barrier: none again";
    // An ID without a texture binds nothing.
    Device().BindWritableTexture(0, GfxTextureId(0x7FFF));
    Device().PrepareDraw();
    EXPECT_EQ(2u, ImageBindings().size());
    Device().UnbindWritables();

    gl.glBindImageTexture = s_RealBindImage;
    for (GfxRenderSurfaceGLES* surface : {msaa, depthCopy, target})
    {
        GfxRenderSurface* owned = surface;
        Device().FreeTargetSurface(owned);
    }
}

namespace
{
// A kernel reading a loose float and int pair, a constant buffer, a
// texture, an image, and a storage buffer with its counter.
const char kReflectSource[] = "#version 310 es\n"
                              "layout(local_size_x = 4, local_size_y = 2) in;\n"
                              "uniform float scale;\n"
                              "uniform ivec2 offsets;\n"
                              "layout(std140) uniform Params { vec4 tint; float gain; };\n"
                              "uniform highp sampler2D source;\n"
                              "layout(rgba8, binding = 3) writeonly uniform highp image2D target;\n"
                              "layout(std430, binding = 2) buffer Out { uint values[]; };\n"
                              "layout(binding = 0, offset = 4) uniform atomic_uint Out_counter;\n"
                              "void main() {\n"
                              "  ivec2 p = ivec2(gl_GlobalInvocationID.xy) + offsets;\n"
                              "  vec4 c = texelFetch(source, p, 0) * tint * gain * scale;\n"
                              "  imageStore(target, p, c);\n"
                              "  values[atomicCounterIncrement(Out_counter)] = uint(c.x);\n"
                              "}\n";

template <typename Entry>
const Entry* Named(const dynamic_array<Entry>& list, const char* name)
{
    const int32_t id = GetShaderPropertyNameID(name);
    for (const Entry& entry : list)
    {
        if (entry.nameID == id)
            return &entry;
    }
    return nullptr;
}
}  // namespace

TEST_F(ComputeGLES_Context, ReflectionFillsTheProgramRecordAndMergesIntoAnExistingOne)
{
    ComputeProgramHandle& kernel = Build(kReflectSource);
    ASSERT_NE(nullptr, kernel.object);
    const auto id = [](const char* name) { return GetShaderPropertyNameID(name); };

    // Without merging: every list from the program.
    ComputeProgramRecord record;
    record.textures.push_back(ComputeNamedBinding{id("stale"), 5});
    record.samplers.push_back(1);
    dynamic_array<ComputeConstantBufferDesc> descriptors(kMemTempAlloc);
    dynamic_array<ComputeParameterDesc> parameters(kMemTempAlloc);
    Device().ReflectComputeProgram(kernel.object, reinterpret_cast<uint64_t>(&record),
                                   reinterpret_cast<uint64_t>(&descriptors), reinterpret_cast<uint64_t>(&parameters),
                                   false);
    EXPECT_EQ(4u, record.threadGroupSize[0]);
    EXPECT_EQ(2u, record.threadGroupSize[1]);
    EXPECT_EQ(1u, record.threadGroupSize[2]);
    ASSERT_EQ(1u, record.textures.size());
    EXPECT_EQ(id("source"), record.textures[0].nameID);
    EXPECT_EQ(0, record.textures[0].binding);
    EXPECT_EQ((std::vector<int32_t>{4}), std::vector<int32_t>(record.samplers.begin(), record.samplers.end()));
    ASSERT_EQ(1u, record.images.size());
    EXPECT_EQ(id("target"), record.images[0].nameID);
    EXPECT_EQ(3, record.images[0].binding);
    ASSERT_EQ(1u, record.buffers.size());
    EXPECT_EQ(id("Out"), record.buffers[0].nameID);
    EXPECT_EQ(2, record.buffers[0].binding);
    EXPECT_EQ(0, record.buffers[0].counterBinding);
    EXPECT_EQ(4, record.buffers[0].counterOffset);
    ASSERT_EQ(1u, record.constantBuffers.size());
    EXPECT_EQ(id("Params"), record.constantBuffers[0].nameID);
    EXPECT_EQ(0, record.constantBuffers[0].binding);

    ASSERT_EQ(2u, parameters.size());
    const ComputeParameterDesc* scale = Named(parameters, "scale");
    const ComputeParameterDesc* offsets = Named(parameters, "offsets");
    ASSERT_TRUE(scale != nullptr && offsets != nullptr);
    EXPECT_EQ(0, scale->type);
    EXPECT_EQ(1, scale->columns);
    EXPECT_GE(scale->location, 0);
    EXPECT_EQ(1, offsets->type);
    EXPECT_EQ(2, offsets->columns);
    ASSERT_EQ(1u, descriptors.size());
    EXPECT_EQ(id("Params"), descriptors[0].nameID);
    EXPECT_EQ(32, descriptors[0].sizeBytes);
    const ComputeParameterDesc* tint = Named(descriptors[0].parameters, "tint");
    const ComputeParameterDesc* gain = Named(descriptors[0].parameters, "gain");
    ASSERT_TRUE(tint != nullptr && gain != nullptr);
    EXPECT_EQ(0, tint->location) << "members are placed by byte offset";
    EXPECT_EQ(4, tint->columns);
    EXPECT_EQ(16, gain->location);

    // Merging: entries keep their places and take the program's bindings;
    // a texture the program does not read leaves with its sampler; a
    // descriptor that has parameters keeps them; nothing is appended.
    ComputeProgramRecord kept;
    kept.textures.push_back(ComputeNamedBinding{id("ghost"), 9});
    kept.textures.push_back(ComputeNamedBinding{id("source"), 7});
    kept.samplers.push_back(1);
    kept.samplers.push_back(2);
    kept.images.push_back(ComputeNamedBinding{id("target"), 0});
    kept.buffers.push_back(ComputeBufferBinding{id("Other"), 5, -1, -1});
    kept.buffers.push_back(ComputeBufferBinding{id("Out"), 9, -1, -1});
    kept.constantBuffers.push_back(ComputeNamedBinding{id("Old"), 1});
    dynamic_array<ComputeParameterDesc> moreParameters(kMemTempAlloc);
    descriptors[0].parameters.clear();
    descriptors[0].parameters.push_back(ComputeParameterDesc{id("own"), 0, 0, 0, 1, 1});
    Device().ReflectComputeProgram(kernel.object, reinterpret_cast<uint64_t>(&kept),
                                   reinterpret_cast<uint64_t>(&descriptors),
                                   reinterpret_cast<uint64_t>(&moreParameters), true);
    ASSERT_EQ(1u, kept.textures.size());
    EXPECT_EQ(id("source"), kept.textures[0].nameID);
    EXPECT_EQ(0, kept.textures[0].binding);
    EXPECT_EQ((std::vector<int32_t>{2}), std::vector<int32_t>(kept.samplers.begin(), kept.samplers.end()));
    ASSERT_EQ(1u, kept.images.size());
    EXPECT_EQ(3, kept.images[0].binding);
    ASSERT_EQ(2u, kept.buffers.size());
    EXPECT_EQ(5, kept.buffers[0].binding) << "an entry the program does not read is left as it was";
    EXPECT_EQ(2, kept.buffers[1].binding);
    EXPECT_EQ(4, kept.buffers[1].counterOffset);
    ASSERT_EQ(1u, kept.constantBuffers.size());
    EXPECT_EQ(id("Params"), kept.constantBuffers[0].nameID) << "the bindings are always read again";
    ASSERT_EQ(1u, descriptors.size());
    ASSERT_EQ(1u, descriptors[0].parameters.size());
    EXPECT_EQ(id("own"), descriptors[0].parameters[0].nameID);
    EXPECT_EQ(2u, moreParameters.size());

    // No record: nothing happens.
    Device().ReflectComputeProgram(kernel.object, 0, 0, 0, false);
    Device().ReflectComputeProgram(nullptr, reinterpret_cast<uint64_t>(&record), 0, 0, false);
}

namespace
{
// Writes its constant colour into the image at binding 1.
const char kPaintSource[] = "#version 310 es\n"
                            "layout(local_size_x = 4) in;\n"
                            "layout(rgba8, binding = 1) writeonly uniform highp image2D target;\n"
                            "layout(std140) uniform Paint { vec4 color; };\n"
                            "void main() { imageStore(target, ivec2(gl_GlobalInvocationID.xy), color); }\n";
// Adds its constant and the texture's green byte to each input.
const char kGatherSource[] = "#version 310 es\n"
                             "layout(local_size_x = 4) in;\n"
                             "uniform highp sampler2D source;\n"
                             "layout(std140) uniform Gather { uint add; };\n"
                             "layout(std430, binding = 1) readonly buffer In { uint inputs[]; };\n"
                             "layout(std430, binding = 0) buffer Out { uint values[]; };\n"
                             "void main() {\n"
                             "  uint i = gl_GlobalInvocationID.x;\n"
                             "  vec4 t = texelFetch(source, ivec2(int(i), 0), 0);\n"
                             "  values[i] = inputs[i] + add + uint(t.g * 255.0 + 0.5);\n"
                             "}\n";
const uint64_t kNoCounter = PackComputeCounterBinding(-1, -1);
}  // namespace

TEST_F(ComputeGLES_Context, ConstantBlocksAndResourcesReachTheDispatches)
{
    ComputeProgramHandle& paint = Build(kPaintSource);
    ComputeProgramHandle& gather = Build(kGatherSource);
    ASSERT_TRUE(paint.object != nullptr && gather.object != nullptr);
    ComputeProgramRecord paintRecord, gatherRecord;
    Device().ReflectComputeProgram(paint.object, reinterpret_cast<uint64_t>(&paintRecord), 0, 0, false);
    Device().ReflectComputeProgram(gather.object, reinterpret_cast<uint64_t>(&gatherRecord), 0, 0, false);
    ASSERT_EQ(1u, paintRecord.constantBuffers.size());
    ASSERT_EQ(1u, gatherRecord.constantBuffers.size());
    ASSERT_EQ(1u, paintRecord.images.size());

    ComputeConstantBlock blocks[2];
    blocks[0].size = blocks[1].size = 16;
    Device().NewComputeConstantBlocks(2, blocks);
    ASSERT_TRUE(blocks[0].object != nullptr && blocks[1].object != nullptr);
    GfxRenderSurfaceGLES* image = static_cast<GfxRenderSurfaceGLES*>(
        Device().NewColorTargetSurface(Device().CreateTextureId(), 16, 16, 1, 1, 0, 0, 0));
    ASSERT_NE(nullptr, image);
    const uint32_t imageID = static_cast<uint32_t>(image->textureID);

    // The paint kernel: its colour through a dirty block, the image as a
    // random-write target (binding with the image bit).
    const float color[4] = {0.0f, 64.0f / 255.0f, 0.0f, 1.0f};
    const ComputeResourceEntry paintBlock{&blocks[0], 0, static_cast<uint32_t>(paintRecord.constantBuffers[0].binding),
                                          16};
    Device().BindComputeResources(1, &paintBlock, 1u, sizeof(color), color);
    const ComputeRunBinding imageTarget{imageID, 0, 1u | kComputeImageBindingBit, 0, kNoCounter};
    Device().RunComputeProgram(0, nullptr, 0, nullptr, 0, nullptr, 1, &imageTarget);
    Device().DispatchCompute(paint, 1, 1, 1);

    // The gather kernel: the painted image sampled, an input buffer read, an
    // output buffer written as random-write target.
    Device().NewComputeBuffer(21, 4, 4, 0);
    Device().NewComputeBuffer(22, 4, 4, 0);
    const uint32_t inputs[4] = {1, 2, 3, 4};
    Device().WriteComputeBuffer(21, inputs, sizeof(inputs));
    const uint32_t add[4] = {10, 0, 0, 0};
    const ComputeResourceEntry gatherBlock{&blocks[1], 0,
                                           static_cast<uint32_t>(gatherRecord.constantBuffers[0].binding), 16};
    const auto runGather = [&](uint32_t dirty, const uint32_t* constants, uint32_t out[4]) {
        Device().BindComputeResources(1, &gatherBlock, dirty, 16, constants);
        const ComputeRunTriple texture{imageID, 2, static_cast<uint32_t>(gatherRecord.textures[0].binding)};
        const uint32_t sampler = 4;
        const ComputeRunResource input{21, 1, kNoCounter};
        const ComputeRunBinding output{0, 22, 0, 0, kNoCounter};
        Device().RunComputeProgram(1, &texture, 1, &sampler, 1, &input, 1, &output);
        Device().DispatchCompute(gather, 1, 1, 1);
        Device().ReadComputeBuffer(22, out, 16);
    };
    Barriers().clear();
    uint32_t out[4] = {};
    runGather(1u, add, out);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(inputs[i] + 10 + 64, out[i]) << i;
    // The painted image is sampled after a texture-fetch barrier.
    ASSERT_FALSE(Barriers().empty());
    EXPECT_NE(0u, Barriers()[0] & GL_TEXTURE_FETCH_BARRIER_BIT);

    // A block whose dirty bit is clear keeps its bytes; with the bit set the
    // storage the last dispatch still reads is replaced.
    const uint32_t more[4] = {20, 0, 0, 0};
    runGather(0u, more, out);
    EXPECT_EQ(inputs[0] + 10 + 64, out[0]);
    DataBufferGLES* before = static_cast<ComputeConstantBlockGLES*>(blocks[1].object)->storage;
    runGather(1u, more, out);
    EXPECT_EQ(inputs[0] + 20 + 64, out[0]);
    EXPECT_NE(before, static_cast<ComputeConstantBlockGLES*>(blocks[1].object)->storage);

    // Bytes outside the value block: refused with an error, nothing set.
    {
        LogCapture log;
        const ComputeResourceEntry outside{&blocks[1], 8, gatherBlock.value1, 16};
        Device().BindComputeResources(1, &outside, 1u, 16, more);
        EXPECT_TRUE(log.Contains("ComputeShader: constant block 0 reads bytes 8 to 24 of a 16-byte value block"));
    }
    runGather(0u, add, out);
    EXPECT_EQ(inputs[0] + 20 + 64, out[0]);

    Device().FreeComputeConstantBlocks(2, blocks);
    EXPECT_EQ(nullptr, blocks[0].object);
    Device().FreeComputeBuffer(21);
    Device().FreeComputeBuffer(22);
    GfxRenderSurface* owned = image;
    Device().FreeTargetSurface(owned);
}

TEST_F(ComputeGLES_Context, RandomWriteBuffersAreBoundAtDrawsBelowTheProgramsStorageBindings)
{
    // The program's layout: binding 0 unused, binding 1 a buffer.
    GpuProgramParameters layout;
    layout.buffers.push_back(BufferParameter{-1, -1, -1, 0});
    layout.buffers.push_back(BufferParameter{GetShaderPropertyNameID("Written"), 1, -1, 0});
    State().programParameters = &layout;
    Device().NewComputeBuffer(31, 4, 4, 0);
    Device().NewComputeBuffer(32, 4, 4, 0);
    Device().BindWritableBuffer(1, 31);
    Device().BindWritableBuffer(3, 32);  // no storage binding 3 in the layout

    Device().PrepareDraw();
    GLint bound = 0;
    Device().GetInterface().gl.glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 1, &bound);
    EXPECT_EQ(static_cast<GLint>(Device().GetComputeState().Find(31)->data->GetName()), bound);
    EXPECT_TRUE(Barriers().empty()) << "nothing wrote the buffer before";
    EXPECT_EQ(0u, Device().GetComputeState().Find(32)->stamp) << "slot 3 is not bound";
    // The next draw writing it again waits for the first one's writes.
    Device().PrepareDraw();
    ASSERT_EQ(1u, Barriers().size());
    EXPECT_EQ(static_cast<GLbitfield>(GL_SHADER_STORAGE_BARRIER_BIT), Barriers()[0]);

    Device().UnbindWritables();
    State().programParameters = nullptr;
    Device().FreeComputeBuffer(31);
    Device().FreeComputeBuffer(32);
}
