// What the kit's linker and engine share: checked byte readers and writers,
// the linked data's model, and the handles' insides.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kits/Substance/Substance.h"

namespace substance
{
namespace detail
{
struct ByteWriter
{
    std::vector<uint8_t> bytes;
    void U32(uint32_t value);
    void F32(float value);
    void Text(const std::string& text);
};

// Reads within [data, data + size); any read past the end fails the reader.
struct ByteReader
{
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    bool failed = false;
    bool U32(uint32_t& value);
    bool F32(float& value);
    bool Text(std::string& text, uint32_t maxLength);
};

bool IsKnownInputType(uint32_t type);
int InputComponents(uint32_t type);
bool IsIntegerInput(uint32_t type);

struct DerivedOutput
{
    uint32_t uid = 0;
    uint32_t format = 0;
    uint32_t mipCount = 0;
    ChannelAssignment assignment;
};

// Linked data: the graphs the selected outputs read (inputs made constant
// carry their values) and the selected derived outputs.
struct LinkedData
{
    std::vector<PackageFormat::Graph> graphs;
    std::vector<DerivedOutput> outputs;

    bool FindGraphOutput(uint32_t uid, const PackageFormat::Graph** outGraph,
                         const PackageFormat::Output** outOutput) const;
};

void WriteGraph(ByteWriter& out, const PackageFormat::Graph& graph, bool linked);
bool ReadGraph(ByteReader& in, PackageFormat::Graph& graph, bool linked);
std::vector<uint8_t> WriteLinked(const LinkedData& linked);
bool ReadLinked(const uint8_t* bytes, size_t size, LinkedData& out);

// The pixels of one graph output at a size, RGBA 8-bit rows from the bottom.
// Inputs are looked up by UID in `values` (four floats each, integers
// stored as floats). False when memory runs out.
typedef std::map<uint32_t, std::vector<float>> InputValues;

// What image-input nodes read: the callback, the pushed descriptors by
// input UID, and the images already asked for in this computation (by UID,
// width and height; rows from the bottom).
struct ImageInputs
{
    EngineHandle* handle = nullptr;
    const EngineCallbacks* callbacks = nullptr;
    const std::map<uint32_t, std::array<uint8_t, kImageDescriptorSize>>* descriptors = nullptr;
    std::map<std::array<uint32_t, 3>, std::vector<uint8_t>> asked;
};

bool EvaluateGraphOutput(const PackageFormat::Graph& graph, uint32_t nodeIndex, int width, int height,
                         const InputValues& values, int threads, std::vector<uint8_t>& outPixels,
                         ImageInputs* images = nullptr);
}  // namespace detail
}  // namespace substance
