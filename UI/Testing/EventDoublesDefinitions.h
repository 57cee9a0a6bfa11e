// The definitions of the event doubles (EventDoubles.h): included by
// exactly one file of each test or benchmark program.
#pragma once

#include "UI/Testing/EventDoubles.h"

#include <climits>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace uitest
{
namespace
{
using QuarnEngine::UI::EventRecordBase;
using QuarnEngine::UI::UIEventKind;

// The kind is a template argument because a receiver function is handed only the object and the
// record, so each table entry must have its kind built in. `received` grows only for a quiet
// script; a script that is not quiet leaves it unchanged and writes to the journal instead.
template<UIEventKind K, class Record>
void Receive(ManagedObject* self, Record* record)
{
    ReceiverScript* script = static_cast<ReceiverScript*>(self);
    if (script->quiet.IsTrue())
    {
        ++script->received;
        return;
    }
    // The line begins with "e", so label 3 gives "e3:" and the kind number. It is written before
    // the hook runs: events delivered from inside the hook are listed after the one that caused
    // them, and a hook that raises still leaves its line behind.
    EventJournal().push_back("e" + std::to_string(script->label) + ":" + std::to_string(static_cast<int>(K)));
    // The hook runs in place from the shared function object, so it must not replace or reset
    // itself while it is running.
    if (ReceiverHook())
        ReceiverHook()(script, K, record);
}

// Each table pairs a kind with the record type its interface expects: pointer records for down and
// click, the base record for select and deselect, an axis record for move. The hook receives all
// of them as the base record.
const QuarnEngine::UI::PointerDownReceiverVTable kDownTable = {&Receive<UIEventKind::PointerDown, QuarnEngine::UI::PointerEventRecord>};
const QuarnEngine::UI::PointerClickReceiverVTable kClickTable = {&Receive<UIEventKind::PointerClick, QuarnEngine::UI::PointerEventRecord>};
const QuarnEngine::UI::SelectReceiverVTable kSelectTable = {&Receive<UIEventKind::Select, EventRecordBase>};
const QuarnEngine::UI::DeselectReceiverVTable kDeselectTable = {&Receive<UIEventKind::Deselect, EventRecordBase>};
const QuarnEngine::UI::MoveReceiverVTable kMoveTable = {&Receive<UIEventKind::Move, QuarnEngine::UI::AxisEventRecord>};

// The cast holds because the table that leads here is installed only on ModuleDouble. The "m"
// prefix keeps module lines apart from receiver lines in the shared journal: label 2 gives
// "m2:process".
void Journal(QuarnEngine::UI::InputModuleBase* module, const char* what)
{
    EventJournal().push_back("m" + std::to_string(static_cast<ModuleDouble*>(module)->label) + ":" + what);
}

// Built from an empty table rather than a copy of another, so nothing is inherited: a further
// entry that a test depends on has to be set here. The two queries return the fields as they stand
// at the time of the call and write nothing to the journal.
const QuarnEngine::UI::InputModuleBaseVTable kModuleDoubleTable = [] {
    QuarnEngine::UI::InputModuleBaseVTable table = {};
    table.Process = [](QuarnEngine::UI::InputModuleBase* m) { Journal(m, "process"); };
    table.Activate = [](QuarnEngine::UI::InputModuleBase* m) { Journal(m, "activate"); };
    table.Deactivate = [](QuarnEngine::UI::InputModuleBase* m) { Journal(m, "deactivate"); };
    table.TickModule = [](QuarnEngine::UI::InputModuleBase* m) { Journal(m, "tick"); };
    table.IsSupported = [](QuarnEngine::UI::InputModuleBase* m) { return static_cast<ModuleDouble*>(m)->supported; };
    table.ShouldActivate = [](QuarnEngine::UI::InputModuleBase* m) { return static_cast<ModuleDouble*>(m)->activates; };
    return table;
}();

void ConstructModuleDouble(ManagedObject* self)
{
    // The base constructor runs first, so the double's own values are set on top of whatever it
    // does.
    QuarnEngine::UI::InputModuleBase::Construct(self);
    static_cast<ModuleDouble*>(self)->supported = ::Bool::From(true);
    static_cast<ModuleDouble*>(self)->activates = ::Bool::From(true);
}

// Ignores the pointer record, so the results do not depend on where the pointer is. With `hits` at
// 0 or below, nothing is added.
void RaycastDouble(QuarnEngine::UI::RaycasterBase* self, QuarnEngine::UI::PointerEventRecord*, QuarnEngine::UI::RaycastResultList* results)
{
    RaycasterDouble* raycaster = static_cast<RaycasterDouble*>(self);
    for (int32_t i = 0; i < raycaster->hits; ++i)
    {
        QuarnEngine::UI::RaycastResult result{};
        result.m_GameObject = raycaster->get_gameObject();
        result.raycaster = raycaster;
        // Taken before Add, so it equals the result's own position in the list. If two results are
        // already there and `hits` is 2, the new ones get 2 and 3.
        result.insertionIndex = static_cast<float>(results->get_Count());
        results->Add(result);
    }
}

const QuarnEngine::UI::RaycasterBaseVTable kRaycasterDoubleTable = [] {
    QuarnEngine::UI::RaycasterBaseVTable table = {};
    table.Raycast = &RaycastDouble;
    table.get_raycastCamera = [](QuarnEngine::UI::RaycasterBase* r) { return static_cast<RaycasterDouble*>(r)->camera; };
    table.get_sortOrderPriority = [](QuarnEngine::UI::RaycasterBase* r) { return static_cast<RaycasterDouble*>(r)->sortPriority; };
    table.get_renderOrderPriority = [](QuarnEngine::UI::RaycasterBase* r) { return static_cast<RaycasterDouble*>(r)->renderPriority; };
    return table;
}();

// With the smallest integer as the start value, any other priority a test sets ranks numerically
// above an untouched double.
void ConstructRaycasterDouble(ManagedObject* self)
{
    static_cast<RaycasterDouble*>(self)->sortPriority = INT32_MIN;
    static_cast<RaycasterDouble*>(self)->renderPriority = INT32_MIN;
}
}  // namespace

// The journal is created on first use and shared by every double in the program. This function and
// those below are not inline, which is why a second file including these definitions would clash
// at link time.
std::vector<std::string>& EventJournal()
{
    static std::vector<std::string> lines;
    return lines;
}

// Starts as an empty function, which tests as false in Receive, so no hook is called until a test
// sets one.
std::function<void(ReceiverScript*, UIEventKind, EventRecordBase*)>& ReceiverHook()
{
    static std::function<void(ReceiverScript*, UIEventKind, EventRecordBase*)> hook;
    return hook;
}

// Journal and hook outlive a single test, so what one test leaves there is seen by the next unless
// this runs between them. The journal is emptied in place, and references to it stay valid.
void ResetEventDoubles()
{
    EventJournal().clear();
    ReceiverHook() = nullptr;
}

// The same record is reused for each delivery, and `lastHandler` keeps only the result of the last
// one. With `count` at 0 or below it keeps its earlier value.
void DeliveryDriver::Update()
{
    for (int32_t i = 0; i < count; ++i)
        lastHandler = QuarnEngine::UI::EventExecution::ExecuteUpHierarchy(target, record, UIEventKind::PointerDown);
}

void AddEventDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ReceiverScript>();
    assembly.Add<ModuleDouble>();
    assembly.Add<RaycasterDouble>();
    assembly.Add<DeliveryDriver>();
}
}  // namespace uitest

