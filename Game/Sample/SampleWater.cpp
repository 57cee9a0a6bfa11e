// The sample level's water as the game's components left it, and the
// "-sample-water" view of it: the on-screen camera "Camera" turned to
// (-30, 0), far to the left of the first picture, showing 6 units above and
// below (its inset and caption hidden), where the level's water line, its
// waterfall and its flock stand.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Visuals/SpriteFlock.h"
#include "Game/Visuals/WaterLine.h"
#include "Game/Visuals/Waterfall.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;

// Two independent steps work on the level's water, both finding their objects by name and keeping
// no state between calls. ShowWater re-aims the existing camera when the option is given, and says
// so if the camera is missing. ReportSampleWater only reads the props and prints their sizes,
// staying silent unless all three are found.
const char* const kSampleWaterOption = "sample-water";

namespace
{
const float kSampleWaterViewX = -30.0f;
const float kSampleWaterViewY = 0.0f;
const float kSampleWaterHalfHeight = 6.0f;

// Null stands for both a missing object and an object without the component, so callers need one
// check.
template<class T>
T* PropComponent(const char* objectName)
{
    qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(objectName));
    return object != nullptr ? object->GetComponent<T>() : nullptr;
}
}  // namespace

void SampleScript::ShowWater()
{
    // Without the option or the camera's registered internal call, it leaves before touching the
    // scene.
    if (!HasCommandLineArgument(kSampleWaterOption) || mr::LookupInternalCall("QuarnEngine.Camera::get_main") == nullptr)
        return;
    qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
    qe::Camera* camera = cameraObject != nullptr ? cameraObject->GetComponent<qe::Camera>() : nullptr;
    if (camera == nullptr)
    {
        std::printf("SampleWater: the scene lacks its camera; no view of the water\n");
        std::fflush(stdout);
        return;
    }
    cameraObject->get_transform()->set_position(qe::Vector3(kSampleWaterViewX, kSampleWaterViewY, -10.0f));
    // The size is half the view's height: 6 around y 0 shows y -6 to 6, and a 3:2 picture would
    // span 18 units, x -39 to -21.
    camera->set_orthographicSize(kSampleWaterHalfHeight);
    // Each is looked up on its own, so a missing one does not keep the other visible.
    for (const char* hidden : {"Inset", "Caption"})
        if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(hidden)))
            object->SetActive(Bool::From(false));
    std::printf("SampleWater: the on-screen camera looks at the level's water\n");
    std::fflush(stdout);
}

void ReportSampleWater()
{
    // Names must match in full, "(Clone)" included, so this has to run after the props were made.
    WaterLine* line = PropComponent<WaterLine>("PropWaterLine(Clone)");
    Waterfall* fall = PropComponent<Waterfall>("PropWaterfall(Clone)");
    SpriteFlipWander* flock = PropComponent<SpriteFlipWander>("PropFlock(Clone)");
    if (line == nullptr || fall == nullptr || flock == nullptr)
        return;
    const int32_t nodes = line->get_transform()->get_childCount();
    // A waterfall without a mesh counts as 0 vertices, as a flock component without its flock
    // counts as 0 birds; the line is still printed.
    const int32_t vertices = fall->mesh != nullptr ? fall->mesh->get_vertices()->length : 0;
    const int32_t birds = flock->flock != nullptr ? flock->flock->get_Count() : 0;
    std::printf("SampleScript: the water props stand as a line of %d nodes, a waterfall of %d vertices and a flock of %d birds\n",
                nodes, vertices, birds);
    std::fflush(stdout);
}
