// The canvas passes of the player loop on the OpenGL ES device of the test
// program's player (PlayerHarnessTestSupport.h): a world canvas in front of
// an off-screen camera is collected, batched, handed to the camera as an
// intermediate renderer and drawn into the camera's 64 x 64 render texture
// with the built-in "UI/Default" shader; behind the camera it is not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/SampleData/SampleShaders.h"
#include "Tools/SampleData/Testing/PlayerHarnessTestSupport.h"

using sampletest::PlayerEnvironment;

namespace
{
constexpr int kTargetSize = 64;

template<class T>
T* Create(int32_t classID)
{
    return static_cast<T*>(
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
}

class SampleData_PlayerCanvasFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PlayerEnvironment::Ready())
            GTEST_SKIP() << PlayerEnvironment::Failure();
        ShaderAssetDesc desc;
        ASSERT_TRUE(MakeBuiltinShader("UI/Default", desc));
        Shader* shader = LoadShaderAsset(desc);
        ASSERT_NE(shader, nullptr);
        m_Objects.push_back(shader);
        auto* mapper = static_cast<ScriptMapper*>(GetManagerContext().GetManager(ManagerContext::kScriptMapper));
        ASSERT_NE(mapper, nullptr);
        mapper->GetShaders().Add(PPtr<Shader>(shader), "UI/Default");
        m_Material = Material::NewFromShader(shader, 0);
        m_Objects.insert(m_Objects.begin(), m_Material);

        m_White = Create<Texture2D>(CLASS_Texture2D);
        m_Objects.push_back(m_White);
        m_White->Reset();
        ASSERT_TRUE(m_White->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1, nullptr));
        const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
        m_White->SetPixels(0, 0, 1, 1, 1, &white, 0, 0);
        m_White->Apply(false, false);

        m_Quad = Create<Mesh>(CLASS_Mesh);
        m_Objects.push_back(m_Quad);
        m_Quad->Reset();
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(m_Quad->SetVertices(positions, 4));
        ASSERT_TRUE(m_Quad->SetTriangles(triangles, 6, 0, true));

        m_Target = Create<RenderTexture>(CLASS_RenderTexture);
        m_Objects.push_back(m_Target);
        m_Target->SetWidth(kTargetSize);
        m_Target->SetHeight(kTargetSize);
        m_Target->SetDepthFormat(kDepthFormat24);
        m_Target->SetFilterMode(0);
        m_Target->AwakeFromLoad(kAwakeFromLoadDefault);

        // An orthographic camera two units high at z -10 looking along +z,
        // into the render texture.
        GameObject* eye = CreateGameObject("CanvasEye", "Transform", "Camera", nullptr);
        ASSERT_NE(eye, nullptr);
        m_GameObjects.push_back(eye);
        eye->QueryComponent<Transform>()->SetLocalPositionNotify(Vector3f(0.0f, 0.0f, -10.0f));
        m_Camera = eye->QueryComponent<Camera>();
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(1.0f);
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        m_Camera->SetTargetTexture(m_Target->GetInstanceID());
    }

    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyGameObjectHierarchy(*gameObject);
        for (Object* object : m_Objects)
            DeleteObject(object);
    }

    // A world canvas at z with one red unit quad centred on its origin.
    UI::Canvas* MakeWorldCanvas(float z)
    {
        GameObject* root = CreateGameObject("WorldCanvas", "RectTransform", "Canvas", nullptr);
        GameObject* item = CreateGameObject("WorldQuad", "Transform", "CanvasRenderer", nullptr);
        EXPECT_NE(root, nullptr);
        EXPECT_NE(item, nullptr);
        m_GameObjects.insert(m_GameObjects.begin(), root);
        root->QueryComponent<Transform>()->SetLocalPositionNotify(Vector3f(0.0f, 0.0f, z));
        Transform* placed = item->QueryComponent<Transform>();
        placed->SetParent(root->QueryComponent<Transform>(), Transform::kLocalPositionStays);
        placed->SetLocalPositionNotify(Vector3f(-0.5f, -0.5f, 0.0f));
        UI::CanvasRenderer* renderer = item->QueryComponent<UI::CanvasRenderer>();
        renderer->SetMesh(m_Quad);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m_Material, 0);
        renderer->SetTexture(m_White);
        renderer->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        UI::Canvas* canvas = root->QueryComponent<UI::Canvas>();
        EXPECT_EQ(canvas->GetEffectiveRenderMode(), UI::kRenderModeWorldPlane);
        return canvas;
    }

    // The render texture's pixels, RGBA rows from the bottom.
    std::vector<uint8_t> ReadTarget()
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(kTargetSize * kTargetSize * 4));
        ImageRef view(kTargetSize, kTargetSize, kTargetSize * 4, kTexFormatRGBA32, rgba.data());
        RenderTexture::SetActive(m_Target, 0, 0, 0, 0);
        const bool read = GetGfxDevice().ReadPixelsToImage(0, 0, kTargetSize, kTargetSize, view);
        RenderTexture::SetActive(nullptr, 0, 0, 0, 0);
        return read ? rgba : std::vector<uint8_t>();
    }

    static bool IsColour(const std::vector<uint8_t>& rgba, int x, int y, int r, int g, int b)
    {
        const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * kTargetSize + x) * 4;
        return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
    }

    Material* m_Material = nullptr;
    Texture2D* m_White = nullptr;
    Mesh* m_Quad = nullptr;
    RenderTexture* m_Target = nullptr;
    Camera* m_Camera = nullptr;

private:
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};
}  // namespace

TEST_F(SampleData_PlayerCanvasFrames, AWorldCanvasIsDrawnByAnOffscreenCameraIntoItsRenderTexture)
{
    MakeWorldCanvas(0.0f);
    for (int frame = 0; frame < 2; ++frame)
        sampletest::PlayerHarness::RenderFrame();
    const std::vector<uint8_t> rgba = ReadTarget();
    ASSERT_FALSE(rgba.empty());
    // The unit quad covers the middle half of the two-unit view.
    EXPECT_TRUE(IsColour(rgba, 32, 32, 255, 0, 0)) << "the quad's middle";
    EXPECT_TRUE(IsColour(rgba, 20, 44, 255, 0, 0));
    EXPECT_TRUE(IsColour(rgba, 4, 4, 0, 0, 0)) << "the clear colour around it";
    EXPECT_TRUE(IsColour(rgba, 60, 32, 0, 0, 0));
}

TEST_F(SampleData_PlayerCanvasFrames, AWorldCanvasBehindTheCameraIsNotDrawn)
{
    MakeWorldCanvas(-20.0f);
    for (int frame = 0; frame < 2; ++frame)
        sampletest::PlayerHarness::RenderFrame();
    const std::vector<uint8_t> rgba = ReadTarget();
    ASSERT_FALSE(rgba.empty());
    EXPECT_TRUE(IsColour(rgba, 32, 32, 0, 0, 0));
}
