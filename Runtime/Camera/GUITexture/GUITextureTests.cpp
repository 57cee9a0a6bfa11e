// GUI textures on the recording device: the stored form, the screen rect
// from the transform and the pixel inset, the sliced 4 x 4 grid written into
// the dynamic vertex buffer, the _MainTex scale of padded textures, the
// property sheet's rebuilds, and DrawGUITexture's quad and grid.
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/GUITexture/Testing/GUITextureTestSupport.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using guitexturetest::CaptureVBO;
using guitexturetest::CapturedVertex;
using guitexturetest::SizedTexture;

namespace
{
// The name has to match the one the built-in material is made from. There is a single pass, which
// is why the tests expect one recorded draw per call.
const char* const kGUIShaderText =
    "Shader \"Hidden/Internal-GUITexture\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }"
    " SubShader { Pass { Program \"vp\" { SubProgram { Bind \"vertex\" Vertex \"v\" } }"
    " Program \"fp\" { SubProgram { \"f\" } } } } }";

// Runs GUI textures against a device that records instead of rendering. Its dynamic vertex buffer
// is a CaptureVBO, which keeps the vertices, indices and matrices of what was drawn. The records
// pile up through a test, so a test either clears them or counts on from the earlier draws.
class GUITexture_Recording : public cameratest::CameraTest
{
protected:
    void RegisterMoreClasses() override
    {
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        SizedTexture::RegisterClass();
        GUIElement::RegisterClass();
        GUILayer::RegisterClass();
        GUITexture::RegisterClass();
    }
    void InitializeMoreClasses() override
    {
        GUILayer::InitializeClass();
        GUITexture::InitializeClass();
    }

    void SetUp() override
    {
        // Started only when no parser state exists yet; TearDown does not stop it, so later tests
        // find it running.
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
        device.reset(new shadertest::ScopedProgramTestDevice());
        // Installed before anything asks for the dynamic buffer, since VBO() relies on the buffer
        // being a CaptureVBO.
        Device().scripts.MakeDynamicVBO = [this]() -> DynamicVBO* {
            return QUARN_NEW(CaptureVBO, kMemGfxDevice)(Device());
        };
        CameraTest::SetUp();
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        ResolveStaticVertexFormats();
        mapper.reset(new shadertest::ScopedScriptMapper());
        guiShader.reset(new materialtest::TextShader(kGUIShaderText));
        // A failure here leaves SetUp and gtest skips the test body, but TearDown still runs.
        ASSERT_TRUE(guiShader->built);
        mapper->Add(*guiShader);
        // The reduction is global state that some tests raise, so it is put back to 0 both here
        // and in TearDown.
        Texture::SetGlobalMipReduction(0, false);
    }
    void TearDown() override
    {
        // Comes before the mapper and the shader go, because the call makes the material from that
        // shader if nothing has drawn yet.
        if (Material* material = GetGUITextureMaterial())
            DeleteObject(material);
        GUITexture::CleanupClass();
        Material::CleanupClass();
        Texture::SetGlobalMipReduction(0, false);
        CameraTest::TearDown();
        guiShader.reset();
        mapper.reset();
        GUILayer::CleanupClass();
        // The formats cache declarations of this test's device.
        DestroyMeshVertexFormatManager();
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        Shader::ClearReportQueues();
        // The device goes last, after the objects and cached vertex formats that were made with
        // it.
        device.reset();
    }

    shadertest::ProgramTestDevice& Device() { return device->device; }
    // The unchecked cast holds only because SetUp made CaptureVBO the type that the device
    // creates.
    CaptureVBO& VBO() { return *static_cast<CaptureVBO*>(Device().GetOrCreateDynamicVBO()); }

    // The first pair is the size of the data, the second the size of the upload that holds it,
    // such as 100 x 60 in 128 x 64.
    SizedTexture* MakeTexture(int width, int height, int gpuWidth, int gpuHeight)
    {
        SizedTexture* texture = Make<SizedTexture>();
        texture->SetSize(width, height, gpuWidth, gpuHeight);
        return texture;
    }

