/*
 * These tests pin down the exact log text, the object names, the nesting depth and the scripting
 * of the recording device. Each one drives a fresh device, so numbering starts at 1 and the log
 * starts empty. Most compare whole lists of call texts, so a change to a text form or an
 * additional logged operation shows up here first.
 */
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

#include <gtest/gtest.h>

// Covers the plain value forms: integers, flags, floats, a boolean, a colour, and a rectangle as a
// result. The whole list is compared, so it also proves that construction logs nothing.
TEST(GfxDevice_RecordingDevice, LogsSlotNameArgumentsAndResults)
{
    RecordingGfxDevice device;
    device.SetViewportRect(0, 0, 64, 32);
    // The two flags combine to 3 in the log, and 1.0f prints as "1" because floats use their
    // shortest form.
    device.ClearTarget(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.25f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    device.SetFlipProjectionY(true);
    device.SetDepthBiasOffset(-1.5f, 0.1f);
    device.CountPassSetup();
    const RectInt viewport = device.GetViewportRect();
    EXPECT_EQ(RectInt(0, 0, 64, 32), viewport);

    EXPECT_EQ((std::vector<std::string>{
                  "SetViewportRect(0, 0, 64, 32)",
                  "ClearTarget(3, (0.25, 0.5, 1, 1), 1, 0)",
                  "SetFlipProjectionY(true)",
                  "SetDepthBiasOffset(-1.5, 0.1)",
                  "CountPassSetup()",
                  "GetViewportRect() -> (0, 0, 64, 32)",
              }),
              device.GetCallTexts());
    // The reference stays valid because the queries below only read the log; another logged
    // operation could move the entry.
    const RecordedGfxCall& first = device.GetCalls()[0];
    EXPECT_EQ(kGfxOp_SetViewportRect, first.slot);
    EXPECT_STREQ("SetViewportRect", first.name);
    EXPECT_EQ(0, first.depth);
    ASSERT_EQ(4u, first.arguments.size());
    // Argument 2 is the width, after the two zero coordinates.
    EXPECT_EQ("64", first.arguments[2].text);
    EXPECT_EQ(1, device.CountCalls(kGfxOp_CountPassSetup));
    EXPECT_EQ((std::vector<std::string>{"SetViewportRect", "ClearTarget", "SetFlipProjectionY", "SetDepthBiasOffset",
                                        "CountPassSetup", "GetViewportRect"}),
              device.GetCallNames());
}

TEST(GfxDevice_RecordingDevice, NamesTheObjectsItMakesInOrderOfCreation)
{
    RecordingGfxDevice device;
    VertexBuffer* vb = device.NewVertexBuffer();
    IndexBuffer* ib = device.NewIndexBuffer();
    GfxBlendStateDesc blendDesc = {};
    blendDesc.renderTargetWriteMask = 15;
    const DeviceBlendState* blend = device.MakeBlendStateObject(blendDesc);
    // An equal description yields the same object, so both log lines must end in blend1 and not go
    // on to blend2.
    const DeviceBlendState* sameBlend = device.MakeBlendStateObject(blendDesc);
    EXPECT_EQ(blend, sameBlend);
    device.BindBlendState(blend);
    VertexChannelLayout layout = {};
    // Only dimension is non-zero, which is enough to make the channel present in the printed
    // layout.
    layout.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device.LookupVertexLayout(layout);
    ShaderChannelBindings bindings;
    // Channel 0 on slot 0 sets bit 0 in both masks, which gives "slots 0x1, channels 0x1" in the
    // draw call.
    bindings.Bind(kShaderChannelVertex, 0);
    const GfxVertexStream stream = {vb, 12, 0};
    const GfxDrawRange range = {kPrimitiveTriangles, 0, 3, 0, 0, 3, 0, 0};
    // Both arrays have a count of 1 and must print their contents, with the stream's buffer shown
    // by name.
    device.DrawFromBuffers(ib, &stream, 1, &range, 1, declaration, bindings);
    const GfxTextureBinding textures[2] = {{0, 0, 11}, {1, 0, 12}};
    device.BindTextureUnits(kShaderStageFragment, 2, textures);
    device.FreeBuffer(vb);

    EXPECT_EQ((std::vector<std::string>{
                  "NewVertexBuffer() -> vb1",
                  "NewIndexBuffer() -> ib1",
                  "MakeBlendStateObject({mask 15, src 0, dst 0, srcAlpha 0, dstAlpha 0, op 0, opAlpha 0, alphaToMask 0}) -> blend1",
                  "MakeBlendStateObject({mask 15, src 0, dst 0, srcAlpha 0, dstAlpha 0, op 0, opAlpha 0, alphaToMask 0}) -> blend1",
                  "BindBlendState(blend1)",
                  "LookupVertexLayout({0:0/0/0/3}) -> decl1",
                  "DrawFromBuffers(ib1, [(vb1, 12)], 1, [(0, 0, 3, 0, 0, 3, 0)], 1, decl1, {slots 0x1, channels 0x1})",
                  "BindTextureUnits(1, 2, [(0, 0, 11), (1, 0, 12)])",
                  "FreeBuffer(vb1)",
              }),
              device.GetCallTexts());
    // Replacing an array's text with its contents must leave the raw address in place, as the
    // check on the stream argument shows.
    EXPECT_EQ(static_cast<const void*>(vb), device.GetCallsTo(kGfxOp_FreeBuffer)[0]->arguments[0].pointer);
    EXPECT_EQ(static_cast<const void*>(&stream), device.GetCallsTo(kGfxOp_DrawFromBuffers)[0]->arguments[1].pointer);
    // vb is only a lookup key here; the freed buffer is not accessed.
    EXPECT_EQ("", device.GetObjectName(vb)) << "a freed buffer's name is dropped";

    // A new buffer gets the next name even at a reused address.
    VertexBuffer* again = device.NewVertexBuffer();
    EXPECT_EQ("vb2", device.GetObjectName(again));
    device.FreeBuffer(again);
    device.FreeBuffer(ib);
}

// ShowFrameWithParams falls back on ShowFrame in the null device. That inner call is virtual, so
// it comes back through the recorder and is logged at depth 1.
TEST(GfxDevice_RecordingDevice, CallsMadeByBaseBehavioursAreOneLevelDeeper)
{
    RecordingGfxDevice device;
    device.ShowFrameWithParams(nullptr);
    EXPECT_EQ(std::vector<std::string>{"ShowFrameWithParams(null)"}, device.GetCallTexts());
    EXPECT_EQ((std::vector<std::string>{"ShowFrameWithParams(null)", "ShowFrame()"}), device.GetCallTexts(1));
    EXPECT_EQ(1, device.GetCalls()[1].depth);
    EXPECT_EQ(0, device.CountCalls(kGfxOp_ShowFrame)) << "CountCalls counts top-level calls";
    // The present count shows that the nested call also reached the null device, once.
    EXPECT_EQ(1, device.GetPresentCount());
}

TEST(GfxDevice_RecordingDevice, ScriptsReplaceResultsAndStillLog)
{
    RecordingGfxDevice device;
    int checks = 0;
    // checks is captured by reference and counts how often the script really runs, which must be
    // once for each logged call.
    device.scripts.IsValidState = [&checks] {
        ++checks;
        return false;
    };
    device.scripts.GetBoundTargetWidth = [] { return 1920; };
    EXPECT_FALSE(device.IsValidState());
    EXPECT_FALSE(device.IsValidState());
    EXPECT_EQ(2, checks);
    EXPECT_EQ(1920, device.GetBoundTargetWidth());
    // Asking for depth 1 also shows that the scripted calls led to no nested operations.
    EXPECT_EQ((std::vector<std::string>{"IsValidState() -> false", "IsValidState() -> false",
                                        "GetBoundTargetWidth() -> 1920"}),
              device.GetCallTexts(1));

    // Assigning nullptr empties the std::function, which the device treats as no script.
    device.scripts.IsValidState = nullptr;
    EXPECT_TRUE(device.IsValidState()) << "without a script the null device answers";

    // A script of a void operation replaces the behaviour: nothing reaches the
    // null device's frame flag.
    device.scripts.StartFrame = [] {};
    device.StartFrame();
    EXPECT_FALSE(device.IsInsideFrame());
}

TEST(GfxDevice_RecordingDevice, ReferenceArgumentsKeepTheirAddresses)
{
    RecordingGfxDevice device;
    const uint8_t pixels[16] = {};
    device.LoadTexture2D(11, 2, pixels, sizeof(pixels), 2, 2, 4, 1, 1, 0, 0);
    const RecordedGfxCall* load = device.GetCallsTo(kGfxOp_LoadTexture2D)[0];
    // The pixel array was not made by the device, so it prints as "ptr", and sizeof(pixels) gives
    // the 16 after it.
    EXPECT_EQ("LoadTexture2D(11, 2, ptr, 16, 2, 2, 4, 1, 1, 0, 0)", load->ToString());
    // load has to be read before the next operation is logged, since a new entry may move the
    // older ones.
    EXPECT_EQ(static_cast<const void*>(pixels), load->arguments[2].pointer) << "no-copy uploads can be checked";

    Matrix4x4f model;
    model.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    device.SetModelMatrix(model);
    const RecordedGfxCall* set = device.GetCallsTo(kGfxOp_SetModelMatrix)[0];
    // The translation (1, 2, 3) lands in elements 12 to 14, which fixes the column-major order of
    // the text.
    EXPECT_EQ("SetModelMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})", set->ToString());
    EXPECT_EQ(static_cast<const void*>(&model), set->arguments[0].pointer);
}

// Pausing stops only the log. Both CountPassSetup calls reach the null device's counters, while
// just the second leaves an entry.
TEST(GfxDevice_RecordingDevice, LoggingCanBePaused)
{
    RecordingGfxDevice device;
    device.SetRecording(false);
    device.CountPassSetup();
    device.SetRecording(true);
    device.CountPassSetup();
    EXPECT_EQ(1u, device.GetCalls().size());
    EXPECT_EQ(2u, device.GetStats().GetDrawCounters().setPassCalls);
    device.ClearCalls();
    EXPECT_TRUE(device.GetCalls().empty());
    // Clearing the log leaves the object names alone, so the screen surface is still known.
    EXPECT_EQ("backColor", device.GetObjectName(device.GfxDevice::GetScreenColorSurface()));
}
