// The sprite image: its four meshes on sprites made in code (bordered,
// padded, packed), compared by float bits; its setters, load repairs,
// layout sizes, native size, material rules and alpha hit test; its guards
// against unbounded tiles, unknown types and degenerate sprites; and on the
// OpenGL ES device a sliced image keeping its corners and a radial fill.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/VertexHelper.h"
#include "UI/Layout/LayoutInterfaces.h"
#include "UI/Testing/GraphicDoubles.h"

namespace qe = QuarnEngine;
using qe::UI::Image;
using uitest::UIWorld;

namespace
{
// The comma expression adds the test double classes during static initialisation, before any test
// body runs, and yields true. The fixture's SetUp and the OpenGL ES test both assert the flag
// before they start the harness.
const bool s_ImageDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

::Sprite& NativeImageSprite(qe::Sprite* sprite)
{
    // The cast is unchecked: the argument has to be a sprite whose native object is still alive.
    // The reference lets tests edit render data that the managed type is not used to set here.
    return *static_cast<::Sprite*>(ManagedObjectGetNative(sprite));
}

qe::Texture2D* PlainImageTexture(int32_t width, int32_t height)
{
    return quarnapi::NewTexture2D(width, height, 4, ::Bool::From(false));
}

// A full-rect sprite over the whole texture, 100 pixels per unit.
qe::Sprite* MakeImageSprite(qe::Texture2D* texture, qe::Vector4 border = qe::Vector4(0, 0, 0, 0), float pixelsPerUnit = 100.0f)
{
    // The rect spans the whole texture, so an untrimmed sprite has UVs from 0 to 1 and an expected
    // UV is simply a pixel position over the texture's size.
    const qe::Rect whole(0.0f, 0.0f, static_cast<float>(texture->get_width()), static_cast<float>(texture->get_height()));
    return qe::Sprite::Create(texture, whole, qe::Vector2(0.5f, 0.5f), pixelsPerUnit, 0, Quarn::kSpriteMeshTypeFullRect, border);
}

// Rectangle packing trimmed the sprite's transparent margins (left, bottom, right,
// top, in pixels) off its texture rect.
void TrimSprite(qe::Sprite* sprite, float left, float bottom, float right, float top)
{
    ::SpriteRenderData& data = NativeImageSprite(sprite).GetRenderData();
    // The origin moves in by the left margin while the width loses both margins, so the right edge
    // moves in by the right one. Trimming 2 from the left of a 30 x 30 sprite gives a rect at x 2,
    // 28 wide, with its right edge still at 30.
    data.textureRect.x += left;
    data.textureRect.y += bottom;
    data.textureRect.width -= left + right;
    data.textureRect.height -= bottom + top;
    // The offset is the trimmed rect's origin relative to the sprite's own rect, so it is taken
    // after the origin has moved. For the 2-pixel trim it is (2, 0).
    data.textureRectOffset = ::Vector2f(data.textureRect.x - NativeImageSprite(sprite).GetRect().x,
                                        data.textureRect.y - NativeImageSprite(sprite).GetRect().y);
    data.settingsRaw |= Quarn::kSpritePackedBit | Quarn::kSpritePackingModeRectangleBit;
}

// With the default pivot (0, 0) the rect's lower-left corner is the local origin, so mesh
// positions run from 0 up to the size. A centred pivot on a 100 x 100 rect gives -50 to 50
// instead.
Image* MakeImage(UIWorld& world, qe::GameObject* parent, qe::Vector2 size, qe::Vector2 pivot = qe::Vector2(0, 0))
{
    qe::GameObject* object = world.MakeObject("Image", parent);
    qe::RectTransform* rect = object->AddComponent<qe::RectTransform>();
    rect->set_sizeDelta(size);
    rect->set_pivot(pivot);
    object->AddComponent<qe::CanvasRenderer>();
    return object->AddComponent<Image>();
}

// A built mesh reduced to what the tests compare: positions without z, the first UV set, and the
// number of indices but not their values.
struct BuiltMesh
{
    std::vector<float> positions;  // x, y per vertex
    std::vector<float> uvs;        // u, v per vertex
    int32_t indices = 0;
};

// Builds into a new VertexHelper on each call, so nothing from an earlier build can be counted.
// The vertices are copied out before ReturnStreams gives the streams back, and the result does not
// depend on the builder afterwards.
BuiltMesh PopulateImage(Image* image)
{
    qe::UI::VertexHelper* builder = qe::UI::VertexHelper::New();
    image->OnPopulateMesh(builder);
    BuiltMesh mesh;
    for (int32_t i = 0; i < builder->VertexCount(); ++i)
    {
        qe::UIVertex vertex{};
        builder->ReadVertex(vertex, i);
        mesh.positions.insert(mesh.positions.end(), {vertex.position.x, vertex.position.y});
        mesh.uvs.insert(mesh.uvs.end(), {vertex.uv0.x, vertex.uv0.y});
    }
    mesh.indices = builder->IndexCount();
    builder->ReturnStreams();
    return mesh;
}

// Quads as (x0, y0, x1, y1) with UVs (u0, v0, u1, v1), expanded into the
// four corners each quad is emitted with.
struct ImageQuad
{
    float x0, y0, x1, y1, u0, v0, u1, v1;
};
// Corners go lower-left, upper-left, upper-right, lower-right, and each quad counts six indices
// for its two triangles. The comparison is element by element, so the quads have to be listed in
// the order the image emits them.
BuiltMesh ExpandQuads(const std::vector<ImageQuad>& quads)
{
    BuiltMesh mesh;
    for (const ImageQuad& q : quads)
    {
        mesh.positions.insert(mesh.positions.end(), {q.x0, q.y0, q.x0, q.y1, q.x1, q.y1, q.x1, q.y0});
        mesh.uvs.insert(mesh.uvs.end(), {q.u0, q.v0, q.u0, q.v1, q.u1, q.v1, q.u1, q.v0});
    }
    mesh.indices = static_cast<int32_t>(quads.size()) * 6;
    return mesh;
}

std::vector<uint32_t> FloatBits(const std::vector<float>& values)
{
    std::vector<uint32_t> bits;
    for (float v : values)
        bits.push_back(std::bit_cast<uint32_t>(v));
    return bits;
}

void ExpectSameImageMesh(const BuiltMesh& actual, const BuiltMesh& expected, const std::string& what)
{
    EXPECT_EQ(FloatBits(actual.positions), FloatBits(expected.positions)) << what << " positions";
    EXPECT_EQ(FloatBits(actual.uvs), FloatBits(expected.uvs)) << what << " UVs";
    EXPECT_EQ(actual.indices, expected.indices) << what;
}

// Gives each test its own world and canvas. Sprites and textures made directly belong to no game
// object in that world, so tests hand them to Keep and TearDown destroys them.
class UI_Image : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ImageDoublesAdded);
        // StartUIPlayer returns an empty string on success, so comparing with "" prints the
        // returned text when the start fails.
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        world = std::make_unique<UIWorld>();
        canvas = uitest::MakeGraphicCanvas(*world, "Canvas");
    }
    void TearDown() override
    {
        // DestroyNow is a method of the world, so the kept objects have to go before the world is
        // reset.
        for (qe::Object* object : made)
            world->DestroyNow(object);
        world.reset();
    }
    // Returns its argument so that it can wrap a creation inside another call, as in
    // Keep(MakeImageSprite(Keep(texture))). A test that destroys a kept object itself has to take
    // it out of the list, or TearDown would destroy it again.
    template<class T>
    T* Keep(T* object)
    {
        made.push_back(object);
        return object;
    }

    std::unique_ptr<UIWorld> world;
    qe::Canvas* canvas = nullptr;
    std::vector<qe::Object*> made;
};
}  // namespace

