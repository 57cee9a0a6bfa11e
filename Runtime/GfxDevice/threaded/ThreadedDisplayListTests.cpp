#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TexturePropertySource.h"

namespace
{
// ---------------------------------------------------------------------------
// Patch values

Matrix4x4f Scaled(float scale)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 0) = scale;
    return matrix;
}

ParamPatch Patch(int32_t index, int32_t nameID, uint16_t count, uint16_t value0 = 0, uint16_t value1 = 0)
{
    ParamPatch patch;
    patch.sourceIndex = index;
    patch.nameID = nameID;
    patch.offset = 0;
    patch.count = count;
    patch.value0 = value0;
    patch.value1 = value1;
    return patch;
}

std::vector<float> Floats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> floats(bytes.size() / 4);
    std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
    return floats;
}

std::vector<float> MatrixFloats(std::initializer_list<Matrix4x4f> matrices)
{
    std::vector<float> floats;
    for (const Matrix4x4f& matrix : matrices)
        floats.insert(floats.end(), matrix.m_Data, matrix.m_Data + 16);
    return floats;
}
}  // namespace

// Every kind of patch against one sheet built in code and a block of
// built-in values: found values copied, missing ones zero (identity for
// matrices), built-in names read the device's values.
TEST(GfxThreaded_DisplayListPatches, EachKindTakesItsValueFromTheSheetOrTheBuiltins)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(FastPropertyName(10), 2.5f);
    const float floats[3] = {1.0f, 2.0f, 3.0f};
    sheet.SetArray(FastPropertyName(11), kShaderPropFloat, floats, 4, 3);
    sheet.SetVector(FastPropertyName(20), Vector4f(1, 2, 3, 4));
    sheet.SetMatrix(FastPropertyName(30), Scaled(7.0f));
    sheet.SetTextureId(FastPropertyName(40), 77, 2);
    sheet.SetTextureId(FastPropertyName(41), 0, 3);
    int bufferOffset = -1;
    sheet.AddProperty(FastPropertyName(50), kShaderPropBuffer, 4, 0, 0, &bufferOffset);
    const uint32_t bufferValue = 99;
    ASSERT_GE(bufferOffset, 0);
    std::memcpy(const_cast<uint8_t*>(sheet.GetValueData()) + bufferOffset, &bufferValue, 4);

    BuiltinShaderParamValues builtins;
    builtins.SetVectorParam((BuiltinVectorParam)3, Vector4f(5, 6, 7, 8));
    builtins.SetVectorParam((BuiltinVectorParam)4, Vector4f(9, 10, 11, 12));
    builtins.SetMatrixParam((BuiltinMatrixParam)2, Scaled(3.0f));
    builtins.GetWritableTextureParam((BuiltinTextureParam)1).textureId = 55;

    const int32_t vectorTag = 0x40000000, matrixTag = (int32_t)0x80000000u, textureTag = (int32_t)0xC0000000u;
    const int textureOffset = sheet.FindValueOffset(FastPropertyName(40), kShaderPropTexture);
    const int defaultTextureOffset = sheet.FindValueOffset(FastPropertyName(41), kShaderPropTexture);
    const uint32_t defaultId = GetDefaultTextureIdForDimension(3);

    struct Case
    {
        const char* what;
        ParamPatchKind kind;
        ParamPatch patch;
        std::vector<float> floats;        // for the first three kinds
        std::vector<uint32_t> words;      // for textures and buffers
    };
    const std::vector<Case> cases = {
        {"a float at its position", kParamPatchScalar, Patch(0, 10, 1), {2.5f}, {}},
        {"a float found by name", kParamPatchScalar, Patch(-1, 10, 1), {2.5f}, {}},
        {"an array copied up to the count", kParamPatchScalar, Patch(-1, 11, 2), {1, 2}, {}},
        {"an array shorter than the count", kParamPatchScalar, Patch(1, 11, 4), {1, 2, 3, 0}, {}},
        {"an absent float gives zeros", kParamPatchScalar, Patch(-1, 12, 2), {0, 0}, {}},
        {"a position past the section gives zeros", kParamPatchScalar, Patch(5, 10, 1), {0}, {}},
        {"a built-in float is its vector's x", kParamPatchScalar, Patch(-1, vectorTag | 3, 2), {5, 0}, {}},
        {"a vector", kParamPatchVector, Patch(0, 20, 1), {1, 2, 3, 4}, {}},
        {"an absent vector gives zeros", kParamPatchVector, Patch(-1, 21, 1), {0, 0, 0, 0}, {}},
        {"built-in vectors in a row", kParamPatchVector, Patch(-1, vectorTag | 3, 2), {5, 6, 7, 8, 9, 10, 11, 12}, {}},
        {"one matrix for a count of three", kParamPatchMatrix, Patch(0, 30, 3),
         MatrixFloats({Scaled(7), Matrix4x4f::identity, Matrix4x4f::identity}), {}},
        {"an absent matrix gives identities", kParamPatchMatrix, Patch(-1, 31, 2),
         MatrixFloats({Matrix4x4f::identity, Matrix4x4f::identity}), {}},
        {"a built-in matrix", kParamPatchMatrix, Patch(-1, matrixTag | 2, 1), MatrixFloats({Scaled(3)}), {}},
        {"a texture at its value offset", kParamPatchTexture, Patch(textureOffset, 40, 1, 4, 0xFFFF), {},
         {4, 0xFFFFFFFFu, 77}},
        {"a texture without an ID binds its dimension's default", kParamPatchTexture,
         Patch(defaultTextureOffset, 41, 1, 1, 2), {}, {1, 2, defaultId}},
        {"a negative texture index is an all-zero binding", kParamPatchTexture, Patch(-1, 40, 1, 4, 5), {},
         {0, 0, 0}},
        {"a built-in texture slot", kParamPatchTexture, Patch(1, textureTag | 1, 1, 2, 3), {}, {2, 3, 55}},
        {"a buffer at its position", kParamPatchBuffer, Patch(0, 50, 1), {}, {99}},
        {"a buffer found by name", kParamPatchBuffer, Patch(-1, 50, 1), {}, {99}},
        {"an absent buffer is 0", kParamPatchBuffer, Patch(-1, 51, 1), {}, {0}},
    };
    for (const Case& c : cases)
    {
        const size_t size = c.kind <= kParamPatchMatrix ? (size_t)c.patch.count * kParamPatchValueSize[c.kind]
                                                        : kParamPatchValueSize[c.kind];
        std::vector<uint8_t> bytes(size, 0xAB);
        ComputeParamPatchValues(c.kind, c.patch, &sheet, builtins, bytes.data());
        if (c.kind <= kParamPatchMatrix)
        {
            EXPECT_EQ(c.floats, Floats(bytes)) << c.what;
        }
        else
        {
            std::vector<uint32_t> words(bytes.size() / 4);
            std::memcpy(words.data(), bytes.data(), bytes.size());
            EXPECT_EQ(c.words, words) << c.what;
        }
    }
    // Without a sheet only the built-ins answer.
    std::vector<uint8_t> bytes(16);
    ComputeParamPatchValues(kParamPatchVector, Patch(0, 20, 1), nullptr, builtins, bytes.data());
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), Floats(bytes));
}