    // A reset GUI texture on an active game object at that position and
    // scale.
    GUITexture* MakeGUITexture(const Vector3f& position, const Vector3f& scale)
    {
        GameObject* go = Make<GameObject>();
        Transform* transform = Make<Transform>();
        go->AddComponentInternal(transform);
        transform->SetLocalPosition(position);
        transform->SetLocalScale(scale);
        GUITexture* element = Make<GUITexture>();
        go->AddComponentInternal(element);
        // No texture is set, so the element has no property sheet until a test calls SetTexture.
        element->Reset();
        go->SetActive(true);
        return element;
    }

    // Returns the scale in x and y and the offset in z and w. A missing property gives -1 in all
    // four, which no test expects, so the comparison fails instead of reading a bad index.
    static Vector4f MainTexScaleOffset(const ShaderPropertySheet& sheet)
    {
        const int index = sheet.FindPropertyIndex(FastPropertyName("_MainTex_ST"), kShaderPropVector);
        return index >= 0 ? sheet.GetVectorAt(index) : Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    }

    std::unique_ptr<shadertest::ScopedProgramTestDevice> device;
    std::unique_ptr<shadertest::ScopedScriptMapper> mapper;
    std::unique_ptr<materialtest::TextShader> guiShader;

private:
    bool m_CreatedContext = false;
};

// Copies the 16 floats into a vector, so that one EXPECT_EQ compares whole matrices.
std::vector<float> Elements(const Matrix4x4f& m)
{
    return std::vector<float>(m.GetPtr(), m.GetPtr() + 16);
}

// Picks four values out of the 4 x 4 grid. Stride 1 walks along a row and stride 4 across the
// rows: start 2 with stride 4 reads vertices 2, 6, 10 and 14.
std::vector<float> Column(const std::vector<CapturedVertex>& vertices, float CapturedVertex::*field, int stride,
                          int start)
{
    std::vector<float> values;
    for (int i = 0; i < 4; ++i)
        values.push_back(vertices[start + i * stride].*field);
    return values;
}
}  // namespace