// Builds one image per table row and compares its mesh bit for bit with hand-worked quads. The
// radial quarter's wedges follow separately, since a wedge is not an axis-aligned quad and
// ExpandQuads cannot describe it.
TEST_F(UI_Image, MeshesOfTheWorkedExamples)
{
    qe::Texture2D* square = Keep(PlainImageTexture(100, 100));
    qe::Texture2D* wide = Keep(PlainImageTexture(100, 50));
    qe::Texture2D* small = Keep(PlainImageTexture(30, 30));
    qe::Sprite* plain = Keep(MakeImageSprite(square));
    qe::Sprite* landscape = Keep(MakeImageSprite(wide));
    qe::Sprite* bordered = Keep(MakeImageSprite(small, qe::Vector4(10, 10, 10, 10)));
    qe::Sprite* padded = Keep(MakeImageSprite(small, qe::Vector4(10, 10, 10, 10)));
    TrimSprite(padded, 2.0f, 0.0f, 0.0f, 0.0f);
    // Written as float divisions so that they round to the nearest float of the fraction. A
    // shortened decimal could land on a neighbouring float and fail the comparison by bits.
    const float third = 10.0f / 30.0f, twoThirds = 20.0f / 30.0f;
    // tan 22.5 degrees: cos over sin clockwise; counter-clockwise sin over
    // cos, one ulp above.
    const float tan22 = 0.41421357f;
    const float tan22Counter = std::bit_cast<float>(0x3ED413CEu);

    // One image setup and the quads it has to emit, in order. For the bordered tiled row that
    // means centre tiles first, then the left and right strips, the bottom and top strips, and the
    // corners last.
    struct Case
    {
        const char* what;
        qe::Sprite* sprite;
        int32_t type;
        qe::Vector2 size, pivot;
        int32_t method, origin;
        float amount;
        bool clockwise, centre, aspect;
        std::vector<ImageQuad> quads;
    };
    // Some rows traced: a 100 x 50 sprite kept in aspect in 100 x 100 is 50 high, so y runs from
    // -25 to 25. Borders of 10 and 10 in a width of 15 shrink by 0.75 to 7.5 each; the middle
    // column has no width but its top and bottom quads are still emitted, giving eight without the
    // centre. Tiling 45 x 30 with borders of 10 leaves 25 x 10, so tiles are 10, 10 and 5 wide,
    // and the last stops at u 0.5, halfway from 1/3 to 2/3.
    const Case cases[] = {
        {"simple keeping the aspect about the pivot", landscape, qe::UI::kImageSimple, {100, 100}, {0.5f, 0.5f},
         0, 0, 1.0f, true, true, true, {{-50, -25, 50, 25, 0, 0, 1, 1}}},
        {"sliced at twice the sprite: corners at sprite size", bordered, qe::UI::kImageSliced, {60, 60}, {0, 0},
         0, 0, 1.0f, true, true, false,
         {{0, 0, 10, 10, 0, 0, third, third},       {0, 10, 10, 50, 0, third, third, twoThirds},
          {0, 50, 10, 60, 0, twoThirds, third, 1},  {10, 0, 50, 10, third, 0, twoThirds, third},
          {10, 10, 50, 50, third, third, twoThirds, twoThirds}, {10, 50, 50, 60, third, twoThirds, twoThirds, 1},
          {50, 0, 60, 10, twoThirds, 0, 1, third},  {50, 10, 60, 50, twoThirds, third, 1, twoThirds},
          {50, 50, 60, 60, twoThirds, twoThirds, 1, 1}}},
        {"sliced without its centre, narrower than its borders, padded", padded, qe::UI::kImageSliced, {15, 60},
         {0, 0}, 0, 0, 1.0f, true, false, false,
         {{2, 0, 7.5f, 10, 2.0f / 30.0f, 0, third, third},
          {2, 10, 7.5f, 50, 2.0f / 30.0f, third, third, twoThirds},
          {2, 50, 7.5f, 60, 2.0f / 30.0f, twoThirds, third, 1},
          {7.5f, 0, 7.5f, 10, third, 0, twoThirds, third},
          {7.5f, 50, 7.5f, 60, third, twoThirds, twoThirds, 1},
          {7.5f, 0, 15, 10, twoThirds, 0, 1, third},
          {7.5f, 10, 15, 50, twoThirds, third, 1, twoThirds},
          {7.5f, 50, 15, 60, twoThirds, twoThirds, 1, 1}}},
        {"sliced without a border is simple", plain, qe::UI::kImageSliced, {40, 20}, {0, 0}, 0, 0, 1.0f, true,
         true, true, {{0, 0, 40, 20, 0, 0, 1, 1}}},
        {"tiled 100 x 100 in 250 x 100", plain, qe::UI::kImageTiled, {250, 100}, {0, 0}, 0, 0, 1.0f, true, true,
         false, {{0, 0, 100, 100, 0, 0, 1, 1}, {100, 0, 200, 100, 0, 0, 1, 1}, {200, 0, 250, 100, 0, 0, 0.5f, 1}}},
        {"tiled with borders: centre, strips, corners", bordered, qe::UI::kImageTiled, {45, 30}, {0, 0}, 0, 0,
         1.0f, true, true, false,
         {{10, 10, 20, 20, third, third, twoThirds, twoThirds},
          {20, 10, 30, 20, third, third, twoThirds, twoThirds},
          {30, 10, 35, 20, third, third, 0.5f, twoThirds},
          {0, 10, 10, 20, 0, third, third, twoThirds},
          {35, 10, 45, 20, twoThirds, third, 1, twoThirds},
          {10, 0, 20, 10, third, 0, twoThirds, third},
          {10, 20, 20, 30, third, twoThirds, twoThirds, 1},
          {20, 0, 30, 10, third, 0, twoThirds, third},
          {20, 20, 30, 30, third, twoThirds, twoThirds, 1},
          {30, 0, 35, 10, third, 0, 0.5f, third},
          {30, 20, 35, 30, third, twoThirds, 0.5f, 1},
          {0, 0, 10, 10, 0, 0, third, third},
          {35, 0, 45, 10, twoThirds, 0, 1, third},
          {0, 20, 10, 30, 0, twoThirds, third, 1},
          {35, 20, 45, 30, twoThirds, twoThirds, 1, 1}}},
        {"horizontal from the right, a quarter", plain, qe::UI::kImageFilled, {100, 100}, {0, 0},
         qe::UI::kFillHorizontal, 1, 0.25f, true, true, false, {{75, 0, 100, 100, 0.75f, 0, 1, 1}}},
        {"vertical from the bottom, half", plain, qe::UI::kImageFilled, {100, 100}, {0, 0}, qe::UI::kFillVertical,
         0, 0.5f, true, true, false, {{0, 0, 100, 50, 0, 0, 1, 0.5f}}},
        {"radial full, a quarter: quarter 0 whole", plain, qe::UI::kImageFilled, {100, 100}, {0, 0},
         qe::UI::kFillRadialFull, 0, 0.25f, true, true, false, {{0, 0, 50, 50, 0, 0, 0.5f, 0.5f}}},
        {"radial full below the smallest fill: nothing", plain, qe::UI::kImageFilled, {100, 100}, {0, 0},
         qe::UI::kFillRadialFull, 0, 0.0009f, true, true, false, {}},
        {"radial quarter, whole", plain, qe::UI::kImageFilled, {100, 100}, {0, 0}, qe::UI::kFillRadialQuarter, 2,
         1.0f, false, true, false, {{0, 0, 100, 100, 0, 0, 1, 1}}},
        {"radial half, half: the first side whole", plain, qe::UI::kImageFilled, {100, 100}, {0, 0},
         qe::UI::kFillRadialHalf, 0, 0.5f, true, true, false, {{0, 0, 50, 100, 0, 0, 0.5f, 1}}},
    };
    for (const Case& c : cases)
    {
        // A new image for each row, so no setting from one shape carries into the next.
        Image* image = MakeImage(*world, canvas->get_gameObject(), c.size, c.pivot);
        image->SetSprite(c.sprite);
        image->SetImageType(c.type);
        // The method goes before the origin because a change of method resets the origin to 0. In
        // the other order the "from the right" row would lose its origin 1 and fill from the left.
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillAmount(c.amount);
        image->SetFillClockwise(::Bool::From(c.clockwise));
        image->SetFillCenter(::Bool::From(c.centre));
        image->SetPreserveAspect(::Bool::From(c.aspect));
        ExpectSameImageMesh(PopulateImage(image), ExpandQuads(c.quads), c.what);
    }

    // The radial quarter's wedges: the point list itself (one point doubled).
    Image* quarter = MakeImage(*world, canvas->get_gameObject(), qe::Vector2(1, 1));
    quarter->SetSprite(plain);
    quarter->SetImageType(qe::UI::kImageFilled);
    quarter->SetFillMethod(qe::UI::kFillRadialQuarter);
    // A quarter of the 90-degree sweep is 22.5 degrees. Clockwise it starts at the left edge and
    // cuts the top at x = tan 22.5, about 0.414; counter-clockwise it starts at the bottom edge
    // and cuts the right side at y = 0.414. Either wedge is a triangle, so one point is doubled to
    // fill the four vertices.
    quarter->SetFillAmount(0.25f);
    const BuiltMesh clockwise = PopulateImage(quarter);
    EXPECT_EQ(FloatBits(clockwise.positions), FloatBits({0, 0, 0, 1, tan22, 1, tan22, 1}));
    EXPECT_EQ(FloatBits(clockwise.uvs), FloatBits({0, 0, 0, 1, tan22, 1, tan22, 1}));
    quarter->SetFillClockwise(::Bool::From(false));
    const BuiltMesh counter = PopulateImage(quarter);
    EXPECT_EQ(FloatBits(counter.positions), FloatBits({0, 0, 1, tan22Counter, 1, tan22Counter, 1, 0}));
    EXPECT_EQ(FloatBits(counter.uvs), FloatBits({0, 0, 1, tan22Counter, 1, tan22Counter, 1, 0}));
}