namespace
{
// ---------------------------------------------------------------------------
// Recording and replay through the client

const int32_t kColorName = 60;
const int32_t kWorldName = 61;

// A real device for the client: every operation goes to a recording device,
// and the prepared values each program application receives are kept (the
// vertex stage's stream), as a back end would upload them.
class PreparedValuesDevice : public GfxThreadableDevice
{
public:
#define QUARN_FORWARD(kind, result, name, parameters, arguments) \
    result name parameters override { return inner.name arguments; }
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_FORWARD)
#undef QUARN_FORWARD

    void ApplyGpuProgram(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                         const uint8_t* const* values) override
    {
        inner.SetShadersMainThread(programs, parameters);
        if (values[1] == nullptr)
            return;
        // The vector's element follows its header word, the matrix's the
        // vector and its own header.
        std::vector<float> applied(20);
        std::memcpy(applied.data(), values[1] + 4, 16);
        std::memcpy(applied.data() + 4, values[1] + 24, 64);
        appliedValues.push_back(applied);
    }

    RecordingGfxDevice inner;
    std::vector<std::vector<float>> appliedValues;
};

struct TestProgram : GpuProgram
{
    TestProgram() { m_ImplementationKind = 1; }
};

// A vertex program reading a colour vector and a world matrix.
struct TestPass
{
    TestPass()
    {
        parameters.values.push_back(ValueParameter{kColorName, 0, 0, 0, 1, 4, 0});
        parameters.values.push_back(ValueParameter{kWorldName, 1, 0, 0, 4, 4, kValueParameterMatrix});
        MakeReady(parameters);
    }

