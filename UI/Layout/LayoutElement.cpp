/*
 * Supplies fixed layout sizes for one object: the numbers sit in plain fields and the layout
 * system reads them through two static interface tables. Property setters go through one helper
 * that stores the value and, if it changed, calls SetDirty, which queues a rebuild of the object's
 * rect transform. Lifecycle hooks reach the same SetDirty through the component table. The type
 * definition at the end binds the tables, constructor, serialized fields and methods to the
 * managed class.
 */
#include "UI/Layout/LayoutElement.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Graphics/PropertyAssign.h"
#include "UI/Layout/LayoutInterfaces.h"
#include "UI/Layout/LayoutRebuild.h"

namespace QuarnEngine::UI
{
namespace
{
// An unchecked downcast. It holds because the tables that use it are registered for LayoutElement.
LayoutElement* ElementSelf(ManagedObject* self)
{
    return static_cast<LayoutElement*>(self);
}

// Serves both input passes: the sizes are stored values, so there is nothing to compute before
// they are read.
void ElementNoInput(ManagedObject*) {}
float ElementMinWidth(ManagedObject* self) { return ElementSelf(self)->minWidth; }
float ElementPreferredWidth(ManagedObject* self) { return ElementSelf(self)->preferredWidth; }
float ElementFlexibleWidth(ManagedObject* self) { return ElementSelf(self)->flexibleWidth; }
float ElementMinHeight(ManagedObject* self) { return ElementSelf(self)->minHeight; }
float ElementPreferredHeight(ManagedObject* self) { return ElementSelf(self)->preferredHeight; }
float ElementFlexibleHeight(ManagedObject* self) { return ElementSelf(self)->flexibleHeight; }
// One above the 0 that layout groups return, and the same number as GetLayoutPriority, so the two
// have to be changed together.
int32_t ElementPriority(ManagedObject*) { return 1; }
::Bool ElementIgnores(ManagedObject* self) { return ElementSelf(self)->ignoreLayout; }

// Filled by position: both input passes, the three widths, the three heights, then the priority.
// The six size getters share one signature, so a swapped pair would still compile and report the
// wrong size.
const ILayoutInputVTable kElementInputTable = {
    &ElementNoInput,        &ElementNoInput,   &ElementMinWidth,        &ElementPreferredWidth, &ElementFlexibleWidth,
    &ElementMinHeight,      &ElementPreferredHeight, &ElementFlexibleHeight, &ElementPriority,
};
const ILayoutIgnorableVTable kElementIgnorableTable = {&ElementIgnores};

// Starts as a copy of the base component table, so hooks not replaced here keep the base
// behaviour.
const UIComponentVTable kLayoutElementTable = [] {
    UIComponentVTable table = kUIComponentTable;
    table.OnEnable = &LayoutElement::MarkDirtyHook;
    table.OnDisable = &LayoutElement::MarkDirtyHook;
    table.OnTransformParentChanged = &LayoutElement::MarkDirtyHook;
    // Marking both before and after a parent change covers both places: the first call runs while
    // the rect is still under its old parent, the second once it is under the new one.
    table.OnBeforeTransformParentChanged = &LayoutElement::MarkDirtyHook;
    table.OnDidApplyAnimationProperties = &LayoutElement::MarkDirtyHook;
    return table;
}();

// Writes the field and queues a rebuild if the helper reports a change. Setting a minimum width of
// 20 to 20 again costs no layout work.
template<class T>
void Store(LayoutElement* element, T& field, T value)
{
    if (PropertyAssign::AssignValue(field, value).IsTrue())
        element->SetDirty();
}
}  // namespace

// Sets the sizes to -1 and not 0, because 0 is a real size that an element may ask for. The ignore
// flag is not written here.
void LayoutElement::Construct(ManagedObject* self)
{
    LayoutElement* element = ElementSelf(self);
    element->minWidth = -1.0f;
    element->minHeight = -1.0f;
    element->preferredWidth = -1.0f;
    element->preferredHeight = -1.0f;
    element->flexibleWidth = -1.0f;
    element->flexibleHeight = -1.0f;
}

void LayoutElement::SetIgnoreLayout(::Bool value) { Store(this, ignoreLayout, value); }
void LayoutElement::SetMinWidth(float value) { Store(this, minWidth, value); }
void LayoutElement::SetMinHeight(float value) { Store(this, minHeight, value); }
void LayoutElement::SetPreferredWidth(float value) { Store(this, preferredWidth, value); }
void LayoutElement::SetPreferredHeight(float value) { Store(this, preferredHeight, value); }
void LayoutElement::SetFlexibleWidth(float value) { Store(this, flexibleWidth, value); }
void LayoutElement::SetFlexibleHeight(float value) { Store(this, flexibleHeight, value); }

void LayoutElement::SetDirty()
{
    // An inactive element queues nothing. Values changed meanwhile are still picked up, since the
    // enable hook marks the layout later.
    if (!IsActiveAndEnabled().IsTrue())
        return;
    LayoutRebuildEntry::MarkLayoutForRebuild(AsRectTransform(get_transform()));
}

// Static, to fit the table's function pointer type. Five hooks share it, as they all need just the
// mark.
void LayoutElement::MarkDirtyHook(UIComponent* self)
{
    ElementSelf(self)->SetDirty();
}

void AddLayoutElementClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LayoutElement>();
}

