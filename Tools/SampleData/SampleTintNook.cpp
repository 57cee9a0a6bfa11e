/*
 * Makes a second, separately filmed view inside the rendering corner's scene. CreateTintNookAssets
 * runs first and fills a TintNookAssets with the shader, the board's material and the target;
 * CreateTintNook then hangs three objects under the corner's holder and ties them to those assets.
 * The target is the link between them: the camera draws the board into it and the inset shows it
 * on the screen. The objects belong to the corner and the assets to the caller, who ends them with
 * DestroyTintNookAssets.
 */
#include "Tools/SampleData/SampleTintNook.h"

#include <cstdio>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/SampleData/SampleRenderCorner.h"
#include "Tools/SampleData/SampleShaders.h"

const char* const kSampleTintShaderName = "Sample/Tint";

namespace
{
void LogTintNookError(const std::string& what)
{
    LogFormat(kLogModeError, kInstanceIDNone, "Tint nook: %s", what.c_str());
}
}  // namespace

GlslShaderSource SampleTintSource()
{
    GlslShaderSource s;
    s.name = kSampleTintShaderName;
    s.properties = "    _MainTex (\"Texture\", 2D) = \"white\" {}\n";
    // Drawn over a whole target, the pass must not depend on what is there: no depth test, no
    // culling by winding, and the depth buffer stays as it was.
    s.subShaderState = "    ZTest Always Cull Off ZWrite Off\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\n";
    char tint[96];
    // The colour becomes a constant in the shader's text: (1.0, 0.5, 0.0, 1.0) gives "vec4(1.0,
    // 0.5, 0.0, 1.0)". "%.1f" keeps the decimal point of a float literal but rounds to one
    // decimal, so a channel such as 0.33 would need a longer format.
    std::snprintf(tint, sizeof tint, "vec4(%.1f, %.1f, %.1f, %.1f)", kSampleTintColour.r, kSampleTintColour.g,
                  kSampleTintColour.b, kSampleTintColour.a);
    pass.fragmentBody = std::string("FRAG_COLOR = TEX2D(_MainTex, v_uv) * ") + tint + ";\n";
    s.passes.push_back(pass);
    return s;
}

ShaderAssetDesc MakeSampleTintShaderAsset() { return MakeGlslShaderAsset(SampleTintSource(), kSampleTintShaderName); }

bool CreateTintNookAssets(Shader* flatShader, TintNookAssets& out)
{
    // Starts from null pointers, which the check below and the clean-up rely on. Assets still held
    // in out are forgotten, not deleted, so destroy them before calling again.
    out = TintNookAssets();
    out.tintShaderAsset = MakeSampleTintShaderAsset();
    out.tintShader = LoadShaderAsset(out.tintShaderAsset);
    if (flatShader != nullptr)
        out.board = Material::NewFromShader(flatShader, 0);
    if (out.board != nullptr)
    {
        out.board->SetName("TintBoard");
        out.board->SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    }
    out.view = MakeCornerViewTexture("TintView", kSampleTintViewSize);
    // One check covers every step: a null flat shader leaves the board null and ends here too. The
    // clean-up skips nulls, so it copes with a half-filled struct.
    if (out.tintShader == nullptr || out.board == nullptr || out.view == nullptr)
    {
        LogTintNookError("an asset cannot be made");
        DestroyTintNookAssets(out);
        return false;
    }
    return true;
}

bool CreateTintNook(const TintNookAssets& assets, Mesh* quad, RenderCorner& corner)
{
    // The corner must already have its holder. The tint shader is not checked, since nothing below
    // uses it.
    GameObject* holder = FindRenderCornerHolder(corner);
    if (holder == nullptr || quad == nullptr || assets.board == nullptr || assets.view == nullptr)
    {
        LogTintNookError("the tint nook needs the corner's holder and its assets first");
        return false;
    }
    // Every object waits inactive under the holder, placed in world space.
    auto child = [&](const char* name, const Vector3f& position, const char* a, const char* b) {
        // The last two arguments name the components to add; the second is null when one is
        // enough.
        return MakeWaitingCornerObject(corner, *holder, name, position, kSampleTintNookLayer, a, b);
    };
    const Vector3f centre = kSampleTintNookCentre;
    // The unit quad centred at x -0.5 spans -1 to 0. The camera's square target shows -0.5 to 0.5,
    // so the board covers the left half and the clear colour the rest.
    GameObject* board = child("TintNookBoard", centre + Vector3f(-0.5f, 0.0f, 0.0f), "MeshFilter", "MeshRenderer");
    if (board != nullptr)
    {
        board->QueryComponent<MeshFilter>()->SetSharedMesh(quad->GetInstanceID());
        board->QueryComponent<MeshRenderer>()->SetSharedMaterial(assets.board->GetInstanceID());
        board->QueryComponent<MeshRenderer>()->SetCastShadows(0);
        board->QueryComponent<MeshRenderer>()->SetReceiveShadows(false);
    }
    Camera* camera = nullptr;
    // From z -5 the board lies 5 units away, between the near plane at 0.3 and the far plane at
    // 20.
    if (GameObject* object = child("TintCamera", centre + Vector3f(0.0f, 0.0f, -5.0f), "Camera", nullptr))
    {
        camera = object->QueryComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(0.5f);
        camera->SetNear(0.3f);
        camera->SetFar(20.0f);
        // The mask has one bit per layer: layer 13 gives 1 << 13, or 8192.
        camera->SetCullingMask(1u << kSampleTintNookLayer);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        camera->SetDepth(-3.0f);
        camera->SetTargetTexture(assets.view->GetInstanceID());
    }
    GUITexture* inset = nullptr;
    if (GameObject* object = child("TintInset", Vector3f(0.0f, 0.0f, 0.0f), "GUITexture", nullptr))
    {
        // The helper put the inset on layer 13; layer 0 takes it out of the tint camera's mask, so
        // the inset is not drawn into the texture it shows.
        object->SetLayer(0);
        // Position and scale are zero, which leaves the placing to the pixel rectangle below: x 0,
        // y 128 - 10 = 118, 10 pixels each way, touching the screen's top edge.
        object->QueryComponent<Transform>()->SetLocalScaleNotify(Vector3f(0.0f, 0.0f, 0.0f));
        inset = object->QueryComponent<GUITexture>();
        inset->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        inset->SetTexture(assets.view);
        // The screen is 128 pixels high (the inset's y counts from its bottom).
        inset->SetPixelInset(Rectf{0.0f, 128.0f - kSampleTintInsetSize, kSampleTintInsetSize, kSampleTintInsetSize});
    }
    // Objects made before the failure stay under the holder and go with the corner.
    if (board == nullptr || camera == nullptr || inset == nullptr)
    {
        LogTintNookError("a tint nook object cannot be made");
        return false;
    }
    return true;
}

// Deletes what is there and clears the pointers, so a second call does nothing. The flat shader
// under the board's material is the caller's and is left alone.
void DestroyTintNookAssets(TintNookAssets& assets)
{
    if (assets.board != nullptr)
        DeleteObject(assets.board);
    if (assets.view != nullptr)
        DeleteObject(assets.view);
    if (assets.tintShader != nullptr)
        DeleteObject(assets.tintShader);
    assets = TintNookAssets();
}
