// LayoutElement ("QuarnEngine.UI.LayoutElement", menu "Layout/Layout
// Element"): overrides the layout sizes of its object. A layout input of
// priority 1 whose getters return its fields as they are (-1, the default,
// gives no value) and an ignorable element (its ignore flag). A changed
// field, enabling, disabling, re-parenting and animation mark the layout of
// its rect transform while it is active. Main thread only.
#pragma once

#include "UI/EventSystem/UIComponent.h"

namespace QuarnEngine::UI
{
struct LayoutElement : UIComponent
{
    ::Bool ignoreLayout;
    float minWidth;
    float minHeight;
    float preferredWidth;
    float preferredHeight;
    float flexibleWidth;
    float flexibleHeight;

    static void Construct(ManagedObject* self);

    ::Bool GetIgnoreLayout() const { return ignoreLayout; }
    void SetIgnoreLayout(::Bool value);
    float GetMinWidth() const { return minWidth; }
    void SetMinWidth(float value);
    float GetMinHeight() const { return minHeight; }
    void SetMinHeight(float value);
    float GetPreferredWidth() const { return preferredWidth; }
    void SetPreferredWidth(float value);
    float GetPreferredHeight() const { return preferredHeight; }
    void SetPreferredHeight(float value);
    float GetFlexibleWidth() const { return flexibleWidth; }
    void SetFlexibleWidth(float value);
    float GetFlexibleHeight() const { return flexibleHeight; }
    void SetFlexibleHeight(float value);
    int32_t GetLayoutPriority() const { return 1; }

    void SetDirty();
    static void MarkDirtyHook(UIComponent* self);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::LayoutElement);

namespace QuarnEngine::UI
{
void AddLayoutElementClasses(mr::AssemblyBuilder& assembly);
}
