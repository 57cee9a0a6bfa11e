// Compute on Mesa's llvmpipe (OpenGL ES 3.1 level): a dispatch writing a
// storage buffer that the CPU reads back; compile and link failures; the
// deferred barriers counted through the entry-point table (issued merged at
// the next dispatch or draw, only when the stamps need them, the command
// barrier left pending by direct dispatches and issued by an indirect one);
// two counters handing one shared slot over, and a counter copied into a
// buffer; the random-write slots and the constant writes' size messages;
// random-write images bound at draws with their image-access barriers, and
// the framebuffer barrier before resolving or copying depth into a texture a
// shader wrote.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceResources.h"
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
