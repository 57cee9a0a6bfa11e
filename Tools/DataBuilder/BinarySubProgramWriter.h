// BinarySubProgramWriter: writes the binary form of one compiled program
// variant, the entries a shader's program blob is made of (the engine only
// reads them; Runtime/Shaders/BinarySubProgram.h describes the layout). It
// knows nothing of the engine's shader types, so a round trip through the
// engine's reader checks the reader against an independent writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BinarySubProgramDesc
{
    struct Parameter
    {
        std::string name;
        int32_t type = 0;
        int32_t rows = 1;
        int32_t columns = 4;
        bool isMatrix = false;
        int32_t arraySize = 0;
        int32_t index = 0;
    };
    struct ConstantBuffer
    {
        std::string name;
        int32_t sizeBytes = 0;
        std::vector<Parameter> parameters;
    };
    struct BindingRecord
    {
        std::string name;
        uint32_t kind = 0;  // 0 texture, 1 constant-buffer bind point, 2 buffer
        int32_t index = 0;
        uint32_t extra = 0; // textures: dimension | sampler << 8
    };
    struct ChannelBinding
    {
        int32_t channel;
        int32_t slot;
    };

    uint32_t version = 201510240u;
    int32_t programType = 0;
    uint32_t ignoredWords[3] = {0, 0, 0};
    std::vector<std::string> keywords;
    std::string code;
    uint32_t extraChannelMask = 0;
    std::vector<ChannelBinding> channelBindings;
    // The first is the pseudo-buffer of the loose uniforms.
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<BindingRecord> bindingRecords;
};

// The entry's bytes. With outFieldEnds, the offset after each word and each
// string (its padding included) is appended, in writing order: the places
// where a cut leaves a field whole.
std::vector<uint8_t> WriteBinarySubProgram(const BinarySubProgramDesc& desc,
                                           std::vector<size_t>* outFieldEnds = nullptr);