// Checks which dirty flags each setter raises, then the clamping of values, then the repair after
// loading. The flag checks depend on a frame having been run beforehand to clear earlier marks.
TEST_F(UI_Image, SettersMarkAndLoadingRepairs)
{
    Image* image = MakeImage(*world, canvas->get_gameObject(), qe::Vector2(40, 40));
    EXPECT_FALSE(image->UsesLegacyMeshPath().IsTrue());
    EXPECT_EQ(image->GetFillMethod(), qe::UI::kFillRadialFull);
    EXPECT_TRUE(image->GetFillCenter().IsTrue());
    EXPECT_TRUE(image->GetFillClockwise().IsTrue());
    qe::Sprite* sprite = Keep(MakeImageSprite(Keep(PlainImageTexture(8, 8))));
    // The frame clears the marks left by creating the image, so the flags seen next come from
    // SetSprite alone.
    world->Frames(1);

    image->SetSprite(sprite);
    EXPECT_TRUE(image->geometryDirty.IsTrue());
    EXPECT_TRUE(image->materialDirty.IsTrue()) << "a sprite marks everything";
    EXPECT_EQ(image->GetOverrideSprite(), sprite) << "without an override the sprite is drawn";
    world->Frames(1);
    // Both calls pass the value already held, straight after a frame has cleared the flags, so a
    // mark here could only come from a setter that skips its equality check.
    image->SetSprite(sprite);
    image->SetPreserveAspect(::Bool::From(false));
    EXPECT_FALSE(image->geometryDirty.IsTrue()) << "equal values mark nothing";
    // Origin 2 serves twice: it differs from the current value, so it marks the geometry, and
    // being non-zero it makes the reset by SetFillMethod below visible.
    image->SetFillOrigin(2);
    EXPECT_TRUE(image->geometryDirty.IsTrue());
    EXPECT_FALSE(image->materialDirty.IsTrue()) << "a shape setting marks the geometry only";
    image->SetFillMethod(qe::UI::kFillRadialHalf);
    EXPECT_EQ(image->GetFillOrigin(), 0) << "a new fill method starts from origin 0";

    // Each pair is the input and the stored result. NaN compares false with every bound, so a
    // plain pair of comparisons would let it through; the last pair requires it to end as 0.
    const float amounts[][2] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
    for (const auto& a : amounts)
    {
        image->SetFillAmount(a[0]);
        EXPECT_EQ(image->GetFillAmount(), a[1]) << a[0];
    }
    // The deprecated property is a view of the same field, stored as 1 minus the value. EXPECT_EQ
    // is exact, so the expected values repeat the same float subtractions as the setter and
    // getter.
    image->SetEventAlphaThreshold(0.3f);
    EXPECT_EQ(image->GetAlphaHitTestMinimumThreshold(), 1.0f - 0.3f);
    EXPECT_EQ(image->GetEventAlphaThreshold(), 1.0f - (1.0f - 0.3f));

    struct Load
    {
        int32_t method, origin;
        float amount;
        int32_t repairedOrigin;
        float repairedAmount;
    };
    // An origin outside the method's range goes back to 0, not to the nearest valid one:
    // horizontal has two origins, so 3 becomes 0. Vertical 1 and radial full 3 are the last valid
    // ones and stay. The amount is clamped separately, 2.0 to 1 and -0.5 to 0.
    const Load loads[] = {
        {qe::UI::kFillHorizontal, 3, 0.5f, 0, 0.5f},  {qe::UI::kFillVertical, 1, 2.0f, 1, 1.0f},
        {qe::UI::kFillRadialFull, 3, -0.5f, 3, 0.0f}, {qe::UI::kFillRadialQuarter, 4, 0.5f, 0, 0.5f},
        {qe::UI::kFillRadialHalf, -2, 0.5f, 0, 0.5f},
    };
    for (const Load& load : loads)
    {
        // The fields are written directly, as loaded data would be. The setters would clamp the
        // amount and reset the origin first, leaving OnAfterDeserialize nothing to repair.
        image->fillMethod = load.method;
        image->fillOrigin = load.origin;
        image->fillAmount = load.amount;
        image->OnAfterDeserialize();
        EXPECT_EQ(image->fillOrigin, load.repairedOrigin) << load.method << " " << load.origin;
        EXPECT_EQ(image->fillAmount, load.repairedAmount) << load.method << " " << load.amount;
    }
}

