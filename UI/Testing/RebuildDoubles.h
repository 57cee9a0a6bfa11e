// Test doubles of the rebuild queue's tests and benchmark: an element and a
// clipper that record what the queue asks of them.
//
//   RecordingElement   a script component implementing IRebuildableElement:
//                      each stage adds "<label>:<stage>" to RebuildJournal(),
//                      each done call "<label>:layout done" or
//                      "<label>:graphic done"; its transform is its
//                      object's; it is destroyed when its engine object is.
//                      When StageHook() or DoneHook() is set, the element
//                      calls it after journalling (a test's way to queue,
//                      remove, destroy or raise from inside a pass). A quiet
//                      element only counts; one with a broken transform
//                      raises when asked for it.
//   RecordingClipper   a plain managed object implementing IRectClipper:
//                      ApplyClipping adds "clip <label>" to the journal,
//                      then calls ClipHook() when set.
//   PlainElement       a plain managed object implementing
//                      IRebuildableElement that counts its stages and
//                      journals nothing (the benchmark's element; never
//                      destroyed, no transform).
//
// Register with AddRebuildDoubleClasses (through AddUITestClasses, before
// the harness starts); RebuildDoublesDefinitions.h goes into exactly one
// file per program. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ScriptingAPI/CoreClasses.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Graphics/RectClipperRegistry.h"

namespace uitest
{
struct RecordingElement : QuarnEngine::MonoBehaviour
{
    int32_t label;
    // Quiet: stages and done calls are counted here, not journalled (and no
    // hook is called): nothing is allocated.
    ::Bool quiet;
    int32_t stageCount;
    int32_t doneCount;
    // GetElementTransform raises InvalidOperationException.
    ::Bool brokenTransform;

    QuarnEngine::UI::IRebuildableElement* AsElement()
    {
        return static_cast<QuarnEngine::UI::IRebuildableElement*>(static_cast<ManagedObject*>(this));
    }
};

struct RecordingClipper : ManagedObject
{
    int32_t label;

    QuarnEngine::UI::IRectClipper* AsClipper()
    {
        return static_cast<QuarnEngine::UI::IRectClipper*>(static_cast<ManagedObject*>(this));
    }
};

struct PlainElement : ManagedObject
{
    int32_t stages;
    int32_t doneCalls;

    QuarnEngine::UI::IRebuildableElement* AsElement()
    {
        return static_cast<QuarnEngine::UI::IRebuildableElement*>(static_cast<ManagedObject*>(this));
    }
};

std::vector<std::string>& RebuildJournal();
std::function<void(RecordingElement*, QuarnEngine::UI::RebuildStage)>& StageHook();
// layout: true for the layout done call, false for the graphic one.
std::function<void(RecordingElement*, bool layout)>& DoneHook();
std::function<void(RecordingClipper*)>& ClipHook();
// Clears the journal and the three hooks.
void ResetRebuildDoubles();

// A recording element with the label on a new object of the world (under the
// parent when given), its object named "e<label>".
class UIWorld;
RecordingElement* MakeRecordingElement(UIWorld& world, int32_t label, QuarnEngine::GameObject* parent = nullptr);
RecordingClipper* MakeRecordingClipper(int32_t label);

void AddRebuildDoubleClasses(mr::AssemblyBuilder& assembly);
}  // namespace uitest

QUARN_DECLARE_MANAGED_TYPE(uitest::RecordingElement);
QUARN_DECLARE_MANAGED_TYPE(uitest::RecordingClipper);
QUARN_DECLARE_MANAGED_TYPE(uitest::PlainElement);
