// The game's on-screen pointer and diagnostics overlay, shown when the
// player is started with "-sample-cursor": the on-screen camera "Camera"
// becomes the main camera, and the sample makes the pointer
// (CursorController::Instance, from the bundle's "Prefabs/Cursor") and the
// overlay (PlayTimeTracker::Instance, from "Prefabs/DiagnosticsOverlay").
// The object "CursorWatcher" gets a SampleCursorScript, which shows the
// overlay's frame rate and log (one line) once the overlay has started and
// tells where the pointer stands in the first frame the mouse button is
// held and in the first frame after it was let go.
//
// It prints "SampleCursor: the pointer from Prefabs/Cursor: True|False, the
// overlay from Prefabs/DiagnosticsOverlay: True|False", "SampleCursor: the
// overlay shows its frame rate True|False and its log True|False with N
// line(s)", and "SampleCursor: pressed|released at (x, y): pointer A
// True|False, pointer B True|False, pressed image True|False, released image
// True|False".
#include <cstdio>

#include "Game/Behaviours/GameDiagnostics.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/Input.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;

const char* const kSampleCursorOption = "sample-cursor";

namespace
{
// The overlay is shown once its start has read the preferences (which
// leave both labels off).
constexpr int32_t kSampleOverlayShowUpdate = 3;

const char* Truth(bool value) { return value ? "True" : "False"; }

bool Shown(qe::GameObject* object) { return qe::Object::op_Implicit(object).IsTrue() && object->get_activeSelf().IsTrue(); }
bool Shown(qe::Component* component) { return qe::Object::op_Implicit(component).IsTrue() && Shown(component->get_gameObject()); }

void SayPointer(const char* what, CursorController* cursor)
{
    const qe::Vector3 at = cursor->get_transform()->get_position();
    std::printf("SampleCursor: %s at (%.2f, %.2f): pointer A %s, pointer B %s, pressed image %s, released image %s\n", what,
                static_cast<double>(at.x), static_cast<double>(at.y), Truth(Shown(cursor->pointerA)), Truth(Shown(cursor->pointerB)),
                Truth(Shown(cursor->pressedImage)), Truth(Shown(cursor->releasedImage)));
    std::fflush(stdout);
}
}  // namespace

void SampleCursorScript::Update()
{
    ++updates;
    if (updates == kSampleOverlayShowUpdate)
    {
        if (PlayTimeTracker* overlay = PlayTimeTracker::Instance())
        {
            overlay->SetShowLog(Bool::From(true));
            overlay->AddLine(mr::StringFromUtf8("the pointer follows the mouse"));
            overlay->SetShowFrameRate(Bool::From(true));
            const int32_t lines = overlay->lines != nullptr ? overlay->lines->get_Count() : 0;
            std::printf("SampleCursor: the overlay shows its frame rate %s and its log %s with %d line(s)\n",
                        Truth(Shown(overlay->rateLabel)), Truth(Shown(overlay->logLabel)), static_cast<int>(lines));
            std::fflush(stdout);
        }
    }
    // The pointer moves in its own update, which may come after this one:
    // it is read a frame after the button changed.
    CursorController* cursor = CursorController::Instance();
    if (cursor == nullptr)
        return;
    const bool held = qe::Input::GetMouseButton(0).IsTrue();
    if (held && !sawPressed.IsTrue() && Shown(cursor->pressedImage))
    {
        sawPressed = Bool::From(true);
        SayPointer("pressed", cursor);
    }
    else if (!held && sawPressed.IsTrue() && !sawReleased.IsTrue() && Shown(cursor->releasedImage))
    {
        sawReleased = Bool::From(true);
        SayPointer("released", cursor);
    }
}

void SampleScript::ShowCursorAndOverlay()
{
    if (!HasCommandLineArgument(kSampleCursorOption) || mr::LookupInternalCall("QuarnEngine.Camera::get_main") == nullptr)
        return;
    qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
    if (cameraObject == nullptr)
    {
        std::printf("SampleCursor: the scene lacks its camera; no pointer\n");
        std::fflush(stdout);
        return;
    }
    cameraObject->set_tag(mr::StringFromUtf8("MainCamera"));
    CursorController* cursor = CursorController::Instance();
    PlayTimeTracker* overlay = PlayTimeTracker::Instance();
    std::printf("SampleCursor: the pointer from %s%s: %s, the overlay from %s%s: %s\n", kGamePrefabPrefix, kCursorPrefabPath,
                Truth(cursor != nullptr), kGamePrefabPrefix, kOverlayPrefabPath, Truth(overlay != nullptr));
    std::fflush(stdout);
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8("CursorWatcher"));
    object->AddComponent<SampleCursorScript>();
}

QUARN_DEFINE_MANAGED_TYPE(SampleCursorScript)
{
    typedef SampleCursorScript S;
    builder.Name("", "SampleCursorScript").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("updates", &S::updates).Field("sawPressed", &S::sawPressed).Field("sawReleased", &S::sawReleased);
    builder.Method("Update", &S::Update);
}

void AddSampleCursorClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleCursorScript>();
}
