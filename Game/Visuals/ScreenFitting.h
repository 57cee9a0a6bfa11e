// Scene components that fit what is on screen to the device, the language
// or the level: UiScaleToFit sizes a UI text's backdrop to the text's laid
// out height and the language's width; ScreenshotBackdrop turns a captured
// view into a full-height background sprite whose material level follows a
// transform announced on the hub; SortingOrderFromLevel hands its
// renderer's sorting order to the level controller; EmptyBehaviourE holds
// one integer.
//
// The UI layer is reached through the interface table, the level controller
// through the gameplay world's table (GameServices.h). Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct SpriteRenderer;
struct Texture2D;
}  // namespace QuarnEngine

extern const char* const kBackdropLevelEvent;     // "MarkTransform"
extern const char* const kBackdropLevelProperty;  // "_Level"

struct UiScaleToFit : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* label;
    QuarnEngine::Component* backdrop;

    void Start();
    void Refit();
    // 0.6 for languages 0 and 3, else 1.
    static float WidthFactor(int32_t language);
};

struct ScreenshotBackdrop : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Camera* viewCamera;
    QuarnEngine::SpriteRenderer* backdrop;
    Bool listening;

    void Start();
    void OnDestroy();
    // Shows the captured texture full-height on the backdrop and disables
    // the view camera, whose picture the backdrop now stands for.
    void BuildBackdrop(QuarnEngine::Texture2D* screenshot);
    // The capture's completion: the game flow's last screenshot becomes the
    // backdrop.
    static void OnViewCaptured(ScreenshotBackdrop* self);
    void SetLevel(float level);
    // 2 x size / height x 100: the sprite (100 pixels a unit) as high as
    // the view.
    static float BackdropScale(float orthographicSize, int32_t textureHeight);

    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct SortingOrderFromLevel : QuarnEngine::MonoBehaviour
{
    int32_t sortingOrder;

    void Start();
    void Apply();
};

struct EmptyBehaviourE : QuarnEngine::MonoBehaviour
{
    int32_t number;

    static void Construct(ManagedObject* self);
    void Start() {}
};

QUARN_DECLARE_MANAGED_TYPE(UiScaleToFit);
QUARN_DECLARE_MANAGED_TYPE(ScreenshotBackdrop);
QUARN_DECLARE_MANAGED_TYPE(SortingOrderFromLevel);
QUARN_DECLARE_MANAGED_TYPE(EmptyBehaviourE);
