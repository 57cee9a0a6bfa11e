// Test support: what a body of managed calls raised, and the class and
// message of an exception object, as tests compare them.
#pragma once

#include <string>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace mrtest
{
// The managed exception a body raised (null when it returned).
template<class F>
inline ManagedObject* RaisedBy(F&& body)
{
    try
    {
        body();
    }
    catch (const mr::RaisedException& raised)
    {
        return raised.Exception();
    }
    return nullptr;
}

inline std::string ClassNameOf(const ManagedObject* object)
{
    return object != nullptr ? object->klass->name : "(none)";
}

inline std::string MessageOf(const ManagedObject* object)
{
    return object != nullptr ? mr::StringToUtf8(mr::ExceptionGetMessage(object)) : "(none)";
}
}  // namespace mrtest