TEST_F(UI_Image, LayoutSizesAndNativeSizeFollowTheSpriteAndTheCanvas)
{
    Image* image = MakeImage(*world, canvas->get_gameObject(), qe::Vector2(40, 40));
    // Sizes are read through the layout input table rather than the image's own methods, so the
    // test also covers the link from the image to that interface. The entries are plain functions
    // that take the image as first argument.
    const qe::UI::ILayoutInputVTable* input = qe::UI::LayoutInputOf(image);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetPreferredWidth(image), 0.0f) << "no sprite";
    EXPECT_EQ(input->GetMinWidth(image), 0.0f);
    EXPECT_EQ(input->GetFlexibleHeight(image), -1.0f);
    EXPECT_EQ(input->GetLayoutPriority(image), 0);
    image->SnapToNativeSize();
    EXPECT_EQ(image->GetRectTransform()->get_sizeDelta(), qe::Vector2(40, 40)) << "no sprite: nothing";

    // The four borders differ so that a swapped side shows up: left 4 and right 8 give a minimum
    // width of 12, bottom 6 and top 2 a minimum height of 8.
    qe::Sprite* sprite = Keep(MakeImageSprite(Keep(PlainImageTexture(60, 30)), qe::Vector4(4, 6, 8, 2)));
    image->SetSprite(sprite);
    struct Case
    {
        int32_t type;
        float canvasPixelsPerUnit;
        float width, height;
    };
    // The ratio is the sprite's 100 pixels per unit over the canvas value. At 50 it is 2, so the
    // tiled minimum of 12 x 8 becomes 6 x 4; at 200 it is 0.5, so the filled 60 x 30 becomes 120 x
    // 60.
    const Case cases[] = {
        {qe::UI::kImageSimple, 100.0f, 60.0f, 30.0f},
        {qe::UI::kImageSliced, 100.0f, 12.0f, 8.0f},
        {qe::UI::kImageTiled, 50.0f, 6.0f, 4.0f},
        {qe::UI::kImageFilled, 200.0f, 120.0f, 60.0f},
    };
    for (const Case& c : cases)
    {
        canvas->set_referencePixelsPerUnit(c.canvasPixelsPerUnit);
        image->SetImageType(c.type);
        EXPECT_EQ(input->GetPreferredWidth(image), c.width) << c.type << " " << c.canvasPixelsPerUnit;
        EXPECT_EQ(input->GetPreferredHeight(image), c.height) << c.type << " " << c.canvasPixelsPerUnit;
    }
    canvas->set_referencePixelsPerUnit(50.0f);
    // Spreads the anchors first. The size delta equals the rect's size only while the anchors
    // coincide, so snapping has to bring the maximum back to the minimum before 30 x 15 (60 x 30
    // over a ratio of 2) is the real size.
    image->GetRectTransform()->set_anchorMax(qe::Vector2(1, 1));
    // Clears the marks from the type changes above, so the material mark checked at the end comes
    // from snapping.
    world->Frames(1);
    image->SnapToNativeSize();
    EXPECT_EQ(image->GetRectTransform()->get_sizeDelta(), qe::Vector2(30, 15));
    EXPECT_EQ(image->GetRectTransform()->get_anchorMax(), image->GetRectTransform()->get_anchorMin());
    EXPECT_TRUE(image->materialDirty.IsTrue()) << "snapping marks everything";
}

