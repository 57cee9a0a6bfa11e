/*
 * Builds event records, answers questions about them and describes their classes to the managed
 * runtime. Each New allocates a record and then runs its Construct, which calls the base Construct
 * before setting its own defaults. Reset, Use and IsUsed go through the table of the record's
 * class, while selection and input module queries are passed on to the event system that owns the
 * record. The camera getters and the text forms test raycasters and objects with op_Implicit
 * before using them. The descriptions at the end bind managed names to these same fields and
 * functions.
 */
#include "UI/EventSystem/EventRecords.h"

#include <cstdio>
#include <string>

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/RaycasterBase.h"

namespace QuarnEngine::UI
{
namespace
{
// Filled by position: the empty braces stand for the ObjectVTable part, then the slots follow in
// the order ConsumableEventRecordVTable declares them. Reset and Use have the same signature, so
// swapping them would still compile.
const ConsumableEventRecordVTable kConsumableTable = {{}, &ConsumableEventRecord::ResetBase, &ConsumableEventRecord::UseBase,
                                                      &ConsumableEventRecord::IsUsedBase};

// The cast is unchecked. It holds only for a class whose table starts with the layout of
// ConsumableEventRecordVTable.
const ConsumableEventRecordVTable* RecordTable(ConsumableEventRecord* record)
{
    return static_cast<const ConsumableEventRecordVTable*>(record->klass->vtable);
}

// Diagnostic text keeps two cases apart: an object that fails op_Implicit reads "null", while a
// present object without a name string reads as empty.
std::string RecordNameOf(Object* object)
{
    if (!Object::op_Implicit(object).IsTrue())
        return "null";
    ManagedString* name = object->get_name();
    return name != nullptr ? mr::StringToUtf8(name) : "";
}

// One decimal is kept, so a delta of 0.04 prints as 0.0 although IsMoving is true for it. snprintf
// stops at 63 characters, which cuts the text for values near the float maximum, with 39 digits
// before the point.
std::string VectorText(float x, float y)
{
    char text[64];
    std::snprintf(text, sizeof(text), "(%.1f, %.1f)", static_cast<double>(x), static_cast<double>(y));
    return text;
}

std::string VectorText(const Vector3& v)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%.1f, %.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

std::string Truth(::Bool value)
{
    return value.IsTrue() ? "True" : "False";
}

std::string ResultText(RaycastResult& result)
{
    return result.HasTarget().IsTrue() ? mr::StringToUtf8(result.ToString()) : std::string();
}
}  // namespace

// The call goes to the class's slot, so a derived class with its own table entry gets its own
// version; ResetBase and the other Base functions are what the root's table holds.
void ConsumableEventRecord::Reset() { RecordTable(this)->Reset(this); }
void ConsumableEventRecord::Use() { RecordTable(this)->Use(this); }
::Bool ConsumableEventRecord::IsUsed() { return RecordTable(this)->IsUsed(this); }

// Construct writes only ownerSystem, so `used` starts out as mr::New leaves it.
EventRecordBase* EventRecordBase::New(EventSystem* owner)
{
    EventRecordBase* record = mr::New<EventRecordBase>();
    record->Construct(owner);
    return record;
}

// Construct stores any owner, null included, so the check happens here, at the time of use.
InputModuleBase* EventRecordBase::GetCurrentInputModule()
{
    return mr::CheckNull(ownerSystem)->get_currentInputModule();
}

GameObject* EventRecordBase::GetSelectedObject()
{
    return mr::CheckNull(ownerSystem)->get_currentSelectedObject();
}

// Hands this record to the event system along with the object, so the selection change is tied to
// the event that caused it.
void EventRecordBase::SetSelectedObject(GameObject* object)
{
    mr::CheckNull(ownerSystem)->SetSelectedObject(object, this);
}

AxisEventRecord* AxisEventRecord::New(EventSystem* owner)
{
    AxisEventRecord* record = mr::New<AxisEventRecord>();
    record->Construct(owner);
    return record;
}

void AxisEventRecord::Construct(EventSystem* owner)
{
    EventRecordBase::Construct(owner);
    moveVector = Vector2(0.0f, 0.0f);
    // This must be set explicitly: a zeroed direction would read as Left, which is 0, while None
    // is 4.
    direction = NavigationDirection::None;
}

// Looks at the raycaster alone, so a hit whose object is gone can still yield a camera even though
// HasTarget is false.
Camera* RaycastCameraOf(const RaycastResult& result)
{
    if (!Object::op_Implicit(result.raycaster).IsTrue())
        return nullptr;
    return result.raycaster->GetRaycastCamera();
}

::Bool RaycastResult::HasTarget()
{
    return ::Bool::From(Object::op_Implicit(raycaster).IsTrue() && Object::op_Implicit(m_GameObject).IsTrue());
}

void RaycastResult::Reset()
{
    *this = RaycastResult{};
    // Comes after the wholesale clear, which would otherwise wipe it. A plain RaycastResult{}
    // therefore differs from a reset one: its normal is (0, 0, 0).
    worldNormal = Vector3(0.0f, 1.0f, 0.0f);
}

ManagedString* RaycastResult::ToString()
{
    // This test also guards the priority calls below, which go through raycaster directly.
    if (!HasTarget().IsTrue())
        return mr::StringFromUtf8("");
    // The labels and the longest values %g and %d can print come to fewer than 200 characters, so
    // the buffer has room to spare. Names have no fixed length and are joined as std::string
    // instead.
    char numbers[512];
    std::snprintf(numbers, sizeof(numbers),
                  "distance %g\ninsertion index %g\ndepth %d\nsort order priority %d\nrender order priority %d\n"
                  "sorting layer %d\nsorting order %d",
                  static_cast<double>(distance), static_cast<double>(insertionIndex), static_cast<int>(depth),
                  static_cast<int>(raycaster->GetSortOrderPriority()), static_cast<int>(raycaster->GetRenderOrderPriority()),
                  static_cast<int>(sortingLayerId), static_cast<int>(sortingOrder));
    const std::string text = "object " + RecordNameOf(m_GameObject) + "\nraycaster " + RecordNameOf(raycaster) + "\ncamera " +
                             RecordNameOf(RaycastCameraOf(*this)) + "\n" + numbers + "\nworld normal " + VectorText(worldNormal) +
                             "\nworld position " + VectorText(worldPosition) + "\nscreen position " +
                             VectorText(screenPosition.x, screenPosition.y);
    return mr::StringFromUtf8(text.c_str());
}

PointerEventRecord* PointerEventRecord::New(EventSystem* owner)
{
    PointerEventRecord* record = mr::New<PointerEventRecord>();
    record->Construct(owner);
    return record;
}

// Not virtual: it hides the base version, so calling Construct through an EventRecordBase pointer
// would leave the hover list and the defaults below unset.
void PointerEventRecord::Construct(EventSystem* owner)
{
    EventRecordBase::Construct(owner);
    hoveredObjects = mr::New<System::Collections::Generic::List<GameObject*>>();
    pointerId = -1;
    applyDragThreshold = ::Bool::From(true);
    button = PointerButton::Left;
}

// Compares raw pointers. From pressed A, setting B gives last A; setting null then gives last B.
// Setting null again returns early; without that check the second call would overwrite last B with
// null.
void PointerEventRecord::set_pressedObject(GameObject* value)
{
    if (value == pressedObject)
        return;
    lastPressedObject = pressedObject;
    pressedObject = value;
}

// Any delta but exactly (0, 0): a squared length could round a tiny one to 0.
::Bool PointerEventRecord::IsMoving()
{
    // For a delta of (1e-30, 0) the square, 1e-60, is below the smallest float and would become 0,
    // yet this comparison still reports movement.
    return ::Bool::From(delta.x != 0.0f || delta.y != 0.0f);
}

::Bool PointerEventRecord::IsScrolling()
{
    return ::Bool::From(scrollAmount.x != 0.0f || scrollAmount.y != 0.0f);
}

// Read afresh on each call, so the camera follows pointerCurrentRaycast as it changes, whereas
// GetPressCamera depends on the stored press hit.
Camera* PointerEventRecord::GetEnterCamera()
{
    return RaycastCameraOf(pointerCurrentRaycast);
}

Camera* PointerEventRecord::GetPressCamera()
{
    return RaycastCameraOf(pointerPressRaycast);
}

// A hit without a target leaves an empty line under its heading, so both headings appear whatever
// the pointer is over.
ManagedString* PointerEventRecord::ToString()
{
    const std::string text = "position " + VectorText(position.x, position.y) + "\ndelta " + VectorText(delta.x, delta.y) +
                             "\nclick eligible " + Truth(clickEligible) + "\nentered " + RecordNameOf(enteredObject) + "\npressed " +
                             RecordNameOf(pressedObject) + "\nlast pressed " + RecordNameOf(lastPressedObject) + "\ndragged " +
                             RecordNameOf(draggedObject) + "\ndrag threshold applied " + Truth(applyDragThreshold) +
                             "\ncurrent hit:\n" + ResultText(pointerCurrentRaycast) + "\npress hit:\n" +
                             ResultText(pointerPressRaycast);
    return mr::StringFromUtf8(text.c_str());
}

// Bases and enums are added ahead of the records that use them. The list of RaycastResult is a
// separate constructed type and gets its own entry.
void AddEventRecordClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ConsumableEventRecord>();
    assembly.Add<EventRecordBase>();
    assembly.Add<NavigationDirection>();
    assembly.Add<PointerButton>();
    assembly.Add<AxisEventRecord>();
    assembly.Add<RaycastResult>();
    assembly.Add<PointerEventRecord>();
    assembly.Add<System::Collections::Generic::List<RaycastResult>>();
}

