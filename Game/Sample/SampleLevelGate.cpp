// The sample level's gate: the game's MapGate and MapGateTrigger that the
// level builder placed from the level file, configured and registered with
// the level controller; the game's GatesOpened switches its area on. Then
// the level's enter-trigger gate to level 102, which its enter trigger
// enters.
#include <cstdio>

#include "Game/Core/EventHub.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/TriggerGates.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace
{
// Set once a live first gate has been found, so the report is printed and GatesOpened sent from
// here at most once.
bool s_ShownLevelGate = false;
}  // namespace

// May be called repeatedly: while the list is empty or its first entry is no live MapGate, it
// returns without using up its single showing. The first half reports the gate at index 0, the
// second searches the same list for the enter gate.
void ShowSampleLevelGate()
{
    System::Collections::Generic::List<ManagedObject*>* gates = LevelController::Instance()->GetGates();
    MapGate* gate = gates->get_Count() > 0 ? mr::As<MapGate>(gates->get_Item(0)) : nullptr;
    if (s_ShownLevelGate || !LevelObjectAlive(gate))
        return;
    s_ShownLevelGate = true;
    MapGateTrigger* trigger = gate->GetComponent<MapGateTrigger>();
    QuarnEngine::BoxCollider2D* area = trigger != nullptr ? trigger->area : nullptr;
    // Has to be read before the event is sent, since the event is what switches the area on; a
    // missing area gives False for both answers.
    const bool waits = LevelObjectAlive(area) && !area->get_enabled().IsTrue();
    EventHub::Instance()->Send(WorldEventType("GatesOpened"));
    // Read straight after Send, so it prints True only if the area was enabled by the time that
    // call returned.
    const bool opens = LevelObjectAlive(area) && area->get_enabled().IsTrue();
    std::printf("SampleScript: the level's gate %s is gate %d to gate %d of level %d, open: %s; its area waits for the gates "
                "to open: %s, and opens with them: %s\n",
                mr::StringToUtf8(gate->get_gameObject()->get_name()).c_str(), static_cast<int>(gate->gateId),
                static_cast<int>(gate->targetGateId), static_cast<int>(gate->targetLevelId), gate->isOpen.IsTrue() ? "True" : "False",
                waits ? "True" : "False", opens ? "True" : "False");
    std::fflush(stdout);

    MapGate* enterGate = nullptr;
    for (int32_t i = 0; i < gates->get_Count(); ++i)
    {
        MapGate* listed = mr::As<MapGate>(gates->get_Item(i));
        // The search does not stop at a match, so with two live gates of id 2 the later one in the
        // list is reported.
        if (LevelObjectAlive(listed) && listed->gateId == 2)
            enterGate = listed;
    }
    // The flag is already set by now, so an enter gate that registers later is not reported by
    // another call.
    if (enterGate == nullptr)
        return;
    std::printf("SampleScript: the level's enter gate %s is gate %d to gate %d of level %d, open: %s, entered by its enter "
                "trigger: %s\n",
                mr::StringToUtf8(enterGate->get_gameObject()->get_name()).c_str(), static_cast<int>(enterGate->gateId),
                static_cast<int>(enterGate->targetGateId), static_cast<int>(enterGate->targetLevelId),
                enterGate->isOpen.IsTrue() ? "True" : "False",
                LevelObjectAlive(enterGate->GetComponent<MapGateEnterTrigger>()) ? "True" : "False");
    std::fflush(stdout);
}
