// Test support of the scripting API: the managed runtime started once per
// test binary with the engine's API assembly ("QuarnEngine.dll") loaded and
// the base class library installed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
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
