/*
 * Records commands into a buffer, walks it with Prepare and then Execute on the recording device,
 * and checks the device calls, global properties, temporaries and log messages that result. The
 * two larger tests are tables: each row records its own stream into the fixture's one buffer,
 * which is emptied between rows. One test damages streams to see where a walk stops, and the last
 * two cover the property-only walk at the end of a shadow map and the references held by event
 * lists. Messages logged once and the native event list are process-wide, so they are reset before
 * they are checked.
 */
#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopTestSupport.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

namespace
{
using forwardtest::LitPass;

// The callback is registered as a plain function with no object to write to, so the event IDs it
// receives land in this global. SetUp and the first table's loop empty it, or events of an earlier
// case would be compared too.
std::vector<int> g_NativeEvents;
void RecordNativeEvent(int eventID)
{
    g_NativeEvents.push_back(eventID);
}

int32_t NameID(const char* name)
{
    return FastPropertyName(name).index;
}

// Sets the name and leaves the rest of the reference at its defaults; Builtin below does the same
// with the type. A reference with neither set is accepted as well: the camera target case passes
// one and expects no message for it.
RenderTargetRef Named(const char* name)
{
    RenderTargetRef ref;
    ref.nameID = NameID(name);
    return ref;
}

RenderTargetRef Builtin(int32_t type)
{
    RenderTargetRef ref;
    ref.builtinType = type;
    return ref;
}

// Owns one buffer per test, along with the temporary texture pool that the buffer's temporaries
// are drawn from. Tests record through the recorder member and call Run to walk the stream.
class RenderLoops_CommandBuffer : public forwardtest::ForwardLoopTest
{
protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
        TempRenderTexturePool::Create();
        // A message that is logged once stays silent for the rest of the process, so without this
        // a test would miss a warning that an earlier one had already caused.
        ClearLogOnceMessages();
        g_NativeEvents.clear();
    }
    void TearDown() override
    {
        // Temporaries belong to the pool, so they go back before the buffer is deleted and before
        // the pool is destroyed. The base class comes last because the environment must outlast
        // both.
        buffer->ReleaseTemporaries();
        buffer->ReleaseAndDelete();
        TempRenderTexturePool::Destroy();
        ForwardLoopTest::TearDown();
    }

public:
    // Both walks over a fresh queue; the warnings they logged.
    std::vector<std::string> Run()
    {
        // The capture opens before Prepare, so messages of either walk are collected in the order
        // they were logged. The texts are copied out because the entries belong to the capture,
        // which ends with this call.
        LogCapture capture;
        RenderNodeQueue queue(kMemTempAlloc);
        ShaderPassContext& context = *GetGlobalShaderPassContext();
        buffer->Prepare(context, queue);
        buffer->Execute(context, queue);
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : capture.Entries())
            messages.push_back(entry.message);
        return messages;
    }

    RecordingGfxDevice& Device() { return m_Env->Device(); }
    const ShaderPropertySheet& Globals() { return GetGlobalShaderPassContext()->properties; }

    // A material of a shader of three passes; its instance ID.
    int32_t ThreePassMaterial()
    {
        // LitPass is repeated three times so that the number of draws tells "every pass" apart
        // from "one pass". The instance ID is returned since draw commands name their material by
        // ID; 0 means that the material could not be made.
        SharedMaterialData* data = MakeMaterial("Shader \"Test/Three\" {\n SubShader {\n" + LitPass("Always") +
                                                LitPass("Always") + LitPass("Always") + " }\n Fallback Off\n}\n");
        return data != nullptr ? m_Materials.back()->material->GetInstanceID() : 0;
    }

    // Must stay declared above recorder, whose initialiser dereferences it. Members are
    // initialised in the order of their declaration.
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    CommandBufferRecorder recorder{*buffer};
};

