// The linker: packages pushed into a handle, derived outputs, constants,
// the selection and the link.
#include <algorithm>
#include <map>
#include <set>

#include "Kits/Substance/SubstanceInternal.h"

namespace substance
{
struct LinkerContext
{
    UIDCollisionCallback collision = nullptr;
};

struct LinkerHandle
{
    LinkerContext* context = nullptr;
    std::vector<PackageFormat::Graph> graphs;
    std::set<uint32_t> usedUIDs;
    std::vector<detail::DerivedOutput> derived;
    std::set<uint32_t> selected;
    std::map<uint32_t, std::vector<int32_t>> constants;
    std::vector<uint8_t> linked;

    uint32_t NextUID()
    {
        uint32_t uid = usedUIDs.empty() ? 1 : *usedUIDs.rbegin() + 1;
        while (uid == 0 || usedUIDs.count(uid) != 0)
            ++uid;
        usedUIDs.insert(uid);
        return uid;
    }
    bool IsGraphOutput(uint32_t uid) const
    {
        for (const PackageFormat::Graph& graph : graphs)
            for (const PackageFormat::Output& output : graph.outputs)
                if (output.uid == uid)
                    return true;
        return false;
    }
    bool IsGraphInput(uint32_t uid) const { return FindGraphInput(uid) != nullptr; }
    const PackageFormat::Input* FindGraphInput(uint32_t uid) const
    {
        for (const PackageFormat::Graph& graph : graphs)
            for (const PackageFormat::Input& input : graph.inputs)
                if (input.uid == uid)
                    return &input;
        return nullptr;
    }
};

int LinkerContextInit(LinkerContext** outContext, uint32_t apiVersion, uint32_t engineIdentifier)
{
    if (outContext == nullptr)
        return kErrorArgument;
    *outContext = nullptr;
    if (apiVersion != kLinkerApiVersion || engineIdentifier != kLinkerEngineIdentifier)
        return kErrorUnsupported;
    *outContext = new LinkerContext();
    return kOk;
}

int LinkerContextSetCallback(LinkerContext* context, uint32_t slot, UIDCollisionCallback callback)
{
    if (context == nullptr || slot != kLinkerCallbackUIDCollision)
        return kErrorArgument;
    context->collision = callback;
    return kOk;
}

void LinkerContextRelease(LinkerContext* context)
{
    delete context;
}

int LinkerHandleInit(LinkerHandle** outHandle, LinkerContext* context)
{
    if (outHandle == nullptr || context == nullptr)
        return kErrorArgument;
    *outHandle = new LinkerHandle();
    (*outHandle)->context = context;
    return kOk;
}

void LinkerHandleRelease(LinkerHandle* handle)
{
    delete handle;
}

int LinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* bytes, uint32_t size)
{
    if (handle == nullptr || bytes == nullptr)
        return kErrorArgument;
    std::vector<PackageFormat::Graph> graphs;
    if (!PackageFormat::ReadPackage(static_cast<const uint8_t*>(bytes), size, graphs))
        return kErrorInvalidData;
    if (handle->graphs.size() + graphs.size() > PackageFormat::kMaxGraphs)
        return kErrorUnsupported;
    for (PackageFormat::Graph& graph : graphs)
    {
        // UIDs the handle has already get new ones; the graph's nodes follow
        // the inputs they name.
        std::map<uint32_t, uint32_t> renamedInputs;
        for (PackageFormat::Input& input : graph.inputs)
        {
            if (handle->usedUIDs.insert(input.uid).second)
                continue;
            const uint32_t previous = input.uid;
            input.uid = handle->NextUID();
            renamedInputs[previous] = input.uid;
            if (handle->context->collision != nullptr)
                handle->context->collision(handle, 1, previous, input.uid);
        }
        for (PackageFormat::Output& output : graph.outputs)
        {
            if (handle->usedUIDs.insert(output.uid).second)
                continue;
            const uint32_t previous = output.uid;
            output.uid = handle->NextUID();
            if (handle->context->collision != nullptr)
                handle->context->collision(handle, 0, previous, output.uid);
        }
        for (PackageFormat::Node& node : graph.nodes)
        {
            uint32_t* bound = node.kind == PackageFormat::kConstant ? &node.params[1]
                              : node.kind == PackageFormat::kBlend  ? &node.params[2]
                                                                    : nullptr;
            if (bound != nullptr && renamedInputs.count(*bound) != 0)
                *bound = renamedInputs[*bound];
        }
        handle->graphs.push_back(std::move(graph));
    }
    return kOk;
}

