// The definitions of the rebuild doubles (RebuildDoubles.h): included by
// exactly one file of each test or benchmark program, after the harness's
// definitions.
#pragma once

#include "UI/Testing/RebuildDoubles.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Testing/UIHarness.h"

namespace uitest
{
namespace
{
using QuarnEngine::UI::RebuildStage;

// Uses the label field, not the object's name. MakeRecordingElement makes the two agree ("e7" for
// 7), but a label changed later shows only in the journal.
std::string ElementLabel(ManagedObject* self)
{
    return "e" + std::to_string(static_cast<RecordingElement*>(self)->label);
}

// A quiet element returns before any string is built. Otherwise the line is written before the
// hook runs, so whatever the hook causes is journalled after it: label 3 at a stage of value 2
// writes "e3:2" first. Nothing touches the element after the hook, which may therefore destroy it.
void RecordStage(ManagedObject* self, RebuildStage stage)
{
    if (static_cast<RecordingElement*>(self)->quiet.IsTrue())
    {
        ++static_cast<RecordingElement*>(self)->stageCount;
        return;
    }
    RebuildJournal().push_back(ElementLabel(self) + ":" + std::to_string(static_cast<int>(stage)));
    // Calling an empty std::function throws, hence the test first.
    if (StageHook())
        StageHook()(static_cast<RecordingElement*>(self), stage);
}

QuarnEngine::Transform* RecordingTransform(ManagedObject* self)
{
    // Checked whether or not the element is quiet, so a quiet one can raise as well.
    if (static_cast<RecordingElement*>(self)->brokenTransform.IsTrue())
        mr::RaiseNamed("System", "InvalidOperationException", "no transform today");
    return static_cast<RecordingElement*>(self)->get_transform();
}

// Quiet elements count layout and graphic done calls in the same doneCount: one of each gives 2.
void RecordLayoutDone(ManagedObject* self)
{
    if (static_cast<RecordingElement*>(self)->quiet.IsTrue())
    {
        ++static_cast<RecordingElement*>(self)->doneCount;
        return;
    }
    RebuildJournal().push_back(ElementLabel(self) + ":layout done");
    if (DoneHook())
        DoneHook()(static_cast<RecordingElement*>(self), true);
}

// Mirrors RecordLayoutDone; the false handed to the hook is how a test tells the two calls apart.
void RecordGraphicDone(ManagedObject* self)
{
    if (static_cast<RecordingElement*>(self)->quiet.IsTrue())
    {
        ++static_cast<RecordingElement*>(self)->doneCount;
        return;
    }
    RebuildJournal().push_back(ElementLabel(self) + ":graphic done");
    if (DoneHook())
        DoneHook()(static_cast<RecordingElement*>(self), false);
}

::Bool RecordingDestroyed(ManagedObject* self)
{
    // The engine's own conversion to bool turns false once the engine object is gone, while the
    // managed pointer stays non-null; a plain null check would miss that.
    return ::Bool::From(!QuarnEngine::Object::op_Implicit(static_cast<RecordingElement*>(self)).IsTrue());
}

// Filled by position. The two done functions have the same signature, so swapping them would still
// compile and only the journal would show it.
const QuarnEngine::UI::IRebuildableElementVTable kRecordingElementTable = {
    &RecordStage, &RecordingTransform, &RecordLayoutDone, &RecordGraphicDone, &RecordingDestroyed};

void RecordClipping(ManagedObject* self)
{
    auto* clipper = static_cast<RecordingClipper*>(self);
    RebuildJournal().push_back("clip " + std::to_string(clipper->label));
    if (ClipHook())
        ClipHook()(clipper);
}

const QuarnEngine::UI::IRectClipperVTable kRecordingClipperTable = {&RecordClipping};

// The stage is ignored: one counter adds up the calls of all stages.
void PlainStage(ManagedObject* self, RebuildStage)
{
    ++static_cast<PlainElement*>(self)->stages;
}
QuarnEngine::Transform* PlainTransform(ManagedObject*)
{
    return nullptr;
}
void PlainDone(ManagedObject* self)
{
    ++static_cast<PlainElement*>(self)->doneCalls;
}
::Bool PlainDestroyed(ManagedObject*)
{
    return ::Bool::From(false);
}

// PlainDone fills both done slots, so doneCalls is the sum of layout and graphic calls.
const QuarnEngine::UI::IRebuildableElementVTable kPlainElementTable = {&PlainStage, &PlainTransform, &PlainDone, &PlainDone,
                                                                       &PlainDestroyed};
}  // namespace

// Elements and clippers write to this one list, so it shows their order relative to each other.
std::vector<std::string>& RebuildJournal()
{
    static std::vector<std::string> lines;
    return lines;
}

// Returned by reference so that a test can assign to it. One hook serves all elements, which it
// tells apart by its first argument.
std::function<void(RecordingElement*, RebuildStage)>& StageHook()
{
    static std::function<void(RecordingElement*, RebuildStage)> hook;
    return hook;
}

std::function<void(RecordingElement*, bool)>& DoneHook()
{
    static std::function<void(RecordingElement*, bool)> hook;
    return hook;
}

std::function<void(RecordingClipper*)>& ClipHook()
{
    static std::function<void(RecordingClipper*)> hook;
    return hook;
}

// The journal and hooks are statics that outlive a test, so leftovers would reach the next one.
// Assigning null also destroys what a hook captured; do not call this from inside a hook, as that
// would destroy the callable while it runs.
void ResetRebuildDoubles()
{
    RebuildJournal().clear();
    StageHook() = nullptr;
    DoneHook() = nullptr;
    ClipHook() = nullptr;
}

RecordingElement* MakeRecordingElement(UIWorld& world, int32_t label, QuarnEngine::GameObject* parent)
{
    const std::string name = "e" + std::to_string(label);
    QuarnEngine::GameObject* object = world.MakeObject(name.c_str(), parent);
    RecordingElement* element = object->AddComponent<RecordingElement>();
    // Set only after AddComponent returns, so code that runs while the component is being added
    // does not see this label yet.
    element->label = label;
    return element;
}

// Belongs to no world and has no engine object, so the end of a UIWorld does not destroy it.
RecordingClipper* MakeRecordingClipper(int32_t label)
{
    RecordingClipper* clipper = mr::New<RecordingClipper>();
    clipper->label = label;
    return clipper;
}

void AddRebuildDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RecordingElement>();
    assembly.Add<RecordingClipper>();
    assembly.Add<PlainElement>();
}
}  // namespace uitest

