// The water on real pixels: the gameplay harness's engine given the OpenGL
// ES back end (VisualsGLESTestSupport.h), a 128 x 128 render texture behind
// an orthographic main camera over a black background. A 20-node water line
// drawn blue shows blue below its surface and nothing above it, beside it or
// below its depth, and its first wave raised about the middle; a waterfall
// drawn with a texture of red rows (v below 0.5) over green rows shows red
// along the first part of its curve, green along the last and nothing away
// from it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/Testing/VisualsGLESTestSupport.h"
#include "Game/Visuals/Testing/WaterTestSupport.h"
#include "Game/Visuals/WaterLine.h"
#include "Game/Visuals/Waterfall.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;
using gameplaytest::GameplayWorld;

namespace
{
const bool s_WaterGLESClassesAdded = (RegisterGameBehaviours(), RegisterGameVisuals(), true);
const int kWaterView = 128;
const int32_t kWaterRGBA32 = 4;
const int32_t kWaterARGB32 = 5;

bool WaterNear(const qe::Color& a, const qe::Color& b)
{
    const float tolerance = 3.0f / 255.0f;
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

const qe::Color kBlack(0, 0, 0, 1);
const qe::Color kBlue(0, 0, 1, 1);
const qe::Color kRed(1, 0, 0, 1);
const qe::Color kGreen(0, 1, 0, 1);

// What the camera shows, by world point.
struct WaterPicture
{
    ManagedArrayOf<qe::Color>* pixels = nullptr;
    qe::Vector2 centre;
    float halfHeight = 1.0f;

    // Rows from the bottom: the read is upright.
    qe::Color At(float x, float y) const
    {
        const float perUnit = kWaterView / (2.0f * halfHeight);
        const int column = static_cast<int>(std::floor((x - centre.x + halfHeight) * perUnit));
        const int row = static_cast<int>(std::floor((y - centre.y + halfHeight) * perUnit));
        if (column < 0 || column >= kWaterView || row < 0 || row >= kWaterView)
            return qe::Color(-1, -1, -1, -1);
        return (*pixels)[row * kWaterView + column];
    }
};

class Visuals_WaterGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_WaterGLESClassesAdded);
        const std::string& why = visualstest::StartVisualsGraphics();
        if (!why.empty())
            GTEST_SKIP() << why;
        world = std::make_unique<GameplayWorld>();
    }
    void TearDown() override { world.reset(); }

    // One render of the main camera into a render texture, read back.
    WaterPicture Render(qe::Vector2 centre, float halfHeight)
    {
        qe::Camera* view = world->MakeMainCamera(centre, halfHeight);
        static_cast<Camera*>(view->m_CachedPtr)->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        qe::RenderTexture* target = quarnapi::NewRenderTexture(kWaterView, kWaterView, 0);
        view->set_targetTexture(target);
        view->Render();
        qe::Texture2D* readBack = quarnapi::NewTexture2D(kWaterView, kWaterView, kWaterARGB32, Bool::From(false));
        qe::RenderTexture::set_active(target);
        readBack->ReadPixels(qe::Rect(0, 0, kWaterView, kWaterView), 0, 0, Bool::From(false));
        qe::RenderTexture::set_active(nullptr);
        view->set_targetTexture(nullptr);
        WaterPicture picture;
        picture.pixels = readBack->GetPixels();
        picture.centre = centre;
        picture.halfHeight = halfHeight;
        return picture;
    }

    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

TEST_F(Visuals_WaterGLES, TheWaterLineIsBlueBelowItsSurfaceDownToItsDepthAndItsFirstWaveRises)
{
    qe::Material* material = watertest::NewWaterMaterial();
    qe::GameObject* object = world->MakeObject("Water", qe::Vector2(0.0f, 0.0f));
    WaterLine* water = object->AddComponent<WaterLine>();
    water->nodeCount = 20;
    water->material = material;
    // Start-up and the first frame: node 10 splashed, its neighbours at 5.
    world->Frames(1);
    ASSERT_EQ(water->activeCount, 20);
    ASSERT_NEAR(water->parts->Get(9)->gameObject->get_transform()->get_localPosition().y, 5.0f, 1e-4f);

    WaterPicture picture = Render(qe::Vector2(0.0f, -3.0f), 12.0f);
    ASSERT_EQ(picture.pixels->length, kWaterView * kWaterView);
    // Above the calm surface on the left; read the other way up it would be water.
    ASSERT_TRUE(WaterNear(picture.At(-7.5f, 1.5f), kBlack));
    struct Probe
    {
        float x, y;
        bool water;
        const char* where;
    };
    const Probe probes[] = {
        {-7.5f, -5.0f, true, "below the calm surface"},  {5.5f, -2.0f, true, "below the right-hand surface"},
        {-9.7f, -9.5f, true, "the first segment's foot"}, {-1.2f, 3.0f, true, "under the risen wave"},
        {1.2f, 3.0f, true, "the wave's other side"},     {5.5f, 1.0f, false, "above the surface"},
        {-11.0f, -5.0f, false, "left of the line"},      {9.5f, -5.0f, false, "past the last node"},
        {-7.5f, -11.0f, false, "below the depth"},
    };
    for (const Probe& p : probes)
    {
        const qe::Color seen = picture.At(p.x, p.y);
        EXPECT_TRUE(WaterNear(seen, p.water ? kBlue : kBlack))
            << p.where << " (" << p.x << ", " << p.y << "): " << seen.r << " " << seen.g << " " << seen.b;
    }
}

TEST_F(Visuals_WaterGLES, TheWaterfallShowsItsTextureAlongItsCurveAndNothingAwayFromIt)
{
    // Red rows under green rows: v below 0.5 red.
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 8, kWaterRGBA32, Bool::From(false));
    static_cast<Texture2D*>(texture->m_CachedPtr)->SetFilterMode(0);
    auto* rows = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 4 * 8));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 4; ++x)
            rows->Data()[y * 4 + x] = y < 4 ? kRed : kGreen;
    texture->SetPixels(rows);
    texture->Apply();
    qe::Material* material = watertest::NewWaterMaterial();
    material->set_mainTexture(texture);

    qe::GameObject* object = world->MakeObject("Fall", qe::Vector2(0.0f, 0.0f));
    object->AddComponent<qe::MeshFilter>();
    object->AddComponent<qe::MeshRenderer>()->set_sharedMaterial(material);
    Waterfall* fall = object->AddComponent<Waterfall>();
    fall->steps = 12;
    world->Frames(1);
    ASSERT_NE(fall->mesh, nullptr);

    WaterPicture picture = Render(qe::Vector2(5.0f, 5.0f), 7.0f);
    // The curve bulges up and to the left: its first quarter passes x 0.86 at
    // y 2.97, where the other way up shows nothing.
    WaterfallSegment* curve = fall->segment;
    for (float t : {0.1f, 0.25f, 0.35f})
    {
        const qe::Vector3 p = curve->Evaluate(t);
        EXPECT_TRUE(WaterNear(picture.At(p.x, p.y), kRed)) << "t " << t;
    }
    for (float t : {0.65f, 0.8f, 0.92f})
    {
        const qe::Vector3 p = curve->Evaluate(t);
        EXPECT_TRUE(WaterNear(picture.At(p.x, p.y), kGreen)) << "t " << t;
    }
    for (const qe::Vector2& away : {qe::Vector2(9.0f, 1.0f), qe::Vector2(1.0f, 10.0f), qe::Vector2(5.0f, 1.5f)})
        EXPECT_TRUE(WaterNear(picture.At(away.x, away.y), kBlack)) << away.x << ", " << away.y;
}
