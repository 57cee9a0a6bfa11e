// Test support: a class's static reference field (the process-wide instance
// a class makes on first use) emptied while the scope lives and given its
// earlier value back afterwards, so that one test sees the first use and
// leaves the instance later tests find. The earlier object is held by a
// strong handle meanwhile. Included by tests only, once the class's
// assembly is loaded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"

namespace mrtest
{
class ScopedEmptyStaticField
{
public:
    ScopedEmptyStaticField(ManagedClass* klass, const char* name)
    {
        if (klass == nullptr)
        {
            ADD_FAILURE() << "the class of static field " << name << " is not loaded";
            return;
        }
        mr::ClassEnsureInitialized(klass);
        const ManagedField* field = mr::ClassGetFieldByName(klass, name);
        if (field == nullptr || klass->staticData == nullptr)
        {
            ADD_FAILURE() << "no static field " << name;
            return;
        }
        m_Slot = reinterpret_cast<ManagedObject**>(static_cast<char*>(klass->staticData) + field->offset);
        if (*m_Slot != nullptr)
            m_Earlier = mr::GCHandleNewStrong(*m_Slot);
        *m_Slot = nullptr;
    }

    ~ScopedEmptyStaticField()
    {
        if (m_Slot == nullptr)
            return;
        *m_Slot = m_Earlier != 0 ? mr::GCHandleGetTarget(m_Earlier) : nullptr;
        if (m_Earlier != 0)
            mr::GCHandleFree(m_Earlier);
    }

    ScopedEmptyStaticField(const ScopedEmptyStaticField&) = delete;
    ScopedEmptyStaticField& operator=(const ScopedEmptyStaticField&) = delete;

    // What the field holds now.
    ManagedObject* Current() const { return m_Slot != nullptr ? *m_Slot : nullptr; }

private:
    ManagedObject** m_Slot = nullptr;
    uint32_t m_Earlier = 0;
};
}  // namespace mrtest
