// Test doubles of the event system's tests and benchmark.
//
//   ReceiverScript   a script component receiving PointerDown, PointerClick,
//                    Select, Deselect and Move: each adds "<label>:<kind
//                    number>" to EventJournal() (a quiet one only counts, in
//                    `received`), then calls ReceiverHook() when set (a
//                    test's way to raise, select or deliver again from inside
//                    a delivery)
//   ModuleDouble     an input module whose support and wish to activate are
//                    fields (both true when made); Process, Activate,
//                    Deactivate and TickModule add "<label>:process" and so
//                    on to the journal
//   RaycasterDouble  a raycaster with a camera field and both priorities as
//                    fields (the smallest integer when made); Raycast
//                    appends `hits` results of its own object
//   DeliveryDriver   a script component whose Update delivers `count`
//                    PointerDown events up the hierarchy from `target` with
//                    its `record`
//
// Register with AddEventDoubleClasses (through AddUITestClasses, before the
// harness starts); EventDoublesDefinitions.h goes into exactly one file per
// program. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "UI/EventSystem/EventExecution.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/InputModuleBase.h"
#include "UI/EventSystem/RaycasterBase.h"

namespace uitest
{
struct ReceiverScript : QuarnEngine::MonoBehaviour
{
    int32_t label;
    ::Bool quiet;
    int32_t received;
};

struct ModuleDouble : QuarnEngine::UI::InputModuleBase
{
    int32_t label;
    ::Bool supported;
    ::Bool activates;
};

struct RaycasterDouble : QuarnEngine::UI::RaycasterBase
{
    QuarnEngine::Camera* camera;
    int32_t sortPriority;
    int32_t renderPriority;
    int32_t hits;
};

struct DeliveryDriver : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* target;
    QuarnEngine::UI::PointerEventRecord* record;
    int32_t count;
    QuarnEngine::GameObject* lastHandler;

    void Update();
};

std::vector<std::string>& EventJournal();
std::function<void(ReceiverScript*, QuarnEngine::UI::UIEventKind, QuarnEngine::UI::EventRecordBase*)>& ReceiverHook();
// Clears the journal and the hook.
void ResetEventDoubles();

void AddEventDoubleClasses(mr::AssemblyBuilder& assembly);
}  // namespace uitest

QUARN_DECLARE_MANAGED_TYPE(uitest::ReceiverScript);
QUARN_DECLARE_MANAGED_TYPE(uitest::ModuleDouble);
QUARN_DECLARE_MANAGED_TYPE(uitest::RaycasterDouble);
QUARN_DECLARE_MANAGED_TYPE(uitest::DeliveryDriver);
