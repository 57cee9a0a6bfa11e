// A global object allocated under a memory label and created and destroyed
// through the start-up table, so that no engine global runs a static
// constructor that allocates.
#pragma once

#include <cstddef>
#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"

enum RuntimeStaticMode
{
    kRuntimeStaticCreateAtRegistration = 0,
    kRuntimeStaticCreateAtInitialization = 1,
    kRuntimeStaticCreateOnFirstUse = 2,
};

// The untyped half: names, label, allocation and registration.
class RuntimeStaticBase
{
public:
    enum { kNameLength = 32 };

    MemoryLabel GetLabel() const { return m_Label; }
    int GetAlignment() const { return m_Alignment; }
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }

protected:
    constexpr RuntimeStaticBase(MemoryLabel label, int alignment)
        : m_Object(nullptr), m_Label(label), m_Alignment(alignment), m_AreaName{}, m_ObjectName{} {}

    void CopyNames(const char* areaName, const char* objectName);
    void* AllocateObjectMemory(size_t size) const;
    void FreeObjectMemory(void* memory) const;

    void* m_Object;
    MemoryLabel m_Label;
    int m_Alignment;
    char m_AreaName[kNameLength];
    char m_ObjectName[kNameLength];
};

template<class T>
class RuntimeStatic : public RuntimeStaticBase
{
public:
    // mode: kRuntimeStaticCreateAtRegistration creates the object here,
    // kRuntimeStaticCreateAtInitialization in the initialisation pass; any
    // other value leaves creation to the owner (Create, or Get). The clean-up
    // pass destroys the object in every mode. table: the start-up table to
    // register with (the process-wide one when null).
    RuntimeStatic(MemoryLabel label, int alignment = 16, const char* areaName = nullptr,
                  const char* objectName = nullptr, int mode = kRuntimeStaticCreateAtInitialization,
                  int order = 0, RuntimeInitCleanupTable* table = nullptr)
        : RuntimeStaticBase(label, alignment)
    {
        Register(areaName, objectName, mode, order, table);
    }

    RuntimeStatic(const RuntimeStatic&) = delete;
    RuntimeStatic& operator=(const RuntimeStatic&) = delete;

    void Register(const char* areaName, const char* objectName, int mode, int order,
                  RuntimeInitCleanupTable* table)
    {
        CopyNames(areaName, objectName);
        if (mode == kRuntimeStaticCreateAtRegistration)
            Create();
        RuntimeInitCleanupFunction init =
            mode == kRuntimeStaticCreateAtInitialization ? &InitializeCallback : nullptr;
        if (table != nullptr)
            table->Register(init, &CleanupCallback, order, this);
        else
            RegisterRuntimeInitCleanup(init, &CleanupCallback, order, this);
    }

    // Allocates under the label and alignment and constructs the object;
    // does nothing when it already exists. Null when the allocation failed.
    T* Create()
    {
        if (m_Object == nullptr)
        {
            void* memory = AllocateObjectMemory(sizeof(T));
            if (memory != nullptr)
                m_Object = new (memory) T();
        }
        return static_cast<T*>(m_Object);
    }

    // Destroys and frees the object; nothing happens when there is none.
    void Destroy()
    {
        if (m_Object == nullptr)
            return;
        T* object = static_cast<T*>(m_Object);
        m_Object = nullptr;
        object->~T();
        FreeObjectMemory(object);
    }

    bool IsCreated() const { return m_Object != nullptr; }
    // Creates on first use.
    T* Get() { return Create(); }
    T* GetIfCreated() const { return static_cast<T*>(m_Object); }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

private:
    static void InitializeCallback(void* context) { static_cast<RuntimeStatic*>(context)->Create(); }
    static void CleanupCallback(void* context) { static_cast<RuntimeStatic*>(context)->Destroy(); }
};