// Walks the order of choice for material and texture: no sprite, a plain sprite, an alpha-split
// override, an assigned material, and last a destroyed sprite.
TEST_F(UI_Image, MaterialAndTexturesFollowTheDrawnSprite)
{
    Image* image = MakeImage(*world, canvas->get_gameObject(), qe::Vector2(40, 40));
    world->Frames(1);
    EXPECT_EQ(image->GetPrimaryTexture(), qe::Texture2D::get_whiteTexture());
    EXPECT_EQ(image->GetMaterial(), image->GetDefaultMaterial());
    qe::Texture2D* colours = Keep(PlainImageTexture(16, 16));
    qe::Texture2D* alpha = Keep(PlainImageTexture(16, 16));
    qe::Sprite* sprite = Keep(MakeImageSprite(colours));
    // Shares the colour texture with the plain sprite, so the alpha texture set on the next line
    // is the only difference that can change the material.
    qe::Sprite* split = Keep(MakeImageSprite(colours));
    NativeImageSprite(split).GetRenderData().alphaTexture = static_cast<::Texture2D*>(ManagedObjectGetNative(alpha));
    image->SetSprite(sprite);
    EXPECT_EQ(image->GetPrimaryTexture(), colours);
    EXPECT_EQ(image->GetMaterial(), image->GetDefaultMaterial());
    image->SetOverrideSprite(split);
    EXPECT_EQ(image->GetOverrideSprite(), split);
    qe::Material* etc1 = image->GetMaterial();
    EXPECT_EQ(etc1, qe::Canvas::GetETC1SupportedCanvasMaterial()) << "an alpha-split sprite draws with the ETC1 material";
    EXPECT_EQ(qe::UI::Image::GetAlphaSplitDefaultMaterial(), etc1) << "fetched once and kept";
    world->Frames(1);
    qe::Material* own = Keep(quarnapi::NewMaterial(qe::Canvas::GetDefaultCanvasMaterial()));
    image->AssignMaterial(own);
    EXPECT_EQ(image->GetMaterial(), own) << "an assigned material comes first";
    // The override is cleared first so that the plain sprite is the drawn one again when it is
    // destroyed. The image still holds a reference to it then, which is the state under test.
    image->SetOverrideSprite(nullptr);
    world->DestroyNow(sprite);
    // The sprite is already destroyed, so it leaves the list before TearDown goes through it.
    made.erase(std::find(made.begin(), made.end(), sprite));
    // Uses the alpha texture because it is neither the sprite's colour texture nor the white
    // default, so the result can only have come from the material.
    own->set_mainTexture(alpha);
    EXPECT_EQ(image->GetPrimaryTexture(), alpha) << "a destroyed sprite counts as none: the material's texture";
}

