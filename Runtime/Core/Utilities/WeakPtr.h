// Weak pointers: references that do not keep their target alive and read as
// null once it is gone.
//
// A target and its weak pointers share one small reference-counted block
// (WeakPtrSharedData, derived per target type to hold the target pointer).
// The target holds one reference and clears the pointer when it dies; each
// weak pointer holds another. The block is freed, under the memory label it
// was allocated with, when the last reference is given back, so a weak
// pointer may outlive its target by any amount of time.
//
// The counts are atomic: weak pointers may be copied and dropped on any
// thread. Reading the target is only meaningful on the thread that may
// destroy it (or under the owner's own lock); a weak pointer says whether the
// target still exists, it does not keep it from being destroyed meanwhile.
#pragma once

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

class WeakPtrSharedData : public ThreadSharedObject
{
public:
    // The count starts at 1: the creator's reference.
    explicit WeakPtrSharedData(MemoryLabel label) : m_Label(label) {}
    ~WeakPtrSharedData() override;

    MemoryLabel GetMemoryLabel() const { return m_Label; }

    void Retain() { AddRef(); }
    // Gives one reference back; the last destroys the block and frees it
    // under the label it was created with.
    void Release() { ThreadSharedObject::Release(m_Label); }

private:
    // The block comes from the labelled allocator, never from operator new.
    using ThreadSharedObject::ReleaseAndDelete;

    MemoryLabel m_Label;
};

template<class T>
class WeakPtrTargetData : public WeakPtrSharedData
{
public:
    WeakPtrTargetData(T* target, MemoryLabel label) : WeakPtrSharedData(label), m_Target(target) {}

    T* GetTarget() const { return __atomic_load_n(&m_Target, __ATOMIC_ACQUIRE); }
    void ClearTarget() { __atomic_store_n(&m_Target, nullptr, __ATOMIC_RELEASE); }

private:
    T* m_Target;
};

// Base of a type that weak pointers can refer to (T is the deriving type).
// The shared block is made on the first weak pointer, so targets nobody
// watches cost one pointer. Weak pointers to a target are made on the thread
// that owns it.
template<class T>
class WeakPtrTarget
{
public:
    // Clears every weak pointer to this object. The base destructor does it,
    // but only after the deriving destructor ran; a type whose half-destroyed
    // state must not be seen calls it first.
    void DetachWeakPtrs()
    {
        if (!m_WeakPtrData)
            return;
        m_WeakPtrData->ClearTarget();
        m_WeakPtrData->Release();
        m_WeakPtrData = nullptr;
    }

    // A new reference to this object's block for a weak pointer, or null when
    // no memory was left for the block.
    WeakPtrTargetData<T>* AcquireWeakPtrData()
    {
        if (!m_WeakPtrData)
        {
            m_WeakPtrData = QUARN_NEW(WeakPtrTargetData<T>, m_WeakPtrLabel)(static_cast<T*>(this), m_WeakPtrLabel);
            if (!m_WeakPtrData)
                return nullptr;
        }
        m_WeakPtrData->Retain();
        return m_WeakPtrData;
    }

protected:
    explicit WeakPtrTarget(MemoryLabel label = kMemDefault) : m_WeakPtrData(nullptr), m_WeakPtrLabel(label) {}
    ~WeakPtrTarget() { DetachWeakPtrs(); }

    // A copy is a different object: weak pointers to the original do not
    // follow it.
    WeakPtrTarget(const WeakPtrTarget& other) : m_WeakPtrData(nullptr), m_WeakPtrLabel(other.m_WeakPtrLabel) {}
    WeakPtrTarget& operator=(const WeakPtrTarget&) { return *this; }

private:
    WeakPtrTargetData<T>* m_WeakPtrData;
    MemoryLabel m_WeakPtrLabel;
};

template<class T>
class WeakPtr
{
public:
    WeakPtr() : m_Data(nullptr) {}
    explicit WeakPtr(T* target) : m_Data(target ? target->AcquireWeakPtrData() : nullptr) {}
    WeakPtr(const WeakPtr& other) : m_Data(other.m_Data)
    {
        if (m_Data)
            m_Data->Retain();
    }
    WeakPtr(WeakPtr&& other) noexcept : m_Data(other.m_Data) { other.m_Data = nullptr; }
    ~WeakPtr() { Reset(); }

    WeakPtr& operator=(const WeakPtr& other)
    {
        // Take the new reference before dropping the old one: both may be
        // the same block, and other may be this.
        WeakPtrTargetData<T>* data = other.m_Data;
        if (data)
            data->Retain();
        Reset();
        m_Data = data;
        return *this;
    }

    WeakPtr& operator=(WeakPtr&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_Data = other.m_Data;
            other.m_Data = nullptr;
        }
        return *this;
    }

    // The target, or null once it was destroyed (or never set).
    T* Get() const { return m_Data ? m_Data->GetTarget() : nullptr; }
    bool IsExpired() const { return Get() == nullptr; }

    void Reset()
    {
        if (m_Data)
            m_Data->Release();
        m_Data = nullptr;
    }

    const WeakPtrTargetData<T>* GetSharedData() const { return m_Data; }

private:
    WeakPtrTargetData<T>* m_Data;
};