// Reads a hand-built stream in both byte orders, writes it back, and then checks the names, types
// and flags in the type tree.
TEST_F(GUITexture_Recording, StoredFormIsTheBehaviourThenReferenceColourInsetAndFourBorders)
{
    GUITexture* element = Make<GUITexture>();
    element->Reset();
    EXPECT_EQ(element->GetColor(), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(element->GetPixelInset(), (Rectf{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(element->GetEnabled());

    const InstanceID texture = MakeTexture(16, 16, 16, 16)->GetInstanceID();
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // The bytes are laid down by hand, so a mistake shared by the reader and the writer cannot
        // cancel out.
        settingstest::StreamBuilder b(bigEndian);
        b.Reference(0);  // m_GameObject
        // False differs from the default of true, so the later check shows that the flag was
        // really read.
        b.Bool(false);   // m_Enabled
        b.Pad();
        b.Reference(texture);
        // The first four values are the colour, the last four the inset's x, y, width and height.
        for (float value : {0.1f, 0.2f, 0.3f, 0.4f, -32.0f, -16.0f, 64.0f, 32.0f})
            b.Float(value);
        // Left, right, top, bottom; the values differ, so swapped fields would show.
        for (int32_t value : {1, 2, 3, 4})
            b.Int(value);
        GUITexture* read = Make<GUITexture>();
        const serializetest::ReadResult result =
            bigEndian ? serializetest::ReadBytes<SwappedBinaryReadTransfer>(b.bytes, *read)
                      : serializetest::ReadBytes<BinaryReadTransfer>(b.bytes, *read);
        EXPECT_FALSE(result.failed);
        // Ending exactly at the last byte shows that no field was skipped or read with the wrong
        // size.
        EXPECT_EQ(result.endPosition, b.bytes.size());
        EXPECT_FALSE(read->GetEnabled());
        EXPECT_EQ(read->GetTexture(), PPtr<Texture>::FromInstanceID(texture).Dereference());
        EXPECT_EQ(read->GetColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(read->GetPixelInset(), (Rectf{-32.0f, -16.0f, 64.0f, 32.0f}));
        EXPECT_EQ(read->GetLeftBorder(), 1);
        EXPECT_EQ(read->GetRightBorder(), 2);
        EXPECT_EQ(read->GetTopBorder(), 3);
        EXPECT_EQ(read->GetBottomBorder(), 4);
        // WriteObjectBytes takes no byte order, so its output is compared with the little-endian
        // stream alone.
        if (!bigEndian)
            EXPECT_EQ(serializetest::WriteObjectBytes(*read), b.bytes);
    }

    TypeTree tree;
    BuildObjectTypeTree(*element, tree, kNoTransferOptions);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"m_GameObject", "PPtr<GameObject>"}, {"m_Enabled", "UInt8"},      {"m_Texture", "PPtr<Texture>"},
        {"m_Color", "ColorRGBA"},             {"m_PixelInset", "Rectf"},   {"m_LeftBorder", "int"},
        {"m_RightBorder", "int"},             {"m_TopBorder", "int"},      {"m_BottomBorder", "int"}};
    // Fatal, because the loop below indexes both lists by the same counter.
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(expected[i].first);
        EXPECT_STREQ(fields[i].Name(), expected[i].first);
        EXPECT_STREQ(fields[i].Type(), expected[i].second);
    }
    // Indices 2, 3 and 4 are m_Texture, m_Color and m_PixelInset, following the order of the list
    // above.
    EXPECT_EQ(fields[2].GetNode()->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(fields[3].GetNode()->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(fields[4].GetNode()->m_Version, 2);
}

// The products and sums in these cases come out exactly in floats, so the rectangles can be
// compared for equality.
TEST_F(GUITexture_Recording, ScreenRectComesFromPositionScaleAndInsetOverTheCameraSize)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        Vector3f scale;
        Rectf inset;
        Rectf camera;
        Rectf expected;
    };
    // In the second case x = 0.5 * 640 - 32 = 288 and the width is 320 - 32 + 64 - 288 = 64. In
    // the third the camera origin (100, 50) is not added: x = (0.25 - 0.25) * 200 = 0. In the last
    // x = 0.25 * 200 + 10 = 60 and the width is 150 + 10 + 5 - 60 = 105; the height is 75 + 20 -
    // 10 - 45 = 40. The odd z values of the first case have no effect.
    const Case cases[] = {
        {"centred unit scale covers the camera rect", Vector3f(0.5f, 0.5f, 7.0f), Vector3f(1.0f, 1.0f, 3.0f),
         Rectf{0, 0, 0, 0}, Rectf{0, 0, 640, 480}, Rectf{0, 0, 640, 480}},
        {"inset at scale 0 is a 64 x 64 square centred on the position", Vector3f(0.5f, 0.5f, 0.0f),
         Vector3f(0.0f, 0.0f, 1.0f), Rectf{-32, -32, 64, 64}, Rectf{0, 0, 640, 480}, Rectf{288, 208, 64, 64}},
        {"relative to the camera rect's origin", Vector3f(0.25f, 0.75f, 0.0f), Vector3f(0.5f, 0.5f, 1.0f),
         Rectf{0, 0, 0, 0}, Rectf{100, 50, 200, 100}, Rectf{0, 50, 100, 50}},
        {"inset grows the size", Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.5f, 0.5f, 1.0f), Rectf{10, 20, 5, -10},
         Rectf{0, 0, 200, 100}, Rectf{60, 45, 105, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUITexture* element = MakeGUITexture(c.position, c.scale);
        element->SetPixelInset(c.inset);
        EXPECT_EQ(element->GetScreenRect(c.camera), c.expected);
    }
}

// Checks positions, texture coordinates, colours and indices of the grid, then the packing of the
// colour and a buffer that gives no memory.
TEST_F(GUITexture_Recording, SlicedRectIsTheSixteenVertexGridSnappedToPixelsWithBorderTexCoords)
{
    GUITexture* element = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    element->SetTexture(MakeTexture(32, 32, 32, 32));

    struct Case
    {
        const char* name;
        int border;
        Rectf rect;
        // The expected grid lines along each axis, first the positions and then the texture
        // coordinates.
        std::vector<float> xs, ys, us, vs;
    };
    // The edges are rounded, not the size: 10.4 gives 10 and 10.4 + 20.2 = 30.6 gives 31, so the
    // width becomes 21. The inner lines are 10 + 8 = 18 and 31 - 8 = 23, with 8 / 32 = 0.25 and 1
    // - 0.25 = 0.75 as coordinates. In the second case the halves go up: -0.5 to 0 and 99.5 to
    // 100.
    const Case cases[] = {
        {"borders 8 on 32 x 32", 8, Rectf{10.4f, 5.6f, 20.2f, 60.0f}, {10, 18, 23, 31}, {6, 14, 58, 66},
         {0, 0.25f, 0.75f, 1}, {0, 0.25f, 0.75f, 1}},
        {"no borders: empty border cells", 0, Rectf{-0.5f, 0.49f, 100.0f, 50.0f}, {0, 0, 100, 100}, {0, 0, 50, 50},
         {0, 0, 1, 1}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        element->SetBorders(c.border, c.border, c.border, c.border);
        // Cleared so that index 0 below is this case's chunk and not one from the case before.
        VBO().chunks.clear();
        VBO().draws.clear();
        VBO().channels.clear();
        element->DrawSlicedRect(c.rect);
        ASSERT_EQ(VBO().chunks.size(), 1u);
        const CaptureVBO::Chunk& chunk = VBO().chunks[0];
        // Three position floats take 12 bytes, the packed colour 4 and two texture coordinates 8.
        EXPECT_EQ(chunk.stride, 24u);
        ASSERT_EQ(chunk.vertices.size(), 16u);
        // Nine cells of two triangles, 9 * 6 = 54; empty border cells are still sent.
        ASSERT_EQ(chunk.indices.size(), 54u);
        // The four checks start in different rows and columns, so a value that wrongly changed
        // across the grid could be caught.
        EXPECT_EQ(Column(chunk.vertices, &CapturedVertex::x, 1, 0), c.xs);
        EXPECT_EQ(Column(chunk.vertices, &CapturedVertex::u, 1, 4), c.us);
        EXPECT_EQ(Column(chunk.vertices, &CapturedVertex::y, 4, 2), c.ys);
        EXPECT_EQ(Column(chunk.vertices, &CapturedVertex::v, 4, 1), c.vs);
        for (const CapturedVertex& vertex : chunk.vertices)
        {
            EXPECT_EQ(vertex.z, 0.0f);
            // The element still has its default colour: 0.5 * 255 + 0.5 = 128.
            EXPECT_EQ(vertex.color, ColorRGBA32(128, 128, 128, 128));
        }
        // A cell starts at vertex row * 4 + column and uses the vertices one row further on, 4
        // higher. The first cell is 0, 4, 1 and 1, 4, 5; the ninth, at row 2 and column 2, starts
        // at 10.
        EXPECT_EQ(std::vector<uint16_t>(chunk.indices.begin(), chunk.indices.begin() + 12),
                  (std::vector<uint16_t>{0, 4, 1, 1, 4, 5, 1, 5, 2, 2, 5, 6}));
        EXPECT_EQ(std::vector<uint16_t>(chunk.indices.end() - 6, chunk.indices.end()),
                  (std::vector<uint16_t>{10, 14, 11, 11, 14, 15}));
        EXPECT_EQ(VBO().draws.size(), 1u) << "one draw per shader pass";
        EXPECT_EQ(VBO().channels, (std::vector<uint32_t>{13}));
    }

    // The colour packs by clamping, times 255, plus a half, truncated.
    element->SetColor(ColorRGBAf(1.5f, 0.2f, -1.0f, 1.0f));
    VBO().chunks.clear();
    element->DrawSlicedRect(Rectf{0, 0, 10, 10});
    ASSERT_EQ(VBO().chunks.size(), 1u);
    EXPECT_EQ(VBO().chunks[0].vertices[0].color, ColorRGBA32(255, 51, 0, 255));

    // A refused chunk draws nothing.
    VBO().refuse = true;
    // The draws recorded above have to go first, or the list would not be empty whatever the
    // refused call did.
    VBO().draws.clear();
    element->DrawSlicedRect(Rectf{0, 0, 10, 10});
    EXPECT_TRUE(VBO().draws.empty());
}

TEST_F(GUITexture_Recording, RenderDrawsInAPixelProjectionOfTheCameraSizeAndRestoresTheMatrices)
{
    // With scale 0 the whole size comes from the inset.
    GUITexture* element = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    element->SetPixelInset(Rectf{-32, -32, 64, 64});
    // A translation unlike the identity is set as all three matrices, so both a matrix that was
    // not replaced for the draw and one that was not put back would be noticed.
    Matrix4x4f before;
    before.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Device().SetCameraProjection(before);
    Device().SetCameraViewMatrix(before);
    Device().SetModelMatrix(before);

    // No texture: nothing at all.
    element->RenderGUIElement(Rectf{100, 50, 200, 100});
    // The draw stops before it asks for vertex memory, not just before it submits.
    EXPECT_TRUE(VBO().chunks.empty());

    element->SetTexture(MakeTexture(64, 64, 64, 64));
    element->RenderGUIElement(Rectf{100, 50, 200, 100});
    ASSERT_EQ(VBO().chunks.size(), 1u);
    ASSERT_EQ(VBO().draws.size(), 1u);
    Matrix4x4f ortho;
    // The projection spans the camera's 200 x 100 size from zero; the rect's origin (100, 50) does
    // not enter it.
    ortho.SetOrtho(0.0f, 200.0f, 0.0f, 100.0f, -1.0f, 100.0f);
    // These matrices were recorded with the draw itself, since the device holds the restored ones
    // again by now.
    EXPECT_EQ(Elements(VBO().draws[0].projection), Elements(ortho));
    EXPECT_EQ(Elements(VBO().draws[0].view), Elements(Matrix4x4f::identity));
    EXPECT_EQ(Elements(VBO().draws[0].model), Elements(Matrix4x4f::identity));
    // The 64 x 64 square centred in the 200 x 100 camera.
    const std::vector<CapturedVertex>& v = VBO().chunks[0].vertices;
    // Vertices 0 and 15 are opposite corners: 0.5 * 200 - 32 = 68 and 68 + 64 = 132 across, 50 -
    // 32 = 18 and 18 + 64 = 82 upwards.
    EXPECT_EQ((std::vector<float>{v[0].x, v[0].y, v[15].x, v[15].y}), (std::vector<float>{68, 18, 132, 82}));
    EXPECT_EQ(Elements(Device().GetCameraProjection()), Elements(before));
    EXPECT_EQ(Elements(Device().GetCameraViewMatrix()), Elements(before));
    EXPECT_EQ(Elements(Device().GetModelMatrix()), Elements(before));
}

// Checks the computed scale first, then that it reaches both the element's own sheet and one
// filled directly.
TEST_F(GUITexture_Recording, MainTexScaleFollowsTheDataSizeInAPaddedUpload)
{
    struct Case
    {
        const char* name;
        // The size of the data, then that of the upload around it.
        int width, height, gpuWidth, gpuHeight;
        bool mipMaps;
        int mipReduction;
        bool unscaled;
        int dimension;
        int32_t usage;
        float sx, sy;
    };
    // 100 / 128 = 0.78125 and 60 / 64 = 0.9375. Shifting drops the odd texel: 101 >> 1 = 50 over
    // 128 >> 1 = 64 is 0.78125 again, while unshifted 101 / 128 is 0.7890625. A 64 x 32 texture in
    // 128 x 64 still gives 1, as the data size decides. In the last case 1 >> 1 is 0, which cannot
    // be a divisor, so the scale stays 1.
    const Case cases[] = {
        {"100 x 60 in 128 x 64", 100, 60, 128, 64, false, 0, false, kTexDim2D, 0, 0.78125f, 0.9375f},
        {"mip reduction ignored without mip maps", 101, 60, 128, 64, false, 1, false, kTexDim2D, 0, 0.7890625f,
         0.9375f},
        {"mip reduction shifts both sizes", 101, 60, 128, 64, true, 1, false, kTexDim2D, 0, 0.78125f, 0.9375f},
        {"uploaded at its own size", 100, 60, 128, 64, false, 0, true, kTexDim2D, 0, 1, 1},
        {"not 2D", 100, 60, 128, 64, false, 0, false, kTexDim3D, 0, 1, 1},
        {"padded usage kind", 100, 60, 128, 64, false, 0, false, kTexDim2D, kTexUsagePadded, 1, 1},
        {"powers of two", 64, 32, 128, 64, false, 0, false, kTexDim2D, 0, 1, 1},
        {"upload size gone below one texel", 3, 3, 1, 1, true, 1, false, kTexDim2D, 0, 1, 1},
    };
    // Binding a 3D texture to the 2D property is refused with an error.
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set for each case, so a reduction from the case before does not carry over, and ahead of
        // SetTexture, which builds the sheet with it.
        Texture::SetGlobalMipReduction(c.mipReduction, false);
        SizedTexture* texture = MakeTexture(c.width, c.height, c.gpuWidth, c.gpuHeight);
        texture->mipMaps = c.mipMaps;
        texture->unscaled = c.unscaled;
        texture->dimension = c.dimension;
        texture->SetUsage(c.usage);
        float scale[2];
        GetGUITextureScale(*texture, c.width, c.height, scale);
        // The divisors are powers of two, so the quotients are exact floats and can be compared
        // for equality.
        EXPECT_EQ(scale[0], c.sx);
        EXPECT_EQ(scale[1], c.sy);

        // The element's sheet and a sheet set through SetGUITextureMainTex
        // carry the same scale, offset 0.
        GUITexture* element = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
        // The sheet is built in this call, so size, dimension and usage have to be final by now.
        element->SetTexture(texture);
        ASSERT_NE(element->GetPropertySheet(), nullptr);
        EXPECT_EQ(MainTexScaleOffset(*element->GetPropertySheet()), Vector4f(c.sx, c.sy, 0.0f, 0.0f));
        // A bare sheet without the shader's defaults; the call has to add the scale and offset by
        // itself.
        ShaderPropertySheet sheet(kMemTempAlloc);
        SetGUITextureMainTex(sheet, *texture);
        EXPECT_EQ(MainTexScaleOffset(sheet), Vector4f(c.sx, c.sy, 0.0f, 0.0f));
    }
}

// Follows one element through a series of changes and uses a marker property to see when its sheet
// was replaced.
TEST_F(GUITexture_Recording, PropertySheetIsRebuiltOnlyWhenTheTextureSizeOrMipReductionChanges)
{
    GUITexture* element = MakeGUITexture(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    // Without a texture nothing has built a sheet yet, so the pointer has to be checked before it
    // is used.
    EXPECT_EQ(element->GetPropertySheet(), nullptr);
    SizedTexture* texture = MakeTexture(100, 60, 128, 64);
    element->SetTexture(texture);
    ASSERT_NE(element->GetPropertySheet(), nullptr);
    EXPECT_EQ(MainTexScaleOffset(*element->GetPropertySheet()), Vector4f(0.78125f, 0.9375f, 0.0f, 0.0f));

    // A marker written into the current sheet survives until a rebuild.
    const FastPropertyName marker("_GUITestMarker");
    // The getter gives a const sheet, so the cast is what lets the test write into it. A rebuild
    // starts from the shader's defaults, which do not contain the marker, and so drops it.
    auto mark = [&] { const_cast<ShaderPropertySheet*>(element->GetPropertySheet())->SetFloat(marker, 1.0f); };
    auto rebuilt = [&] { return !element->GetPropertySheet()->HasProperty(marker); };
    const Rectf camera{0, 0, 64, 64};
    mark();
    // The draw compares the texture with the size and reduction stored by SetTexture; both still
    // match.
    element->RenderGUIElement(camera);
    EXPECT_FALSE(rebuilt()) << "unchanged texture";

    // The texture's data grows to a power of two: the next draw rebuilds.
    texture->SetSize(128, 64, 128, 64);
    // SetSize does not tell the element, so it is this draw that finds 128 x 64 in place of the
    // stored 100 x 60.
    element->RenderGUIElement(camera);
    EXPECT_TRUE(rebuilt());
    EXPECT_EQ(MainTexScaleOffset(*element->GetPropertySheet()), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));

    // A mip reduction counts only for textures with mip maps.
    mark();
    // Without mip maps the texture's effective reduction stays 0, so the global change alone
    // causes no rebuild.
    Texture::SetGlobalMipReduction(1, false);
    element->RenderGUIElement(camera);
    EXPECT_FALSE(rebuilt());
    // The size stays as it was and the effective reduction goes from 0 to 1, so the rebuild comes
    // from the reduction alone.
    texture->mipMaps = true;
    element->RenderGUIElement(camera);
    EXPECT_TRUE(rebuilt());

    // Colour changes rebuild; without a texture the sheet stays.
    mark();
    element->SetColor(ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(rebuilt());
    mark();
    // A null texture does not resolve, so the old sheet and its marker stay, and reading the sheet
    // in the next check is still valid.
    element->SetTexture(nullptr);
    EXPECT_FALSE(rebuilt());
    EXPECT_EQ(element->GetTexture(), nullptr);
    // Removes the chunks of the earlier draws, so that an empty list says something about this
    // one.
    VBO().chunks.clear();
    element->RenderGUIElement(camera);
    EXPECT_TRUE(VBO().chunks.empty());
}

// The records are not cleared between the steps, so chunk indices and the draw count run on
// through the whole test.
TEST_F(GUITexture_Recording, DrawGUITextureEmitsAQuadOrTheGridFromTheTopEdgeAndSetsTheMaterialTexture)
{
    SizedTexture* texture = MakeTexture(32, 32, 32, 32);
    const ColorRGBA32 color(10, 20, 30, 40);
    {
        LogCapture log;
        DrawGUITextureSimple(Rectf{0, 0, 10, 10}, nullptr, color, nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "DrawGUITexture: texture is null");
        // The null check comes before any use of the vertex buffer, so not even a request for
        // memory is counted.
        EXPECT_EQ(VBO().requests, 0);
        EXPECT_TRUE(VBO().draws.empty());
    }

    // No borders: 4 vertices, 6 indices, the top edge (yMax) takes vFrom.
    DrawGUITexture(Rectf{10.4f, 20.0f, 20.2f, 30.0f}, texture, Rectf{0.25f, 0.5f, 0.5f, 0.25f}, 0, 0, 0, 0, color,
                   nullptr);
    ASSERT_EQ(VBO().chunks.size(), 1u);
    const CaptureVBO::Chunk& quad = VBO().chunks[0];
    ASSERT_EQ(quad.vertices.size(), 4u);
    // Vertices 0 and 1 are the top edge from left to right, 2 and 3 the bottom edge; the two
    // triangles share the diagonal from 1 to 2.
    EXPECT_EQ(quad.indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    // Across, 10.4 rounds to 10 and 30.6 to 31, with u from 0.25 to 0.25 + 0.5 = 0.75. Upwards,
    // the top edge at 20 + 30 = 50 takes v = 0.5 and the bottom edge at 20 takes 0.5 + 0.25 =
    // 0.75.
    const float expectedQuad[4][4] = {
        {10, 50, 0.25f, 0.5f}, {31, 50, 0.75f, 0.5f}, {10, 20, 0.25f, 0.75f}, {31, 20, 0.75f, 0.75f}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const CapturedVertex& v = quad.vertices[i];
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.u, v.v}),
                  (std::vector<float>(expectedQuad[i], expectedQuad[i] + 4)));
        EXPECT_EQ(v.color, color);
        EXPECT_EQ(v.z, 0.0f);
    }
    EXPECT_EQ(VBO().draws.size(), 1u);

    // One border: the grid, rows from the top edge down.
    DrawGUITextureBordered(Rectf{0, 0, 64, 64}, texture, 0, 0, 8, 0, color, nullptr);
    // A single border that is not zero is enough to switch from the quad to the grid; this is the
    // second chunk because the quad's is still recorded.
    ASSERT_EQ(VBO().chunks.size(), 2u);
    const CaptureVBO::Chunk& grid = VBO().chunks[1];
    ASSERT_EQ(grid.vertices.size(), 16u);
    ASSERT_EQ(grid.indices.size(), 54u);
    EXPECT_EQ(Column(grid.vertices, &CapturedVertex::y, 4, 0), (std::vector<float>{64, 64, 8, 0}));
    EXPECT_EQ(Column(grid.vertices, &CapturedVertex::v, 4, 0), (std::vector<float>{0, 0, 0.75f, 1}));
    // Left and right borders of zero collapse the outer columns, so the x lines coincide in pairs.
    EXPECT_EQ(Column(grid.vertices, &CapturedVertex::x, 1, 0), (std::vector<float>{0, 0, 64, 64}));

    // A caller's material keeps _MainTex pointing at the texture.
    Material* material = Material::NewFromShader(guiShader->shader, 0);
    ASSERT_NE(material, nullptr);
    SizedTexture* padded = MakeTexture(100, 60, 128, 64);
    // A record someone retained (a render job) is left as it was.
    SharedMaterialData* retained = material->RetainSharedData();
    ASSERT_NE(retained, nullptr);
    DrawGUITextureSimple(Rectf{0, 0, 8, 8}, padded, color, material);
    ASSERT_NE(material->GetSharedData(), nullptr);
    // The draw has to write _MainTex while the test holds a reference to the old record, so the
    // material moves to another one instead of changing the shared record.
    EXPECT_NE(material->GetSharedData(), retained);
    // The offset is negative when the old record holds no such texture value, and then there is no
    // entry to compare.
    const int retainedOffset = retained->properties.FindValueOffset(FastPropertyName("_MainTex"), kShaderPropTexture);
    if (retainedOffset >= 0)
        EXPECT_NE(retained->properties.GetTextureEntryAt(retainedOffset)->textureId, padded->GetTextureID());
    // Gives back the test's own reference, after the last read through the pointer.
    retained->Release(kMemMaterial);
    // Read from the material again, since the new record is the one the draw wrote to.
    const ShaderPropertySheet& sheet = material->GetSharedData()->properties;
    const int offset = sheet.FindValueOffset(FastPropertyName("_MainTex"), kShaderPropTexture);
    ASSERT_GE(offset, 0);
    EXPECT_EQ(sheet.GetTextureEntryAt(offset)->textureId, padded->GetTextureID());
    EXPECT_EQ(MainTexScaleOffset(sheet), Vector4f(0.78125f, 0.9375f, 0.0f, 0.0f));
    // The quad, the grid and this quad, one pass for each; the null texture added none.
    EXPECT_EQ(VBO().draws.size(), 3u);
    // TearDown deletes the built-in material by name of its getter, so this one is deleted here,
    // while its shader still exists.
    DeleteObject(material);
}
