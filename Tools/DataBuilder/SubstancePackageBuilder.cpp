/*
 * Builds texture graphs node by node and serializes them as one package. The node methods go
 * through Add to Raw, which appends the node and returns its index; callers pass that index on as
 * a source of later nodes or to AddOutput. SubstancePackageBuilder holds the graphs, and its Write
 * hands them to PackageFormat::WritePackage.
 */
#include "Tools/DataBuilder/SubstancePackageBuilder.h"

using namespace substance;

// All four default slots are filled whatever the type.
void SubstanceGraphBuilder::AddInput(uint32_t uid, uint32_t type, const std::string& name, float x, float y, float z,
                                     float w)
{
    PackageFormat::Input input;
    input.uid = uid;
    input.type = type;
    input.name = name;
    input.defaults[0] = x;
    input.defaults[1] = y;
    input.defaults[2] = z;
    input.defaults[3] = w;
    m_Graph.inputs.push_back(input);
}

// Takes two IDs, uid and uid + 1, so other inputs must avoid both. The size is stored as the
// exponent itself: 9 becomes 9.0 twice, not 512. The seed becomes a float, which holds every
// integer exactly only up to 16777216.
void SubstanceGraphBuilder::AddStandardInputs(uint32_t uid, int sizeLog2, int seed)
{
    AddInput(uid, 8, "$outputsize", float(sizeLog2), float(sizeLog2));
    AddInput(uid + 1, 4, "$randomseed", float(seed));
}

// Values fill the slots from the front, and slots not given keep what Node starts with. Neither
// list may be longer than its array in Node.
uint32_t SubstanceGraphBuilder::Add(uint32_t kind, std::initializer_list<uint32_t> params,
                                    std::initializer_list<uint32_t> sources)
{
    PackageFormat::Node node;
    node.kind = kind;
    size_t i = 0;
    for (uint32_t p : params)
        node.params[i++] = p;
    i = 0;
    for (uint32_t s : sources)
        node.sources[i++] = s;
    return Raw(node);
}

// Nodes are only appended here, so an index stays valid as the graph grows; the first node is 0.
uint32_t SubstanceGraphBuilder::Raw(const PackageFormat::Node& node)
{
    m_Graph.nodes.push_back(node);
    return static_cast<uint32_t>(m_Graph.nodes.size() - 1);
}

uint32_t SubstanceGraphBuilder::Constant(uint32_t rgba, uint32_t boundInput)
{
    return Add(PackageFormat::kConstant, {rgba, boundInput});
}

uint32_t SubstanceGraphBuilder::Gradient(uint32_t from, uint32_t to, bool alongY)
{
    return Add(PackageFormat::kGradient, {from, to, alongY ? 1u : 0u});
}

uint32_t SubstanceGraphBuilder::Checker(uint32_t lowerLeft, uint32_t other, uint32_t squaresPerSide)
{
    return Add(PackageFormat::kChecker, {lowerLeft, other, squaresPerSide});
}

uint32_t SubstanceGraphBuilder::ImageInput(uint32_t input, uint32_t width, uint32_t height)
{
    return Add(PackageFormat::kImageInput, {input, width, height});
}

uint32_t SubstanceGraphBuilder::Noise(uint32_t cells, uint32_t salt)
{
    return Add(PackageFormat::kNoise, {cells, salt});
}

// The first parameter of a blend node selects its mode: 0 here, 1 in Multiply, 2 in MixByMask.
// Only this mode passes a factor and a bound input.
uint32_t SubstanceGraphBuilder::Mix(uint32_t a, uint32_t b, uint32_t factor, uint32_t boundInput)
{
    return Add(PackageFormat::kBlend, {0, factor, boundInput}, {a, b});
}

uint32_t SubstanceGraphBuilder::Multiply(uint32_t a, uint32_t b)
{
    return Add(PackageFormat::kBlend, {1}, {a, b});
}

// The mask travels as the third source, so it is a node index like a and b.
uint32_t SubstanceGraphBuilder::MixByMask(uint32_t a, uint32_t b, uint32_t mask)
{
    return Add(PackageFormat::kBlend, {2}, {a, b, mask});
}

uint32_t SubstanceGraphBuilder::Levels(uint32_t source, uint32_t low, uint32_t high)
{
    return Add(PackageFormat::kLevels, {low, high}, {source});
}

uint32_t SubstanceGraphBuilder::HeightToNormal(uint32_t source, uint32_t strength)
{
    return Add(PackageFormat::kHeightToNormal, {strength}, {source});
}

// An output adds no node; it refers to an existing one by index, and several outputs may share
// one.
void SubstanceGraphBuilder::AddOutput(uint32_t uid, uint32_t usage, uint32_t node)
{
    m_Graph.outputs.push_back(PackageFormat::Output{uid, usage, node});
}

// Returns the stored graph itself, so what is added through the reference is part of a later
// Write.
SubstanceGraphBuilder& SubstancePackageBuilder::AddGraph(const std::string& name)
{
    m_Graphs.emplace_back(name);
    return m_Graphs.back();
}

// Works on copies in the order the graphs were added and leaves the builder unchanged, so graphs
// can be extended and written again.
std::vector<uint8_t> SubstancePackageBuilder::Write() const
{
    std::vector<PackageFormat::Graph> graphs;
    for (const SubstanceGraphBuilder& graph : m_Graphs)
        graphs.push_back(graph.GetGraph());
    return PackageFormat::WritePackage(graphs);
}