    // The pass made current with the values of the global sheet, then one
    // draw.
    void Draw(GfxDevice& device, const ShaderPropertySheet& global, VertexBuffer* vertices, IndexBuffer* indices,
              VertexDeclaration* declaration)
    {
        GpuProgram* programs[6] = {nullptr, &program, nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* stageParameters[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
        const SheetPropertyLookup lookup(nullptr, &global);
        {
            const PassPropertyLookupScope scope(&lookup);
            device.SetShadersMainThread(programs, stageParameters);
        }
        const ShaderChannelBindings bindings;
        const GfxVertexStream stream = {vertices, 12, 0};
        const GfxDrawRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
        device.DrawFromBuffers(indices, &stream, 1, &range, 1, declaration, bindings);
    }

    TestProgram program;
    GpuProgramParameters parameters;
};

// A client over the prepared-values device: threaded with the render
// thread's own worker, or not threaded.
class ListHarness
{
public:
    explicit ListHarness(bool threaded)
    {
        client = QUARN_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(threaded,
                                                                       threaded ? (uint32_t)kGfxFactoryThreaded : 0u);
        real = QUARN_NEW(PreparedValuesDevice, kMemGfxDevice)();
        client->GetWorker()->StartWithDevice(real, threaded);
        client->AttachRealDevice(real);
        vertices = client->NewVertexBuffer();
        indices = client->NewIndexBuffer();
        client->FillBuffer(vertices, 0, 0, 256, nullptr, 0);
        client->FillBuffer(indices, 0, 0, 64, nullptr, 0);
        VertexChannelLayout layout = {};
        layout.channels[0] = {0, 0, 0, 3};
        declaration = client->LookupVertexLayout(layout);
        SetValues(1.0f, 1.0f);
    }
    ~ListHarness()
    {
        client->FreeBuffer(vertices);
        client->FreeBuffer(indices);
        client->FinishGpu();
        QUARN_DELETE(client, kMemGfxDevice);  // the worker destroys the real device
    }
    ListHarness(const ListHarness&) = delete;
    ListHarness& operator=(const ListHarness&) = delete;

    void SetValues(float color, float scale)
    {
        global.SetVector(FastPropertyName(kColorName), Vector4f(color, 0, 0, 1));
        global.SetMatrix(FastPropertyName(kWorldName), Scaled(scale));
    }
    void DrawPass() { pass.Draw(*client, global, vertices, indices, declaration); }
    // Everything written so far has been performed once this returns.
    void Sync() { client->FinishGpu(); }
    std::vector<std::vector<float>> Applied()
    {
        Sync();
        return real->appliedValues;
    }
    int Draws()
    {
        Sync();
        return real->inner.CountCalls(kGfxOp_DrawFromBuffers);
    }

    GfxDeviceClient* client = nullptr;
    PreparedValuesDevice* real = nullptr;
    ShaderPropertySheet global{kMemTempAlloc};
    TestPass pass;
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
};

std::vector<float> Expected(float color, float scale)
{
    std::vector<float> values = {color, 0, 0, 1};
    const Matrix4x4f matrix = Scaled(scale);
    values.insert(values.end(), matrix.m_Data, matrix.m_Data + 16);
    return values;
}
}  // namespace

// One pass recorded once and called with new global values: every call draws
// with the values of its time, threaded (the render thread applies the
// values) or not (the bytes are refreshed in place); both give the device
// the same operations.
TEST(GfxThreaded_DisplayList, ARecordedPassDrawsWithTheValuesOfEachCall)
{
    std::vector<std::string> logs[2];
    for (bool threaded : {false, true})
    {
        ListHarness harness(threaded);
        GfxDeviceClient& client = *harness.client;
        harness.Sync();
        harness.real->inner.ClearCalls();

        ASSERT_TRUE(client.BeginRecording());
        EXPECT_TRUE(client.IsRecording());
        harness.DrawPass();
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecording(&list, &harness.global));
        ASSERT_NE(nullptr, list);
        EXPECT_FALSE(client.IsRecording());
        EXPECT_EQ(1, harness.Draws()) << threaded << ": the list plays once when it is made";
        EXPECT_EQ(1u, list->GetPatches().lists[kParamPatchVector].patches.size());
        EXPECT_EQ(1u, list->GetPatches().lists[kParamPatchMatrix].patches.size());

        const float values[3][2] = {{0.25f, 2.0f}, {0.5f, 3.0f}, {0.75f, 4.0f}};
        for (const auto& value : values)
        {
            harness.SetValues(value[0], value[1]);
            list->Replay(&harness.global);
        }
        // Released at once after a call: the render thread still plays it.
        harness.SetValues(0.125f, 5.0f);
        list->Replay(&harness.global);
        list->Release(kMemGfxDevice);

        const std::vector<std::vector<float>> applied = harness.Applied();
        ASSERT_EQ(5u, applied.size()) << threaded;
        EXPECT_EQ(Expected(1.0f, 1.0f), applied[0]) << threaded;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Expected(values[i][0], values[i][1]), applied[(size_t)i + 1]) << threaded << " call " << i;
        EXPECT_EQ(Expected(0.125f, 5.0f), applied[4]) << threaded;
        EXPECT_EQ(5, harness.Draws()) << threaded;
        EXPECT_FALSE(client.GetWorker()->HasStopped());
        std::vector<std::string> texts = harness.real->inner.GetCallTexts();
        // The synchronisation of the threaded client is its own.
        texts.erase(std::remove_if(texts.begin(), texts.end(),
                                   [](const std::string& text) { return text.rfind("FinishGpu", 0) == 0; }),
                    texts.end());
        logs[threaded ? 1 : 0] = texts;
    }
    EXPECT_EQ(logs[0], logs[1]) << "threaded and not threaded give the device the same operations";
}