TEST_F(RenderLoops_CommandBuffer, EachKindWalkedOnTheRecordingDevice)
{
    const int32_t material = ThreePassMaterial();
    ASSERT_NE(material, 0);
    // Registered after the ASSERT above, which would otherwise leave the test with the callback
    // still in place.
    const uint32_t callback = RegisterRenderEventCallback(RecordNativeEvent);
    struct Case
    {
        const char* name;
        // Record only fills the stream; nothing reaches the device until Run. Rows that need the
        // material or the callback capture its ID by value.
        std::function<void(CommandBufferRecorder&)> record;
        // What the walk must show: device calls counted and messages.
        std::function<void(RenderLoops_CommandBuffer&, const std::vector<std::string>&)> check;
    };
    const Matrix4x4f identity = Matrix4x4f::identity;
    const Case cases[] = {
        {"an empty buffer does nothing and logs nothing", [](CommandBufferRecorder&) {},
         [](RenderLoops_CommandBuffer& t, const std::vector<std::string>& messages) {
             EXPECT_TRUE(messages.empty());
             EXPECT_TRUE(t.Device().GetCalls().empty());
         }},
        {"global values",
         [](CommandBufferRecorder& r) {
             r.SetFloat(NameID("_CBFloat"), 2.5f);
             r.SetVector(NameID("_CBVector"), Vector4f(1, 2, 3, 4));
             Matrix4x4f m;
             m.SetScale(Vector3f(2, 3, 4));
             r.SetMatrix(NameID("_CBMatrix"), m);
             const float values[3] = {1, 2, 3};
             r.SetFloatArray(NameID("_CBFloats"), values, 3);
             r.NoOp(7);
         },
         [](RenderLoops_CommandBuffer& t, const std::vector<std::string>& messages) {
             EXPECT_TRUE(messages.empty());
             const ShaderPropertySheet& g = t.Globals();
             EXPECT_EQ(g.GetFloatAt(g.FindPropertyIndex(FastPropertyName("_CBFloat"), kShaderPropFloat)), 2.5f);
             EXPECT_EQ(g.GetVectorAt(g.FindPropertyIndex(FastPropertyName("_CBVector"), kShaderPropVector)),
                       Vector4f(1, 2, 3, 4));
             EXPECT_GE(g.FindPropertyIndex(FastPropertyName("_CBMatrix"), kShaderPropMatrix), 0);
             // The array is looked up as a float property, the same type as a single float, and
             // only its presence is checked.
             EXPECT_GE(g.FindPropertyIndex(FastPropertyName("_CBFloats"), kShaderPropFloat), 0);
         }},
        {"clear", [](CommandBufferRecorder& r) { r.Clear(7, ColorRGBAf(0, 0, 1, 1), 1.0f, 0); },
         [](RenderLoops_CommandBuffer& t, const std::vector<std::string>&) {
             EXPECT_EQ(t.Device().CountCalls(kGfxOp_ClearTarget), 1);
         }},
        {"two temporaries of one name: two textures, the name finds the first",
         [](CommandBufferRecorder& r) {
             r.CreateTemporaryTarget(NameID("_CBTemp"), 16, 16, kRTFormatARGB32, kDepthFormatNone);
             r.CreateTemporaryTarget(NameID("_CBTemp"), 8, 8, kRTFormatARGB32, kDepthFormatNone);
             // Both temporaries carry the name _CBTemp, 16 wide and then 8 wide. The lookup has to
             // yield the 16-wide one, so _CBSeen ends up with the texture ID of the first entry,
             // while the second still counts as in use in the pool.
             r.SetTextureFromTarget(NameID("_CBSeen"), Named("_CBTemp"));
         },
         [](RenderLoops_CommandBuffer& t, const std::vector<std::string>& messages) {
             EXPECT_TRUE(messages.empty());
             ASSERT_EQ(t.buffer->GetTemporaries().size(), 2u);
             RenderTexture* first = t.buffer->GetTemporaries()[0].texture;
             ASSERT_NE(first, nullptr);
             EXPECT_NE(first, t.buffer->GetTemporaries()[1].texture);
             EXPECT_EQ(first->GetWidth(), 16);
             const int offset = t.Globals().FindValueOffset(FastPropertyName("_CBSeen"), kShaderPropTexture);
             ASSERT_GE(offset, 0);
             EXPECT_EQ(t.Globals().GetTextureEntryAt(offset)->textureId, first->GetTextureID());
             EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 2u);
         }},
        {"a temporary that does not exist",
         [](CommandBufferRecorder& r) { r.SetRenderTarget(Named("_CBMissing")); },
         [](RenderLoops_CommandBuffer& t, const std::vector<std::string>& messages) {
             ASSERT_EQ(messages.size(), 1u);
             EXPECT_EQ(messages[0], "CommandBuffer: temporary render texture _CBMissing not found while executing "
                                    "Unnamed command buffer (SetRenderTarget)");
         }},
        {"the camera target without a camera target is the back buffer; type 3 is never found",
         [](CommandBufferRecorder& r) {
             // Of these three binds only the middle one fails: the camera target falls back to the
             // back buffer and the empty reference is accepted, so exactly one message is expected
             // and no render texture stays active.
             r.SetRenderTarget(Builtin(kBuiltinTargetCameraTarget));
             r.SetRenderTarget(Builtin(3));
             r.SetRenderTarget(RenderTargetRef{});
         },
         [](RenderLoops_CommandBuffer&, const std::vector<std::string>& messages) {
             ASSERT_EQ(messages.size(), 1u);
             EXPECT_EQ(messages[0], "CommandBuffer: built-in render texture type 3 not found while executing "
                                    "Unnamed command buffer (SetRenderTarget)");
             EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
         }},
        {"several targets with one missing bind nothing",
         [](CommandBufferRecorder& r) {
             r.CreateTemporaryTarget(NameID("_CBColor"), 8, 8, kRTFormatARGB32, kDepthFormatNone);
             // The first colour exists and the second does not. The bind is all or nothing: no
             // BindRenderTargets call may appear, not even for the colour that was found.
             const RenderTargetRef colors[2] = {Named("_CBColor"), Named("_CBAbsent")};
             r.SetMultipleRenderTargets(colors, 2, RenderTargetRef{});
         },
         [](RenderLoops_CommandBuffer& t, const std::vector<std::string>& messages) {
             EXPECT_EQ(messages.size(), 1u);
             EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
             EXPECT_EQ(t.Device().CountCalls(kGfxOp_BindRenderTargets), 0);
         }},
        {"every pass for -1, a message and nothing for -2",
         [material, identity](CommandBufferRecorder& r) {
             r.DrawProcedural(identity, material, -1, 0, 3, 1);
             r.DrawProcedural(identity, material, -2, 0, 3, 1);
             r.DrawProcedural(identity, material, 1, 0, 3, 1);
         },
         [](RenderLoops_CommandBuffer& t, const std::vector<std::string>& messages) {
             // Three passes for -1, none for -2 and one for pass 1 make 4 draws.
             EXPECT_EQ(t.Device().CountCalls(kGfxOp_DrawNullGeometry), 4);
             ASSERT_EQ(messages.size(), 1u);
             EXPECT_EQ(messages[0], "RenderingCommandBuffer: invalid pass index -2 in DrawProcedural");
             // One retained reference per recorded draw: the same material counts three times, and
             // the draw with the invalid pass is included.
             EXPECT_EQ(t.buffer->GetRetainedMaterialCount(), 3u);
         }},
        {"a renderer that does not exist draws nothing",
         [material](CommandBufferRecorder& r) { r.DrawRenderer(123456, material, 0, -1); },
         [](RenderLoops_CommandBuffer& t, const std::vector<std::string>& messages) {
             EXPECT_TRUE(messages.empty());
             EXPECT_EQ(t.buffer->GetRetainedMaterialCount(), 0u);
         }},
        {"a native event reaches its registered callback; an unknown one is skipped",
         [callback](CommandBufferRecorder& r) {
             r.NativeEvent(callback, 42);
             // No callback is registered under this ID, so 43 must not show up in the list, and
             // the skipped event accounts for the one message.
             r.NativeEvent(callback + 1000, 43);
         },
         [](RenderLoops_CommandBuffer&, const std::vector<std::string>& messages) {
             EXPECT_EQ(g_NativeEvents, std::vector<int>{42});
             EXPECT_EQ(messages.size(), 1u);
         }},
        {"shadow sampling on a target that is no shadow map changes nothing",
         [](CommandBufferRecorder& r) {
             r.CreateTemporaryTarget(NameID("_CBNotShadow"), 8, 8, kRTFormatARGB32, kDepthFormatNone, 1);
             r.SetShadowSampling(Named("_CBNotShadow"), 1);
         },
         [](RenderLoops_CommandBuffer& t, const std::vector<std::string>& messages) {
             EXPECT_TRUE(messages.empty());
             // The temporary was created with a last argument of 1, and its filter mode must still
             // read 1 afterwards. The command is dropped without a message because the target
             // holds colour, not a shadow map.
             ASSERT_NE(t.buffer->GetTemporaries()[0].texture, nullptr);
             EXPECT_EQ(t.buffer->GetTemporaries()[0].texture->GetFilterMode(), 1);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        buffer->ReleaseTemporaries();
        buffer->GetBytes().clear();
        // The count of draw nodes is kept beside the bytes, so clearing the stream does not reset
        // it.
        buffer->drawNodeCount = 0;
        ClearLogOnceMessages();
        g_NativeEvents.clear();
        c.record(recorder);
        // Cleared after recording and just before the walk, so the counts in check hold calls of
        // Prepare and Execute alone.
        Device().ClearCalls();
        const std::vector<std::string> messages = Run();
        c.check(*this, messages);
        // The walk puts the back buffer back and leaves the stencil flag.
        EXPECT_EQ(GetGlobalShaderPassContext()->bindStencilState, 1);
    }
    // Reached even when a check fails: an ASSERT inside a lambda returns from that lambda only,
    // and the loop goes on with the next case.
    UnregisterRenderEventCallback(callback);
}

TEST_F(RenderLoops_CommandBuffer, DamagedStreamsEndTheWalkWithOneMessage)
{
    // A stream of every kind without draws, cut at every length, and with
    // bad kinds and counts: each walk ends cleanly.
    CommandBufferRecorder& r = recorder;
    r.SetFloat(NameID("_CBA"), 1.0f);
    r.CreateTemporaryTarget(NameID("_CBT"), 4, 4, kRTFormatARGB32, kDepthFormatNone);
    r.SetRenderTarget(Named("_CBT"));
    r.Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    const Vector4f vectors[2] = {Vector4f(1, 1, 1, 1), Vector4f(2, 2, 2, 2)};
    r.SetVectorArray(NameID("_CBV"), vectors, 2);
    r.SetTextureFromTarget(NameID("_CBS"), Named("_CBT"));
    r.NoOp(1);
    const std::vector<uint8_t> whole(buffer->GetBytes().begin(), buffer->GetBytes().end());
    // The undamaged stream must walk without a message; otherwise the messages of the shortened
    // streams below would prove nothing.
    EXPECT_TRUE(Run().empty());

    for (size_t length = 1; length < whole.size(); ++length)
    {
        buffer->ReleaseTemporaries();
        // Each round starts again from the saved copy, since the previous round left the buffer
        // shortened. Messages are not required here: a cut that falls exactly between two commands
        // leaves a shorter but valid stream. When there are any, rfind with position 0 tests that
        // the text starts with the prefix.
        buffer->GetBytes().assign(whole.data(), whole.data() + length);
        ClearLogOnceMessages();
        const std::vector<std::string> messages = Run();
        for (const std::string& message : messages)
            EXPECT_EQ(message.rfind("Unknown RenderingCommandBuffer command: ", 0), 0u) << length << ": " << message;
    }

    struct Case
    {
        const char* name;
        std::function<void(CommandBufferRecorder&)> record;
        const char* message;
    };
    const Case cases[] = {
        {"kind 19 first", [](CommandBufferRecorder& rr) { rr.RawKind(19); },
         "Unknown RenderingCommandBuffer command: 19 (previous command: 19) in Unnamed command buffer"},
        {"a negative kind after a clear",
         [](CommandBufferRecorder& rr) {
             rr.Clear(1, ColorRGBAf(), 1.0f, 0);
             rr.RawKind(-3);
             // Follows the bad kind to show that the walk stops there: were it to go on, _CBAfter
             // would appear among the global properties, and the loop checks that it does not.
             rr.SetFloat(NameID("_CBAfter"), 1.0f);
         },
         "Unknown RenderingCommandBuffer command: -3 (previous command: 7) in Unnamed command buffer"},
        {"an array count past the end",
         [](CommandBufferRecorder& rr) {
             const float one = 1.0f;
             rr.SetFloatArray(NameID("_CBArr"), &one, 1);
             dynamic_array<uint8_t>& bytes = rr.GetBuffer().GetBytes();
             const int32_t huge = 1 << 28;
             // Byte 8 holds the element count, which is overwritten after recording. 1 << 28
             // floats would need 1 GiB of values where the stream holds a single one, so the walk
             // has to reject the count before it reads the array. The kind in front stays intact,
             // hence the 14 in the message.
             std::memcpy(bytes.data() + 8, &huge, 4);
         },
         "Unknown RenderingCommandBuffer command: 14 (previous command: 19) in Unnamed command buffer"},
        {"a draw beyond the reserved nodes",
         [material = ThreePassMaterial()](CommandBufferRecorder& rr) {
             rr.DrawRenderer(1, material, 0, -1);
             // Recording the draw reserved a node through this counter. Setting it back to 0
             // leaves a draw in the stream with no node for it, which has to end the walk just
             // like an unknown kind.
             rr.GetBuffer().drawNodeCount = 0;
         },
         "Unknown RenderingCommandBuffer command: 0 (previous command: 19) in Unnamed command buffer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        buffer->ReleaseTemporaries();
        buffer->GetBytes().clear();
        buffer->drawNodeCount = 0;
        ClearLogOnceMessages();
        c.record(recorder);
        const std::vector<std::string> messages = Run();
        // Must be an ASSERT, because the next check reads the first message.
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], c.message);
        EXPECT_LT(Globals().FindPropertyIndex(FastPropertyName("_CBAfter"), kShaderPropFloat), 0);
    }
}

