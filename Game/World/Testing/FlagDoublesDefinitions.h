// The definitions of FlagDoubles.h; included by exactly one file per program,
// after GameplayHarnessDefinitions.h.
#pragma once

#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/World/Testing/FlagDoubles.h"
#include "Game/World/WorldFeedback.h"

QUARN_DEFINE_MANAGED_TYPE(gameplaytest::SiblingMessageRecorder)
{
    typedef gameplaytest::SiblingMessageRecorder R;
    builder.Name("GameWorldTests", "SiblingMessageRecorder").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // Each key here has to be the one its handler records below, or the recorded list would name
    // the wrong message.
    builder.Method(WorldMessage("ActorFlagChanged"), &R::OnActorFlagChanged);
    builder.Method(WorldMessage("RequirementsChanged"), &R::OnRequirementsChanged);
    builder.Method(WorldMessage("RelayMessage"), &R::OnRelayMessage);
}

namespace gameplaytest
{
namespace
{
void AddFlagDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SiblingMessageRecorder>();
}
// The comma expression calls the void function and yields true, so initialising this constant
// queues the class during static initialisation, before a test can start the player.
const bool s_FlagDoubleClassesAdded = (AddGameplayTestClasses(&AddFlagDoubleClasses), true);
}  // namespace

void SiblingMessageRecorder::OnActorFlagChanged(ManagedObject* sender)
{
    SiblingMessages().push_back({"ActorFlagChanged", this, sender});
}
void SiblingMessageRecorder::OnRequirementsChanged(ManagedObject* sender)
{
    SiblingMessages().push_back({"RequirementsChanged", this, sender});
}
void SiblingMessageRecorder::OnRelayMessage(ManagedObject* sender)
{
    SiblingMessages().push_back({"RelayMessage", this, sender});
}

std::vector<SiblingMessage>& SiblingMessages()
{
    (void)s_FlagDoubleClassesAdded;
    // A function-local static is built on first use, so it is ready whichever file asks first.
    static std::vector<SiblingMessage> messages;
    return messages;
}

// Returns a copy of the keys, which a test can compare with an expected list in one step.
std::vector<std::string> SiblingMessageKeys()
{
    std::vector<std::string> keys;
    for (const SiblingMessage& message : SiblingMessages())
        keys.push_back(message.message);
    return keys;
}

LevelRecord* StoreTestLevelRecord(int32_t levelId, std::initializer_list<std::pair<int32_t, int32_t>> counts)
{
    LevelRecord* record = LevelRecord::New(levelId);
    // The pair {7, 2} stores a set with item count 2 under SaveKey(7). If an id appears twice, the
    // later pair replaces the earlier one.
    for (const auto& [id, count] : counts)
    {
        IdSet* set = IdSet::New(id);
        set->counts->itemCount = count;
        record->objectStates->set_Item(SaveKey(id), set);
    }
    // The record is filled before it goes into the manager's table, so a lookup there finds it
    // complete.
    LevelStateManager::Instance()->levelRecords->set_Item(levelId, record);
    return record;
}
}  // namespace gameplaytest