QUARN_DEFINE_MANAGED_TYPE(uitest::RecordingElement)
{
    builder.Name("ManagedUITests", "RecordingElement").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    typedef uitest::RecordingElement E;
    builder.Field("label", &E::label).Field("quiet", &E::quiet).Field("stageCount", &E::stageCount);
    builder.Field("doneCount", &E::doneCount).Field("brokenTransform", &E::brokenTransform);
    builder.Implements<QuarnEngine::UI::IRebuildableElement>(&uitest::kRecordingElementTable);
}

// Names no script base, unlike RecordingElement: clippers are made with mr::New, not added to an
// object.
QUARN_DEFINE_MANAGED_TYPE(uitest::RecordingClipper)
{
    builder.Name("ManagedUITests", "RecordingClipper").Attributes(kTypeAttrPublic);
    builder.Field("label", &uitest::RecordingClipper::label);
    builder.Implements<QuarnEngine::UI::IRectClipper>(&uitest::kRecordingClipperTable);
}

QUARN_DEFINE_MANAGED_TYPE(uitest::PlainElement)
{
    builder.Name("ManagedUITests", "PlainElement").Attributes(kTypeAttrPublic);
    builder.Field("stages", &uitest::PlainElement::stages).Field("doneCalls", &uitest::PlainElement::doneCalls);
    builder.Implements<QuarnEngine::UI::IRebuildableElement>(&uitest::kPlainElementTable);
}
