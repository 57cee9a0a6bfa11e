/*
 * Swaps placeholder markers for clones of a prefab once an actor flag is set, then hands control
 * back to the hero. OnActorFlagChanged schedules Reparent and tells the flagRaised handlers;
 * Reparent puts a clone in the place of each usable marker and schedules Finish, which tells the
 * finished handlers, returns control and sends a hub event. The two delayed steps are called by
 * name, so the names given to Invoke and those in the registration come from the same WorldMessage
 * keys and have to stay paired.
 */
#include "Game/World/Gates/ReparentOnEvent.h"

#include <string>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/ResourceCache.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/CanvasGroupSequence.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/CoreEventArgs.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

const char* const kReparentPrefabPath = "Pieces/ReparentHolder";
const char* const kReparentNoHolderError = "ReparentOnEvent: the clone has no WorldTouchController: ";

namespace
{
ManagedString* ReparentText(const char* text) { return mr::StringFromUtf8(text); }

void RaiseReparentEvent(ReparentOnEvent* self, ReparentEventHandler* handlers)
{
    // The field is null while no handler is subscribed, and then no event arguments are made
    // either.
    if (handlers != nullptr)
        handlers->Invoke(self, mr::New<System::EventArgs>());
}

// The handler as the notifications' delegate type; another type raises
// InvalidCastException, as the runtime's cast does.
ReparentEventHandler* AsReparentHandler(System::Delegate* handler)
{
    return static_cast<ReparentEventHandler*>(mr::CastChecked(handler, mr::ClassOf<ReparentEventHandler>()));
}

// One clone of the prefab in the marker's place; false (the clone gone)
// when the prefab holds no holder.
bool CloneAtMarker(QuarnEngine::GameObject* prefab, ReparentMarker* marker, LevelController* level)
{
    QuarnEngine::GameObject* clone = QuarnEngine::Object::Instantiate(prefab);
    // The clone is tested before its component is asked for, so a failed Instantiate ends in the
    // same error as a prefab without a holder.
    WorldTouchController* holder = LevelObjectAlive(clone) ? clone->GetComponent<WorldTouchController>() : nullptr;
    if (!LevelObjectAlive(holder))
    {
        QuarnEngine::ScriptDebug::ReportError(ReparentText((std::string(kReparentNoHolderError) + kReparentPrefabPath).c_str()));
        if (LevelObjectAlive(clone))
            QuarnEngine::Object::Destroy(clone);
        return false;
    }
    // The holder takes over the marker's id and group before it is registered, so the level
    // receives it complete.
    holder->id = marker->id;
    holder->groupNumber = marker->groupNumber;
    QuarnEngine::Transform* place = marker->get_transform();
    QuarnEngine::Transform* moved = clone->get_transform();
    // The clone gets the marker's parent first, and the local values are copied after that. Under
    // a shared parent a marker at local (2, 1) puts its clone at the same spot.
    moved->SetParent(place->GetParent(), Bool::From(false));
    moved->set_localPosition(place->get_localPosition());
    moved->set_localScale(place->get_localScale());
    level->RegisterLevelObject(holder);
    // Reached only after the clone is in place and registered; on the failure path above the
    // marker stays active.
    marker->get_gameObject()->SetActive(Bool::From(false));
    return true;
}
}  // namespace

void ReparentOnEvent::Reparent()
{
    QuarnEngine::GameObject* own = get_gameObject();
    // Switched on before the search, as the markers below this object are active in the scene only
    // while it is.
    own->SetActive(Bool::From(true));
    // The markers are collected before a clone exists, so clones added under the same parents are
    // not visited by the loop.
    ManagedArrayOf<ReparentMarker*>* found = own->FindComponentsInChildren<ReparentMarker>(Bool::From(false));
    QuarnEngine::GameObject* prefab = ResourceCache::Instance()->Load(ReparentText(kReparentPrefabPath), Bool::From(true));
    // Only with the prefab in hand is the level's object list replaced.
    if (LevelObjectAlive(prefab))
    {
        LevelController* level = LevelController::Instance();
        level->ClearLevelObjects();
        for (int32_t i = 0; found != nullptr && i < found->length; ++i)
        {
            ReparentMarker* marker = found->Data()[i];
            // A marker on this very object is passed over, because CloneAtMarker would switch the
            // object off. The result is not used: one failed clone does not stop the others.
            if (LevelObjectAlive(marker) && marker->get_gameObject() != own)
                CloneAtMarker(prefab, marker, level);
        }
    }
    // Scheduled even when the prefab did not load or no marker was found, since Finish is what
    // gives the hero control back.
    Invoke(ReparentText(WorldMessage("ReparentDoneMethod")), kReparentDoneDelay);
}