// Gives the class description below the one shared table. It has static storage, so the pointer
// stays valid while the program runs.
const ConsumableEventRecordVTable* ConsumableTable() { return &kConsumableTable; }
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ConsumableEventRecord)
{
    typedef QuarnEngine::UI::ConsumableEventRecordVTable V;
    builder.Name("QuarnEngine.UI", "ConsumableEventRecord").Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.VTable(QuarnEngine::UI::ConsumableTable());
    builder.Field("used", &QuarnEngine::UI::ConsumableEventRecord::used);
    // Each managed name is tied to a slot by member pointer; the function behind it comes from the
    // table passed to VTable above.
    builder.Virtual("Reset", &V::Reset).Virtual("Use", &V::Use).Virtual("IsUsed", &V::IsUsed);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::EventRecordBase)
{
    typedef QuarnEngine::UI::EventRecordBase R;
    builder.Name("QuarnEngine.UI", "EventRecordBase").Base<QuarnEngine::UI::ConsumableEventRecord>().Attributes(kTypeAttrPublic);
    builder.Field("ownerSystem", &R::ownerSystem);
    // Construct is exposed as the managed constructor. New is not described, since managed code
    // allocates the object itself and then runs .ctor.
    builder.Method(".ctor", &R::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("GetCurrentInputModule", &R::GetCurrentInputModule);
    builder.Method("GetSelectedObject", &R::GetSelectedObject).Method("SetSelectedObject", &R::SetSelectedObject);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::NavigationDirection)
{
    typedef QuarnEngine::UI::NavigationDirection D;
    builder.Name("QuarnEngine.UI", "NavigationDirection").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // The numbers come from the C++ enumerators, so the managed values follow the enum if it
    // changes.
    builder.Value("Left", D::Left).Value("Up", D::Up).Value("Right", D::Right).Value("Down", D::Down).Value("None", D::None);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::PointerButton)
{
    typedef QuarnEngine::UI::PointerButton B;
    builder.Name("QuarnEngine.UI", "PointerButton").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("Left", B::Left).Value("Right", B::Right).Value("Middle", B::Middle);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::AxisEventRecord)
{
    typedef QuarnEngine::UI::AxisEventRecord R;
    builder.Name("QuarnEngine.UI", "AxisEventRecord").Base<QuarnEngine::UI::EventRecordBase>().Attributes(kTypeAttrPublic);
    builder.Field("moveVector", &R::moveVector).Field("direction", &R::direction);
    // R::Construct names the AxisEventRecord version, so records built from managed code also
    // start with direction None.
    builder.Method(".ctor", &R::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("get_moveVector", &R::get_moveVector).Method("set_moveVector", &R::set_moveVector);
    builder.Method("get_direction", &R::get_direction).Method("set_direction", &R::set_direction);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::RaycastResult)
{
    typedef QuarnEngine::UI::RaycastResult R;
    builder.Name("QuarnEngine.UI", "RaycastResult").Attributes(kTypeAttrPublic);
    // The object field is described without the public attribute its neighbours carry; managed
    // code reaches it through get_gameObject and set_gameObject.
    builder.Field("m_GameObject", &R::m_GameObject).Field("raycaster", &R::raycaster, kFieldAttrPublic);
    builder.Field("distance", &R::distance, kFieldAttrPublic).Field("insertionIndex", &R::insertionIndex, kFieldAttrPublic);
    builder.Field("depth", &R::depth, kFieldAttrPublic).Field("sortingLayerId", &R::sortingLayerId, kFieldAttrPublic);
    builder.Field("sortingOrder", &R::sortingOrder, kFieldAttrPublic);
    builder.Field("worldPosition", &R::worldPosition, kFieldAttrPublic).Field("worldNormal", &R::worldNormal, kFieldAttrPublic);
    builder.Field("screenPosition", &R::screenPosition, kFieldAttrPublic);
    builder.Method("get_gameObject", &R::get_gameObject).Method("set_gameObject", &R::set_gameObject);
    builder.Method("HasTarget", &R::HasTarget).Method("Reset", &R::Reset).Method("ToString", &R::ToString);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::PointerEventRecord)
{
    typedef QuarnEngine::UI::PointerEventRecord R;
    builder.Name("QuarnEngine.UI", "PointerEventRecord").Base<QuarnEngine::UI::EventRecordBase>().Attributes(kTypeAttrPublic);
    builder.Field("pressedObject", &R::pressedObject).Field("hoveredObjects", &R::hoveredObjects, kFieldAttrPublic);
    builder.Field("enteredObject", &R::enteredObject).Field("lastPressedObject", &R::lastPressedObject);
    builder.Field("rawPressedObject", &R::rawPressedObject).Field("draggedObject", &R::draggedObject);
    builder.Field("pointerCurrentRaycast", &R::pointerCurrentRaycast).Field("pointerPressRaycast", &R::pointerPressRaycast);
    builder.Field("clickEligible", &R::clickEligible).Field("pointerId", &R::pointerId).Field("position", &R::position);
    builder.Field("delta", &R::delta).Field("pressStartPosition", &R::pressStartPosition);
    // Both obsolete vectors stay described beside the live fields, and the attribute's message
    // points users to the hits that carry the real values.
    builder.Field("worldPosition", &R::worldPosition)
        .Attribute<System::ObsoleteAttribute>("Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition");
    builder.Field("worldNormal", &R::worldNormal)
        .Attribute<System::ObsoleteAttribute>("Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal");
    builder.Field("lastClickTime", &R::lastClickTime).Field("consecutiveClicks", &R::consecutiveClicks);
    builder.Field("scrollAmount", &R::scrollAmount).Field("applyDragThreshold", &R::applyDragThreshold);
    builder.Field("isDragging", &R::isDragging).Field("button", &R::button);
    builder.Method(".ctor", &R::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    // Changes to pressedObject should go through this setter, because writing the field directly
    // leaves lastPressedObject out of date.
    builder.Method("get_pressedObject", &R::get_pressedObject).Method("set_pressedObject", &R::set_pressedObject);
    builder.Method("IsMoving", &R::IsMoving).Method("IsScrolling", &R::IsScrolling);
    builder.Method("GetEnterCamera", &R::GetEnterCamera).Method("GetPressCamera", &R::GetPressCamera);
    builder.Method("GetPosition", &R::GetPosition).Method("ToString", &R::ToString);
}
