// UIComponent: the base of the event system, the input modules, the
// raycasters and every other component of the managed UI layer; a script
// component without fields of its own.
//
// Eleven virtual hooks, empty unless a class overrides them, which the engine
// calls under their message names: Awake, OnEnable, Start, OnDisable,
// OnDestroy, OnRectTransformDimensionsChange,
// OnBeforeTransformParentChanged, OnTransformParentChanged,
// OnDidApplyAnimationProperties, OnCanvasGroupChanged,
// OnCanvasHierarchyChanged. A twelfth virtual operation, IsActiveAndEnabled,
// answers the engine's active-and-enabled test of the component (the event
// system skips input modules and raycasters for which it is false).
// HasLostNativeObject is true once the engine object behind the component is
// gone (the component compares equal to nothing).
//
// A derived class gives a table that extends UIComponentVTable (its empty
// entries keep the base's). Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine::UI
{
struct UIComponent;

struct UIComponentVTable : mr::ObjectVTable
{
    void (*Awake)(UIComponent* self);
    void (*OnEnable)(UIComponent* self);
    void (*Start)(UIComponent* self);
    void (*OnDisable)(UIComponent* self);
    void (*OnDestroy)(UIComponent* self);
    void (*OnRectTransformDimensionsChange)(UIComponent* self);
    void (*OnBeforeTransformParentChanged)(UIComponent* self);
    void (*OnTransformParentChanged)(UIComponent* self);
    void (*OnDidApplyAnimationProperties)(UIComponent* self);
    void (*OnCanvasGroupChanged)(UIComponent* self);
    void (*OnCanvasHierarchyChanged)(UIComponent* self);
    ::Bool (*IsActiveAndEnabled)(UIComponent* self);
};
// The base's table: empty hooks, the engine's active-and-enabled test.
extern const UIComponentVTable kUIComponentTable;

struct UIComponent : MonoBehaviour
{
    // Through the class's table.
    ::Bool IsActiveAndEnabled();
    ::Bool HasLostNativeObject();
    const UIComponentVTable* Table() const { return static_cast<const UIComponentVTable*>(klass->vtable); }

    // The base's answer (for tables of derived classes that call it).
    static ::Bool IsActiveAndEnabledBase(UIComponent* self);
    static void NoHook(UIComponent* self);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::UIComponent);

namespace QuarnEngine::UI
{
void AddUIComponentClasses(mr::AssemblyBuilder& assembly);
}
