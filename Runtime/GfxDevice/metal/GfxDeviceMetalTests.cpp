// The Metal device on the stand-in: creation and capabilities, plug-in
// events, the frame and its command buffers, programs, vertex and index
// buffers.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/PluginDeviceEvents.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalClassTable.h"
#include "Runtime/GfxDevice/metal/Testing/MetalDeviceTestSupport.h"

namespace
{
// Waits for the kit's completion thread to report the frame (bounded).
bool WaitForCompletedFrame(int32_t frame)
{
    // The loop allows up to 2000 sleeps of at least one millisecond, so a frame that never
    // completes gives false after two seconds or more instead of hanging the test run.
    for (int i = 0; i < 2000 && GetMetalCompletedFrame() < frame; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The counter is read once more here, so a completion that arrives during the last sleep still
    // counts. The test is "at least", because a later frame may have been published already.
    return GetMetalCompletedFrame() >= frame;
}

// Creation with no device to be had: the result is null, and the log shows how far it got. The
// screen size line is there and the capability line is not, so the display is set up before the
// device is needed, and capabilities are not reached.
TEST(MetalBackend_Creation, WithoutAShellDeviceNothingIsMadeAndTheScreenSizeIsLogged)
{
    mtl::AutoreleasePool pool;
    MetalShellDouble shell;
    // Must be set before CreateMetalGfxDevice runs, which is when the device is asked for.
    shell.withoutDevice = true;
    ConsoleCapture console;
    EXPECT_EQ(CreateMetalGfxDevice(), nullptr);
    EXPECT_TRUE(console.Contains("Init: screen size 64x32\n"));
    EXPECT_FALSE(console.Contains("Initializing Metal device caps"));
    EXPECT_EQ(shell.displayInits, 1);
}

// Fills the class table twice: first with a lookup that hides one class, then with the default
// lookup. A class that can't be found leaves a null entry and does not disturb its neighbours.
TEST(MetalBackend_Creation, TheClassTableHoldsWhatTheBundleKnows)
{
    // Static storage lets the lambda below use the name without capturing it, and a lambda with no
    // capture can still be passed as a plain function pointer.
    static const char* s_Missing = "MTLSamplerDescriptor";
    LookUpMetalClasses([](const char* name) -> const mtl::Class* {
        return std::strcmp(name, s_Missing) == 0 ? nullptr : mtl::Bundle::metalFramework()->classNamed(name);
    });
    for (int i = 0; i < kMetalClassCount; ++i)
    {
        const bool missing = std::strcmp(kMetalClassNames[i], s_Missing) == 0;
        // The comparison runs both ways: the hidden class has to be null, and a null entry for
        // another class fails too.
        EXPECT_EQ(GetMetalClass((MetalClassIndex)i) == nullptr, missing) << kMetalClassNames[i];
    }
    // Making an object of a class that was not found gives null, so a caller has to check the
    // result before using it.
    EXPECT_EQ(NewMetalObject<mtl::SamplerDescriptor>(kMetalClassSamplerDescriptor), nullptr);
    MetalShellDouble shell;
    // The table outlives this test, so the full lookup is needed to undo the hidden entry. Without
    // it, later tests in the same process would find no sampler descriptor class.
    LookUpMetalClasses();
    for (int i = 0; i < kMetalClassCount; ++i)
        EXPECT_NE(GetMetalClass((MetalClassIndex)i), nullptr) << kMetalClassNames[i];
}

// Runs the capability fill against three sets of device answers, then the video memory rule on its
// own. Most expected values are the same in the three cases; what varies is texture formats 48 to
// 59 and the sample masks.
TEST(MetalBackend_Creation, TheCapabilityTable)
{
    mtl::Device* device = mtl::CreateSystemDefaultDevice();
    struct Case
    {
        const char* what;
        bool featureSet1;
        bool responds;
        bool eightSamples;
        // Bit n set means n samples are supported. 2 and 4 samples give 4 + 16 = 20, and 8 samples
        // add 256, which makes 276.
        uint32_t mask;
    };
    // In the last case the device would answer no for eight samples, but it doesn't respond to the
    // selector, so the question is not put. The mask then holds 2, 4 and 8.
    const Case cases[] = {
        {"no feature set, the stand-in's counts", false, true, false, (1u << 2) | (1u << 4)},
        {"feature set 1, eight samples too", true, true, true, (1u << 2) | (1u << 4) | (1u << 8)},
        {"no answer to the sample-count selector", false, false, false, (1u << 2) | (1u << 4) | (1u << 8)},
    };
    for (const Case& c : cases)
    {
        device->setFeatureSetAnswer(1, c.featureSet1);
        device->setRespondsToSampleCountQuery(c.responds);
        device->setSampleCountAnswer(8, c.eightSamples);
        // A new object for each case, so a flag set by the case before cannot carry over and hide
        // a missing assignment.
        GfxDeviceCaps caps;
        FillMetalDeviceCaps(device, caps, 1024);
        EXPECT_EQ(caps.rendererString, "Quarn Metal stand-in") << c.what;
        EXPECT_EQ(caps.vendorString, "Apple");
        EXPECT_EQ(caps.versionString, "Metal");
        EXPECT_EQ(caps.driverVersionString, "Metal");
        EXPECT_EQ(caps.fixedVersionString, "Metal");
        EXPECT_EQ(caps.shaderCapsLevel, 30);
        EXPECT_EQ(caps.graphicsTier, 1);
        EXPECT_EQ(caps.vertexChannelMask, 134);
        EXPECT_EQ(caps.videoMemoryMB, 256.0f);
        EXPECT_EQ(caps.maxTextureSize, 4096);
        EXPECT_EQ(caps.maxCubeMapSize, 4096);
        EXPECT_EQ(caps.maxRenderTextureSize, 4096);
        EXPECT_EQ(caps.maxTextureArraySlices, 2048);
        EXPECT_EQ(caps.maxAnisotropy, 16);
        EXPECT_EQ(caps.maxTextureImageUnits, 16);
        EXPECT_EQ(caps.maxMRTs, 4);
        EXPECT_TRUE(caps.hasMultisampleRenderTargets && caps.hasDepthStencilTextures && caps.has2DArrayTextures);
        EXPECT_FALSE(caps.hasTimerQuery || caps.isES2 || caps.isCoreProfile);
        for (int format = 0; format < kGfxTextureFormatCount; ++format)
        {
            // Starts from the table's own answer, so a format outside the ranges below is compared
            // with itself and is not pinned by this test; format 13 is one such. The ranges that
            // follow overwrite the value.
            bool expected = caps.supportsTextureFormat[format];
            if (format >= 9 && format <= 12)
                expected = false;
            if ((format >= 14 && format <= 20) || (format >= 30 && format <= 33) || (format >= 41 && format <= 47))
                expected = true;
            // The one group of texture formats that depends on the device: supported if feature
            // set 1 is, refused otherwise.
            if (format >= 48 && format <= 59)
                expected = c.featureSet1;
            EXPECT_EQ(caps.supportsTextureFormat[format], expected) << c.what << " texture format " << format;
        }
        for (int format = 0; format < kGfxRenderTextureFormatCount; ++format)
        {
            // Within 0 to 22 this leaves out 7, 9, 10, 20 and 21; anything above 22 is expected to
            // be unsupported as well.
            const bool expected = format <= 6 || format == 8 || (format >= 11 && format <= 19) || format == 22;
            EXPECT_EQ(caps.supportsRenderTextureFormat[format], expected) << "render-texture format " << format;
            // The masks are the same for each format, including those just found unsupported, so a
            // mask alone does not tell whether a format can be used. Linear and sRGB targets share
            // the value.
            EXPECT_EQ(caps.renderTextureSampleMasks[format], c.mask) << c.what;
            EXPECT_EQ(caps.renderTextureSampleMasksSRGB[format], c.mask) << c.what;
        }
    }
    // Puts the device's answers back to those of the first case, so the memory cases below, and
    // other users of this device object, don't run with the last case's settings.
    device->setFeatureSetAnswer(1, false);
    device->setRespondsToSampleCountQuery(true);
    device->setSampleCountAnswer(8, false);

    // Video memory: the next power of two of the physical memory, a quarter.
    const int memory[][2] = {{1024, 256}, {1025, 512}, {3000, 1024}, {1, 0}, {2, 0}, {4, 1}};
    // 3000 rounds up to 4096, a quarter of which is 1024; 1025 goes to 2048 and gives 512. 1024 is
    // already a power of two and stays as it is, giving 256. For 1 and 2 the quarter is cut off to
    // 0, and 4 is the smallest size here that gives 1.
    for (const auto& m : memory)
    {
        GfxDeviceCaps caps;
        FillMetalDeviceCaps(device, caps, m[0]);
        EXPECT_EQ(caps.videoMemoryMB, (float)m[1]) << m[0];
    }
}

// Collects plug-in device events. The notifier is installed as a plain function with no user
// pointer, so the list has to be reachable without an object; it is a static local, made on first
// use.
struct PluginEventLog
{
    static std::vector<std::pair<void*, int>>& Events()
    {
        static std::vector<std::pair<void*, int>> events;
        return events;
    }
    static void Notify(void* nativeDevice, GfxRendererType renderer, int event)
    {
        // Renderer and event are packed into one number, the event in the last decimal digit: 160
        // is event 0 and 161 is event 1 of the same renderer.
        Events().push_back({nativeDevice, renderer * 10 + event});
    }
};

// Follows one device from creation to deletion. It checks the state it has before a frame is
// started, and that plug-ins hear once of its making and once of its end.
TEST(MetalBackend_Creation, TheDeviceIsMadeWithItsBaseStateAndTellsThePlugIns)
{
    mtl::AutoreleasePool pool;
    MetalShellDouble shell;
    // The list is static and keeps what an earlier run put in, which would upset the counts of one
    // and two below.
    PluginEventLog::Events().clear();
    // Installed before the device is created, because the first event is sent during creation. The
    // previous notifier is kept so that it can be put back at the end.
    const PluginDeviceEventNotifier previous = SetPluginDeviceEventNotifier(&PluginEventLog::Notify);
    // The capabilities are global. The copy is written back at the end so that tests which follow
    // see what was there before this device was made.
    const GfxDeviceCaps savedCaps = GetGraphicsCapabilities();
    {
        ConsoleCapture console;
        GfxDeviceMetal* device = CreateMetalGfxDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(console.Contains("Initializing Metal device caps: Quarn Metal stand-in\n"));
        EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
        EXPECT_TRUE(device->AppliesPreparedParameters());
        EXPECT_EQ(device->GetForcedCullMode(), -1);
        EXPECT_TRUE(device->IsValidState());
        EXPECT_EQ(device->GetDeviceLevel(), 0);
        EXPECT_EQ(device->GetNativeDevice(), shell.device);
        // Colour and depth surfaces use records of different types. The flag picks the colour size
        // when true and the depth size when false, and callers that allocate records depend on it.
        EXPECT_EQ(device->GetSurfaceRecordSize(true), sizeof(SurfaceRecordMetal));
        EXPECT_EQ(device->GetSurfaceRecordSize(false), sizeof(DepthSurfaceRecordMetal));
        // The back buffer records already describe a single-sampled 2D surface here, before a
        // frame has supplied a texture for them.
        SurfaceRecordMetal* back = device->GetBackBufferColorRecord();
        EXPECT_EQ(back->samples, 1);
        EXPECT_EQ(back->dimension, 2);
        EXPECT_EQ(back->flip, 1);
        EXPECT_EQ(back->colorSurface, 1);
        EXPECT_EQ(device->GetBackBufferDepthRecord()->colorSurface, 0);
        ASSERT_EQ(PluginEventLog::Events().size(), 1u);
        EXPECT_EQ(PluginEventLog::Events()[0].first, shell.device);
        EXPECT_EQ(PluginEventLog::Events()[0].second, 160);
        // Deleting the device is what sends the second event, so the count of two can be checked
        // after this line and not before.
        QUARN_DELETE(device, kMemGfxDevice);
    }
    ASSERT_EQ(PluginEventLog::Events().size(), 2u);
    // The closing event carries null in place of the native device, so a plug-in cannot use it to
    // look up what it stored under the device pointer.
    EXPECT_EQ(PluginEventLog::Events()[1].first, nullptr);
    EXPECT_EQ(PluginEventLog::Events()[1].second, 161);
    SetPluginDeviceEventNotifier(previous);
    GetGraphicsCapabilities() = savedCaps;
}

// ---------------------------------------------------------------------------
// Frames

TEST_F(MetalDeviceTest, TheDrawableIsSharedOncePerFrameNumber)
{
    // The first start asks the shell for a drawable, fills the back buffer records from it and
    // opens a command buffer.
    device->StartFrame();
    EXPECT_EQ(shell.frameStarts, 1);
    EXPECT_TRUE(device->IsInsideFrame());
    ASSERT_NE(device->GetCommandBuffer(), nullptr);
    EXPECT_EQ(device->GetBackBufferColorRecord()->texture, shell.color->texture);
    EXPECT_EQ(device->GetBackBufferDepthRecord()->resolveOrStencil, shell.depth->resolveOrStencil);
    EXPECT_EQ(device->GetBackBufferColorRecord()->backBuffer, 1);

    // A second start in the same frame: no second drawable, but the
    // in-frame byte and the command buffer again.
    device->FinishFrame();
    EXPECT_FALSE(device->IsInsideFrame());
    // Commits the buffer without ShowFrame, so the frame number does not move. That is why the
    // start below counts as a second one in the same frame.
    device->CommitCommandBuffer(true);
    device->StartFrame();
    EXPECT_EQ(shell.frameStarts, 1);
    EXPECT_TRUE(device->IsInsideFrame());
    EXPECT_NE(device->GetCommandBuffer(), nullptr);

    // ShowFrame moves the frame counter on, so the next StartFrame sees a new number and goes to
    // the shell again, which brings the count to 2.
    device->ShowFrame();
    device->FinishFrame();
    device->StartFrame();
    EXPECT_EQ(shell.frameStarts, 2);
    EXPECT_EQ(device->GetLastSetUpFrame(), GetMetalFrameCounter());
}

// Follows ShowFrame through its effects: the commit, the present handed to the shell, the
// published frame number, and the targets and clears that wait for the next frame.
TEST_F(MetalDeviceTest, ShowingAFrameCommitsItHandsThePresentOverAndBindsTheBackBufferWithAClear)
{
    StartFirstFrame();
    device->EnsureRenderPass();
    // Read before ShowFrame, which raises the counter. The completion handler publishes this
    // number, not the one the counter holds afterwards.
    const int32_t frame = GetMetalFrameCounter();
    mtl::CommandBuffer* committed = device->GetCommandBuffer();
    // ShowFrame replaces the device's current command buffer. The extra reference keeps this one
    // alive for the status check and the wait below, and is given back after them.
    committed->retain();
    device->ShowFrame();

    EXPECT_EQ(shell.frameEnds, 1);
    ASSERT_EQ(shell.presents.size(), 1u);
    // The present record's layout: seven and two 64-bit values, the eighth
    // player value and the batches, ... as the shell reads it.
    EXPECT_EQ(offsetof(PresentFrameRecordMetal, playerFrameEighth), 72u);
    // Nine 64-bit values fill bytes 0 to 71, so the eighth player value sits at 72. It takes four
    // bytes, which puts the batches at 76 and lets the next value start at 80, a multiple of
    // eight.
    EXPECT_EQ(offsetof(PresentFrameRecordMetal, batches), 76u);
    EXPECT_EQ(offsetof(PresentFrameRecordMetal, deviceValue0), 80u);
    EXPECT_EQ(offsetof(PresentFrameRecordMetal, draws), 88u);
    EXPECT_EQ(offsetof(PresentFrameRecordMetal, deviceValue1), 104u);
    EXPECT_EQ(offsetof(PresentFrameRecordMetal, deviceCounters), 112u);
    // The counters start at 112, so a total of 144 leaves 32 bytes for them and any padding. A
    // change in size here breaks the layout that the shell reads.
    EXPECT_EQ(sizeof(PresentFrameRecordMetal), 144u);

    // Committed with a handler that publishes the frame it recorded.
    EXPECT_GE(committed->status(), mtl::CommandBuffer::kCommitted);
    committed->waitUntilCompleted();
    committed->release();
    // The handler reports from another thread, so the end of the wait on the buffer does not by
    // itself mean that the number can be read yet; hence the bounded poll.
    EXPECT_TRUE(WaitForCompletedFrame(frame));
    EXPECT_EQ(GetMetalCompletedFrame(), frame);
    EXPECT_EQ(GetMetalFrameCounter(), frame + 1);

    // The next frame's buffer exists at once, and its first pass clears
    // the back buffer to (0, 0, 0, 0), depth 1, stencil 0.
    ASSERT_NE(device->GetCommandBuffer(), nullptr);
    // Binding the targets does not open a pass. The clear is held as load actions until
    // EnsureRenderPass makes the encoder.
    EXPECT_FALSE(device->IsRenderPassOpen());
    EXPECT_EQ(device->GetRenderTargets().color[0], device->GetBackBufferColorRecord());
    // This is the device's own numbering, in which 1 means clear. In the Metal pass description
    // checked below, the same request appears as load action 2.
    EXPECT_EQ(device->GetRenderTargets().colorLoadActions[0], 1);
    EXPECT_EQ(device->GetRenderTargets().depthLoadAction, 1);
    device->EnsureRenderPass();
    const std::vector<std::string> record = Record();
    // The previous frame opened a pass too, but the record read here shows a single encoder, the
    // one made just above.
    EXPECT_EQ(CountLines(record, "renderCommandEncoderWithDescriptor"), 1);
    const std::string pass = PassLine(record);
    // Colour, depth and stencil load with clear (2) and are stored (1).
    EXPECT_NE(pass.find("color0 MTLTexture"), std::string::npos) << pass;
    EXPECT_NE(pass.find("load 2 store 1 clear (0, 0, 0, 0)"), std::string::npos) << pass;
    EXPECT_NE(pass.find("load 2 store 1 clear 1"), std::string::npos) << pass;
    EXPECT_NE(pass.find("load 2 store 1 clear 0"), std::string::npos) << pass;
}

// The counterpart of the busy slot case further down: when the GPU is done with the frame stamped
// on a slot, the slot's buffer is reused and not replaced.
TEST_F(MetalDeviceTest, AResourceStampedInAFrameIsFreeOnceThatFramesBufferCompletes)
{
    StartFirstFrame();
    VertexBuffer* buffer = device->NewVertexBuffer();
    const uint8_t bytes[16] = {1, 2, 3, 4};
    // Usage 1 gives the buffer its ring of slots; the write that follows moves to a new slot and
    // stamps it with the current frame.
    device->FillBuffer(buffer, 1, 0, sizeof(bytes), bytes, 0);
    BufferMetalState* state = GetBufferMetalState(buffer);
    void* first = device->BeginBufferWrite(buffer, 0, 16);
    ASSERT_NE(first, nullptr);
    const int slot = state->GetCurrentSlot();
    mtl::Buffer* written = state->GetCurrentBuffer();
    const int32_t frame = GetMetalFrameCounter();
    EXPECT_EQ(state->GetSlot(slot).stamp, frame);

    // Four frames later the ring of slots comes back to it: once the frame
    // that wrote it completed, it is written in place.
    mtl::CommandBuffer* held = device->GetCommandBuffer();
    // Each ShowFrame moves on to a new command buffer, so a reference is needed to wait for this
    // one after the loop.
    held->retain();
    for (int i = 0; i < 4; ++i)
    {
        device->ShowFrame();
        device->StartFrame();
        // Writes in three further frames use up the other three slots. The fourth pass just moves
        // to a new frame, so the write after the loop is that frame's first and lands on the
        // starting slot: 1, 2, 3, 0, then 1 again.
        if (i < 3)
            device->BeginBufferWrite(buffer, 0, 16);
    }
    held->waitUntilCompleted();
    held->release();
    // frame + 3 is the last frame the loop showed. When it is published, the stamp on the first
    // slot is no longer ahead of the completed frame.
    ASSERT_TRUE(WaitForCompletedFrame(frame + 3));
    device->BeginBufferWrite(buffer, 0, 16);
    EXPECT_EQ(state->GetCurrentSlot(), slot);
    // The same buffer object as before: no copy was made, as the GPU had finished with it.
    EXPECT_EQ(state->GetCurrentBuffer(), written);
    device->FreeBuffer(buffer);
}

// ---------------------------------------------------------------------------
// Programs

TEST_F(MetalDeviceTest, ProgramsCompileFromTheirTextWithTheirStageAndEntry)
{
    const std::string vertexText = "vertex float4 xlatMtlMain(uint id [[vertex_id]]) { return float4(0); }\n";
    const std::string fragmentText = "fragment half4 xlatMtlMain() { return half4(1); }\n";
    // One program text with its type number, the stage it should get and whether it should end up
    // usable. A text can compile and still be unusable if it lacks the expected entry name, as in
    // the last case.
    struct Case
    {
        int type;
        std::string text;
        int stage;
        bool usable;
    };
    const Case cases[] = {
        {23, vertexText, 1, true},
        {24, fragmentText, 2, true},
        {7, fragmentText, 2, true},   // any other type is a fragment program
        {0, fragmentText, 2, true},
        {24, "fragment half4 otherEntry() { return half4(1); }\n", 2, false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        GpuProgramOutput output;
        GpuProgram* program = device->BuildGpuProgram(c.type, c.text, output);
        if (c.type == 7 || c.type == 0)
        {
            // Not Metal program types: program creation refuses them before
            // the back end; the back end's own answer is checked directly.
            EXPECT_EQ(program, nullptr);
            // The program object is used without the device here, to reach the rule that a type
            // other than 23 gives stage 2.
            GpuProgramMetal direct;
            EXPECT_EQ(direct.CreateFromShaderSource(c.type, c.text), c.usable);
            EXPECT_EQ(direct.GetStage(), c.stage);
            continue;
        }
        ASSERT_NE(program, nullptr) << c.type;
        GpuProgramMetal* metal = static_cast<GpuProgramMetal*>(program);
        EXPECT_EQ(metal->GetStage(), c.stage);
        EXPECT_EQ(metal->GetImplementationKind(), c.stage);
        // A program whose entry point is missing still comes back as an object. Callers have to
        // ask IsSupported, since a null check does not catch it; its function is null.
        EXPECT_EQ(metal->IsSupported(), c.usable);
        EXPECT_EQ(metal->GetFunction() != nullptr, c.usable);
        if (!c.usable)
            EXPECT_TRUE(log.Contains("Metal: Failed to get shader entry point 'xlatMtlMain'\n"));
        // Labelling runs for the unusable program as well, so it must cope with a program that has
        // no function.
        device->LabelProgram(program, "Sample/Label");
        EXPECT_EQ(metal->GetLabel(), "Sample/Label");
        device->FreeGpuProgram(program);
    }
}

TEST_F(MetalDeviceTest, CompileErrorsAndWarningsAreLoggedWithTheWholeText)
{
    // Scripts the compiler by a marker in the source text: a text containing the marker gets this
    // message, as an error if the flag is true and as a warning if it is false.
    shell.device->scriptCompileOutcome("BROKEN_MARK", true, "undeclared identifier 'x'");
    shell.device->scriptCompileOutcome("WARN_MARK", false, "unused variable 'y'");
    ConsoleCapture console;
    {
        LogCapture log(false);
        GpuProgramMetal program;
        EXPECT_FALSE(program.CreateFromShaderSource(24, "// BROKEN_MARK\nfragment half4 xlatMtlMain() {}\n"));
        EXPECT_FALSE(program.IsSupported());
        EXPECT_TRUE(log.Contains("undeclared identifier 'x'\n\n\n"));
        // The marker occurs in the source but not in the error message, so finding it on the
        // console shows that the program text was logged as well.
        EXPECT_TRUE(console.Contains("BROKEN_MARK"));
    }
    {
        LogCapture log;
        GpuProgramMetal program;
        // A warning is logged but does not stop the program from being usable.
        EXPECT_TRUE(program.CreateFromShaderSource(24, "// WARN_MARK\nfragment half4 xlatMtlMain() {}\n"));
        EXPECT_TRUE(program.IsSupported());
        EXPECT_TRUE(log.Contains("unused variable 'y'"));
    }
    {
        // A zero byte inside the text: refused before the compiler.
        LogCapture log;
        GpuProgramMetal program;
        // The length is passed explicitly because building from the literal alone would stop at
        // the first zero. 31 characters, the zero byte, 15 more characters and the literal's own
        // terminator make 48.
        const std::string text("fragment half4 xlatMtlMain() {}\0// BROKEN_MARK\n", 48);
        EXPECT_FALSE(program.CreateFromShaderSource(24, text));
        EXPECT_TRUE(log.Contains("zero byte"));
        // The tail after the zero holds the marker, so the scripted error would show up here if
        // the text had got as far as the compiler.
        EXPECT_FALSE(log.Contains("undeclared identifier"));
    }
    {
        // A terminating zero is the end of the text.
        GpuProgramMetal program;
        // 31 characters, a newline and one zero make 33. The zero is the last byte, with no text
        // after it to be lost, so it is accepted where the one above is refused.
        const std::string text("fragment half4 xlatMtlMain() {}\n\0", 33);
        EXPECT_TRUE(program.CreateFromShaderSource(24, text));
    }
}

// ---------------------------------------------------------------------------
// Buffers

TEST_F(MetalDeviceTest, BuffersRotateOncePerFrameAndReplaceBusySlots)
{
    StartFirstFrame();
    // Nothing completes: no frame is committed.
    IndexBuffer* buffer = device->NewIndexBuffer();
    std::vector<uint8_t> bytes(64, 7);
    device->FillBuffer(buffer, 2, 0, bytes.size(), bytes.data(), 0);
    BufferMetalState* state = GetBufferMetalState(buffer);
    ASSERT_TRUE(state->IsMultiBuffered());
    for (int slot = 0; slot < 4; ++slot)
        ASSERT_NE(state->GetSlot(slot).buffer, nullptr);
    // The fill puts its bytes in four slots but counts as one upload of 64 bytes, not 256.
    EXPECT_EQ(device->GetStats().GetTargetCounters().indexBufferUploads, 1u);
    EXPECT_EQ(device->GetStats().GetTargetCounters().indexBufferUploadBytes, 64u);

    uint8_t* first = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 0, 16));
    const int slot = state->GetCurrentSlot();
    // The fill leaves slot 0 current and the first write of a frame steps on before it hands out
    // memory, so it gets slot 1.
    EXPECT_EQ(slot, 1);
    // The whole buffer counts as uploaded.
    EXPECT_EQ(device->GetStats().GetTargetCounters().indexBufferUploadBytes, 128u);
    // A second write in the frame shares the slot.
    uint8_t* second = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 16, 16));
    EXPECT_EQ(state->GetCurrentSlot(), slot);
    // Both writes point into the same memory, 16 bytes apart, so what the first one wrote stays in
    // place beside the second.
    EXPECT_EQ(second, first + 16);
    device->FinishBufferWrite(buffer, 16);
    // -1 means that no range is locked; finishing the write has to bring the slot back to this.
    EXPECT_EQ(state->GetSlot(slot).lockedStart, -1);
    // Out of range: nothing.
    EXPECT_EQ(device->BeginBufferWrite(buffer, 60, 16), nullptr);

    // Frames go by while the GPU holds them: every slot a write comes back
    // to is replaced by a copy of itself.
    struct Frame
    {
        int slot;
        bool replaced;
    };
    // Slot 1 was written above in a frame that has not completed. Slots 2, 3 and 0 have had no
    // write since the fill and are used as they are; when the ring returns to slot 1, its stamp is
    // still outstanding and its buffer is swapped.
    const Frame frames[] = {{2, false}, {3, false}, {0, false}, {1, true}};
    for (const Frame& f : frames)
    {
        // The frame moves on without its buffer completing.
        AdvanceMetalFrameCounter();
        // The replacement expected for slot 1 rests on this: were a frame to complete in between,
        // the slot would count as free and be written in place.
        ASSERT_EQ(GetMetalCompletedFrame(), 0);
        mtl::Buffer* before = state->GetSlot(f.slot).buffer;
        // Marks the slot with its own number ahead of the write. When slot 1 is replaced, its new
        // buffer must start with that 1, which shows that the old contents were copied. A write
        // may cover just part of a buffer, so the rest has to survive the swap.
        std::memset(before->contents(), f.slot, 4);
        device->BeginBufferWrite(buffer, 0, 4);
        EXPECT_EQ(state->GetCurrentSlot(), f.slot);
        EXPECT_EQ(state->GetCurrentBuffer() != before, f.replaced) << f.slot;
        EXPECT_EQ(static_cast<uint8_t*>(state->GetCurrentBuffer()->contents())[0], f.slot) << "copied";
        EXPECT_EQ(state->GetSlot(f.slot).stamp, GetMetalFrameCounter());
    }

    // Usage 1 or 2 refilled with the same size: copied into all four;
    // another size: all four new; usage 0: slots 1-3 freed, slot 0 current.
    mtl::Buffer* slots[4];
    // Keeps the four buffer pointers, to tell a refill in place from one that makes new buffers.
    for (int i = 0; i < 4; ++i)
        slots[i] = state->GetSlot(i).buffer;
    std::vector<uint8_t> other(64, 9);
    device->FillBuffer(buffer, 2, 0, other.size(), other.data(), 0);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(state->GetSlot(i).buffer, slots[i]);
        // The last byte is checked, so a copy that stopped short of the full 64 would fail.
        EXPECT_EQ(static_cast<uint8_t*>(slots[i]->contents())[63], 9);
    }
    device->FillBuffer(buffer, 2, 0, 32, other.data(), 0);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NE(state->GetSlot(i).buffer, nullptr);
        // The length is what tells the new buffers from the old ones here; an address would not,
        // as a new object may be placed where a freed one was.
        EXPECT_EQ(state->GetSlot(i).buffer->length(), 32u);
    }
    EXPECT_EQ(buffer->GetSize(), 32u);
    device->FillBuffer(buffer, 0, 0, 32, other.data(), 0);
    // Usage 0 turns the ring off. Slot 0 has to be current afterwards, whichever slot the last
    // write used, because the other three no longer have a buffer.
    EXPECT_FALSE(state->IsMultiBuffered());
    EXPECT_EQ(state->GetCurrentSlot(), 0);
    EXPECT_NE(state->GetSlot(0).buffer, nullptr);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(state->GetSlot(i).buffer, nullptr);
    device->FreeBuffer(buffer);
}

