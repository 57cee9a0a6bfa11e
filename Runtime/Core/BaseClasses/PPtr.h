// PPtr: a persistent reference to an Object, held as its instance ID.
//
// Dereferencing: ID 0 is null; a registered object is found in the
// instance-ID map; otherwise an object of a serialized file is loaded through
// the persistent manager. Runtime (negative) IDs that are no longer
// registered give null without asking the persistent manager. A typed PPtr
// whose object is not of its class (a reference in a damaged file) gives null
// rather than a pointer of the wrong type.
#pragma once

#include <type_traits>

#include "Runtime/Core/BaseClasses/Object.h"

// The registered object, else the loaded one, else null.
Object* DereferenceInstanceID(InstanceID id);
// The same, null unless the object is of the class or derived from it.
Object* DereferenceInstanceIDOfClass(InstanceID id, int32_t classID);

template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(kInstanceIDNone) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? static_cast<const Object*>(object)->GetInstanceID() : kInstanceIDNone) {}
    template<class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID()) {}

    static PPtr FromInstanceID(InstanceID id)
    {
        PPtr result;
        result.m_InstanceID = id;
        return result;
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }

    T* Dereference() const
    {
        if constexpr (std::is_same_v<T, Object>)
            return DereferenceInstanceID(m_InstanceID);
        else
            return static_cast<T*>(DereferenceInstanceIDOfClass(m_InstanceID, T::kClassID));
    }

    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

private:
    InstanceID m_InstanceID;
};
