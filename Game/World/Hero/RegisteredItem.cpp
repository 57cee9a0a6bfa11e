/*
 * Puts a level item into the level controller's registry when it starts, and announces each state
 * written through SetState to its own game object. Other code reads the id through one function
 * pointer that InstallRegisteredItemEntries places in the world's table.
 */
#include "Game/World/Hero/RegisteredItem.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

const char* const kRegisteredItemChanged = "RegisteredItemChanged";

namespace
{
// Gives 0 when the cast result is not alive, which a caller cannot tell from an item whose own id
// is 0.
int32_t RegisteredItemEntryId(ManagedObject* item)
{
    RegisteredItem* registered = mr::As<RegisteredItem>(item);
    return LevelObjectAlive(registered) ? registered->id : 0;
}
}  // namespace

void RegisteredItem::Start() { LevelController::Instance()->RegisterItem(this); }

void RegisteredItem::SetState(int32_t value)
{
    // Stored before the message goes out, so a receiver that calls GetState reads the new value.
    // Writing an equal value still sends it.
    state = value;
    get_gameObject()->SendMessage(mr::StringFromUtf8(kRegisteredItemChanged), this,
                                  QuarnEngine::SendMessageOptions::DontRequireReceiver);
}

void InstallRegisteredItemEntries(GameWorldServices& table) { table.registeredItemId = &RegisteredItemEntryId; }

QUARN_DEFINE_MANAGED_TYPE(RegisteredItem)
{
    using namespace gamecore;
    typedef RegisteredItem R;
    builder.Name("", "RegisteredItem").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("id", &R::id, kFieldAttrPublic).Field("state", &R::state, kFieldAttrPublic);
    builder.Method("Start", &R::Start, kGamePrivate).Method("SetState", &R::SetState, kGamePublic);
    builder.Method("GetState", &R::GetState, kGamePublic).Method("GetId", &R::GetId, kGamePublic);
}

void AddRegisteredItemClasses(mr::AssemblyBuilder& assembly) { assembly.Add<RegisteredItem>(); }