// With a record file the device's buffer uploads go into the record: a
// fill that makes buffers (with the bytes), a refill in place and the bytes a
// write says it wrote, each with its size and hash.
TEST_F(MetalDeviceTest, WithARecordFileBufferFillsAndWritesAreRecordedAsUploads)
{
    const std::string path = ::testing::TempDir() + "quarn-metal-upload-record.txt";
    // Set before the first frame starts, so the uploads and the commit below all fall while the
    // record is on.
    device->SetRecordPath(path);
    ASSERT_TRUE(device->GetMetalDevice()->recordsUploads());
    StartFirstFrame();
    IndexBuffer* buffer = device->NewIndexBuffer();
    std::vector<uint8_t> first(16, 3), second(16, 5);
    device->FillBuffer(buffer, 0, 0, first.size(), first.data(), 0);   // one new buffer
    device->FillBuffer(buffer, 2, 0, first.size(), first.data(), 0);   // four new slots
    device->FillBuffer(buffer, 2, 0, second.size(), second.data(), 0); // refilled in place
    uint8_t* written = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 4, 8));
    ASSERT_NE(written, nullptr);
    const uint8_t six[6] = {9, 8, 7, 6, 5, 4};
    std::memcpy(written, six, sizeof(six));
    // The write asked for 8 bytes but reports 6. The record takes the reported count, hence offset
    // 4 and 6 bytes in the check below.
    device->FinishBufferWrite(buffer, sizeof(six));
    device->BeginBufferWrite(buffer, 0, 8);
    device->FinishBufferWrite(buffer, 0);  // nothing written, nothing noted
    device->CommitCommandBuffer(true);
    device->FreeBuffer(buffer);
    // An empty path ends recording. This comes before the file is opened for reading, so the lines
    // are complete by then.
    device->SetRecordPath("");
    EXPECT_FALSE(device->GetMetalDevice()->recordsUploads()) << "off without a file";

    std::vector<std::string> lines;
    {
        FILE* file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        char line[512];
        while (std::fgets(line, sizeof(line), file) != nullptr)
            lines.push_back(std::string(line, std::strcspn(line, "\n")));
        std::fclose(file);
    }
    // Removed ahead of the checks, so that a failed one does not leave the file behind.
    std::remove(path.c_str());
    const std::string hashFirst = mtl::FormatContentHash(mtl::ContentHash(first.data(), first.size()));
    const std::string hashSecond = mtl::FormatContentHash(mtl::ContentHash(second.data(), second.size()));
    // One buffer from the usage 0 fill and four from the change to usage 2, five in all. They were
    // given the same 16 bytes, so the next line finds one hash five times.
    EXPECT_EQ(CountLines(lines, "upload newBufferWithBytes: "), 5);
    EXPECT_EQ(CountLines(lines, " length: 16 hash: " + hashFirst), 5);
    // Four slots refilled in place and one reported write make five; the write finished with 0
    // bytes adds no line.
    EXPECT_EQ(CountLines(lines, "upload contents: "), 5);
    EXPECT_EQ(CountLines(lines, " offset: 0 bytes: 16 hash: " + hashSecond), 4) << "every slot refilled";
    EXPECT_EQ(CountLines(lines, " offset: 4 bytes: 6 hash: " + mtl::FormatContentHash(mtl::ContentHash(six, 6))), 1);
    ASSERT_FALSE(lines.empty());
    // Freeing the buffer and ending the record come after the commit and must not add lines of
    // their own.
    EXPECT_EQ(lines.back(), "commit and wait");
}