// Lists three deep, each calling the next: the caller gives its own
// references to the inner lists back at once; the outer list keeps them
// alive, and each call of it sends the innermost pass its current values.
TEST(GfxThreaded_DisplayList, NestedListsStayAliveAndSendTheirCurrentValues)
{
    for (bool threaded : {false, true})
    {
        ListHarness harness(threaded);
        GfxDeviceClient& client = *harness.client;
        ThreadedDisplayList* lists[3] = {};
        ASSERT_TRUE(client.BeginRecording());
        harness.DrawPass();
        ASSERT_TRUE(client.EndRecording(&lists[2], &harness.global));
        for (int level = 1; level >= 0; --level)
        {
            ASSERT_TRUE(client.BeginRecording());
            lists[level + 1]->Replay(&harness.global);
            ASSERT_TRUE(client.EndRecording(&lists[level], &harness.global));
            EXPECT_EQ(1, lists[level]->GetCalledListCount());
            EXPECT_EQ(1u, lists[level]->GetPatches().lists[kParamPatchMatrix].patches.size())
                << "the inner list's patches are the outer list's";
        }
        harness.Sync();
        lists[1]->Release(kMemGfxDevice);
        lists[2]->Release(kMemGfxDevice);
        harness.real->appliedValues.clear();

        for (float scale : {6.0f, 8.0f})
        {
            harness.SetValues(scale / 10.0f, scale);
            lists[0]->Replay(&harness.global);
        }
        const std::vector<std::vector<float>> applied = harness.Applied();
        ASSERT_EQ(2u, applied.size()) << threaded;
        EXPECT_EQ(Expected(0.6f, 6.0f), applied[0]) << threaded;
        EXPECT_EQ(Expected(0.8f, 8.0f), applied[1]) << threaded;
        EXPECT_EQ(0, client.GetWorker()->GetPlaybackDepth());
        EXPECT_EQ(1, lists[0]->GetRefCount());
        // The outer list takes the inner ones with it (the sanitizer suites
        // check that nothing is freed twice or left behind).
        lists[0]->Release(kMemGfxDevice);
        harness.Sync();
    }
}