TEST_F(UI_Image, AlphaHitTestOverReadableAndUnreadableTextures)
{
    // 4 x 4: the left half transparent, the right half opaque.
    qe::Texture2D* texture = Keep(PlainImageTexture(4, 4));
    auto* pixels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16));
    // The remainder by 4 is the column, so columns 0 and 1 are transparent in every row. Alpha
    // depends on x alone, and the y of the test points does not affect the outcome.
    for (int32_t i = 0; i < 16; ++i)
        pixels->Set(i, qe::Color(1, 1, 1, (i % 4) < 2 ? 0.0f : 1.0f));
    texture->SetPixels(pixels);
    texture->Apply();
    qe::Texture2D* locked = Keep(PlainImageTexture(4, 4));
    static_cast<::Texture2D*>(ManagedObjectGetNative(locked))->SetIsReadable(false);
    qe::Sprite* readable = Keep(MakeImageSprite(texture));
    qe::Sprite* unreadable = Keep(MakeImageSprite(locked));
    // Packed, the sprite's transparent right quarter trimmed away: points
    // there read the texture rect's edge texel.
    qe::Sprite* trimmed = Keep(MakeImageSprite(texture));
    TrimSprite(trimmed, 0.0f, 0.0f, 1.0f, 0.0f);
    qe::Sprite* empty = Keep(MakeImageSprite(texture));
    // Only the texture rect loses its width; the sprite's own rect stays 4 x 4. The division by
    // the texture rect's size is thus the degenerate step.
    NativeImageSprite(empty).GetRenderData().textureRect.width = 0.0f;

    // A 100 x 100 image centred on the 320 x 480 overlay screen.
    Image* image = MakeImage(*world, canvas->get_gameObject(), qe::Vector2(100, 100), qe::Vector2(0.5f, 0.5f));
    world->Frames(1);
    // The image covers x 110 to 210. The point at 125 is 15 in, 0.6 of a pixel on the 4-wide
    // sprite, so it reads column 0; 195 gives 3.4 and column 3. The point at 205 gives 3.8, past
    // the trimmed rect's width of 3, so it reads column 2, the last one left.
    const qe::Vector2 left(125.0f, 240.0f), right(195.0f, 240.0f), trimmedBand(205.0f, 240.0f);
    struct Case
    {
        const char* what;
        qe::Sprite* sprite;
        float threshold;
        qe::Vector2 point;
        bool hit;
        size_t errors;
    };
    // The unreadable row has to stay last: the log is cleared at the start of each row, and the
    // check after the loop reads the message that row leaves behind.
    const Case cases[] = {
        {"no threshold reads nothing", readable, 0.0f, left, true, 0},
        {"above 1 never hits", readable, 1.5f, right, false, 0},
        {"transparent texel", readable, 0.5f, left, false, 0},
        {"opaque texel", readable, 0.5f, right, true, 0},
        {"no sprite", nullptr, 0.5f, left, true, 0},
        {"trimmed band reads the edge texel", trimmed, 0.5f, trimmedBand, true, 0},
        {"an empty texture rect hits without sampling", empty, 0.5f, left, true, 0},
        {"unreadable: logged, a hit", unreadable, 0.5f, left, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        uitest::LoggedErrors().clear();
        image->SetSprite(c.sprite);
        image->SetAlphaHitTestMinimumThreshold(c.threshold);
        EXPECT_EQ(image->IsLocationValid(c.point, nullptr).IsTrue(), c.hit) << c.what;
        EXPECT_EQ(uitest::LoggedErrors().size(), c.errors) << c.what;
    }
    ASSERT_EQ(uitest::LoggedErrors().size(), 1u);
    EXPECT_NE(uitest::LoggedErrors()[0].find("is not readable"), std::string::npos) << uitest::LoggedErrors()[0];

    // Sliced and tiled map a point through the borders: a 4 x 4 sprite with
    // a 1-pixel border, drawn 100 wide; its right border column (x 3) is
    // opaque, the middle mapped to texels 1..2 (transparent at 1).
    qe::Sprite* framed = Keep(MakeImageSprite(texture, qe::Vector4(1, 1, 1, 1), 1.0f));
    // Sprite and canvas both use 1 pixel per unit, so the ratio is 1 and the 1-pixel border is 1
    // unit wide on screen.
    canvas->set_referencePixelsPerUnit(1.0f);
    image->SetSprite(framed);
    image->SetAlphaHitTestMinimumThreshold(0.5f);
    // At 111 the point is 1 unit in, where the border ends, and maps to column 1, transparent. At
    // 209.5 it is 0.5 from the right edge, and borders are not stretched, so it maps to 3.5 and
    // column 3, opaque.
    image->SetImageType(qe::UI::kImageSliced);
    EXPECT_FALSE(image->IsLocationValid(qe::Vector2(111.0f, 240.0f), nullptr).IsTrue()) << "sliced, middle left";
    EXPECT_TRUE(image->IsLocationValid(qe::Vector2(209.5f, 240.0f), nullptr).IsTrue()) << "sliced, right border";
    // Tiles repeat the 2-pixel middle after the 1-unit border. The point 111.2 is 1.2 in and reads
    // column 1; 112.5 is 2.5 in, 1.5 into the first tile, and reads column 2. Sliced mapping would
    // stretch the middle over 98 units and keep both points in column 1.
    image->SetImageType(qe::UI::kImageTiled);
    EXPECT_FALSE(image->IsLocationValid(qe::Vector2(111.2f, 240.0f), nullptr).IsTrue()) << "tiled, first tile";
    EXPECT_TRUE(image->IsLocationValid(qe::Vector2(112.5f, 240.0f), nullptr).IsTrue()) << "tiled, its right texel";
}