// This accessor and the two after it hand the static tables to the type definition below. The
// tables live as long as the program, so the pointers stay valid.
const UIComponentVTable* LayoutElementClassTable()
{
    return &kLayoutElementTable;
}
const ILayoutInputVTable* LayoutElementInputTable()
{
    return &kElementInputTable;
}
const ILayoutIgnorableVTable* LayoutElementIgnorableTable()
{
    return &kElementIgnorableTable;
}
}  // namespace QuarnEngine::UI

// The quoted field names are the names used for serialized data and differ from the C++ member
// names. A member can be renamed freely, but changing a quoted name breaks the match with data
// already saved.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::LayoutElement)
{
    typedef QuarnEngine::UI::LayoutElement E;
    builder.Name("QuarnEngine.UI", "LayoutElement").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Layout/Layout Element", 140);
    builder.VTable(QuarnEngine::UI::LayoutElementClassTable());
    builder.Constructor(&E::Construct);
    builder.Implements<QuarnEngine::UI::ILayoutInput>(QuarnEngine::UI::LayoutElementInputTable());
    builder.Implements<QuarnEngine::UI::ILayoutIgnorable>(QuarnEngine::UI::LayoutElementIgnorableTable());
    builder.Field("m_IgnoreLayout", &E::ignoreLayout).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_MinWidth", &E::minWidth).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_MinHeight", &E::minHeight).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_PreferredWidth", &E::preferredWidth).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_PreferredHeight", &E::preferredHeight).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_FlexibleWidth", &E::flexibleWidth).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_FlexibleHeight", &E::flexibleHeight).Attribute<QuarnEngine::SerializeField>();
    builder.Method("GetIgnoreLayout", &E::GetIgnoreLayout).Method("SetIgnoreLayout", &E::SetIgnoreLayout);
    builder.Method("GetMinWidth", &E::GetMinWidth).Method("SetMinWidth", &E::SetMinWidth);
    builder.Method("GetMinHeight", &E::GetMinHeight).Method("SetMinHeight", &E::SetMinHeight);
    builder.Method("GetPreferredWidth", &E::GetPreferredWidth).Method("SetPreferredWidth", &E::SetPreferredWidth);
    builder.Method("GetPreferredHeight", &E::GetPreferredHeight).Method("SetPreferredHeight", &E::SetPreferredHeight);
    builder.Method("GetFlexibleWidth", &E::GetFlexibleWidth).Method("SetFlexibleWidth", &E::SetFlexibleWidth);
    builder.Method("GetFlexibleHeight", &E::GetFlexibleHeight).Method("SetFlexibleHeight", &E::SetFlexibleHeight);
    builder.Method("GetLayoutPriority", &E::GetLayoutPriority).Method("SetDirty", &E::SetDirty);
}