void ReparentOnEvent::StepSequence()
{
    if (LevelObjectAlive(sequence))
        sequence->ShowStep();
}

void ReparentOnEvent::Deactivate() { get_gameObject()->SetActive(Bool::From(false)); }

void ReparentOnEvent::OnActorFlagChanged(ManagedObject* sender)
{
    // The sender comes untyped; one that is not a live ActorFlag, or whose flag is not set, has no
    // effect.
    ActorFlag* flag = mr::As<ActorFlag>(sender);
    if (!LevelObjectAlive(flag) || !flag->IsSet().IsTrue())
        return;
    // Only scheduled here, so the flagRaised handlers run before the markers are replaced. Each
    // call with a set flag schedules another Reparent.
    Invoke(ReparentText(WorldMessage("ReparentFlagMethod")), kReparentFlagDelay);
    RaiseReparentEvent(this, flagRaised);
}

void ReparentOnEvent::Finish()
{
    // The handlers run before this method returns control to the hero and before the hub event
    // goes out.
    RaiseReparentEvent(this, finished);
    LevelController::Instance()->SetHeroControl(Bool::From(true), Bool::From(true));
    // The event's data is a boxed int32 of 1, not a Bool, so a listener has to unbox it as an
    // int32.
    const int32_t enabled = 1;
    EventHub::Instance()->SendWithData(WorldEventType("HudActionEnabled"), mr::ValueBox(mr::ClassOf<int32_t>(), &enabled));
}

// The cast comes before the assignment in these four methods, so a handler of the wrong type
// leaves the field as it was.
void ReparentOnEvent::AddFlagRaised(System::Delegate* handler) { flagRaised = mr::Combine(flagRaised, AsReparentHandler(handler)); }
void ReparentOnEvent::RemoveFlagRaised(System::Delegate* handler) { flagRaised = mr::Remove(flagRaised, AsReparentHandler(handler)); }
void ReparentOnEvent::AddFinished(System::Delegate* handler) { finished = mr::Combine(finished, AsReparentHandler(handler)); }
void ReparentOnEvent::RemoveFinished(System::Delegate* handler) { finished = mr::Remove(finished, AsReparentHandler(handler)); }

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ReparentMarker)
{
    using namespace gamecore;
    builder.Name("", "ReparentMarker").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("id", &ReparentMarker::id, kFieldAttrPublic).Field("groupNumber", &ReparentMarker::groupNumber, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(ReparentEventHandler)
{
    mr::DescribeDelegate(builder, "", "ReparentEventHandler");
}

QUARN_DEFINE_MANAGED_TYPE(ReparentOnEvent)
{
    using namespace gamecore;
    typedef ReparentOnEvent R;
    builder.Name("", "ReparentOnEvent").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("sequence", &R::sequence, kFieldAttrPublic);
    builder.Field("flagRaised", &R::flagRaised).Field("finished", &R::finished);
    // Registered under the message name that OnActorFlagChanged passes to Invoke, not under the
    // C++ name Reparent; Finish is treated the same way below.
    builder.Method(WorldMessage("ReparentFlagMethod"), &R::Reparent, kGamePublic);
    builder.Method("StepSequence", &R::StepSequence, kGamePublic).Method("Deactivate", &R::Deactivate, kGamePublic);
    builder.Method(WorldMessage("ActorFlagChanged"), &R::OnActorFlagChanged, kGamePublic);
    builder.Method(WorldMessage("ReparentDoneMethod"), &R::Finish, kGamePublic);
    // The add_ and remove_ names with the special-name attribute follow the .NET convention for
    // event accessors.
    builder.Method("add_flagRaised", &R::AddFlagRaised, kGamePublic | kMethodAttrSpecialName);
    builder.Method("remove_flagRaised", &R::RemoveFlagRaised, kGamePublic | kMethodAttrSpecialName);
    builder.Method("add_finished", &R::AddFinished, kGamePublic | kMethodAttrSpecialName);
    builder.Method("remove_finished", &R::RemoveFinished, kGamePublic | kMethodAttrSpecialName);
}

void AddReparentOnEventClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ReparentMarker>();
    assembly.Add<ReparentEventHandler>();
    assembly.Add<ReparentOnEvent>();
}
