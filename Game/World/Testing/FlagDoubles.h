// Test support of the level flags' tests: a script component of the tests'
// assembly that receives the three sibling messages of the flags and relays
// (ActorFlagChanged, RequirementsChanged, RelayMessage, declared under the
// texts of the world's message table) and records each, and level records
// put into the level state's cache.
//
// Include after GameplayHarness.h; FlagDoublesDefinitions.h is included by
// exactly one file per program, which also adds the class.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Game/World/Testing/GameplayHarness.h"

struct LevelRecord;

namespace gameplaytest
{
struct SiblingMessageRecorder : QuarnEngine::MonoBehaviour
{
    void OnActorFlagChanged(ManagedObject* sender);
    void OnRequirementsChanged(ManagedObject* sender);
    void OnRelayMessage(ManagedObject* sender);
};

struct SiblingMessage
{
    std::string message;  // the key in the world's message table
    SiblingMessageRecorder* receiver;
    ManagedObject* sender;
};
// Every message a recorder received, in order; the tests clear it.
std::vector<SiblingMessage>& SiblingMessages();
// The keys of the recorded messages, in order.
std::vector<std::string> SiblingMessageKeys();

// A record of the level in the level state (replacing one there): each pair
// is an object id and the item count stored under it.
LevelRecord* StoreTestLevelRecord(int32_t levelId, std::initializer_list<std::pair<int32_t, int32_t>> counts);
}  // namespace gameplaytest

QUARN_DECLARE_MANAGED_TYPE(gameplaytest::SiblingMessageRecorder);