TEST_F(RenderLoops_CommandBuffer, ShadowMapEndAppliesPropertiesOnlyWhenAllowed)
{
    recorder.SetFloat(NameID("_CBShadowEnd"), 3.0f);
    recorder.Clear(7, ColorRGBAf(), 1.0f, 0);
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    // A light's events are prepared before its shadow map is drawn.
    RenderNodeQueue queue(kMemTempAlloc);
    buffer->Prepare(context, queue);
    // Dropped after Prepare, so the clear count at the end covers just the two property walks.
    Device().ClearCalls();
    buffer->ExecutePropertyCommands(context);
    // Runs with runsAtShadowMapEnd still false: the call must leave the globals untouched. It also
    // shows that Prepare alone does not apply the float.
    EXPECT_LT(Globals().FindPropertyIndex(FastPropertyName("_CBShadowEnd"), kShaderPropFloat), 0);
    buffer->runsAtShadowMapEnd = true;
    buffer->ExecutePropertyCommands(context);
    EXPECT_GE(Globals().FindPropertyIndex(FastPropertyName("_CBShadowEnd"), kShaderPropFloat), 0);
    EXPECT_EQ(Device().CountCalls(kGfxOp_ClearTarget), 0) << "only property commands";
}

TEST_F(RenderLoops_CommandBuffer, EventListsHoldReferencesAndASnapshotIsIndependent)
{
    recorder.SetFloat(NameID("_CBSnap"), 1.0f);
    CommandBufferEventLists light(CommandBufferEventLists::kLightEventCount);
    light.Add(1, buffer);
    light.Add(7, buffer);  // out of range: ignored
    // One reference is the fixture's and one comes from the list at event 1. The rejected Add must
    // not take a third.
    EXPECT_EQ(buffer->GetRefCount(), 2);
    CommandBufferEventLists fresh(CommandBufferEventLists::kLightEventCount);
    fresh.CopySnapshot(light);
    // The new lists hold the original; the old ones a private copy.
    ASSERT_EQ(fresh.GetList(1).size(), 1u);
    EXPECT_EQ(fresh.GetList(1)[0], buffer);
    RenderingCommandBuffer* copy = light.GetList(1)[0];
    EXPECT_NE(copy, buffer);
    // Records through a second recorder, which appends to the same stream. The original grows by
    // one command while the copy keeps its old length, so the two do not share their bytes.
    CommandBufferRecorder(*buffer).SetFloat(NameID("_CBLater"), 2.0f);
    EXPECT_LT(copy->GetBytes().size(), buffer->GetBytes().size());
    light.RemoveAll();
    fresh.RemoveAll();
    // Only the fixture's own reference may remain, the one that TearDown gives up with
    // ReleaseAndDelete.
    EXPECT_EQ(buffer->GetRefCount(), 1);
}
}  // namespace