// Constants a frame wrote where no draw reads them (a pass applied for a
// draw that was then skipped) are in the record too: each commit names
// every ring buffer of its frame whole, and none of an earlier frame.
TEST_F(MetalDeviceTest, WithARecordFileEachFrameRecordsItsConstantRingBuffersWhole)
{
    const std::string path = ::testing::TempDir() + "quarn-metal-ring-record.txt";
    device->SetRecordPath(path);
    std::vector<std::string> hashes;
    std::vector<std::string> names;
    for (int frame = 0; frame < 2; ++frame)
    {
        if (frame == 0)
            StartFirstFrame();
        else
            device->BeginNextFrame(shell.color, shell.depth);
        ConstantBufferRingMetal& ring = device->GetConstantRing();
        mtl::Buffer* buffer = ring.GetCurrentBuffer();
        ASSERT_NE(buffer, nullptr);
        uint8_t* bytes = static_cast<uint8_t*>(buffer->contents());
        // The first byte differs between the frames, 7 and then 8, which gives each its own hash.
        // The 9 in the last byte makes the hash depend on the far end, so a record that covered
        // just the used part would not match.
        bytes[0] = static_cast<uint8_t>(7 + frame);
        bytes[ConstantBufferRingMetal::kBufferBytes - 1] = 9;
        names.push_back(buffer->name());
        // Hashed before CommitFrame, while the buffer still belongs to this frame; the commit then
        // records the same bytes.
        hashes.push_back(mtl::FormatContentHash(mtl::ContentHash(bytes, buffer->length())));
        device->CommitFrame();
    }
    device->SetRecordPath("");
    // Were both frames to use the same buffer, the counts below could not show that an earlier
    // frame's buffer is left out.
    ASSERT_NE(names[0], names[1]) << "each frame fills the next buffer of the ring";

    std::vector<std::string> lines;
    {
        FILE* file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        char line[512];
        while (std::fgets(line, sizeof(line), file) != nullptr)
            lines.push_back(std::string(line, std::strcspn(line, "\n")));
        std::fclose(file);
    }
    std::remove(path.c_str());
    const std::string whole = " offset: 0 bytes: " + std::to_string(ConstantBufferRingMetal::kBufferBytes) + " hash: ";
    // If the second commit listed the first frame's buffer again, there would be three such lines.
    EXPECT_EQ(CountLines(lines, whole), 2) << "one buffer a frame, the earlier frame's not again";
    EXPECT_EQ(CountLines(lines, whole + hashes[0]), 1);
    EXPECT_EQ(CountLines(lines, whole + hashes[1]), 1);
    EXPECT_EQ(CountLines(lines, "commit"), 2);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "commit");
}

