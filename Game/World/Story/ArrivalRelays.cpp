/*
 * Decides, shortly after a level piece starts, whether the hero arrived by one of the listed ways,
 * and passes the answer to other components of the same object. Start only schedules; the delayed
 * CheckArrival reads the level state, stores the flag and then calls out through function tables.
 * The flag must be stored before those calls, because the receivers get the relay itself and read
 * the flag from it.
 */
#include "Game/World/Story/ArrivalRelays.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace
{
// Seconds between a relay's start and its check.
constexpr float kRelayCheckDelay = 0.1f;

// Only the pointer is kept, so the table must outlive its registration here.
const ArrivalRelayReceivers* s_ArrivalRelayReceivers = nullptr;

// A null list and an empty list both hold nothing, so the relay then counts as not arrived,
// whatever the value.
bool RelayListHolds(ManagedArrayOf<int32_t>* list, int32_t value)
{
    if (list == nullptr)
        return false;
    for (int32_t i = 0; i < list->length; ++i)
        if (list->Data()[i] == value)
            return true;
    return false;
}

void RelayScheduleCheck(QuarnEngine::MonoBehaviour* relay)
{
    // The call is made by method name. The registration below takes the name from the same
    // WorldMessage entry, so both sides have to keep using that key.
    relay->Invoke(mr::StringFromUtf8(WorldMessage("RelayCheckMethod")), kRelayCheckDelay);
}
}  // namespace

void SetArrivalRelayReceivers(const ArrivalRelayReceivers* receivers) { s_ArrivalRelayReceivers = receivers; }
const ArrivalRelayReceivers* GetArrivalRelayReceivers() { return s_ArrivalRelayReceivers; }

// --- InvokeRelay ---

void InvokeRelay::Start() { RelayScheduleCheck(this); }

void InvokeRelay::CheckArrival()
{
    // The gate is read now, not at Start, so a target gate set in between still counts. With gates
    // {3, 7}, target 7 gives true and 5 gives false.
    arrived = Bool::From(RelayListHolds(gateIds, LevelStateManager::Instance()->targetGate));
    QuarnEngine::GameObject* object = get_gameObject();
    // Every receiver is asked, arrived or not; a kind the object lacks answers false.
    const GameUiServices* ui = GetGameUiServices();
    // The interface gets the plain answer instead of the relay.
    if (ui != nullptr && ui->scrollerApplyRelay != nullptr)
        ui->scrollerApplyRelay(object, arrived.IsTrue());
    const ArrivalRelayReceivers* receivers = s_ArrivalRelayReceivers;
    if (receivers == nullptr)
        return;
    // The order of this list is the order of the calls. The answers are ignored, so one receiver
    // accepting the relay does not keep the later ones from being asked.
    for (bool (*receiver)(QuarnEngine::GameObject*, InvokeRelay*) :
         {receivers->gateSetOpenFrom, receivers->stationApplyRelay, receivers->savePointSetUsableFrom, receivers->sensorApplyRelay})
    {
        if (receiver != nullptr)
            receiver(object, this);
    }
}

// --- InvokeRelayB ---

void InvokeRelayB::Start() { RelayScheduleCheck(this); }

void InvokeRelayB::CheckArrival()
{
    // Looks at the level left behind, not at the gate: with levels {102, 103}, previous level 103
    // gives true and 104 gives false.
    arrived = Bool::From(RelayListHolds(levelIds, LevelStateManager::Instance()->previousLevel));
    const ArrivalRelayReceivers* receivers = s_ArrivalRelayReceivers;
    if (receivers != nullptr && receivers->sensorApplyRelayB != nullptr)
        receivers->sensorApplyRelayB(get_gameObject(), this);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(InvokeRelay)
{
    using namespace gamecore;
    typedef InvokeRelay R;
    builder.Name("", "InvokeRelay").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("gateIds", &R::gateIds, kFieldAttrPublic).Field("arrived", &R::arrived);
    builder.Method("Start", &R::Start, kGamePrivate);
    builder.Method(WorldMessage("RelayCheckMethod"), &R::CheckArrival, kGamePrivate);
    builder.Method("GetArrivalFlag", &R::GetArrivalFlag, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(InvokeRelayB)
{
    using namespace gamecore;
    typedef InvokeRelayB R;
    builder.Name("", "InvokeRelayB").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("levelIds", &R::levelIds, kFieldAttrPublic).Field("arrived", &R::arrived);
    builder.Method("Start", &R::Start, kGamePrivate);
    builder.Method(WorldMessage("RelayCheckMethod"), &R::CheckArrival, kGamePrivate);
    builder.Method("GetArrivalFlag", &R::GetArrivalFlag, kGamePublic);
}

void AddArrivalRelayClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<InvokeRelay>();
    assembly.Add<InvokeRelayB>();
}
