// Three small independent props.
//
// Rotator turns its object about z by `degreesPerSecond` x the frame time
// every frame, in its own space (frame-rate independent).
//
// SortingLayerSetter moves its renderer (the first one on its object or its
// active children, found as it wakes) and an optional extra renderer to a
// sorting layer and order, and back. It saves the renderer's layer and
// order when enabled; SetExtraRenderer replaces them by the extra
// renderer's, so Restore then gives both renderers the extra renderer's
// former values. It listens to the hub's SortingApplyEvent while enabled and
// applies on it when `applyOnEvent` is set.
//
// LinkButton draws, on each immediate-mode GUI pass, a title, then in one
// row a caption and a button showing the link address; a click opens the
// address through Application.OpenURL. The address is a build setting
// (QUARN_GAME_LINK_ADDRESS); only an http or https address is ever opened,
// anything else is refused with a logged error.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct Renderer;
}

extern const char* const kLinkTitle;    // "Quarn on the web"
extern const char* const kLinkCaption;  // "Visit:"
// The address the button opens (the build setting's value).
extern const char* const kLinkAddress;
// The error logged for an address that is not http or https.
extern const char* const kLinkRefusedText;  // "LinkButton: only an http or https address is opened: "

struct Rotator : QuarnEngine::MonoBehaviour
{
    float degreesPerSecond;

    static void Construct(ManagedObject* self);
    void Update();
};

struct SortingLayerSetter : QuarnEngine::MonoBehaviour
{
    ManagedString* layerName;
    int32_t order;
    Bool applyOnEvent;
    QuarnEngine::Renderer* ownRenderer;
    QuarnEngine::Renderer* extraRenderer;
    Bool hasRenderer;
    int32_t savedLayerId;
    int32_t savedOrder;

    void Awake();
    void OnEnable();
    void OnDisable();
    void Apply();
    void SetExtraRenderer(QuarnEngine::Renderer* renderer);
    void Restore();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct LinkButton : QuarnEngine::MonoBehaviour
{
    void OnGUI();
    // Opens the address when it is an http or https one; else logs the
    // refusal.
    static void OpenLink(ManagedString* address);
};

QUARN_DECLARE_MANAGED_TYPE(Rotator);
QUARN_DECLARE_MANAGED_TYPE(SortingLayerSetter);
QUARN_DECLARE_MANAGED_TYPE(LinkButton);

void AddSmallPropClasses(mr::AssemblyBuilder& assembly);
