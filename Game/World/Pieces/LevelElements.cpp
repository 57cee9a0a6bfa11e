/*
 * Carries level values between records and the components on live game objects, in both
 * directions. The builder's side writes: InstallLevelElementEntries puts six functions in the
 * world's service table, and the controller that SetTowerValues or CreatePlacedTower returns is
 * the handle SetTowerHolder and RegisterTower take. The exporter's side reads: LevelElementKindOf
 * names what an object is and ReadLevelElementValues fills the matching record. Component lookups
 * go through LiveOn, so a destroyed object or component counts as a missing one.
 */
#include "Game/World/Pieces/LevelElements.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Visuals/AnimatorStateFollower.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
// Checks the object before asking it for the component, then the component itself, so callers need
// a single null test for a null object, a destroyed one and a missing or dead component.
template <typename T>
T* LiveOn(QuarnEngine::GameObject* object)
{
    if (!LevelObjectAlive(object))
        return nullptr;
    T* component = object->GetComponent<T>();
    return LevelObjectAlive(component) ? component : nullptr;
}

ManagedString* DecimalText(int32_t value) { return mr::StringFromUtf8(std::to_string(value).c_str()); }

// Returns the controller it wrote to, which tells the caller that the object is a tower. Without a
// live controller or without values it returns null and writes nothing.
ManagedObject* SetTowerValues(QuarnEngine::GameObject* object, const GameTowerValues* values)
{
    WorldTouchController* tower = LiveOn<WorldTouchController>(object);
    if (tower == nullptr || values == nullptr)
        return nullptr;
    tower->id = values->uid;
    tower->groupNumber = values->linkA;
    tower->initialTokenCount = values->itemCount;
    tower->initialKind = values->stateCode;
    tower->blockLevel = values->optionValue;
    tower->signalId = values->linkB;
    tower->isRequired = Bool::From(values->optionFlag);
    tower->isBonus = Bool::From(values->markFlag);
    return tower;
}

// Destroyed at once: the builder's state restore reads the holder group in
// the same build.
void SetTowerHolder(ManagedObject* object, int32_t holderId)
{
    WorldTouchController* tower = mr::As<WorldTouchController>(object);
    HolderGroup* group = LevelObjectAlive(tower) ? LiveOn<HolderGroup>(tower->get_gameObject()) : nullptr;
    if (group == nullptr)
        return;
    // Ids 0 and -2 remove the group, while 3 is stored as the group's id. A tower that has no
    // group returned above and is not given one.
    if (holderId < 1)
        QuarnEngine::Object::DestroyImmediate(group, Bool::From(false));
    else
        group->groupId = holderId;
}

// An object of another type, a null or a destroyed tower is ignored and does not reach the level's
// list.
void RegisterTower(ManagedObject* object)
{
    WorldTouchController* tower = mr::As<WorldTouchController>(object);
    if (LevelObjectAlive(tower))
        LevelController::Instance()->RegisterLevelObject(tower);
}

// Under the level's objects group (at the top when there is no built
// level), at the point, marked as made at run time; null when the prefab is
// missing (the cache logs it) or has no holder.
ManagedObject* CreatePlacedTower(float x, float y, int32_t uid)
{
    QuarnEngine::GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(kCarrierItemPrefab), Bool::From(true));
    if (!LevelObjectAlive(prefab))
        return nullptr;
    QuarnEngine::GameObject* root = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kLevelRootName));
    // Stays null without a root, and the search below the root may also find nothing; the
    // parenting below tests for both.
    QuarnEngine::Transform* group =
        LevelObjectAlive(root) ? root->get_transform()->Find(mr::StringFromUtf8(kLevelObjectsGroupName)) : nullptr;
    auto* instance = static_cast<QuarnEngine::GameObject*>(QuarnEngine::Object::Instantiate(prefab));
    WorldTouchController* tower = LiveOn<WorldTouchController>(instance);
    if (tower == nullptr)
    {
        // The copy already exists in the scene at this point, so it has to be destroyed before
        // giving up or a stray object would stay behind.
        QuarnEngine::Object::DestroyImmediate(instance, Bool::From(false));
        return nullptr;
    }
    QuarnEngine::Transform* transform = instance->get_transform();
    if (LevelObjectAlive(group))
        transform->SetParent(group, Bool::From(false));
    // Read after the parenting, so the copy keeps the depth it has under the group. Setting the
    // world position last makes x and y world coordinates whatever the group's own transform is.
    const QuarnEngine::Vector3 at = transform->get_position();
    transform->set_position(QuarnEngine::Vector3(x, y, at.z));
    tower->SetCreatedAtRunTime(Bool::From(true));
    tower->id = uid;
    return tower;
}

