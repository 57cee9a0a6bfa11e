// QuarnEngine.CullingGroup as scripts see it: the native group's pointer, the
// state-changed callback, disposal, and the dispatch the engine calls by name
// when visibility or distance bands change.
//
//   Dispose ()        internal call: destroys the native group and clears
//                     the pointer
//   finalizer         while the pointer is set, FinalizerFailure (the native
//                     side reports the missing Dispose and disposes); then
//                     always the base finalizer, the call's exception raised
//                     again after it
//   SendEvents (group, records, count)
//                     static, called by the engine: nothing for an empty
//                     callback or a count of 0 or less; otherwise, record by
//                     record in array order (8 bytes apart), the callback is
//                     read from the group again and invoked with the record;
//                     a callback emptied by a listener raises
//                     NullReferenceException and the rest are not delivered.
//                     A null group raises NullReferenceException.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
// One state change: the object's index, its previous and current state
// bytes (visibility and distance band, the native side's encoding).
struct CullingGroupEvent
{
    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;
    uint8_t m_Padding[2];

    int32_t get_index() const { return m_Index; }
};
static_assert(sizeof(CullingGroupEvent) == 8, "the engine's records are 8 bytes apart");

struct CullingGroupStateChanged : mr::DelegateOf<void, CullingGroupEvent> {};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CullingGroupEvent);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CullingGroupStateChanged);

namespace quarnapi
{
void CullingGroupSendEvents(QuarnEngine::CullingGroup* group, void* records, int32_t count);
// Internal calls.
void CullingGroupDispose(QuarnEngine::CullingGroup* self);
void CullingGroupFinalizerFailure(QuarnEngine::CullingGroup* self);
void CullingGroupFinalize(ManagedObject* self);

// Gives CullingGroup (a core class) its fields and members.
void DescribeCullingGroup(mr::ClassBuilderOf<QuarnEngine::CullingGroup>& builder);
void AddCullingGroupClasses(mr::AssemblyBuilder& assembly);
}
