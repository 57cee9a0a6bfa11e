/*
 * Supplies the default behaviour of UI components: a table of hooks that do nothing, and an active
 * test answered by the engine. Calls go through the table of the object's class, so a derived
 * class changes behaviour by replacing entries in its own copy of this table.
 */
#include "UI/EventSystem/UIComponent.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"

namespace QuarnEngine::UI
{
// The entries are positional and must follow the order of UIComponentVTable; the leading braces
// fill its ObjectVTable base.
const UIComponentVTable kUIComponentTable = {
    {},
    &UIComponent::NoHook,
    &UIComponent::NoHook,
    &UIComponent::NoHook,
    &UIComponent::NoHook,
    &UIComponent::NoHook,
    &UIComponent::NoHook,
    &UIComponent::NoHook,
    &UIComponent::NoHook,
    &UIComponent::NoHook,
    &UIComponent::NoHook,
    &UIComponent::NoHook,
    &UIComponent::IsActiveAndEnabledBase,
};

// A real function instead of a null entry, so a hook can be called without a test.
void UIComponent::NoHook(UIComponent*) {}

::Bool UIComponent::IsActiveAndEnabledBase(UIComponent* self)
{
    // Asks the engine directly. Calling IsActiveAndEnabled here would come back through the table
    // to this function without end.
    return self->get_isActiveAndEnabled();
}

::Bool UIComponent::IsActiveAndEnabled()
{
    return Table()->IsActiveAndEnabled(this);
}

::Bool UIComponent::HasLostNativeObject()
{
    return ::Bool::From(!Object::op_Implicit(this).IsTrue());
}

void AddUIComponentClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<UIComponent>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::UIComponent)
{
    typedef QuarnEngine::UI::UIComponent C;
    typedef QuarnEngine::UI::UIComponentVTable V;
    // Family access makes the hooks protected on the managed side; IsActiveAndEnabled below is
    // public.
    const uint32_t kHook = kMethodAttrFamily;
    builder.Name("QuarnEngine.UI", "UIComponent").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.VTable(&QuarnEngine::UI::kUIComponentTable);
    builder.Virtual("Awake", &V::Awake, kHook).Virtual("OnEnable", &V::OnEnable, kHook).Virtual("Start", &V::Start, kHook);
    builder.Virtual("OnDisable", &V::OnDisable, kHook).Virtual("OnDestroy", &V::OnDestroy, kHook);
    builder.Virtual("OnRectTransformDimensionsChange", &V::OnRectTransformDimensionsChange, kHook);
    builder.Virtual("OnBeforeTransformParentChanged", &V::OnBeforeTransformParentChanged, kHook);
    builder.Virtual("OnTransformParentChanged", &V::OnTransformParentChanged, kHook);
    builder.Virtual("OnDidApplyAnimationProperties", &V::OnDidApplyAnimationProperties, kHook);
    builder.Virtual("OnCanvasGroupChanged", &V::OnCanvasGroupChanged, kHook);
    builder.Virtual("OnCanvasHierarchyChanged", &V::OnCanvasHierarchyChanged, kHook);
    builder.Virtual("IsActiveAndEnabled", &V::IsActiveAndEnabled, kMethodAttrPublic);
    builder.Method("HasLostNativeObject", &C::HasLostNativeObject);
}