TEST_F(MetalDeviceTest, TheDynamicVBOIsAGenericOneWithBuffers)
{
    DynamicVBO* vbo = device->GetOrCreateDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    // The cast is unchecked, so it relies on the Metal device making its dynamic vertex buffer as
    // a GenericDynamicVBO.
    EXPECT_EQ(static_cast<GenericDynamicVBO*>(vbo)->GetUsageMode(), 2u);
}
}  // namespace

namespace
{
TEST(MetalBackend_Record, WrittenRecordsNameObjectsByFirstAppearanceClassByClass)
{
    // One object serves the whole table, so numbers given in one row hold in the next and the
    // order of the rows matters.
    MetalRecordNames names;
    struct Case
    {
        const char* line;
        const char* renamed;
    };
    // Buffer 281 becomes 1 in the first row. In the third row 17 is new and becomes 2, while 281
    // further along the same line is still 1. Texture 90 becomes 1 too, as each class counts for
    // itself. A class name with no number after it is left alone.
    const Case cases[] = {
        {"setVertexBuffer: MTLBuffer#281 offset: 0 atIndex: 1", "setVertexBuffer: MTLBuffer#1 offset: 0 atIndex: 1"},
        {"setFragmentTexture: MTLTexture#90 atIndex: 0", "setFragmentTexture: MTLTexture#1 atIndex: 0"},
        {"drawIndexedPrimitives: 3 indexBuffer: MTLBuffer#17 and MTLBuffer#281",
         "drawIndexedPrimitives: 3 indexBuffer: MTLBuffer#2 and MTLBuffer#1"},
        {"MTLRenderPassDescriptor#5 -> MTLRenderCommandEncoder#6", "MTLRenderPassDescriptor#1 -> MTLRenderCommandEncoder#1"},
        {"no objects, MTL alone, MTLBuffer# without a number", "no objects, MTL alone, MTLBuffer# without a number"},
        {"setFragmentTexture: MTLTexture#90", "setFragmentTexture: MTLTexture#1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names.Rename(c.line), c.renamed) << c.line;
}

// Uploads waiting for the same call are written resource by resource in the
// order of what the resources are, so the same resources made in another
// order give the same written record; a missing or different upload, a
// resource's own uploads in another order, an upload moved past a call, or
// a call binding another resource still differ.
TEST(MetalBackend_Record, WrittenRecordsPutEachRunOfUploadsInTheOrderOfWhatTheyUpload)
{
    using Lines = std::vector<std::string>;
    // These are the parts of an upload line after the object's name. Checker and other differ in
    // their hash alone, so the hash has to take part in the ordering.
    const std::string button = " level: 0 slice: 0 region: (0, 0, 0, 8, 8, 1) bytes: 256 hash: 8cdb02a79cf19d65";
    const std::string checker = " level: 0 slice: 0 region: (0, 0, 0, 16, 16, 1) bytes: 1024 hash: 943b25018bafbd25";
    const std::string other = " level: 0 slice: 0 region: (0, 0, 0, 16, 16, 1) bytes: 1024 hash: c706ef05c30ff377";
    auto upload = [](int texture, const std::string& rest) {
        return "upload replaceRegion: MTLTexture#" + std::to_string(texture) + rest;
    };
    auto bind = [](int texture, int index) {
        return "setFragmentTexture: MTLTexture#" + std::to_string(texture) + " atIndex: " + std::to_string(index);
    };
    // The loaded button texture made first, then the two generated outputs.
    const Lines loadedFirst = {upload(47, button), "label MTLTexture#47: SampleButtonTexture", upload(48, checker),
                               upload(49, other), "upload newBufferWithBytes: MTLBuffer#7 length: 12 hash: 01",
                               "label MTLBuffer#7: Quad", "enqueue", bind(47, 0), bind(48, 1), bind(49, 2),
                               "setVertexBuffer: MTLBuffer#7 offset: 0 atIndex: 0"};
    // A record to be compared with loadedFirst, and whether the two should come out the same once
    // written.
    struct Case
    {
        const char* what;
        Lines record;
        bool alike;
    };
    // The first two cases change the order in which resources are made, and with it their raw
    // numbers, but not what is drawn. The remaining five change something a reader of the record
    // should notice, so sorting must not hide it.
    const Case cases[] = {
        {"the outputs delivered before the button texture is made",
         {upload(47, checker), upload(48, other), "upload newBufferWithBytes: MTLBuffer#7 length: 12 hash: 01",
          upload(49, button), "label MTLBuffer#7: Quad", "label MTLTexture#49: SampleButtonTexture", "enqueue",
          bind(49, 0), bind(47, 1), bind(48, 2), "setVertexBuffer: MTLBuffer#7 offset: 0 atIndex: 0"},
         true},
        {"the two outputs made in the other order",
         {upload(47, button), "label MTLTexture#47: SampleButtonTexture", upload(48, other), upload(49, checker),
          "upload newBufferWithBytes: MTLBuffer#7 length: 12 hash: 01", "label MTLBuffer#7: Quad", "enqueue",
          bind(47, 0), bind(49, 1), bind(48, 2), "setVertexBuffer: MTLBuffer#7 offset: 0 atIndex: 0"},
         true},
        {"an upload missing",
         {upload(47, button), "label MTLTexture#47: SampleButtonTexture", upload(48, checker),
          "upload newBufferWithBytes: MTLBuffer#7 length: 12 hash: 01", "label MTLBuffer#7: Quad", "enqueue",
          bind(47, 0), bind(48, 1), bind(48, 2), "setVertexBuffer: MTLBuffer#7 offset: 0 atIndex: 0"},
         false},
        {"other pixels",
         {upload(47, button), "label MTLTexture#47: SampleButtonTexture", upload(48, checker), upload(49, button),
          "upload newBufferWithBytes: MTLBuffer#7 length: 12 hash: 01", "label MTLBuffer#7: Quad", "enqueue",
          bind(47, 0), bind(48, 1), bind(49, 2), "setVertexBuffer: MTLBuffer#7 offset: 0 atIndex: 0"},
         false},
        {"another label",
         {upload(47, button), "label MTLTexture#47: SampleButton", upload(48, checker), upload(49, other),
          "upload newBufferWithBytes: MTLBuffer#7 length: 12 hash: 01", "label MTLBuffer#7: Quad", "enqueue",
          bind(47, 0), bind(48, 1), bind(49, 2), "setVertexBuffer: MTLBuffer#7 offset: 0 atIndex: 0"},
         false},
        {"another texture bound",
         {upload(47, button), "label MTLTexture#47: SampleButtonTexture", upload(48, checker), upload(49, other),
          "upload newBufferWithBytes: MTLBuffer#7 length: 12 hash: 01", "label MTLBuffer#7: Quad", "enqueue",
          bind(48, 0), bind(47, 1), bind(49, 2), "setVertexBuffer: MTLBuffer#7 offset: 0 atIndex: 0"},
         false},
        {"an upload moved past a call",
         {upload(47, button), "label MTLTexture#47: SampleButtonTexture", upload(48, checker),
          "upload newBufferWithBytes: MTLBuffer#7 length: 12 hash: 01", "label MTLBuffer#7: Quad", "enqueue",
          upload(49, other), bind(47, 0), bind(48, 1), bind(49, 2), "setVertexBuffer: MTLBuffer#7 offset: 0 atIndex: 0"},
         false},
    };
    // Each record gets a new MetalRecordNames. A shared one would remember numbers and labels from
    // the record before, and equal records would come out different.
    const Lines expected = MetalRecordNames().RenameRecord(loadedFirst);
    for (const Case& c : cases)
    {
        const Lines written = MetalRecordNames().RenameRecord(c.record);
        // Checks both directions: records that should be alike have to match, and the others must
        // not.
        EXPECT_EQ(c.alike, written == expected) << c.what;
    }

    // The written order: unlabelled resources first (by their first upload),
    // then by label; each run renumbered by first appearance.
    const Lines written = {
        "upload replaceRegion: MTLTexture#1" + checker,
        "upload replaceRegion: MTLTexture#2" + other,
        "upload newBufferWithBytes: MTLBuffer#1 length: 12 hash: 01",
        "label MTLBuffer#1: Quad",
        "upload replaceRegion: MTLTexture#3" + button,
        "label MTLTexture#3: SampleButtonTexture",
        "enqueue",
        "setFragmentTexture: MTLTexture#3 atIndex: 0",
        "setFragmentTexture: MTLTexture#1 atIndex: 1",
        "setFragmentTexture: MTLTexture#2 atIndex: 2",
        "setVertexBuffer: MTLBuffer#1 offset: 0 atIndex: 0",
    };
    // Textures 48 and 49 have no label and go first; their lines differ at the hash, 943b before
    // c706, so they become 1 and 2. Then Quad sorts before SampleButtonTexture, and texture 47
    // becomes 3. The bindings after enqueue keep their places and just take the new numbers.
    EXPECT_EQ(expected, written);

    // A resource's own uploads keep their order (the later one is what its
    // readers see), and a label given in an earlier run still orders it.
    MetalRecordNames names;
    // This run gives texture 5 the number 1 and the label Zebra, and the same object is then used
    // for the next run, which depends on both.
    const Lines first = names.RenameRecord({upload(5, other), "label MTLTexture#5: Zebra", "enqueue", bind(5, 0)});
    EXPECT_EQ(first[1], "label MTLTexture#1: Zebra");
    // Textures 5 and 6 start with the same upload, so the remembered label decides: 6 has none and
    // goes first as number 2, while 5 keeps number 1 and follows. Its checker upload stays ahead
    // of its other upload, since swapping them would change what the texture finally holds.
    const Lines again = names.RenameRecord({upload(5, checker), upload(6, checker), upload(5, other), "commit"});
    const Lines againWritten = {"upload replaceRegion: MTLTexture#2" + checker,
                                "upload replaceRegion: MTLTexture#1" + checker,
                                "upload replaceRegion: MTLTexture#1" + other, "commit"};
    EXPECT_EQ(again, againWritten);
}
}  // namespace
