/*
 * Turns level saves into a yes/no flag on a game object. Enabling the component puts it on the
 * event hub, whose calls arrive at the static HandleEvent and go on to Recompute, which walks the
 * id list against the running level's record and stores the result. The two World functions read
 * that stored result and the id list for other game areas without recomputing, so what they report
 * is as old as the last recompute.
 */
#include "Game/World/Story/ActorFlag.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

using System::Collections::Generic::List;

namespace
{
struct ActorFlagStatics
{
    List<ManagedString*>* eventCases;
    ManagedString* changedMessage;
};

const EventListenerVTable kActorFlagAsListener = {&ActorFlag::HandleEvent, &ActorFlag::GetEventTypes};

ManagedString* ActorFlagChangedText()
{
    ActorFlagStatics& statics = mr::StaticsOf<ActorFlag, ActorFlagStatics>();
    // The text is built on first use and kept in the class's statics, so later changes reuse one
    // managed string.
    if (statics.changedMessage == nullptr)
        statics.changedMessage = mr::StringFromUtf8(WorldMessage("ActorFlagChanged"));
    return statics.changedMessage;
}

// A live actor flag, or null.
ActorFlag* LiveActorFlag(ManagedObject* object)
{
    ActorFlag* flag = mr::As<ActorFlag>(object);
    return flag != nullptr && LevelObjectAlive(flag) ? flag : nullptr;
}

// On false, isSet is left untouched, so a caller has to test the return value before reading it.
bool WorldReadActorFlag(ManagedObject* object, bool* isSet)
{
    ActorFlag* flag = LiveActorFlag(object);
    if (flag == nullptr)
        return false;
    *isSet = flag->isSet.IsTrue();
    return true;
}

// Null means that the object is not alive or carries no flag; a flag without a list gives an array
// of length 0, so the two cases stay distinct.
ManagedArrayOf<int32_t>* WorldActorFlagItemIds(QuarnEngine::GameObject* object)
{
    if (!LevelObjectAlive(object))
        return nullptr;
    ActorFlag* flag = object->GetComponent<ActorFlag>();
    if (flag == nullptr)
        return nullptr;
    if (flag->ids == nullptr)
        return static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 0));
    return flag->ids->ToArray();
}
}  // namespace

void ActorFlag::Construct(ManagedObject* self)
{
    static_cast<ActorFlag*>(self)->ids = mr::New<List<int32_t>>();
}

void ActorFlag::OnEnable()
{
    // Enabling only registers; the flag keeps its old value until the next save arrives.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void ActorFlag::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void ActorFlag::Recompute()
{
    bool now = true;
    LevelStateManager* state = LevelStateManager::Instance();
    // Without a record of the running level every id counts as done.
    LevelRecord* record = ids != nullptr && ids->size > 0 ? state->GetLevelRecord(state->GetCurrentLevelId()) : nullptr;
    if (record != nullptr)
    {
        for (int32_t i = 0; i < ids->size; ++i)
        {
            // An id the record holds no entry for is not done.
            const IdSet* entry = record->GetValue(ids->items->Data()[i]);
            const int32_t count = entry != nullptr && entry->counts != nullptr ? entry->counts->itemCount : 0;
            // A missing entry, an entry without counts and a count of 0 or below all end here as
            // count <= 0. With ids {3, 4} and counts 1 and 0, the walk passes 3 and stops at 4.
            if (count <= 0)
            {
                now = false;
                break;
            }
        }
    }
    if (now == isSet.IsTrue())
        return;
    // Stored before the message goes out, so a receiver that calls IsSet from its handler reads
    // the new value.
    isSet = Bool::From(now);
    if (get_gameObject()->get_activeInHierarchy().IsTrue())
        SendMessage(ActorFlagChangedText(), this);
}

List<ManagedString*>* ActorFlag::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes({"LevelStateSaved"});
}

void ActorFlag::HandleEvent(ManagedObject* self, GameEvent* event)
{
    // Case 0 is LevelStateSaved, the one name in the list; other events fall through without
    // effect.
    if (WorldEventCase(event, mr::StaticsOf<ActorFlag, ActorFlagStatics>().eventCases, {"LevelStateSaved"}) == 0)
        static_cast<ActorFlag*>(self)->Recompute();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ActorFlag)
{
    using namespace gamecore;
    typedef ActorFlag F;
    builder.Name("", "ActorFlag").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&F::Construct);
    builder.Field("ids", &F::ids, kFieldAttrPublic).Field("isSet", &F::isSet);
    builder.Statics<ActorFlagStatics>();
    builder.StaticField("eventCases", &ActorFlagStatics::eventCases);
    builder.StaticField("changedMessage", &ActorFlagStatics::changedMessage);
    builder.Implements<EventListener>(&kActorFlagAsListener);
    builder.Method("OnEnable", &F::OnEnable, kGamePrivate).Method("OnDisable", &F::OnDisable, kGamePrivate);
    builder.Method("IsSet", &F::IsSet, kGamePublic).Method("Recompute", &F::Recompute, kGamePublic);
}

void AddActorFlagClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ActorFlag>();
}

void InstallActorFlagEntries(GameWorldServices& table)
{
    table.readActorFlag = &WorldReadActorFlag;
    table.actorFlagItemIds = &WorldActorFlagItemIds;
}