int LinkerHandleCreateOutputCopy(LinkerHandle* handle, uint32_t* outUID, uint32_t formatCode, uint32_t mipCount,
                                 uint32_t mode, const ChannelAssignment& assignment)
{
    if (handle == nullptr || outUID == nullptr || mode > 3 || mipCount > kMaxSizeLog2 + 1 || assignment.levelsUsed > 1)
        return kErrorArgument;
    if (formatCode != 0)
        return kErrorUnsupported;
    for (const ChannelEntry& entry : assignment.entries)
    {
        if (entry.sourceChannel > 3 || !(entry.levelLow >= 0.0f && entry.levelLow <= 1.0f) ||
            !(entry.levelHigh >= 0.0f && entry.levelHigh <= 1.0f))
            return kErrorArgument;
        if (!handle->IsGraphOutput(entry.sourceUID))
            return kErrorUnknownUID;
    }
    detail::DerivedOutput output;
    output.uid = handle->NextUID();
    output.format = formatCode;
    output.mipCount = mipCount;
    output.assignment = assignment;
    handle->derived.push_back(output);
    *outUID = output.uid;
    return kOk;
}

int LinkerHandleConstifyInput(LinkerHandle* handle, uint32_t inputUID, const int32_t value[4])
{
    if (handle == nullptr || value == nullptr)
        return kErrorArgument;
    const PackageFormat::Input* input = handle->FindGraphInput(inputUID);
    if (input == nullptr)
        return kErrorUnknownUID;
    // An image has no value to fix.
    if (input->type == kInputTypeImage)
        return kErrorUnsupported;
    handle->constants[inputUID] = std::vector<int32_t>(value, value + 4);
    return kOk;
}

int LinkerHandleSelectOutputs(LinkerHandle* handle, uint32_t mode, uint32_t uid)
{
    if (handle == nullptr)
        return kErrorArgument;
    if (mode == kSelectClear)
    {
        handle->selected.clear();
        return kOk;
    }
    if (mode != kSelectSelect)
        return kErrorArgument;
    // A derived output, or a graph output: every derived output made from it.
    bool found = false;
    for (const detail::DerivedOutput& output : handle->derived)
    {
        bool reads = output.uid == uid;
        for (const ChannelEntry& entry : output.assignment.entries)
            reads = reads || entry.sourceUID == uid;
        if (reads)
        {
            handle->selected.insert(output.uid);
            found = true;
        }
    }
    return found ? kOk : kErrorUnknownUID;
}

int LinkerHandleLink(LinkerHandle* handle, const uint8_t** outBytes, uint32_t* outSize)
{
    if (handle == nullptr || outBytes == nullptr || outSize == nullptr)
        return kErrorArgument;
    detail::LinkedData linked;
    std::set<size_t> usedGraphs;
    // Nothing selected: every graph, without outputs (its inputs can still
    // be described).
    if (handle->selected.empty())
    {
        if (handle->graphs.empty())
            return kErrorState;
        for (size_t g = 0; g < handle->graphs.size(); ++g)
            usedGraphs.insert(g);
    }
    for (const detail::DerivedOutput& output : handle->derived)
    {
        if (handle->selected.count(output.uid) == 0)
            continue;
        linked.outputs.push_back(output);
        for (const ChannelEntry& entry : output.assignment.entries)
        {
            for (size_t g = 0; g < handle->graphs.size(); ++g)
                for (const PackageFormat::Output& graphOutput : handle->graphs[g].outputs)
                    if (graphOutput.uid == entry.sourceUID)
                        usedGraphs.insert(g);
        }
    }
    for (size_t g : usedGraphs)
    {
        PackageFormat::Graph graph = handle->graphs[g];
        for (PackageFormat::Input& input : graph.inputs)
        {
            auto constant = handle->constants.find(input.uid);
            if (constant == handle->constants.end())
                continue;
            input.constant = true;
            std::copy(constant->second.begin(), constant->second.end(), input.constantValue);
        }
        linked.graphs.push_back(std::move(graph));
    }
    handle->linked = detail::WriteLinked(linked);
    *outBytes = handle->linked.data();
    *outSize = static_cast<uint32_t>(handle->linked.size());
    return kOk;
}
}  // namespace substance
