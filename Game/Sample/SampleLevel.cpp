// The sample script's use of the level controller and the touch targets:
// the level begun through the gameplay world's table the player installs
// (touch input on), a touch target on the hero pressed by one touch
// injected on its pixel (through a main camera the script makes for the
// moment), and a solved-object event whose data is no level object, which
// the controller logs and does not count. It prints "SampleScript: the
// level began with touch input on; a touch on Hero's touch target: pressed,
// then repeated; the pressed target is Hero; a solved non-level object left
// 0 solved".
#include <cstdio>
#include <string>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
std::string s_TargetHeard;

void OnSampleTargetEvent(ManagedString* name)
{
    if (!s_TargetHeard.empty())
        s_TargetHeard += ", then ";
    s_TargetHeard += mr::StringToUtf8(name);
}
}  // namespace

void SampleScript::ShowLevelController()
{
    // Hit testing needs the camera and 2D query calls: a test of the script
    // alone skips it.
    if (mr::LookupInternalCall("QuarnEngine.Camera::get_main") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.Physics2D::INTERNAL_CALL_OverlapPoint") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    const GameWorldServices* world = GetGameWorldServices();
    QuarnEngine::GameObject* hero = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Hero"));
    Gestures::TouchManager* manager = Gestures::TouchManager::get_Instance();
    if (world == nullptr || world->beginLevel == nullptr || hero == nullptr || manager == nullptr)
    {
        std::printf("SampleScript: no gameplay world to begin a level in\n");
        std::fflush(stdout);
        return;
    }
    TouchTarget::SetInputEnabled(Bool::From(false));
    world->beginLevel();
    const bool inputOn = TouchTarget::GetInputEnabled().IsTrue();

    TouchTarget* target = hero->AddComponent<TouchTarget>();
    if (target == nullptr)
        return;
    target->AddPressed(mr::DelegateFromFunction<GameAction>(mr::StringFromUtf8("pressed"), &OnSampleTargetEvent));
    target->AddRepeated(mr::DelegateFromFunction<GameAction>(mr::StringFromUtf8("repeated"), &OnSampleTargetEvent));

    // The scene has no main camera: one in front of the hero stands in.
    QuarnEngine::GameObject* cameraObject = mr::New<QuarnEngine::GameObject>();
    cameraObject->Construct(mr::StringFromUtf8("TouchTargetCamera"));
    cameraObject->set_tag(mr::StringFromUtf8("MainCamera"));
    const QuarnEngine::Vector3 at = hero->get_transform()->get_position();
    cameraObject->get_transform()->set_position(QuarnEngine::Vector3(at.x, at.y, -10.0f));
    QuarnEngine::Camera* camera = cameraObject->AddComponent<QuarnEngine::Camera>();
    if (camera != nullptr)
    {
        const QuarnEngine::Vector3 pixel = camera->WorldToScreenPoint(at);
        const QuarnEngine::Vector2 point(pixel.x, pixel.y);
        manager->InjectTouch(2, QuarnEngine::TouchPhase::Began, point);
        manager->InjectTouch(2, QuarnEngine::TouchPhase::Ended, point);
    }
    QuarnEngine::Object::DestroyImmediate(cameraObject, Bool::From(false));

    LevelController* controller = LevelController::Instance();
    TouchTarget* pressed = controller->pressedTarget;
    EventHub::Instance()->SendWithData(WorldEventType("ObjectSolved"), target);
    std::printf("SampleScript: the level began with touch input %s; a touch on %s's touch target: %s; the pressed target is %s; "
                "a solved non-level object left %d solved\n",
                inputOn ? "on" : "off", mr::StringToUtf8(hero->get_name()).c_str(),
                s_TargetHeard.empty() ? "none" : s_TargetHeard.c_str(),
                LevelObjectAlive(pressed) ? mr::StringToUtf8(pressed->get_gameObject()->get_name()).c_str() : "none",
                static_cast<int>(controller->requiredSolved + controller->GetBonusSolved()));
    std::fflush(stdout);
    if (controller->pressedTarget == target)
        controller->pressedTarget = nullptr;
    QuarnEngine::Object::Destroy(target);
}
