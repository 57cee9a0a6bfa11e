// Test support for the procedural kit: a sample package (a checker and a
// noise graph), a linker run over it, and an engine context whose output
// callback keeps every output. Included by tests and benchmarks only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Kits/Substance/Substance.h"
#include "Tools/DataBuilder/SubstancePackageBuilder.h"

namespace substancetest
{
using substance::PackageFormat::PackColor;

enum : uint32_t
{
    kSizeInput = 100,  // "$outputsize"; "$randomseed" is 101
    kSeedInput = 101,
    kTintInput = 102,   // Float4: the checker's constant colour
    kMixInput = 103,    // Float1: the checker and noise mix
    kCheckerOutput = 200,
    kNoiseOutput = 201,
    kNormalOutput = 202,
};

// "Tiles": a checker of 8 squares a side in orange and blue, a noise of 8
// cells, their mix by "mix", and the noise's normal map.
inline std::vector<uint8_t> TilesPackage(int sizeLog2 = 5, int seed = 7)
{
    SubstancePackageBuilder builder;
    SubstanceGraphBuilder& graph = builder.AddGraph("Tiles");
    graph.AddStandardInputs(kSizeInput, sizeLog2, seed);
    graph.AddInput(kTintInput, 3, "tint", 1.0f, 1.0f, 1.0f, 1.0f);
    graph.AddInput(kMixInput, 0, "mix", 0.25f);
    const uint32_t checker = graph.Checker(PackColor(240, 140, 20, 255), PackColor(20, 90, 200, 255), 8);
    const uint32_t noise = graph.Noise(8, 3);
    const uint32_t tint = graph.Constant(PackColor(255, 255, 255, 255), kTintInput);
    const uint32_t tinted = graph.Multiply(checker, tint);
    const uint32_t mixed = graph.Mix(tinted, noise, 64, kMixInput);
    graph.AddOutput(kCheckerOutput, 0, mixed);
    graph.AddOutput(kNoiseOutput, 0, noise);
    graph.AddOutput(kNormalOutput, 4, graph.HeightToNormal(noise, 4));
    return builder.Write();
}

// Straight channels of one output.
inline substance::ChannelAssignment Straight(uint32_t uid)
{
    substance::ChannelAssignment assignment;
    for (uint32_t c = 0; c < 4; ++c)
        assignment.entries[c] = substance::ChannelEntry{uid, c, 0.0f, 1.0f};
    return assignment;
}

// Every output the engine delivered, by output UID (pixels freed at the end).
struct Collected
{
    std::map<uint32_t, substance::OutputRecord> outputs;
    int deliveries = 0;
    ~Collected() { Clear(); }
    void Clear()
    {
        for (auto& entry : outputs)
            std::free(entry.second.pixels);
        outputs.clear();
    }
    std::vector<uint8_t> Pixels(uint32_t uid, size_t bytes) const
    {
        auto found = outputs.find(uid);
        if (found == outputs.end())
            return {};
        return std::vector<uint8_t>(found->second.pixels, found->second.pixels + bytes);
    }
};

inline substance::EngineCallbacks CollectingCallbacks(Collected& collected)
{
    substance::EngineCallbacks callbacks;
    callbacks.allocate = [](size_t size, size_t alignment) -> void* {
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    };
    callbacks.free = [](void* block) { std::free(block); };
    callbacks.output = [](substance::EngineHandle*, uint32_t uid, const substance::OutputRecord& record, void* user) {
        Collected& into = *static_cast<Collected*>(user);
        auto found = into.outputs.find(uid);
        if (found != into.outputs.end())
            std::free(found->second.pixels);
        into.outputs[uid] = record;
        ++into.deliveries;
    };
    callbacks.user = &collected;
    return callbacks;
}

// A linker run: the package pushed, one derived output per (source UID,
// assignment), all selected, linked. The derived UIDs in order.
struct LinkRun
{
    substance::LinkerContext* context = nullptr;
    substance::LinkerHandle* handle = nullptr;
    std::vector<uint32_t> derived;
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    int result = -1;

    LinkRun(const std::vector<uint8_t>& package, const std::vector<substance::ChannelAssignment>& outputs,
            uint32_t mipCount = 1)
    {
        using namespace substance;
        if (LinkerContextInit(&context, kLinkerApiVersion, kLinkerEngineIdentifier) != kOk ||
            LinkerHandleInit(&handle, context) != kOk)
            return;
        result = LinkerHandlePushAssemblyMemory(handle, package.data(), static_cast<uint32_t>(package.size()));
        for (const ChannelAssignment& assignment : outputs)
        {
            uint32_t uid = 0;
            if (result == kOk)
                result = LinkerHandleCreateOutputCopy(handle, &uid, 0, mipCount, 2, assignment);
            derived.push_back(uid);
        }
        if (result == kOk)
            result = LinkerHandleSelectOutputs(handle, kSelectClear, 0);
        for (uint32_t uid : derived)
            if (result == kOk)
                result = LinkerHandleSelectOutputs(handle, kSelectSelect, uid);
        if (result == kOk)
            result = LinkerHandleLink(handle, &bytes, &size);
    }
    ~LinkRun()
    {
        substance::LinkerHandleRelease(handle);
        substance::LinkerContextRelease(context);
    }
    // The linked bytes in an 8-byte aligned copy.
    std::vector<uint64_t> AlignedCopy() const
    {
        std::vector<uint64_t> copy((size + 7) / 8);
        if (size != 0)
            std::memcpy(copy.data(), bytes, size);
        return copy;
    }
};
}  // namespace substancetest
