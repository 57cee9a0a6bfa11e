// The raw image: its texture choice, its quad's UVs, its native size, its
// marks, and on the OpenGL ES device a UV rectangle showing part of a
// texture.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "UI/Graphics/RawImage.h"
#include "UI/Graphics/VertexHelper.h"
#include "UI/Testing/GraphicDoubles.h"

namespace qe = QuarnEngine;
using qe::UI::RawImage;
using uitest::UIWorld;

namespace
{
// The comma expression registers the test classes during static initialisation, before a test can
// start the player, and yields a true value that the tests assert.
const bool s_RawImageDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

// The rect transform gets its size before the image is added, so the image finds its rectangle
// ready.
RawImage* MakeRawImage(UIWorld& world, qe::GameObject* parent, qe::Vector2 size)
{
    qe::GameObject* object = world.MakeObject("Raw", parent);
    object->AddComponent<qe::RectTransform>()->set_sizeDelta(size);
    object->AddComponent<qe::CanvasRenderer>();
    return object->AddComponent<RawImage>();
}

// The first UV set of the image's quad.
std::vector<qe::Vector2> QuadUVs(RawImage* image)
{
    // Populates a builder of its own directly, so the UVs can be read without running a frame.
    qe::UI::VertexHelper* builder = qe::UI::VertexHelper::New();
    image->OnPopulateMesh(builder);
    std::vector<qe::Vector2> uvs;
    for (int32_t i = 0; i < builder->VertexCount(); ++i)
    {
        qe::UIVertex vertex{};
        builder->ReadVertex(vertex, i);
        uvs.push_back(vertex.uv0);
    }
    // The UVs have been copied into a plain vector by now, so the streams can go back to their
    // recyclers.
    builder->ReturnStreams();
    return uvs;
}

// Gives each test its own world with one canvas; the images are made by the tests themselves.
class UI_RawImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_RawImageDoublesAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        world = std::make_unique<UIWorld>();
        canvas = uitest::MakeGraphicCanvas(*world, "Canvas");
    }
    void TearDown() override { world.reset(); }

    std::unique_ptr<UIWorld> world;
    qe::Canvas* canvas = nullptr;
};
}  // namespace

