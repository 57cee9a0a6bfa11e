// Reading and writing packages and linked data, with every count, index and
// UID checked.
#include "Kits/Substance/SubstanceInternal.h"

#include <cstring>
#include <set>

namespace substance
{
namespace detail
{
// Turns graphs and linked data into little-endian bytes and back. WritePackage and WriteLinked put
// a magic, a version and a count in front and share WriteGraph, whose linked flag adds the
// constant fields of an input; ReadPackage and ReadLinked mirror them through ReadGraph. Only the
// order of the calls carries the layout, so a field added on one side must be added at the same
// place on the other. The two top-level readers fill local objects and hand them over after the
// last check, so a refused buffer yields no partial result.
void ByteWriter::U32(uint32_t value)
{
    // Shifting fixes the byte order whatever the host's is: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void ByteWriter::F32(float value)
{
    // The copy moves the bit pattern, not a converted number, so a float comes back exactly as it
    // was; 1.0f travels as the word 0x3F800000.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    U32(bits);
}

void ByteWriter::Text(const std::string& text)
{
    // The length counts bytes and no terminator follows, so the text may hold zero bytes.
    U32(static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

bool ByteReader::U32(uint32_t& value)
{
    // position never passes size, so the subtraction cannot wrap: with size 10 and position 8, 2 <
    // 4 refuses the read. A failure sticks, and later reads fail even where bytes are left.
    if (failed || size - position < 4)
    {
        failed = true;
        return false;
    }
    value = uint32_t(data[position]) | (uint32_t(data[position + 1]) << 8) | (uint32_t(data[position + 2]) << 16) |
            (uint32_t(data[position + 3]) << 24);
    position += 4;
    return true;
}

bool ByteReader::F32(float& value)
{
    uint32_t bits;
    if (!U32(bits))
        return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

bool ByteReader::Text(std::string& text, uint32_t maxLength)
{
    uint32_t length;
    // The length is tested against both the limit and the bytes left before anything is copied, so
    // a huge length costs no allocation. U32 may have succeeded here, which is why failed is set
    // again below.
    if (!U32(length) || length > maxLength || size - position < length)
    {
        failed = true;
        return false;
    }
    text.assign(reinterpret_cast<const char*>(data + position), length);
    position += length;
    return true;
}

bool IsKnownInputType(uint32_t type)
{
    // Above kInputTypeImage only 8, 9 and 10 are accepted.
    return type <= kInputTypeImage || (type >= 8 && type <= 10);
}

// Types 0 to 3 hold one to four components and 8 to 10 hold two to four, so type 9 gives 3. A type
// not listed gives 0.
int InputComponents(uint32_t type)
{
    switch (type)
    {
        case 0: case 4: return 1;
        case 1: case 8: return 2;
        case 2: case 9: return 3;
        case 3: case 10: return 4;
        default: return 0;
    }
}

bool IsIntegerInput(uint32_t type)
{
    // Type 4 is the integer partner of type 0, and 8 to 10 those of 1 to 3, with the same
    // component counts.
    return type == 4 || (type >= 8 && type <= 10);
}

// The lists of inputs, nodes and outputs carry a count, but defaults, constantValue, params and
// sources do not. Changing the length of one of those arrays therefore changes the format.
void WriteGraph(ByteWriter& out, const PackageFormat::Graph& graph, bool linked)
{
    out.Text(graph.name);
    out.U32(static_cast<uint32_t>(graph.inputs.size()));
    for (const PackageFormat::Input& input : graph.inputs)
    {
        out.U32(input.uid);
        out.U32(input.type);
        out.Text(input.name);
        for (float d : input.defaults)
            out.F32(d);
        if (linked)
        {
            out.U32(input.constant ? 1 : 0);
            // The cast keeps the bits of a negative value: -1 is written as 0xFFFFFFFF, and
            // ReadGraph casts it back.
            for (int32_t v : input.constantValue)
                out.U32(static_cast<uint32_t>(v));
        }
    }
    out.U32(static_cast<uint32_t>(graph.nodes.size()));
    for (const PackageFormat::Node& node : graph.nodes)
    {
        out.U32(node.kind);
        for (uint32_t p : node.params)
            out.U32(p);
        for (uint32_t s : node.sources)
            out.U32(s);
    }
    out.U32(static_cast<uint32_t>(graph.outputs.size()));
    for (const PackageFormat::Output& output : graph.outputs)
    {
        out.U32(output.uid);
        out.U32(output.usage);
        out.U32(output.node);
    }
}

namespace
{
// A node's parameters make sense and its sources are earlier nodes.
bool CheckNode(const PackageFormat::Node& node, uint32_t index, const std::vector<PackageFormat::Input>& inputs)
{
    using namespace PackageFormat;
    // Requiring a smaller index rules out cycles and lets nodes be worked through in stored order.
    // Node 3 may read nodes 0 to 2, and node 0 can have no source.
    auto source = [&](int i) { return node.sources[i] != kNoSource && node.sources[i] < index; };
    auto noSource = [&](int i) { return node.sources[i] == kNoSource; };
    // UID 0 means that no input is bound, which is accepted. Another UID must name an input of
    // this graph with exactly the wanted type.
    auto boundInput = [&](uint32_t uid, uint32_t type) {
        if (uid == 0)
            return true;
        for (const Input& input : inputs)
        {
            if (input.uid == uid)
                return input.type == type;
        }
        return false;
    };
    switch (node.kind)
    {
        case kConstant:
            return noSource(0) && noSource(1) && noSource(2) && boundInput(node.params[1], 3);
        case kGradient:
            return noSource(0) && noSource(1) && noSource(2) && node.params[2] <= 1;
        case kChecker:
            return noSource(0) && noSource(1) && noSource(2) && node.params[2] >= 1 && node.params[2] <= 256;
        case kNoise:
            return noSource(0) && noSource(1) && noSource(2) && node.params[0] >= 1 && node.params[0] <= 256;
        case kBlend:
            if (node.params[0] > 2 || !source(0) || !source(1))
                return false;
            // Mode 2 needs a third source; modes 0 and 1 must leave it empty and may bind an input
            // of type 0 instead.
            if (node.params[0] == 2)
                return source(2);
            return noSource(2) && node.params[1] <= 255 && boundInput(node.params[2], 0);
        case kLevels:
            // The strict comparison keeps the two levels apart: 0 and 1 pass, 128 and 128 do not.
            return source(0) && noSource(1) && noSource(2) && node.params[0] < node.params[1] && node.params[1] <= 255;
        case kHeightToNormal:
            return source(0) && noSource(1) && noSource(2) && node.params[0] >= 1 && node.params[0] <= 64;
        case kImageInput:
            // boundInput lets 0 through, so the test for a nonzero UID above is what makes the
            // image input mandatory.
            return noSource(0) && noSource(1) && noSource(2) && node.params[0] != 0 &&
                   boundInput(node.params[0], kInputTypeImage) && node.params[1] <= (1u << kMaxSizeLog2) &&
                   node.params[2] <= (1u << kMaxSizeLog2);
        default:
            return false;
    }
}
}  // namespace

// Fills graph in place, so after a false return it may be half read and must be dropped. Inputs
// come before nodes because CheckNode looks up bound UIDs among them.
bool ReadGraph(ByteReader& in, PackageFormat::Graph& graph, bool linked)
{
    using namespace PackageFormat;
    uint32_t count = 0;
    if (!in.Text(graph.name, kMaxNameLength) || !in.U32(count) || count > kMaxInputs)
        return false;
    std::set<uint32_t> uids;
    graph.inputs.resize(count);
    for (Input& input : graph.inputs)
    {
        if (!in.U32(input.uid) || !in.U32(input.type) || !in.Text(input.name, kMaxNameLength))
            return false;
        for (float& d : input.defaults)
        {
            if (!in.F32(d))
                return false;
        }
        // insert reports false in second for a UID already present. The same set serves the
        // outputs below, so an input and an output of one graph cannot share a UID either.
        if (input.uid == 0 || !uids.insert(input.uid).second || !IsKnownInputType(input.type))
            return false;
        if (linked)
        {
            uint32_t constant, value;
            if (!in.U32(constant) || constant > 1)
                return false;
            input.constant = constant == 1;
            for (int32_t& v : input.constantValue)
            {
                if (!in.U32(value))
                    return false;
                v = static_cast<int32_t>(value);
            }
        }
    }
    // A graph may have no inputs, but it needs at least one node and one output. The upper limit
    // is tested before resize so that the count cannot ask for unbounded memory.
    if (!in.U32(count) || count == 0 || count > kMaxNodes)
        return false;
    graph.nodes.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Node& node = graph.nodes[i];
        if (!in.U32(node.kind))
            return false;
        for (uint32_t& p : node.params)
        {
            if (!in.U32(p))
                return false;
        }
        for (uint32_t& s : node.sources)
        {
            if (!in.U32(s))
                return false;
        }
        // The check runs as each node is read; i is both its index and the bound for its sources.
        if (!CheckNode(node, i, graph.inputs))
            return false;
    }
    if (!in.U32(count) || count == 0 || count > kMaxOutputs)
        return false;
    graph.outputs.resize(count);
    for (Output& output : graph.outputs)
    {
        if (!in.U32(output.uid) || !in.U32(output.usage) || !in.U32(output.node))
            return false;
        if (output.uid == 0 || !uids.insert(output.uid).second || output.node >= graph.nodes.size())
            return false;
    }
    return true;
}
}  // namespace detail

namespace PackageFormat
{
std::vector<uint8_t> WritePackage(const std::vector<Graph>& graphs)
{
    detail::ByteWriter out;
    out.U32(kPackageMagic);
    out.U32(kVersion);
    out.U32(static_cast<uint32_t>(graphs.size()));
    for (const Graph& graph : graphs)
        detail::WriteGraph(out, graph, false);
    return out.bytes;
}

bool ReadPackage(const uint8_t* bytes, size_t size, std::vector<Graph>& outGraphs)
{
    // Cleared first, so the caller's old graphs are gone even when the read fails.
    outGraphs.clear();
    if (bytes == nullptr)
        return false;
    detail::ByteReader in{bytes, size};
    uint32_t magic, version, count;
    if (!in.U32(magic) || magic != kPackageMagic || !in.U32(version) || version != kVersion || !in.U32(count) ||
        count == 0 || count > kMaxGraphs)
        return false;
    std::vector<Graph> graphs(count);
    for (Graph& graph : graphs)
    {
        if (!detail::ReadGraph(in, graph, false))
            return false;
    }
    // Bytes left over after the last graph make the whole package invalid.
    if (in.position != size)
        return false;
    outGraphs.swap(graphs);
    return true;
}
}  // namespace PackageFormat

namespace detail
{
std::vector<uint8_t> WriteLinked(const LinkedData& linked)
{
    ByteWriter out;
    out.U32(PackageFormat::kLinkedMagic);
    out.U32(PackageFormat::kVersion);
    out.U32(static_cast<uint32_t>(linked.graphs.size()));
    for (const PackageFormat::Graph& graph : linked.graphs)
        WriteGraph(out, graph, true);
    out.U32(static_cast<uint32_t>(linked.outputs.size()));
    for (const DerivedOutput& output : linked.outputs)
    {
        out.U32(output.uid);
        out.U32(output.format);
        out.U32(output.mipCount);
        for (const ChannelEntry& entry : output.assignment.entries)
        {
            out.U32(entry.sourceUID);
            out.U32(entry.sourceChannel);
            out.F32(entry.levelLow);
            out.F32(entry.levelHigh);
        }
        out.U32(output.assignment.levelsUsed);
    }
    return out.bytes;
}

// Unlike ReadPackage, this leaves out untouched on failure and accepts a graph count of 0.
bool ReadLinked(const uint8_t* bytes, size_t size, LinkedData& out)
{
    using namespace PackageFormat;
    if (bytes == nullptr)
        return false;
    ByteReader in{bytes, size};
    uint32_t magic, version, count;
    if (!in.U32(magic) || magic != kLinkedMagic || !in.U32(version) || version != kVersion || !in.U32(count) ||
        count > kMaxGraphs)
        return false;
    LinkedData linked;
    linked.graphs.resize(count);
    // ReadGraph compares UIDs within one graph only; this set spans all graphs and, further down,
    // the derived outputs.
    std::set<uint32_t> uids;
    for (Graph& graph : linked.graphs)
    {
        if (!ReadGraph(in, graph, true))
            return false;
        for (const Input& input : graph.inputs)
        {
            if (!uids.insert(input.uid).second)
                return false;
        }
        for (const Output& output : graph.outputs)
        {
            if (!uids.insert(output.uid).second)
                return false;
        }
    }
    if (!in.U32(count) || count > kMaxGraphs * kMaxOutputs)
        return false;
    linked.outputs.resize(count);
    for (DerivedOutput& output : linked.outputs)
    {
        if (!in.U32(output.uid) || !in.U32(output.format) || !in.U32(output.mipCount))
            return false;
        for (ChannelEntry& entry : output.assignment.entries)
        {
            if (!in.U32(entry.sourceUID) || !in.U32(entry.sourceChannel) || !in.F32(entry.levelLow) ||
                !in.F32(entry.levelHigh))
                return false;
            // The graphs are complete by now, so a channel's source can be looked up; it must be a
            // graph output, not another derived one. The range test is written as a negated
            // "inside", so a NaN level, which fails every comparison, is refused too.
            if (entry.sourceChannel > 3 || !linked.FindGraphOutput(entry.sourceUID, nullptr, nullptr) ||
                !(entry.levelLow >= 0.0f && entry.levelLow <= 1.0f && entry.levelHigh >= 0.0f &&
                  entry.levelHigh <= 1.0f))
                return false;
        }
        // A side of 2^n pixels has n + 1 mip levels down to one pixel, for example 6 for 32, hence
        // the limit of kMaxSizeLog2 + 1.
        if (!in.U32(output.assignment.levelsUsed) || output.assignment.levelsUsed > 1 || output.format != 0 ||
            output.mipCount > kMaxSizeLog2 + 1 || output.uid == 0 || !uids.insert(output.uid).second)
            return false;
    }
    if (in.position != size)
        return false;
    out = std::move(linked);
    return true;
}

// Either out pointer may be null when only existence matters, as in ReadLinked. The pointers
// handed back refer into graphs and last only until that vector changes; when nothing matches they
// are not written.
bool LinkedData::FindGraphOutput(uint32_t uid, const PackageFormat::Graph** outGraph,
                                 const PackageFormat::Output** outOutput) const
{
    for (const PackageFormat::Graph& graph : graphs)
    {
        for (const PackageFormat::Output& output : graph.outputs)
        {
            if (output.uid == uid)
            {
                if (outGraph != nullptr)
                    *outGraph = &graph;
                if (outOutput != nullptr)
                    *outOutput = &output;
                return true;
            }
        }
    }
    return false;
}
}  // namespace detail
}  // namespace substance