TEST_F(UI_Image, UnknownShapesDrawNothingAndTilesStayWithinOneMesh)
{
    qe::Sprite* sprite = Keep(MakeImageSprite(Keep(PlainImageTexture(4, 4)), qe::Vector4(1, 1, 1, 1)));
    Image* image = MakeImage(*world, canvas->get_gameObject(), qe::Vector2(100, 100));
    image->SetSprite(sprite);
    struct Case
    {
        const char* what;
        int32_t type, method, origin;
    };
    const Case cases[] = {
        {"image type 7", 7, qe::UI::kFillRadialFull, 0},
        {"image type -1", -1, qe::UI::kFillRadialFull, 0},
        {"radial quarter origin 4", qe::UI::kImageFilled, qe::UI::kFillRadialQuarter, 4},
        {"radial quarter origin -1", qe::UI::kImageFilled, qe::UI::kFillRadialQuarter, -1},
        {"radial half origin -1", qe::UI::kImageFilled, qe::UI::kFillRadialHalf, -1},
        {"fill method 9", qe::UI::kImageFilled, 9, 0},
    };
    for (const Case& c : cases)
    {
        // Going back to a simple quad first shows that the image can still draw: four vertices
        // with two floats each make 8. The empty mesh that follows is then due to the bad value
        // alone.
        image->SetImageType(qe::UI::kImageSimple);
        EXPECT_EQ(PopulateImage(image).positions.size(), 8u);
        image->SetImageType(c.type);
        image->SetFillMethod(c.method);
        // Set after the method, which would otherwise reset the bad origin to 0 and turn the row
        // into a valid fill.
        image->SetFillOrigin(c.origin);
        image->SetFillAmount(0.6f);
        EXPECT_EQ(PopulateImage(image).indices, 0) << c.what;
    }

    // 2 x 2 tiles over 2,000 x 2,000 would be a million quads: the tiles
    // grow until they fit, with one warning per image.
    image->SetImageType(qe::UI::kImageTiled);
    canvas->set_referencePixelsPerUnit(100.0f);
    // The borders leave 1,998 units a side, 999 tiles of 2, so 998,001 centre quads, about 62
    // times the limit.
    image->GetRectTransform()->set_sizeDelta(qe::Vector2(2000, 2000));
    uitest::LoggedWarnings().clear();
    // The second build has to grow its tiles again but must stay silent, so one warning is
    // expected after both rounds.
    for (int round = 0; round < 2; ++round)
    {
        const BuiltMesh mesh = PopulateImage(image);
        EXPECT_LE(mesh.indices / 6, Image::kMaxTiledQuads);
        // The lower bound of 4,000 quads catches a step that grows too far, which would pass the
        // upper limit while drawing far fewer tiles than it could.
        EXPECT_GT(mesh.indices / 6, Image::kMaxTiledQuads / 4) << "the step grows no more than needed";
        EXPECT_EQ(mesh.positions.size() / 2, static_cast<size_t>(mesh.indices / 6 * 4));
    }
    EXPECT_EQ(uitest::LoggedWarnings().size(), 1u);
    // A tile step too small to advance a huge coordinate ends its loop.
    image->GetRectTransform()->set_sizeDelta(qe::Vector2(3.0e9f, 1.0f));
    image->GetRectTransform()->set_anchoredPosition(qe::Vector2(0, 0));
    EXPECT_LE(PopulateImage(image).indices / 6, Image::kMaxTiledQuads);
}