TEST_F(UI_RawImage, ItsTextureIsTheOneSetElseTheMaterialsElseWhite)
{
    RawImage* image = MakeRawImage(*world, canvas->get_gameObject(), qe::Vector2(40.0f, 40.0f));
    EXPECT_FALSE(image->UsesLegacyMeshPath().IsTrue());
    EXPECT_EQ(image->GetUvRectangle(), qe::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    world->Frames(1);
    qe::Texture* white = qe::Texture2D::get_whiteTexture();
    // Neither a texture of its own nor one on the material is set yet, so the choice falls through
    // to the base's white texture.
    EXPECT_EQ(image->GetPrimaryTexture(), white);
    // The edges become u 0.25 and 0.25 + 0.5 = 0.75, v 0.5 and 0.5 + 0.25 = 0.75. Offset and size
    // differ on both axes, so mixing them up would show in the corners checked below.
    image->SetUvRectangle(qe::Rect(0.25f, 0.5f, 0.5f, 0.25f));

    qe::Texture2D* materialTexture = quarnapi::NewTexture2D(8, 8, 4, ::Bool::From(false));
    // A new material made from the default one, so the texture is not set on the default that
    // other graphics use.
    qe::Material* material = quarnapi::NewMaterial(qe::Canvas::GetDefaultCanvasMaterial());
    material->set_mainTexture(materialTexture);
    image->AssignMaterial(material);
    EXPECT_EQ(image->GetPrimaryTexture(), materialTexture);
    qe::Texture2D* own = quarnapi::NewTexture2D(4, 4, 4, ::Bool::From(false));
    image->SetTexture(own);
    EXPECT_EQ(image->GetPrimaryTexture(), own);
    // An ordinary texture's texel size scales the UVs by 1: the rectangle.
    EXPECT_EQ(QuadUVs(image), (std::vector<qe::Vector2>{{0.25f, 0.5f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.5f}}));
    // The image's field still holds the reference after this; only the liveness test makes the
    // choice move on to the material's texture.
    world->DestroyNow(own);
    EXPECT_EQ(image->GetPrimaryTexture(), materialTexture) << "a destroyed texture counts as none";
    world->DestroyNow(material);
    world->DestroyNow(materialTexture);
}

TEST_F(UI_RawImage, AnEqualTextureMarksNothingAndAUVChangeMarksGeometryOnly)
{
    RawImage* image = MakeRawImage(*world, canvas->get_gameObject(), qe::Vector2(40.0f, 40.0f));
    qe::Texture2D* texture = quarnapi::NewTexture2D(256, 128, 4, ::Bool::From(false));
    image->SetTexture(texture);
    // Clears the marks from creation and from the first assignment, so the flags checked next
    // belong to the repeated calls.
    world->Frames(1);
    image->SetTexture(texture);
    EXPECT_FALSE(image->geometryDirty.IsTrue());
    EXPECT_FALSE(image->materialDirty.IsTrue());
    // The same rectangle the constructor sets, passed as a separate value: the comparison is by
    // content.
    image->SetUvRectangle(qe::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(image->geometryDirty.IsTrue());
    image->SetUvRectangle(qe::Rect(0.5f, 0.0f, 0.5f, 1.0f));
    EXPECT_TRUE(image->geometryDirty.IsTrue());
    EXPECT_FALSE(image->materialDirty.IsTrue());
    world->Frames(1);
    // Null differs from a live texture, so clearing marks both, as a new texture does.
    image->SetTexture(nullptr);
    EXPECT_TRUE(image->geometryDirty.IsTrue());
    EXPECT_TRUE(image->materialDirty.IsTrue());
    image->SetTexture(texture);

    // Native size: the texture times the rectangle, halves to even.
    struct Case
    {
        int32_t width, height;
        qe::Rect uv;
        qe::Vector2 size;
    };
    // The halves tell the rounding rules apart: 2.5 must give 2, where rounding up gives 3, and
    // 3.5 must give 4, where cutting off gives 3.
    const Case cases[] = {
        {256, 128, qe::Rect(0.5f, 0.0f, 0.5f, 1.0f), qe::Vector2(128.0f, 128.0f)},
        {5, 4, qe::Rect(0.0f, 0.0f, 0.5f, 1.0f), qe::Vector2(2.0f, 4.0f)},
        {7, 4, qe::Rect(0.0f, 0.0f, 0.5f, 1.0f), qe::Vector2(4.0f, 4.0f)},
    };
    for (const Case& c : cases)
    {
        qe::Texture2D* sized = quarnapi::NewTexture2D(c.width, c.height, 4, ::Bool::From(false));
        image->SetTexture(sized);
        image->SetUvRectangle(c.uv);
        // Spreads the anchors on purpose, so their being equal afterwards shows that
        // SnapToNativeSize brought them together.
        image->GetRectTransform()->set_anchorMax(qe::Vector2(1.0f, 1.0f));
        image->SnapToNativeSize();
        EXPECT_EQ(image->GetRectTransform()->get_sizeDelta(), c.size) << c.width;
        EXPECT_EQ(image->GetRectTransform()->get_anchorMax(), image->GetRectTransform()->get_anchorMin());
        // The image still refers to this texture in the next round. A destroyed texture does not
        // equal a live one, so the next SetTexture still stores its value.
        world->DestroyNow(sized);
    }
    world->DestroyNow(texture);
}

// On the OpenGL ES device (llvmpipe, 64 x 64): a 4 x 4 texture of four
// colour quadrants (bottom left red, bottom right green, top left blue, top
// right white), point-sampled, under the UV rectangle (0.5, 0, 0.5, 1) shows
// only its right half: green below, white above, across the whole 40 x 40
// quad.
TEST(UI_RawImageGLES, AUVRectangleShowsPartOfTheTexture)
{
    ASSERT_TRUE(s_RawImageDoublesAdded);
    const std::string& graphics = uitest::StartUIGraphics();
    // Without a usable graphics device the test is skipped, with the start-up message as the
    // reason.
    if (!graphics.empty())
        GTEST_SKIP() << graphics;
    UIWorld world(true);
    world.UseDisplaySizedScreen();
    qe::Camera* camera = world.MakeCamera("Camera", 0.0f);
    auto* nativeCamera = static_cast<::Camera*>(ManagedObjectGetNative(camera));
    nativeCamera->SetClearFlags(::Camera::kClearSolidColor);
    nativeCamera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    qe::Canvas* canvas = uitest::MakeGraphicCanvas(world, "Canvas");
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, 4, ::Bool::From(false));
    // One colour per texel, stored row by row from the bottom: index y * 4 + x, so texel (2, 1) is
    // element 6 and green.
    auto* pixels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            pixels->Set(y * 4 + x, y < 2 ? (x < 2 ? qe::Color(1, 0, 0, 1) : qe::Color(0, 1, 0, 1))
                                         : (x < 2 ? qe::Color(0, 0, 1, 1) : qe::Color(1, 1, 1, 1)));
    // With smoothing, pixels near the border of two quadrants would mix their colours.
    static_cast<::Texture2D*>(texture->m_CachedPtr)->SetFilterMode(0);
    texture->SetPixels(pixels);
    texture->Apply();
    RawImage* image = MakeRawImage(world, canvas->get_gameObject(), qe::Vector2(40.0f, 40.0f));
    image->SetTexture(texture);
    // U runs from 0.5 to 1, which is texel columns 2 and 3, each drawn 20 pixels wide; V covers
    // all four rows, each 10 pixels high.
    image->SetUvRectangle(qe::Rect(0.5f, 0.0f, 0.5f, 1.0f));
    world.Frames(3);
    // The 40-pixel quad is centred in 64, so it starts at (64 - 40) / 2 = 12 and ends at 51. Rows
    // count from the top, so y 41 is in the lower half. The probes at x 16 matter most: with the
    // whole texture shown they would be red and blue. The last two lie outside the quad and must
    // show the camera's black.
    struct Probe
    {
        int x, y;
        uint8_t r, g, b;
        const char* what;
    };
    // The quad covers x and y 12..51 (rows from the top).
    const Probe probes[] = {
        {47, 41, 0, 255, 0, "green, lower right"},   {16, 41, 0, 255, 0, "green, lower left"},
        {47, 22, 255, 255, 255, "white, upper right"}, {16, 22, 255, 255, 255, "white, upper left"},
        {4, 4, 0, 0, 0, "the corner"},                 {58, 32, 0, 0, 0, "right of the quad"},
    };
    for (const Probe& probe : probes)
    {
        uint8_t rgba[4] = {};
        ASSERT_TRUE(world.FramePixel(probe.x, probe.y, rgba));
        // Allows three levels of difference per channel for rounding in the drawing and the read
        // back.
        EXPECT_NEAR(rgba[0], probe.r, 3) << probe.what;
        EXPECT_NEAR(rgba[1], probe.g, 3) << probe.what;
        EXPECT_NEAR(rgba[2], probe.b, 3) << probe.what;
    }
    world.DestroyNow(texture);
}
