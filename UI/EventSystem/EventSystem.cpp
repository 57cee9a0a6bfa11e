/*
 * Drives UI input frame by frame and keeps the selection. An enabled system claims the static
 * current slot if it is free, and Update does work only for the system in that slot: it ticks the
 * modules, picks one and lets it process unless the choice has just changed. Selection changes are
 * sent through EventExecution behind a flag that refuses nested ones. Raycast hits are gathered
 * into the caller's list and sorted there by a comparison delegate shared through the statics. The
 * type definitions at the end bind the fields and methods to their managed names.
 */
#include "UI/EventSystem/EventSystem.h"

#include <string>

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "UI/EventSystem/EventExecution.h"
#include "UI/Graphics/IndexedUniqueList.h"

namespace QuarnEngine::UI
{
namespace
{
EventSystem::Statics& SystemStatics()
{
    return mr::StaticsOf<EventSystem, EventSystem::Statics>();
}

// Three-way comparisons; an undefined float orders before every number.
int32_t Compare(int32_t a, int32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t Compare(float a, float b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    // Reached only when at least one operand is NaN, since every ordinary pair has returned by
    // now. NaN against 1 gives -1, 1 against NaN falls through to 1, and two NaNs are equal, which
    // keeps the result consistent when the operands are swapped.
    if (a != a)
        return b != b ? 0 : -1;
    return 1;
}

// An absent object gives "none", while a present object whose name is null gives an empty string,
// so the two can be told apart in messages.
std::string SystemNameOf(Object* object)
{
    if (!Object::op_Implicit(object).IsTrue())
        return "none";
    ManagedString* name = object->get_name();
    return name != nullptr ? mr::StringToUtf8(name) : "";
}

// Starts from the base component's table and replaces three entries. The enable and disable hooks
// therefore have to call the base entries themselves, or the base behaviour would be lost.
const UIComponentVTable kEventSystemTable = [] {
    UIComponentVTable table = kUIComponentTable;
    table.ToString = &EventSystem::ToStringOf;
    table.OnEnable = &EventSystem::OnEnableHook;
    table.OnDisable = &EventSystem::OnDisableHook;
    return table;
}();
}  // namespace

void EventSystem::Construct(ManagedObject* self)
{
    EventSystem* system = static_cast<EventSystem*>(self);
    // The list is made once here; RefreshModules refills this same object, so code that holds the
    // list sees the new contents.
    system->inputModules = mr::New<System::Collections::Generic::List<InputModuleBase*>>();
    system->navigationEventsEnabled = ::Bool::From(true);
    system->dragThresholdPixels = 5;
}

EventSystem* EventSystem::get_current()
{
    return SystemStatics().current;
}

void EventSystem::set_current(EventSystem* value)
{
    SystemStatics().current = value;
}

void EventSystem::RefreshModules()
{
    GetComponents<InputModuleBase>(inputModules);
    // Runs from the end because RemoveAt shifts the later entries down. Going forward over A, B, C
    // with B and C inactive, removing B would move C to index 1 while the loop went on to index 2,
    // and C would stay.
    for (int32_t i = inputModules->get_Count() - 1; i >= 0; --i)
    {
        InputModuleBase* module = inputModules->items->Data()[i];
        if (!Object::op_Implicit(module).IsTrue() || !module->IsActiveAndEnabled().IsTrue())
            inputModules->RemoveAt(i);
    }
}

void EventSystem::SetSelectedObject(GameObject* object, EventRecordBase* record)
{
    // A receiver of Deselect or Select that selects again lands here. The error names the refused
    // object, and the outer selection goes on undisturbed.
    if (selectionInProgress.IsTrue())
    {
        const std::string text = "EventSystem: " + SystemNameOf(object) + " cannot be selected while a selection is already in progress";
        ScriptDebug::ReportError(mr::StringFromUtf8(text.c_str()));
        return;
    }
    selectionInProgress = ::Bool::From(true);
    try
    {
        if (!Object::op_Equality(object, currentSelectedObject).IsTrue())
        {
            // The selection changes between the two events: a Deselect receiver still reads the
            // old object as selected, a Select receiver already reads the new one. If Deselect
            // throws, the old selection stays.
            EventExecution::Execute(currentSelectedObject, record, UIEventKind::Deselect);
            currentSelectedObject = object;
            EventExecution::Execute(object, record, UIEventKind::Select);
        }
    }
    catch (...)
    {
        // Without this reset an exception from a receiver would leave the flag set, and every
        // later selection would be refused. The exception still reaches the caller.
        selectionInProgress = ::Bool::From(false);
        throw;
    }
    selectionInProgress = ::Bool::From(false);
}

void EventSystem::SetSelectedObject(GameObject* object)
{
    SetSelectedObject(object, GetEventRecordCache());
}

EventRecordBase* EventSystem::GetEventRecordCache()
{
    // Made at first use with this system as owner; later calls return the same record, so
    // selecting without a record of one's own does not allocate each time.
    if (eventRecordCache == nullptr)
        eventRecordCache = EventRecordBase::New(this);
    return eventRecordCache;
}

void EventSystem::CollectRaycastHits(PointerEventRecord* record, RaycastResultList* results)
{
    // Hits left from an earlier call are dropped first, so the list can be reused from frame to
    // frame.
    mr::CheckNull(results)->Clear();
    System::Collections::Generic::List<RaycasterBase*>* raycasters = RaycasterRegistry::GetAll();
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        RaycasterBase* raycaster = raycasters->items->Data()[i];
        if (!Object::op_Implicit(raycaster).IsTrue() || !raycaster->IsActiveAndEnabled().IsTrue())
            continue;
        raycaster->Raycast(record, results);
    }
    // The comparison's last tie-break makes the order total within one
    // collection: a sort that is not stable gives the same order.
    RaycastResult* data = results->get_Count() > 0 ? results->items->Data() : nullptr;
    // The delegate is created once and kept in the statics, so later sorts in any event system
    // reuse it.
    RaycastComparison* comparison = SystemStatics().raycastComparison;
    if (comparison == nullptr)
        comparison = SystemStatics().raycastComparison = mr::DelegateFromStatic<RaycastComparison>(&EventSystem::CompareRaycastResults);
    // The sort works on indices and swaps the entries in place. The data pointer is taken only
    // after the last raycaster has run, because appending can move the list's array. With no hits
    // it is null and the count is 0.
    detail::HeapSortIndices(
        results->get_Count(), [&](int32_t a, int32_t b) { return comparison->Invoke(data[a], data[b]) < 0; },
        [&](int32_t a, int32_t b) { std::swap(data[a], data[b]); });
    // The swaps write to the array behind the list's back, so the version is raised by hand; an
    // enumerator started before the sort can then notice the change.
    ++results->version;
}

// A negative result puts a before b. The values that belong to a raycaster are compared only when
// the two raycasters differ; hits of one raycaster go straight to their own values.
int32_t EventSystem::CompareRaycastResults(RaycastResult a, RaycastResult b)
{
    if (a.raycaster != b.raycaster)
    {
        Camera* cameraA = RaycastCameraOf(a);
        Camera* cameraB = RaycastCameraOf(b);
        if (Object::op_Implicit(cameraA).IsTrue() && Object::op_Implicit(cameraB).IsTrue())
        {
            const float depthA = cameraA->get_depth();
            const float depthB = cameraB->get_depth();
            // The larger camera depth comes first: 5 against 1 gives -1. Equal depths fall through
            // to the priorities.
            if (depthA != depthB)
                return depthA < depthB ? 1 : -1;
        }
        // A hit without a raycaster gets the lowest possible priority, so it sorts behind any
        // raycaster with a higher one.
        const int32_t sortA = a.raycaster != nullptr ? a.raycaster->GetSortOrderPriority() : INT32_MIN;
        const int32_t sortB = b.raycaster != nullptr ? b.raycaster->GetSortOrderPriority() : INT32_MIN;
        // The arguments are swapped to sort downwards: for priorities 3 and 0, Compare(0, 3) gives
        // -1 and the 3 comes first. The other descending steps do the same.
        if (sortA != sortB)
            return Compare(sortB, sortA);
        const int32_t renderA = a.raycaster != nullptr ? a.raycaster->GetRenderOrderPriority() : INT32_MIN;
        const int32_t renderB = b.raycaster != nullptr ? b.raycaster->GetRenderOrderPriority() : INT32_MIN;
        if (renderA != renderB)
            return Compare(renderB, renderA);
    }
    // The ids only tell whether the layers differ; the order comes from the layer values, as an id
    // says nothing about its position.
    if (a.sortingLayerId != b.sortingLayerId)
        return Compare(SortingLayer::GetLayerValueFromID(b.sortingLayerId), SortingLayer::GetLayerValueFromID(a.sortingLayerId));
    if (a.sortingOrder != b.sortingOrder)
        return Compare(b.sortingOrder, a.sortingOrder);
    if (a.depth != b.depth)
        return Compare(b.depth, a.depth);
    // Tests the result of the comparison, not a.distance != b.distance as the steps above do. Two
    // NaN distances are unequal under !=, so that form would return 0 here and never reach the
    // insertion index.
    if (const int32_t distance = Compare(a.distance, b.distance); distance != 0)
        return distance;
    return Compare(a.insertionIndex, b.insertionIndex);
}

::Bool EventSystem::IsPointerOverObject(int32_t pointerId)
{
    if (!Object::op_Implicit(currentInputModule).IsTrue())
        return ::Bool::From(false);
    return currentInputModule->IsPointerOverObject(pointerId);
}

void EventSystem::OnEnableHook(UIComponent* self)
{
    kUIComponentTable.OnEnable(self);
    // Claims the slot only if its holder is absent, so enabling a second system does not displace
    // the first.
    if (!Object::op_Implicit(get_current()).IsTrue())
        set_current(static_cast<EventSystem*>(self));
}

void EventSystem::OnDisableHook(UIComponent* self)
{
    EventSystem* system = static_cast<EventSystem*>(self);
    // The module is deactivated while it is still the current one and before the base disable
    // runs. The static slot is cleared only if this system holds it, so disabling another system
    // leaves the current one in place.
    if (Object::op_Implicit(system->currentInputModule).IsTrue())
    {
        system->currentInputModule->Deactivate();
        system->currentInputModule = nullptr;
    }
    if (get_current() == system)
        set_current(nullptr);
    kUIComponentTable.OnDisable(self);
}

void EventSystem::TickModules()
{
    // The count and the array are read anew at each step, so a tick that changes the list does not
    // make the loop read past its end.
    for (int32_t i = 0; i < inputModules->get_Count(); ++i)
    {
        InputModuleBase* module = inputModules->items->Data()[i];
        if (Object::op_Implicit(module).IsTrue())
            module->TickModule();
    }
}

void EventSystem::ChangeModule(InputModuleBase* module)
{
    if (currentInputModule == module)
        return;
    // The old module is deactivated before the new one is activated, and the field changes last,
    // so during both calls currentInputModule is still the old module. Passing null just leaves
    // the system without a module.
    if (Object::op_Implicit(currentInputModule).IsTrue())
        currentInputModule->Deactivate();
    if (Object::op_Implicit(module).IsTrue())
        module->Activate();
    currentInputModule = module;
}

void EventSystem::Update()
{
    if (get_current() != this)
        return;
    // Ticking comes before the choice, so each module can update what IsSupported and
    // ShouldActivate will answer in this same frame.
    TickModules();
    bool changed = false;
    for (int32_t i = 0; i < inputModules->get_Count(); ++i)
    {
        InputModuleBase* module = inputModules->items->Data()[i];
        if (!Object::op_Implicit(module).IsTrue())
            continue;
        if (module->IsSupported().IsTrue() && module->ShouldActivate().IsTrue())
        {
            if (currentInputModule != module)
            {
                ChangeModule(module);
                changed = true;
            }
            // The first willing module in list order ends the search even if it is already
            // current; in that case nothing has changed and it processes below.
            break;
        }
    }
    // The fallback does not ask ShouldActivate. It runs only without a current module, so a
    // current module that no longer asks to be active stays until another one does.
    if (!Object::op_Implicit(currentInputModule).IsTrue())
    {
        for (int32_t i = 0; i < inputModules->get_Count(); ++i)
        {
            InputModuleBase* module = inputModules->items->Data()[i];
            if (Object::op_Implicit(module).IsTrue() && module->IsSupported().IsTrue())
            {
                ChangeModule(module);
                changed = true;
                break;
            }
        }
    }
    if (!changed && Object::op_Implicit(currentInputModule).IsTrue())
        currentInputModule->Process();
}

ManagedString* EventSystem::ToStringOf(ManagedObject* self)
{
    EventSystem* system = static_cast<EventSystem*>(self);
    std::string text = "Selected: " + SystemNameOf(system->currentSelectedObject) + "\n";
    if (Object::op_Implicit(system->currentInputModule).IsTrue())
        text += mr::StringToUtf8(mr::ObjectToString(system->currentInputModule));
    else
        text += "No module";
    return mr::StringFromUtf8(text.c_str());
}

void AddEventSystemClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RaycastComparison>();
    assembly.Add<EventSystem>();
}