// What must not run twice makes the recording a one-off; an empty recording
// is the end command alone; the stage flags during a recording start as the
// main context's.
TEST(GfxThreaded_DisplayList, OneOffAndEmptyRecordingsAndTheStageFlags)
{
    for (bool threaded : {false, true})
    {
        ListHarness harness(threaded);
        GfxDeviceClient& client = *harness.client;

        // A texture load: played once, no list.
        const GfxTextureId texture = client.CreateTextureId();
        const uint8_t pixels[16] = {};
        ASSERT_TRUE(client.BeginRecording());
        client.LoadTexture2D(texture, 2, pixels, sizeof(pixels), 2, 2, 4, 1, 0, 0, 0);
        harness.DrawPass();
        ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(uintptr_t(1));
        EXPECT_FALSE(client.EndRecording(&list, &harness.global)) << threaded;
        EXPECT_EQ(nullptr, list);
        harness.Sync();
        EXPECT_EQ(1, harness.real->inner.CountCalls(kGfxOp_LoadTexture2D)) << threaded;
        EXPECT_EQ(1, harness.Draws()) << threaded;
        client.FreeTexture(texture);

        // Empty: 4 bytes, and calling it changes nothing on the device.
        harness.Sync();
        harness.real->inner.ClearCalls();
        ASSERT_TRUE(client.BeginRecording());
        ASSERT_TRUE(client.EndRecording(&list, nullptr));
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(4, list->GetCommandSize());
        list->Replay(nullptr);
        list->Replay(nullptr);
        harness.Sync();
        for (const std::string& text : harness.real->inner.GetCallTexts())
            EXPECT_EQ(0u, text.rfind("FinishGpu", 0)) << threaded << ": " << text;
        list->Release(kMemGfxDevice);

        // Stage flags: copied from the main context until the recording
        // sets shaders; a call gives the recording's flags back.
        harness.DrawPass();
        EXPECT_TRUE(client.HasBoundStage(kShaderStageVertex));
        ASSERT_TRUE(client.BeginRecording());
        EXPECT_TRUE(client.HasBoundStage(kShaderStageVertex)) << "copied at the start";
        GpuProgram* none[6] = {};
        const GpuProgramParameters* noParameters[6] = {};
        client.SetShadersMainThread(none, noParameters);
        EXPECT_FALSE(client.HasBoundStage(kShaderStageVertex));
        ASSERT_TRUE(client.EndRecording(&list, nullptr));
        EXPECT_FALSE(client.HasBoundStage(kShaderStageVertex)) << "the call took the recording's flags";
        harness.DrawPass();
        EXPECT_TRUE(client.HasBoundStage(kShaderStageVertex));
        list->Replay(nullptr);
        EXPECT_FALSE(client.HasBoundStage(kShaderStageVertex));
        list->Release(kMemGfxDevice);

        // One level only.
        ASSERT_TRUE(client.BeginRecording());
        {
            LogCapture log;
            EXPECT_FALSE(client.BeginRecording());
            EXPECT_TRUE(log.Contains("already being recorded"));
        }
        ASSERT_TRUE(client.EndRecording(&list, nullptr));
        list->Release(kMemGfxDevice);
        {
            LogCapture log;
            EXPECT_FALSE(client.EndRecording(&list, nullptr));
            EXPECT_EQ(nullptr, list);
        }
        EXPECT_FALSE(client.GetWorker()->HasStopped());
    }
}
