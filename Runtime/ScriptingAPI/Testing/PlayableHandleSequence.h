// Test support of the playable handles: a managed sequence of handles (a
// System.Collections.IEnumerable of boxed Playable values, the form
// AnimationPlayable.SetInputs walks) whose enumerator counts its disposals
// and can be told to raise part way.
//
// The managed classes are defined here: include this header from one file
// of a program only, and add the two classes to an assembly of the program.
#pragma once

#include <cstdint>
#include <vector>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/ManagedPlayables.h"

namespace playablehandletest
{
// Disposals of the sequences' enumerators.
inline int& SequenceDisposals()
{
    static int disposals = 0;
    return disposals;
}

// An enumerator over the handles raises InvalidOperationException "The
// sequence failed." when it reaches the index failAt (-1: never).
struct HandleSequence : ManagedObject
{
    ManagedArrayOf<QuarnEngine::Experimental::Director::Playable>* items;
    int32_t failAt;

    static System::Collections::IEnumerable* New(const std::vector<QuarnEngine::Experimental::Director::Playable>& handles,
                                                 int32_t failAt = -1);
};
struct HandleSequenceEnumerator : ManagedObject
{
    HandleSequence* sequence;
    int32_t index;
};
}  // namespace playablehandletest

QUARN_DECLARE_MANAGED_TYPE(playablehandletest::HandleSequence);
QUARN_DECLARE_MANAGED_TYPE(playablehandletest::HandleSequenceEnumerator);

namespace playablehandletest
{
inline System::Collections::IEnumerator* SequenceGetEnumerator(ManagedObject* self)
{
    auto* enumerator = static_cast<HandleSequenceEnumerator*>(mr::ObjectNew(mr::ClassOf<HandleSequenceEnumerator>()));
    enumerator->sequence = static_cast<HandleSequence*>(self);
    enumerator->index = -1;
    return reinterpret_cast<System::Collections::IEnumerator*>(enumerator);
}
inline Bool SequenceMoveNext(ManagedObject* self)
{
    auto* enumerator = static_cast<HandleSequenceEnumerator*>(self);
    ++enumerator->index;
    if (enumerator->index == enumerator->sequence->failAt)
        mr::RaiseNamed("System", "InvalidOperationException", "The sequence failed.");
    return Bool::From(enumerator->index < enumerator->sequence->items->length);
}
inline ManagedObject* SequenceCurrent(ManagedObject* self)
{
    auto* enumerator = static_cast<HandleSequenceEnumerator*>(self);
    return mr::ValueBox(mr::ClassOf<QuarnEngine::Experimental::Director::Playable>(),
                        &enumerator->sequence->items->Data()[enumerator->index]);
}
inline void SequenceReset(ManagedObject* self) { static_cast<HandleSequenceEnumerator*>(self)->index = -1; }
inline void SequenceDispose(ManagedObject*) { ++SequenceDisposals(); }

const System::Collections::IEnumerableVTable kSequenceEnumerable = {&SequenceGetEnumerator};
const System::Collections::IEnumeratorVTable kSequenceEnumerator = {&SequenceMoveNext, &SequenceCurrent, &SequenceReset};
const System::IDisposableVTable kSequenceDisposable = {&SequenceDispose};

inline System::Collections::IEnumerable* HandleSequence::New(
    const std::vector<QuarnEngine::Experimental::Director::Playable>& handles, int32_t failAt)
{
    typedef QuarnEngine::Experimental::Director::Playable Handle;
    auto* sequence = static_cast<HandleSequence*>(mr::ObjectNew(mr::ClassOf<HandleSequence>()));
    sequence->items =
        static_cast<ManagedArrayOf<Handle>*>(mr::ArrayNew(mr::ClassOf<Handle>(), static_cast<int32_t>(handles.size())));
    for (size_t i = 0; i < handles.size(); ++i)
        sequence->items->Data()[i] = handles[i];
    sequence->failAt = failAt;
    return reinterpret_cast<System::Collections::IEnumerable*>(sequence);
}
}  // namespace playablehandletest

QUARN_DEFINE_MANAGED_TYPE(playablehandletest::HandleSequence)
{
    builder.Name("PlayableHandleTests", "HandleSequence").Attributes(kTypeAttrPublic);
    builder.Field("items", &playablehandletest::HandleSequence::items).Field("failAt", &playablehandletest::HandleSequence::failAt);
    builder.Implements<System::Collections::IEnumerable>(&playablehandletest::kSequenceEnumerable);
}
QUARN_DEFINE_MANAGED_TYPE(playablehandletest::HandleSequenceEnumerator)
{
    builder.Name("PlayableHandleTests", "HandleSequenceEnumerator").Attributes(kTypeAttrPublic);
    builder.Field("sequence", &playablehandletest::HandleSequenceEnumerator::sequence);
    builder.Field("index", &playablehandletest::HandleSequenceEnumerator::index);
    builder.Implements<System::Collections::IEnumerator>(&playablehandletest::kSequenceEnumerator);
    builder.Implements<System::IDisposable>(&playablehandletest::kSequenceDisposable);
}
