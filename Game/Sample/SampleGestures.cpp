// The sample script's use of the touch-gesture kit: a touch manager on an
// object of its own, a tap and a press gesture on the hero, and one touch
// injected on the hero's pixel (found through a main camera the script makes
// for the moment and takes away before anything renders). It prints
// "SampleScript: a touch on Hero reached the touch manager (began 1, ended
// 1) and its gestures: press, then tap".
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/Gestures/Gesture.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
std::string s_GesturesHeard;
int s_TouchesBegan = 0;
int s_TouchesEnded = 0;

void OnSampleGesture(ManagedString* name, ManagedObject*, ManagedObject*)
{
    if (!s_GesturesHeard.empty())
        s_GesturesHeard += ", then ";
    s_GesturesHeard += mr::StringToUtf8(name);
}

void OnSampleTouchesBegan(ManagedObject*, Gestures::TouchEventArgs* args) { s_TouchesBegan += args->touches->length; }
void OnSampleTouchesEnded(ManagedObject*, Gestures::TouchEventArgs* args) { s_TouchesEnded += args->touches->length; }
}  // namespace

void SampleScript::ShowGestures()
{
    // Hit testing needs the camera and 2D query calls: a test of the script
    // alone skips it.
    if (mr::LookupInternalCall("QuarnEngine.Camera::get_main") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.Physics2D::INTERNAL_CALL_OverlapPoint") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    QuarnEngine::GameObject* hero = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Hero"));
    if (hero == nullptr)
        return;
    QuarnEngine::GameObject* managerObject = mr::New<QuarnEngine::GameObject>();
    managerObject->Construct(mr::StringFromUtf8("TouchManager"));
    Gestures::TouchManager* manager = managerObject->AddComponent<Gestures::TouchManager>();
    auto* tap = hero->AddComponent<Gestures::TapGesture>();
    auto* press = hero->AddComponent<Gestures::PressGesture>();
    if (manager == nullptr || tap == nullptr || press == nullptr)
        return;
    tap->add_Recognized(mr::DelegateFromFunction<Gestures::GestureEventHandler>(mr::StringFromUtf8("tap"), &OnSampleGesture));
    press->add_Recognized(mr::DelegateFromFunction<Gestures::GestureEventHandler>(mr::StringFromUtf8("press"), &OnSampleGesture));
    manager->add_TouchesBegan(mr::DelegateFromStatic<Gestures::TouchEventHandler>(&OnSampleTouchesBegan));
    manager->add_TouchesEnded(mr::DelegateFromStatic<Gestures::TouchEventHandler>(&OnSampleTouchesEnded));

    // The scene has no main camera: one in front of the hero stands in.
    QuarnEngine::GameObject* cameraObject = mr::New<QuarnEngine::GameObject>();
    cameraObject->Construct(mr::StringFromUtf8("GestureCamera"));
    cameraObject->set_tag(mr::StringFromUtf8("MainCamera"));
    const QuarnEngine::Vector3 at = hero->get_transform()->get_position();
    cameraObject->get_transform()->set_position(QuarnEngine::Vector3(at.x, at.y, -10.0f));
    QuarnEngine::Camera* camera = cameraObject->AddComponent<QuarnEngine::Camera>();
    if (camera != nullptr)
    {
        const QuarnEngine::Vector3 pixel = camera->WorldToScreenPoint(at);
        const QuarnEngine::Vector2 point(pixel.x, pixel.y);
        manager->InjectTouch(1, QuarnEngine::TouchPhase::Began, point);
        manager->InjectTouch(1, QuarnEngine::TouchPhase::Ended, point);
    }
    QuarnEngine::Object::DestroyImmediate(cameraObject, Bool::From(false));
    std::printf("SampleScript: a touch on %s reached the touch manager (began %d, ended %d) and its gestures: %s\n",
                mr::StringToUtf8(hero->get_name()).c_str(), s_TouchesBegan, s_TouchesEnded,
                s_GesturesHeard.empty() ? "none" : s_GesturesHeard.c_str());
    std::fflush(stdout);
}