// The table is local to this file's unnamed namespace; this accessor hands it to the type
// definition below, which is outside the namespace.
const UIComponentVTable* EventSystemTable() { return &kEventSystemTable; }
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::RaycastComparison)
{
    mr::DescribeDelegate(builder, "QuarnEngine.UI", "RaycastComparison");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::EventSystem)
{
    typedef QuarnEngine::UI::EventSystem S;
    builder.Name("QuarnEngine.UI", "EventSystem").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic);
    builder.VTable(QuarnEngine::UI::EventSystemTable());
    builder.Constructor(&S::Construct);
    builder.Statics<S::Statics>();
    builder.StaticField("current", &S::Statics::current).StaticField("raycastComparison", &S::Statics::raycastComparison);
    builder.Field("inputModules", &S::inputModules).Field("currentInputModule", &S::currentInputModule);
    // The attribute lets data saved under the name m_Selected still load into this field.
    builder.Field("firstSelectedObject", &S::firstSelectedObject)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("m_Selected");
    builder.Field("navigationEventsEnabled", &S::navigationEventsEnabled).Attribute<QuarnEngine::SerializeField>();
    builder.Field("dragThresholdPixels", &S::dragThresholdPixels).Attribute<QuarnEngine::SerializeField>();
    builder.Field("currentSelectedObject", &S::currentSelectedObject).Field("selectionInProgress", &S::selectionInProgress);
    builder.Field("eventRecordCache", &S::eventRecordCache);
    builder.Method("get_current", &S::get_current).Method("set_current", &S::set_current);
    builder.Method("get_currentInputModule", &S::get_currentInputModule);
    builder.Method("get_firstSelectedObject", &S::get_firstSelectedObject).Method("set_firstSelectedObject", &S::set_firstSelectedObject);
    builder.Method("get_navigationEventsEnabled", &S::get_navigationEventsEnabled);
    builder.Method("set_navigationEventsEnabled", &S::set_navigationEventsEnabled);
    builder.Method("get_dragThresholdPixels", &S::get_dragThresholdPixels).Method("set_dragThresholdPixels", &S::set_dragThresholdPixels);
    builder.Method("get_currentSelectedObject", &S::get_currentSelectedObject);
    builder.Method("get_lastSelectedGameObject", &S::get_lastSelectedGameObject)
        .Attribute<System::ObsoleteAttribute>("lastSelectedGameObject is no longer supported");
    builder.Method("IsSelecting", &S::IsSelecting).Method("RefreshModules", &S::RefreshModules);
    // Overloaded methods need the cast to say which member pointer is meant; both overloads are
    // bound under one managed name.
    builder.Method("SetSelectedObject", static_cast<void (S::*)(QuarnEngine::GameObject*, QuarnEngine::UI::EventRecordBase*)>(&S::SetSelectedObject));
    builder.Method("SetSelectedObject", static_cast<void (S::*)(QuarnEngine::GameObject*)>(&S::SetSelectedObject));
    builder.Method("GetEventRecordCache", &S::GetEventRecordCache);
    builder.Method("CollectRaycastHits", &S::CollectRaycastHits).Method("CompareRaycastResults", &S::CompareRaycastResults);
    builder.Method("IsPointerOverObject", static_cast<::Bool (S::*)(int32_t)>(&S::IsPointerOverObject));
    builder.Method("IsPointerOverObject", static_cast<::Bool (S::*)()>(&S::IsPointerOverObject));
    builder.Method("Update", &S::Update).Method("TickModules", &S::TickModules).Method("ChangeModule", &S::ChangeModule);
}
