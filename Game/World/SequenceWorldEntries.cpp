/*
 * Lets the visuals' level scripts act on world objects through a table of plain function pointers.
 * An entry typically receives an untyped managed object, casts it to the world class it serves,
 * checks that it is alive and forwards the call; an object of another class or a destroyed one
 * leads to no action or to a none value. Entries for the pressed touch target, registered items
 * and gates by number start from the LevelController singleton instead. The table is built once,
 * on first request, and installing it hands its address to the visuals.
 */
#include "Game/World/SequenceWorldEntries.h"

#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Game/World/Gates/CameraBounds.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Gates/TriggerGates.h"
#include "Game/Visuals/EndingScripts.h"
#include "Game/World/Hero/ColliderSwitchObject.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Pieces/HeroMimic.h"
#include "Game/World/Props/CircleSensors.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/Core/DataTables.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace
{
// Only switches the piece's touch off. The levelObjectDeactivate entry of the other table calls
// ResetState instead, so the two are not interchangeable.
void EntryDeactivateWorldPiece(ManagedObject* levelObject)
{
    if (auto* piece = mr::As<WorldTouchController>(levelObject); tweensupport::IsAlive(piece))
        piece->SetTouchEnabled(Bool::From(false));
}

// A destroyed target still held in pressedTarget counts as no touch.
bool EntryHasActiveTouchTarget() { return tweensupport::IsAlive(LevelController::Instance()->pressedTarget); }

void EntryReleaseActiveTouchTarget()
{
    // The pointer is read once, so the alive check and the release act on the same target.
    TouchTarget* target = LevelController::Instance()->pressedTarget;
    if (tweensupport::IsAlive(target))
        target->Release();
}

void EntrySetPairShown(ManagedObject* pair, bool shown)
{
    if (auto* own = mr::As<ShowHidePair>(pair); tweensupport::IsAlive(own))
        own->SetShown(Bool::From(shown));
}

void EntryHeroMoveTo(ManagedObject* hero, float x, float y)
{
    if (auto* own = mr::As<Hero>(hero); tweensupport::IsAlive(own))
        own->MoveTo(x, y);
}

// The script chooses only the destination; the first two arguments of WalkTo are fixed at false
// and 0.
void EntryHeroWalkTo(ManagedObject* hero, float x, float y)
{
    if (auto* own = mr::As<Hero>(hero); tweensupport::IsAlive(own))
        own->WalkTo(Bool::From(false), 0, x, y);
}

void EntryHeroSetTint(ManagedObject* hero, float r, float g, float b, float a)
{
    if (auto* own = mr::As<Hero>(hero); tweensupport::IsAlive(own))
        own->SetTint(r, g, b, a);
}

ManagedObject* EntryFindRegisteredItem(int32_t id) { return LevelController::Instance()->FindRegisteredItem(id); }

// Returns -1 when there is no live gate to ask. Otherwise the result is the gateId that
// EntryEnterGate compares against.
int32_t EntryGateNumber(ManagedObject* gate)
{
    auto* own = mr::As<MapGate>(gate);
    return tweensupport::IsAlive(own) ? own->gateId : -1;
}

// The state goes to the gate as given; no range is checked here.
void EntrySetGateState(ManagedObject* gate, int32_t state)
{
    if (auto* own = mr::As<MapGate>(gate); tweensupport::IsAlive(own))
        own->SetState(state);
}

// Enters at most one gate, the first live one in list order with this number. With gates numbered
// 3, 5, 5, asking for 5 enters the one at index 1. A missing list or an unknown number does
// nothing.
void EntryEnterGate(int32_t gateNumber)
{
    System::Collections::Generic::List<ManagedObject*>* gates = LevelController::Instance()->GetGates();
    for (int32_t i = 0; gates != nullptr && i < gates->get_Count(); ++i)
    {
        auto* gate = mr::As<MapGate>(gates->get_Item(i));
        // The alive check comes first because the cast yields null for an entry that is not a
        // MapGate, and gateId must not be read then.
        if (tweensupport::IsAlive(gate) && gate->gateId == gateNumber)
        {
            gate->Enter();
            // Leaving at once keeps a second gate with the same number from being entered too, and
            // the list is not read again after Enter.
            return;
        }
    }
}

void EntrySetDoorPairOnTop(ManagedObject* doorPair, bool onTop)
{
    if (auto* own = mr::As<SlidingDoorPair>(doorPair); tweensupport::IsAlive(own))
        own->SetOnTop(Bool::From(onTop));
}

// Hands the routine to the caller, who has to run it. Without a live door pair the result is null,
// which the caller must expect.
System::Collections::IEnumerator* EntryDoorPairPassRoutine(ManagedObject* doorPair, int32_t value)
{
    auto* own = mr::As<SlidingDoorPair>(doorPair);
    return tweensupport::IsAlive(own) ? own->PassRoutine(value) : nullptr;
}

void EntryRevealMimic(ManagedObject* mimic)
{
    if (auto* own = mr::As<HeroMimic>(mimic); tweensupport::IsAlive(own))
        own->Reveal();
}

void EntryActivateSensor(ManagedObject* sensor)
{
    if (auto* own = mr::As<CircleSensorObjectTimed>(sensor); tweensupport::IsAlive(own))
        own->Activate();
}

void EntrySetRequirementShown(ManagedObject* showObject, bool shown)
{
    if (auto* own = mr::As<RequirementShowObject>(showObject); tweensupport::IsAlive(own))
        own->SetShown(Bool::From(shown));
}

// The story piece tells the entry's first line set, its bubble placed,
// with the overlay it keeps.
void EntryStoryShowEntry(ManagedObject* piece, int32_t entry)
{
    if (auto* own = mr::As<StoryPiece>(piece); tweensupport::IsAlive(own))
        own->PlayStory(StoryTable::Get(entry), 0, Bool::From(true), own->useOverlay);
}

// 0 stands for no story shown, whether the piece is not alive or has no current entry. GetEntry is
// called only once the piece is known to be alive.
int32_t EntryStoryShownEntry(ManagedObject* piece)
{
    auto* own = mr::As<StoryPiece>(piece);
    return tweensupport::IsAlive(own) && own->GetEntry() != nullptr ? own->GetEntry()->storyId : 0;
}

// The carrier's ride-finished slot calls the bridge's Begin with its flag.
void EntryColliderSwitchSetSlot(ManagedObject* object, ManagedObject* bridge)
{
    // Both ends have to be alive before the slot is touched; otherwise the carrier keeps the
    // handler it had. The assignment replaces that handler rather than adding to it.
    auto* carrier = mr::As<ColliderSwitchObject>(object);
    auto* own = mr::As<HeroAnimatorBridge>(bridge);
    if (tweensupport::IsAlive(carrier) && tweensupport::IsAlive(own))
        carrier->onFinished = mr::DelegateFromFunction<RideFinishedHandler>(own, &HeroAnimatorBridge::BeginSlot);
}

// The trigger on the object; without an object the first of the scene.
ManagedObject* EntryCameraTriggerOn(QuarnEngine::GameObject* object)
{
    // Null and destroyed are treated differently: null asks for a search of the scene, while a
    // destroyed object gives null and does not fall back to that search.
    CameraBoundsTrigger* trigger = object != nullptr
                                       ? (tweensupport::IsAlive(object) ? object->GetComponent<CameraBoundsTrigger>() : nullptr)
                                       : QuarnEngine::Object::FindFirstObjectOfType<CameraBoundsTrigger>();
    return tweensupport::IsAlive(trigger) ? trigger : nullptr;
}

// The shared guard of the camera entries below: null unless the object is a live
// CameraBoundsTrigger.
CameraBoundsTrigger* LiveCameraTrigger(ManagedObject* trigger)
{
    auto* own = mr::As<CameraBoundsTrigger>(trigger);
    return tweensupport::IsAlive(own) ? own : nullptr;
}

void EntryCameraTriggerFocusOn(ManagedObject* trigger, float x, float y)
{
    if (CameraBoundsTrigger* own = LiveCameraTrigger(trigger))
        own->MoveMainCameraTo(x, y);
}

// The counterpart of EntryCameraTriggerHold, which pauses the rigs that this resumes.
void EntryCameraTriggerRelease(ManagedObject* trigger)
{
    if (CameraBoundsTrigger* own = LiveCameraTrigger(trigger))
        own->ResumeRigs();
}

void EntryCameraTriggerHold(ManagedObject* trigger)
{
    if (CameraBoundsTrigger* own = LiveCameraTrigger(trigger))
        own->PauseRigs();
}

// One check covers both resets, so the main and back cameras are reset together or not at all.
void EntryCameraTriggerCentre(ManagedObject* trigger)
{
    if (CameraBoundsTrigger* own = LiveCameraTrigger(trigger))
    {
        own->ResetMainCamera();
        own->ResetBackCamera();
    }
}

// The timed form of EntryCameraTriggerFocusOn: the same kind of target point, plus a duration and
// an easing number passed on unchanged.
void EntryCameraTriggerPanTo(ManagedObject* trigger, float x, float y, float seconds, int32_t easing)
{
    if (CameraBoundsTrigger* own = LiveCameraTrigger(trigger))
        own->PanMainCameraTo(x, y, seconds, easing);
}

SequenceWorldServices MakeTable()
{
    // The empty braces set every pointer to null, so an entry not assigned below reads as null
    // rather than as garbage. A new entry has to be assigned here to take effect.
    SequenceWorldServices table{};
    table.deactivateWorldPiece = &EntryDeactivateWorldPiece;
    table.hasActiveTouchTarget = &EntryHasActiveTouchTarget;
    table.releaseActiveTouchTarget = &EntryReleaseActiveTouchTarget;
    table.setPairShown = &EntrySetPairShown;
    table.heroMoveTo = &EntryHeroMoveTo;
    table.heroWalkTo = &EntryHeroWalkTo;
    table.heroSetTint = &EntryHeroSetTint;
    table.findRegisteredItem = &EntryFindRegisteredItem;
    table.gateNumber = &EntryGateNumber;
    table.setGateState = &EntrySetGateState;
    table.enterGate = &EntryEnterGate;
    table.setDoorPairOnTop = &EntrySetDoorPairOnTop;
    table.doorPairPassRoutine = &EntryDoorPairPassRoutine;
    table.revealMimic = &EntryRevealMimic;
    table.activateSensor = &EntryActivateSensor;
    table.setRequirementShown = &EntrySetRequirementShown;
    table.colliderSwitchSetSlot = &EntryColliderSwitchSetSlot;
    table.storyShowEntry = &EntryStoryShowEntry;
    table.storyShownEntry = &EntryStoryShownEntry;
    table.cameraTriggerOn = &EntryCameraTriggerOn;
    table.cameraTriggerFocusOn = &EntryCameraTriggerFocusOn;
    table.cameraTriggerRelease = &EntryCameraTriggerRelease;
    table.cameraTriggerHold = &EntryCameraTriggerHold;
    table.cameraTriggerCentre = &EntryCameraTriggerCentre;
    table.cameraTriggerPanTo = &EntryCameraTriggerPanTo;
    return table;
}
}  // namespace

const SequenceWorldServices& SequenceWorldServiceTable()
{
    // Built on the first call and kept until the program ends, so the address handed out by
    // InstallSequenceWorldServices stays valid.
    static const SequenceWorldServices table = MakeTable();
    return table;
}

void InstallSequenceWorldServices() { SetSequenceWorldServices(&SequenceWorldServiceTable()); }