namespace
{
// An expected frame colour at one pixel. The rows count downward, as the probes below show: y 17
// is the image's top edge and y 46 its bottom.
struct ImageProbe
{
    int x, y;
    uint8_t r, g, b;
    const char* what;
};

void ExpectImageProbes(UIWorld& world, const std::vector<ImageProbe>& probes)
{
    for (const ImageProbe& probe : probes)
    {
        uint8_t rgba[4] = {};
        // A fatal assertion leaves only this helper, so the remaining probes are skipped while the
        // calling test goes on.
        ASSERT_TRUE(world.FramePixel(probe.x, probe.y, rgba));
        EXPECT_NEAR(rgba[0], probe.r, 3) << probe.what;
        EXPECT_NEAR(rgba[1], probe.g, 3) << probe.what;
        EXPECT_NEAR(rgba[2], probe.b, 3) << probe.what;
    }
}

// A rendering world over the display-sized screen with a black background.
qe::Canvas* StartImageCanvas(UIWorld& world)
{
    world.UseDisplaySizedScreen();
    qe::Camera* camera = world.MakeCamera("Camera", 0.0f);
    auto* nativeCamera = static_cast<::Camera*>(ManagedObjectGetNative(camera));
    // A solid black clear gives the "outside" and "empty" probes a known colour, so anything drawn
    // there would show.
    nativeCamera->SetClearFlags(::Camera::kClearSolidColor);
    nativeCamera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    return uitest::MakeGraphicCanvas(world, "Canvas");
}

// A 16 x 16 texture: a red frame 4 pixels wide around a green centre,
// point-sampled.
qe::Texture2D* FramedImageTexture()
{
    qe::Texture2D* texture = PlainImageTexture(16, 16);
    auto* pixels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 256));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            // The frame covers columns and rows 0 to 3 and 12 to 15, which matches the sprite
            // border of 4 used by the test, so the sliced borders hold only red and the middle
            // only green.
            const bool frame = x < 4 || x >= 12 || y < 4 || y >= 12;
            pixels->Set(y * 16 + x, frame ? qe::Color(1, 0, 0, 1) : qe::Color(0, 1, 0, 1));
        }
    // Without blending between texels, a probe one pixel from a colour edge still reads pure red
    // or green and stays within the tolerance of 3.
    static_cast<::Texture2D*>(texture->m_CachedPtr)->SetFilterMode(0);
    texture->SetPixels(pixels);
    texture->Apply();
    return texture;
}
}  // namespace

// On the OpenGL ES device (llvmpipe, 64 x 64): the framed sprite sliced at
// twice its size (32 x 32, covering pixels 16..47) keeps its red corners 4
// pixels wide, where a stretched sprite's would be 8; then the same image
// filled radially to 0.25 shows only its lower-left quarter.
TEST(UI_ImageGLES, ASlicedImageKeepsItsCornersAndARadialFillShowsAQuarter)
{
    ASSERT_TRUE(s_ImageDoublesAdded);
    // The returned text is empty once the device is up; otherwise it becomes the skip message, so
    // a machine without the device skips the test instead of failing it.
    const std::string& graphics = uitest::StartUIGraphics();
    if (!graphics.empty())
        GTEST_SKIP() << graphics;
    UIWorld world(true);
    qe::Canvas* canvas = StartImageCanvas(world);
    qe::Texture2D* texture = FramedImageTexture();
    qe::Sprite* sprite = MakeImageSprite(texture, qe::Vector4(4, 4, 4, 4));
    Image* image = MakeImage(world, canvas->get_gameObject(), qe::Vector2(32, 32), qe::Vector2(0.5f, 0.5f));
    image->SetSprite(sprite);
    image->SetImageType(qe::UI::kImageSliced);
    world.Frames(3);
    // The image starts at pixel 16 and its border is 4 wide, so red ends at 19 and pixel 21 is
    // already green. Stretched to twice the size, the frame would reach pixel 23 and 21 would be
    // red.
    ExpectImageProbes(world, {
                            {17, 17, 255, 0, 0, "upper-left corner, inside the sprite's border"},
                            {46, 46, 255, 0, 0, "lower-right corner"},
                            {21, 21, 0, 255, 0, "past the border: centre, where a stretched corner is red"},
                            {32, 32, 0, 255, 0, "the centre"},
                            {32, 17, 255, 0, 0, "the top edge"},
                            {8, 8, 0, 0, 0, "outside the image"},
                            {56, 32, 0, 0, 0, "right of the image"},
                        });
    // Filled ignores the border and stretches the whole sprite, so the frame is now 8 pixels wide.
    // A fill of 0.25 is one whole quarter, x 16 to 31 and y 32 to 47: (17, 46) falls on the red
    // frame and (28, 36) on the green centre.
    image->SetImageType(qe::UI::kImageFilled);
    image->SetFillMethod(qe::UI::kFillRadialFull);
    image->SetFillAmount(0.25f);
    world.Frames(2);
    ExpectImageProbes(world, {
                            {17, 46, 255, 0, 0, "lower-left quarter: its corner"},
                            {28, 36, 0, 255, 0, "lower-left quarter: the centre part"},
                            {40, 40, 0, 0, 0, "lower-right quarter: empty"},
                            {24, 24, 0, 0, 0, "upper-left quarter: empty"},
                            {40, 24, 0, 0, 0, "upper-right quarter: empty"},
                        });
    // This test has no fixture to clean up after it, so the sprite and then the texture it uses
    // are destroyed here, while the local world still exists.
    world.DestroyNow(sprite);
    world.DestroyNow(texture);
}
