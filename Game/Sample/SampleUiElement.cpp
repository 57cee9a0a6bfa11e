// The level scene's UI element: rebuilt by the UI layer's canvas rebuild
// queue in the player loop's canvas step when its colour really changes.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "ScriptingAPI/CoreClasses.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Graphics/PropertyAssign.h"

// Shows one element passing through the canvas rebuild queue. SetColour is the single way in: it
// queues the element when the assignment reports a change, and the queue then calls back through a
// table of free functions that take the object as a ManagedObject. Start forces the first change,
// Update repeats the same colour, and OnDisable takes the element out of the queue.
const char* const kSampleUiElementClassName = "SampleUiElement";

namespace
{
const QuarnEngine::Color kSampleUiColour(0.2f, 0.6f, 1.0f, 1.0f);

QuarnEngine::UI::IRebuildableElement* AsElement(SampleUiElement* element)
{
    // Up to ManagedObject and down again, since static_cast cannot cross directly between types
    // that share only a base.
    return static_cast<QuarnEngine::UI::IRebuildableElement*>(static_cast<ManagedObject*>(element));
}

void RunStage(ManagedObject*, QuarnEngine::UI::RebuildStage stage)
{
    // Other stages pass silently, so a line is printed only for a RenderPrepare call.
    if (stage != QuarnEngine::UI::RebuildStage::RenderPrepare)
        return;
    std::printf("SampleUiElement: rebuilt in stage %d\n", static_cast<int>(stage));
    std::fflush(stdout);
}

QuarnEngine::Transform* ElementTransform(ManagedObject* self)
{
    return static_cast<SampleUiElement*>(self)->get_transform();
}

void RebuildDone(ManagedObject*) {}

::Bool ElementDestroyed(ManagedObject* self)
{
    return ::Bool::From(!QuarnEngine::Object::op_Implicit(static_cast<SampleUiElement*>(self)).IsTrue());
}

// Entries are matched by position; the empty RebuildDone fills two slots.
const QuarnEngine::UI::IRebuildableElementVTable kSampleUiElementTable = {&RunStage, &ElementTransform, &RebuildDone,
                                                                          &RebuildDone, &ElementDestroyed};
}  // namespace

void SampleUiElement::Start()
{
    // The level scene's event system became current as it was enabled.
    std::printf("SampleUiElement: event system current %s\n",
                QuarnEngine::Object::op_Implicit(QuarnEngine::UI::EventSystem::get_current()).IsTrue() ? "True" : "False");
    std::fflush(stdout);
    // White differs from kSampleUiColour (red 1.0 against 0.2), so the next call counts as a
    // change whatever the field held before.
    colour = QuarnEngine::Color::White();
    SetColour(kSampleUiColour);
}

void SampleUiElement::Update()
{
    // Queues nothing while the colour still holds Start's value; if other code wrote the field,
    // this restores it and queues a rebuild.
    SetColour(kSampleUiColour);
}

void SampleUiElement::OnDisable()
{
    QuarnEngine::UI::CanvasRebuildQueue::DequeueElement(AsElement(this));
}

void SampleUiElement::SetColour(QuarnEngine::Color value)
{
    if (QuarnEngine::UI::PropertyAssign::AssignColour(colour, value).IsTrue())
        QuarnEngine::UI::CanvasRebuildQueue::QueueGraphicRebuild(AsElement(this));
}

QUARN_DEFINE_MANAGED_TYPE(SampleUiElement)
{
    builder.Name("", kSampleUiElementClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("colour", &SampleUiElement::colour);
    builder.Method("Start", &SampleUiElement::Start).Method("Update", &SampleUiElement::Update);
    builder.Method("OnDisable", &SampleUiElement::OnDisable).Method("SetColour", &SampleUiElement::SetColour);
    builder.Implements<QuarnEngine::UI::IRebuildableElement>(&kSampleUiElementTable);
}

void AddSampleUiElementClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleUiElement>();
}
