// The visuals benchmarks' graphics: started as the tests start them, and
// taken down when the benchmark program ends, after the benchmarks' own
// worlds and before the runtime's clean-ups.
#pragma once

#include <string>

#include "Game/Visuals/Testing/VisualsGLESTestSupport.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace visualstest
{
inline const std::string& StartVisualsGraphicsForBenchmarks()
{
    [[maybe_unused]] static const bool s_StopRegistered = [] {
        StopAtBenchmarkProgramEnd(&StopVisualsGraphics);
        return true;
    }();
    return StartVisualsGraphics();
}
}  // namespace visualstest
