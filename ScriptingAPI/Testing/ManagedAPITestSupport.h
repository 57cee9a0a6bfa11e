// Test support of the scripting API: the managed runtime started once per
// test binary with the engine's API assembly ("QuarnEngine.dll") loaded and
// the base class library installed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

// The loaded assembly; null when the runtime could not start.
inline ManagedImage* LoadQuarnEngineForTests()
{
    static ManagedImage* const image = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"ManagedAPITests"};
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeStart(folder.c_str(), folder.c_str(), 1, argv))
            return static_cast<ManagedImage*>(nullptr);
        return mr::ImageLoad("QuarnEngine");
    }();
    return image;
}

// The managed exception a body raised (null when it returned), its class
// name and its message.
template<class F>
inline ManagedObject* ManagedExceptionRaisedBy(F&& body)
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
inline std::string ManagedClassNameOf(const ManagedObject* object)
{
    return object != nullptr ? object->klass->name : "(none)";
}
inline std::string ManagedExceptionMessageOf(const ManagedObject* object)
{
    return object != nullptr ? mr::StringToUtf8(mr::ExceptionGetMessage(object)) : "(none)";
}