bool SetDestinationValue(QuarnEngine::GameObject* object, int32_t value)
{
    LevelDestination* destination = LiveOn<LevelDestination>(object);
    if (destination == nullptr)
        return false;
    destination->value = value;
    return true;
}

bool SetFootboardValue(QuarnEngine::GameObject* object, int32_t value)
{
    Footboard* footboard = LiveOn<Footboard>(object);
    if (footboard == nullptr)
        return false;
    footboard->value = value;
    return true;
}
}  // namespace

int32_t HolderGroupIdOf(QuarnEngine::Component* levelObject)
{
    HolderGroup* group = LevelObjectAlive(levelObject) ? LiveOn<HolderGroup>(levelObject->get_gameObject()) : nullptr;
    return group != nullptr ? group->groupId : 0;
}

// The order decides for an object that carries several of these classes: tower before destination
// before footboard. ReadLevelElementValues tests in the same order, so the kind and the record
// type agree; change both together.
int32_t LevelElementKindOf(QuarnEngine::GameObject* object, int32_t otherwise)
{
    if (LiveOn<WorldTouchController>(object) != nullptr)
        return kGameElementTower;
    if (LiveOn<LevelDestination>(object) != nullptr)
        return kGameElementDestination;
    if (LiveOn<Footboard>(object) != nullptr)
        return kGameElementFootboard;
    return otherwise;
}

// The first class found on the object fixes which record type is accepted. A record of another
// type returns false before any field is written, and the later classes are not tried.
bool ReadLevelElementValues(QuarnEngine::GameObject* object, ManagedObject* record)
{
    if (WorldTouchController* tower = LiveOn<WorldTouchController>(object))
    {
        TowerData* data = mr::As<TowerData>(record);
        if (data == nullptr)
            return false;
        data->towerUID = tower->id;
        // The two links and the state code are numbers on the tower but text in the record, so a
        // groupNumber of 3 is written as "3".
        data->linkA = DecimalText(tower->groupNumber);
        data->lightCount = tower->initialTokenCount;
        data->stateCode = DecimalText(tower->initialKind);
        data->optionValue = tower->blockLevel;
        data->linkB = DecimalText(tower->signalId);
        data->optionFlag = tower->isRequired;
        // Unlike the option flag, the mark flag is text in the record: a fixed text when set, null
        // when clear.
        data->markFlag = tower->isBonus.IsTrue() ? mr::StringFromUtf8(kLevelMarkFlagText) : nullptr;
        const int32_t holderId = HolderGroupIdOf(tower);
        // A missing group already reads as 0, and a negative id on a live group is written as 0
        // too: -2 gives 0, 5 stays 5.
        data->holderId = holderId < 1 ? 0 : holderId;
        return true;
    }
    if (LevelDestination* destination = LiveOn<LevelDestination>(object))
    {
        DestinationData* data = mr::As<DestinationData>(record);
        if (data == nullptr)
            return false;
        data->value = destination->value;
        return true;
    }
    if (Footboard* footboard = LiveOn<Footboard>(object))
    {
        FootboardData* data = mr::As<FootboardData>(record);
        if (data == nullptr)
            return false;
        data->value = footboard->value;
        return true;
    }
    return false;
}

QUARN_DEFINE_MANAGED_TYPE(HolderGroup)
{
    using namespace gamecore;
    builder.Name("", "HolderGroup").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("groupId", &HolderGroup::groupId, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(LevelDestination)
{
    using namespace gamecore;
    builder.Name("", "LevelDestination").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("value", &LevelDestination::value, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(Footboard)
{
    using namespace gamecore;
    builder.Name("", "Footboard").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("value", &Footboard::value, kFieldAttrPublic);
}

void AddLevelElementClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<HolderGroup>();
    assembly.Add<LevelDestination>();
    assembly.Add<Footboard>();
}

// Sets these six entries and leaves the rest of the table as it was.
void InstallLevelElementEntries(GameWorldServices& table)
{
    table.setTowerValues = &SetTowerValues;
    table.setTowerHolder = &SetTowerHolder;
    table.registerTower = &RegisterTower;
    table.createPlacedTower = &CreatePlacedTower;
    table.setDestinationValue = &SetDestinationValue;
    table.setFootboardValue = &SetFootboardValue;
}