QUARN_DEFINE_MANAGED_TYPE(uitest::ReceiverScript)
{
    typedef uitest::ReceiverScript S;
    builder.Name("ManagedUITests", "ReceiverScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("label", &S::label).Field("quiet", &S::quiet).Field("received", &S::received);
    QuarnEngine::UI::ImplementReceiverMarker(builder);
    // The kind named here selects the interface, while the kind built into the table's function is
    // what reaches the journal, so the two must agree on each of these lines.
    QuarnEngine::UI::ImplementReceiver<QuarnEngine::UI::UIEventKind::PointerDown>(builder, &uitest::kDownTable);
    QuarnEngine::UI::ImplementReceiver<QuarnEngine::UI::UIEventKind::PointerClick>(builder, &uitest::kClickTable);
    QuarnEngine::UI::ImplementReceiver<QuarnEngine::UI::UIEventKind::Select>(builder, &uitest::kSelectTable);
    QuarnEngine::UI::ImplementReceiver<QuarnEngine::UI::UIEventKind::Deselect>(builder, &uitest::kDeselectTable);
    QuarnEngine::UI::ImplementReceiver<QuarnEngine::UI::UIEventKind::Move>(builder, &uitest::kMoveTable);
}

QUARN_DEFINE_MANAGED_TYPE(uitest::ModuleDouble)
{
    typedef uitest::ModuleDouble M;
    builder.Name("ManagedUITests", "ModuleDouble").Base<QuarnEngine::UI::InputModuleBase>().Attributes(kTypeAttrPublic);
    // Without this constructor, `supported` and `activates` would not be set to true for a new
    // module.
    builder.VTable(&uitest::kModuleDoubleTable).Constructor(&uitest::ConstructModuleDouble);
    builder.Field("label", &M::label).Field("supported", &M::supported).Field("activates", &M::activates);
}

QUARN_DEFINE_MANAGED_TYPE(uitest::RaycasterDouble)
{
    typedef uitest::RaycasterDouble R;
    builder.Name("ManagedUITests", "RaycasterDouble").Base<QuarnEngine::UI::RaycasterBase>().Attributes(kTypeAttrPublic);
    builder.VTable(&uitest::kRaycasterDoubleTable).Constructor(&uitest::ConstructRaycasterDouble);
    builder.Field("camera", &R::camera).Field("sortPriority", &R::sortPriority).Field("renderPriority", &R::renderPriority);
    builder.Field("hits", &R::hits);
}

// Sets no vtable, unlike the module and raycaster doubles; Update is registered by its name
// instead.
QUARN_DEFINE_MANAGED_TYPE(uitest::DeliveryDriver)
{
    typedef uitest::DeliveryDriver D;
    builder.Name("ManagedUITests", "DeliveryDriver").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("target", &D::target).Field("record", &D::record).Field("count", &D::count).Field("lastHandler", &D::lastHandler);
    builder.Method("Update", &D::Update);
}
