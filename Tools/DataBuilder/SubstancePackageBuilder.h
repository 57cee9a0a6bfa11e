// Builds procedural packages (Kits/Substance's graph language) for the sample
// data and the tests: graphs of inputs and nodes added in order, each node
// call answering its index, outputs by UID and usage kind.
//
//   SubstancePackageBuilder builder;
//   SubstanceGraphBuilder& graph = builder.AddGraph("Bricks");
//   graph.AddStandardInputs(100);                  // "$outputsize", "$randomseed"
//   const uint32_t noise = graph.Noise(8, 1);
//   graph.AddOutput(200, 0, noise);
//   std::vector<uint8_t> package = builder.Write();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Kits/Substance/Substance.h"

class SubstanceGraphBuilder
{
public:
    explicit SubstanceGraphBuilder(const std::string& name) { m_Graph.name = name; }

    // An input (engine type 0-5, 8-10) with its default value.
    void AddInput(uint32_t uid, uint32_t type, const std::string& name, float x = 0, float y = 0, float z = 0,
                  float w = 0);
    // "$outputsize" (integer pair, base-2 logarithms) at uid and
    // "$randomseed" (integer) at uid + 1.
    void AddStandardInputs(uint32_t uid, int sizeLog2 = 8, int seed = 0);

    uint32_t Constant(uint32_t rgba, uint32_t boundInput = 0);
    uint32_t Gradient(uint32_t from, uint32_t to, bool alongY);
    uint32_t Checker(uint32_t lowerLeft, uint32_t other, uint32_t squaresPerSide);
    uint32_t Noise(uint32_t cells, uint32_t salt);
    uint32_t Mix(uint32_t a, uint32_t b, uint32_t factor, uint32_t boundInput = 0);
    uint32_t Multiply(uint32_t a, uint32_t b);
    uint32_t MixByMask(uint32_t a, uint32_t b, uint32_t mask);
    uint32_t Levels(uint32_t source, uint32_t low, uint32_t high);
    uint32_t HeightToNormal(uint32_t source, uint32_t strength);
    // The pixels of image input `input` (type 5), asked at width x height (0:
    // the graph's size).
    uint32_t ImageInput(uint32_t input, uint32_t width = 0, uint32_t height = 0);
    // A node of any kind, parameters and sources as given (damaged packages).
    uint32_t Raw(const substance::PackageFormat::Node& node);

    void AddOutput(uint32_t uid, uint32_t usage, uint32_t node);

    const substance::PackageFormat::Graph& GetGraph() const { return m_Graph; }

private:
    uint32_t Add(uint32_t kind, std::initializer_list<uint32_t> params, std::initializer_list<uint32_t> sources = {});
    substance::PackageFormat::Graph m_Graph;
};

class SubstancePackageBuilder
{
public:
    SubstanceGraphBuilder& AddGraph(const std::string& name);
    std::vector<uint8_t> Write() const;

private:
    std::vector<SubstanceGraphBuilder> m_Graphs;
};
