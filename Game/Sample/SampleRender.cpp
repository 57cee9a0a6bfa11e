// The "-sample-render" view: the on-screen camera "Camera" turned to the
// sample scene's rendering corner (Tools/SampleData/SampleRenderCorner.h),
// 100 units above the first picture, showing 1.5 units above and below its
// centre (its inset and caption hidden), the corner's objects waiting under
// "RenderCorner" (its reflection probe) switched on.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/ManagedGameObject.h"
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
    cameraObject->get_transform()->set_position(qe::Vector3(kSampleRenderViewX, kSampleRenderViewY, -10.0f));
    camera->set_orthographicSize(kSampleRenderHalfHeight);
    for (const char* hidden : {"Inset", "Caption"})
        if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(hidden)))
            object->SetActive(Bool::From(false));
    std::printf("SampleRender: the on-screen camera looks at the rendering corner\n");
    std::fflush(stdout);
}
