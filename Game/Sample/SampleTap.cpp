// The sample's tap marker, shown when the player is started with
// "-sample-tap": the on-screen camera "Camera" becomes the main camera (it
// looks at (-1, -1) and shows 2 units above and below), the gesture kit's
// touch manager is made when there is none, and the object "TapRouter" gets
// a SampleTapScript whose touch-picking router listens with both filters
// on, as the hero's motor's does. The marker prefab is the game's, in the
// bundle's resources ("Prefabs/TapMarker": a copy of the picture's sprite
// tinted magenta, drawn above the picture, with the game's TapMarker and an
// animator whose one state shrinks it from twice its size to its own in
// 0.5 s, kept far off screen). A double tap clones it once through the
// game's resource cache and shows the clone at the first tap's point, where
// the marker restarts its state.
//
// It prints "SampleTap: touch down at (x, y)" for each accepted touch,
// "SampleTap: double tap at (x, y)" from the router's double-tap callback,
// "SampleTap: the tap marker shows at (x, y)" and "SampleTap: its animator
// plays TapMarkerShow: True|False" once, in the first frame in which its
// probe finds the router's marker, and "SampleTap: the marker settles at
// scale s" once its animator's state has played to its end.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Visuals/TouchPickRouter.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;

const char* const kSampleTapOption = "sample-tap";

namespace
{
void SayPoint(const char* what, qe::Vector2 point)
{
    std::printf("SampleTap: %s (%.2f, %.2f)\n", what, static_cast<double>(point.x), static_cast<double>(point.y));
    std::fflush(stdout);
}
}  // namespace

void SampleTapScript::TouchDown(SampleTapScript*, qe::Vector2 point)
{
    SayPoint("touch down at", point);
}

void SampleTapScript::DoubleTap(SampleTapScript*, qe::Vector2 point)
{
    SayPoint("double tap at", point);
}

void SampleTapScript::Update()
{
    if (markerSettled.IsTrue() || router == nullptr || !qe::Object::op_Implicit(router->tapMarker).IsTrue())
        return;
    TapMarker* marker = router->tapMarker;
    qe::Animator* animator = marker->animator;
    const bool animated = qe::Object::op_Implicit(animator).IsTrue();
    if (!markerSeen.IsTrue())
    {
        markerSeen = Bool::From(true);
        const qe::Vector3 at = marker->get_transform()->get_position();
        SayPoint("the tap marker shows at", qe::Vector2(at.x, at.y));
        const bool plays =
            animated && animator->GetCurrentAnimatorStateInfo(0).IsName(mr::StringFromUtf8(kTapMarkerStateName)).IsTrue();
        std::printf("SampleTap: its animator plays %s: %s\n", kTapMarkerStateName, plays ? "True" : "False");
        std::fflush(stdout);
        return;
    }
    if (animated && animator->GetCurrentAnimatorStateInfo(0).m_NormalizedTime < 1.0f)
        return;
    markerSettled = Bool::From(true);
    std::printf("SampleTap: the marker settles at scale %.2f\n", static_cast<double>(marker->get_transform()->get_localScale().x));
    std::fflush(stdout);
}

void SampleTapScript::OnDestroy()
{
    if (router != nullptr)
        router->SetListening(Bool::From(false), Bool::From(false), Bool::From(false));
}

void SampleScript::ShowTapMarker()
{
    if (!HasCommandLineArgument(kSampleTapOption) || mr::LookupInternalCall("QuarnEngine.Camera::get_main") == nullptr)
        return;
    qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
    if (cameraObject == nullptr)
    {
        std::printf("SampleTap: the scene lacks its camera; no tap marker\n");
        std::fflush(stdout);
        return;
    }
    cameraObject->set_tag(mr::StringFromUtf8("MainCamera"));
    if (Gestures::TouchManager::get_Instance() == nullptr)
    {
        qe::GameObject* managerObject = mr::New<qe::GameObject>();
        managerObject->Construct(mr::StringFromUtf8("TapTouchManager"));
        managerObject->AddComponent<Gestures::TouchManager>();
    }
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8("TapRouter"));
    SampleTapScript* script = object->AddComponent<SampleTapScript>();
    TouchPickRouter* router = TouchPickRouter::NewRouter();
    router->onTouchDown = mr::DelegateFromFunction<TouchPointHandler>(script, &SampleTapScript::TouchDown);
    router->onDoubleTap = mr::DelegateFromFunction<TouchPointHandler>(script, &SampleTapScript::DoubleTap);
    router->SetListening(Bool::From(true), Bool::From(false), Bool::From(false));
    script->router = router;
}

QUARN_DEFINE_MANAGED_TYPE(SampleTapScript)
{
    typedef SampleTapScript S;
    builder.Name("", "SampleTapScript").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("router", &S::router).Field("markerSeen", &S::markerSeen).Field("markerSettled", &S::markerSettled);
    builder.Method("Update", &S::Update).Method("OnDestroy", &S::OnDestroy);
}

void AddSampleTapClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleTapScript>();
}
