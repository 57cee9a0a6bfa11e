// The "-sample-render" view: the on-screen camera "Camera" turned to the
// sample scene's rendering corner (Tools/SampleData/SampleRenderCorner.h),
// 100 units above the first picture, showing 1.5 units above and below its
// centre (its inset and caption hidden), the corner's objects waiting under
// "RenderCorner" (its reflection probe) switched on. The tint nook's camera
// gets the game's image effect with the project's tint shader, so its
// picture, shown in the screen's upper-left corner, comes out tinted.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Visuals/CameraFitting.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;

const char* const kSampleRenderOption = "sample-render";

namespace
{
const float kSampleRenderViewX = 0.0f;
const float kSampleRenderViewY = 100.0f;
const float kSampleRenderHalfHeight = 1.5f;
}  // namespace

void SampleScript::ShowRenderCorner()
{
    if (!HasCommandLineArgument(kSampleRenderOption) || mr::LookupInternalCall("QuarnEngine.Camera::get_main") == nullptr)
        return;
    qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
    qe::Camera* camera = cameraObject != nullptr ? cameraObject->GetComponent<qe::Camera>() : nullptr;
    if (camera == nullptr)
    {
        std::printf("SampleRender: the scene lacks its camera; no view of the rendering corner\n");
        std::fflush(stdout);
        return;
    }
    // The corner's probe waits inactive under its holder.
    if (qe::GameObject* corner = qe::GameObject::Find(mr::StringFromUtf8("RenderCorner")))
    {
        qe::Transform* holder = corner->get_transform();
        for (int32_t i = 0; i < holder->get_childCount(); ++i)
            holder->GetChild(i)->get_gameObject()->SetActive(Bool::From(true));
    }
    // The game's image effect on the tint nook's camera, with the project's
    // tint shader: the camera's image-effect chain runs it in every frame.
    bool tinted = false;
    if (qe::GameObject* tintObject = qe::GameObject::Find(mr::StringFromUtf8("TintCamera")))
    {
        ImageEffectBase* effect = tintObject->AddComponent<ImageEffectBase>();
        effect->shader = qe::Shader::Find(mr::StringFromUtf8("Sample/Tint"));
        tinted = tintObject->GetComponent<qe::Camera>() != nullptr && effect->shader != nullptr &&
                 effect->shader->get_isSupported().IsTrue();
    }
    std::printf("SampleRender: the tint camera runs the game's image effect with the project's tint shader: %s\n",
                tinted ? "True" : "False");
    cameraObject->get_transform()->set_position(qe::Vector3(kSampleRenderViewX, kSampleRenderViewY, -10.0f));
    camera->set_orthographicSize(kSampleRenderHalfHeight);
    for (const char* hidden : {"Inset", "Caption"})
        if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(hidden)))
            object->SetActive(Bool::From(false));
    std::printf("SampleRender: the on-screen camera looks at the rendering corner\n");
    std::fflush(stdout);
}
