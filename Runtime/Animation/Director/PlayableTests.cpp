// Playable graphs on their own: port growth through the pooled levels,
// weights, connecting and disconnecting with their logged refusals, the
// topology hash and which inputs the two walks reach.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Director/Testing/DirectorTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

using directortest::DirectorTest;

namespace
{
// A node that counts its frame operations.
class CountingPlayable : public Playable
{
public:
    // The base constructor takes the same 0 that EngineNode passes by default, so the node behaves
    // as a plain engine node apart from the two counters.
    CountingPlayable() : Playable(0) {}
    void PrepareFrame(const FrameInfo&) override { ++prepared; }
    void ProcessFrame(int32_t, const FrameInfo&, DirectorPlayer*, void*) override { ++processed; }
    int prepared = 0;
    int processed = 0;
};

// The share of one input in the expected hash: the source's address times a fixed odd multiplier,
// rotated left by k, the input's position counted from 1. The tests build their expected hashes
// from this instead of asking the graph code.
uint64_t Mix(const Playable* source, unsigned k)
{
    const uint64_t value = reinterpret_cast<uintptr_t>(source) * 0x106689d45497fdb5ull;
    // A rotation by 64 equals one by 0, hence the reduction. Zero needs its own branch, since
    // value >> 64 is undefined for a 64-bit type. For k = 1 the result is (value << 1) | (value >>
    // 63).
    k %= 64;
    return k == 0 ? value : (value << k) | (value >> (64 - k));
}

FrameInfo QuietFrame()
{
    // The frame is returned by value, so it outlives the local state. Nothing is bound here, which
    // leaves the user handle at 0 and gives the state's destructor nothing to free.
    PlaybackState state;
    return state.frame;
}
}  // namespace

class Director_Playable : public DirectorTest
{
protected:
    CountingPlayable* Counting()
    {
        CountingPlayable* node = QUARN_NEW(CountingPlayable, kMemDirector)();
        // Handing the node to m_Nodes makes TearDown delete it, after the test has read its
        // counters.
        m_Nodes.push_back(node);
        return node;
    }
};

TEST_F(Director_Playable, InputsGrowThroughThePooledLevelsKeepingPortsWeightsAndTheOutput)
{
    struct Case
    {
        int inputs;
        int32_t level;
        size_t capacity;
    };
    // The capacity has to hold the inputs plus the one output made below. 3 inputs need 4 ports
    // and fit level 0; 4 inputs need 5 and move to level 1 with 8. From 32 inputs on the level
    // stays 4 and only the capacity doubles: 64 inputs need 65 ports and get 128, 130 need 131 and
    // get 256.
    const Case cases[] = {{0, 0, 4}, {3, 0, 4}, {4, 1, 8}, {7, 1, 8}, {8, 2, 16}, {31, 3, 32}, {32, 4, 64}, {63, 4, 64}, {64, 4, 128}, {130, 4, 256}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inputs);
        Playable* consumer = EngineNode();
        Playable* node = EngineNode();
        // The output is connected before the first input, so each later growth has to carry it
        // along; the last two checks of the loop body look for it.
        ASSERT_TRUE(Playable::Connect(node, consumer, -1, -1));
        std::vector<Playable*> sources;
        for (int i = 0; i < c.inputs; ++i)
        {
            sources.push_back(EngineNode());
            ASSERT_TRUE(Playable::Connect(sources.back(), node, 0, -1));
            // The weight is set right after its connection, so the next growth has to move weights
            // as well as ports. The values 0, 0.25, 0.5 and 0.75 are exact in binary, which lets
            // the checks below compare floats for equality.
            node->SetInputWeight(i, 0.25f * static_cast<float>(i % 4));
        }
        EXPECT_EQ(c.level, node->GetPorts().level);
        EXPECT_EQ(c.capacity, node->GetPorts().GetCapacity());
        ASSERT_EQ(c.inputs, node->GetInputCount());
        for (int i = 0; i < c.inputs; ++i)
        {
            EXPECT_EQ(sources[i], node->GetInput(i)) << i;
            EXPECT_EQ(0.25f * static_cast<float>(i % 4), node->GetInputWeight(i)) << i;
            // The source's end of the link must still name this node after its ports moved to a
            // larger set.
            EXPECT_EQ(node, sources[i]->GetOutput(0)) << i;
        }
        EXPECT_EQ(1, node->GetOutputCount());
        EXPECT_EQ(consumer, node->GetOutput(0));
    }
    // Every set a node left went back to its pool.
    DirectorScheduler& scheduler = DirectorScheduler::Get();
    // Nodes of all cases are still alive here and each holds one port set, so the sum over the
    // levels has to equal the number of nodes made. A set kept after a growth would make it
    // larger.
    int32_t inUse = 0;
    for (int32_t level = 0; level < kPortSetLevels; ++level)
        inUse += scheduler.GetPortSetsInUse(level);
    EXPECT_EQ(static_cast<int32_t>(m_Nodes.size()), inUse);
}

TEST_F(Director_Playable, WeightsIgnoreNegativeAndNaNValuesAndMissingPorts)
{
    Playable* node = EngineNode();
    ASSERT_TRUE(Playable::Connect(EngineNode(), node, 0, -1));
    ASSERT_TRUE(Playable::Connect(EngineNode(), node, 0, -1));
    struct Case
    {
        int32_t port;
        float weight;
        float port0, port1;
    };
    // The rows run in order on the same node, so each expectation includes the rows before it. In
    // the first row port 1 still has 1.0, the weight a new connection starts with. The -0.25 and
    // the ports 2 and -1 change nothing, while 3.0 is taken: there is no upper limit of 1.
    const Case cases[] = {
        {0, 0.5f, 0.5f, 1.0f}, {1, 0.0f, 0.5f, 0.0f}, {0, -0.25f, 0.5f, 0.0f}, {2, 0.75f, 0.5f, 0.0f},
        {-1, 0.75f, 0.5f, 0.0f}, {1, 3.0f, 0.5f, 3.0f},
        // NaN would reach every mixer below.
        {0, std::numeric_limits<float>::quiet_NaN(), 0.5f, 3.0f}, {1, -std::numeric_limits<float>::quiet_NaN(), 0.5f, 3.0f},
    };
    for (const Case& c : cases)
    {
        node->SetInputWeight(c.port, c.weight);
        EXPECT_EQ(c.port0, node->GetInputWeight(0)) << c.port << " " << c.weight;
        EXPECT_EQ(c.port1, node->GetInputWeight(1)) << c.port << " " << c.weight;
    }
    // Reading a missing port gives -1, which can't be mistaken for a stored weight because
    // negative weights are refused.
    for (int32_t port : {-1, 2, 100})
        EXPECT_EQ(-1.0f, node->GetInputWeight(port)) << port;
}

TEST_F(Director_Playable, ConnectingAndDisconnectingRefuseWithTheirMessagesAndChangeNothing)
{
    Playable* first = EngineNode();
    Playable* second = EngineNode();
    Playable* source = EngineNode();
    Playable* empty = EngineNode();
    {
        LogCapture log;
        ASSERT_TRUE(Playable::Connect(source, first, -1, -1));
        EXPECT_TRUE(log.Messages().empty());
    }
    struct Case
    {
        const char* what;
        std::function<bool()> action;
        bool result;
        std::vector<std::string> messages;
    };
    // The cases can share one graph because none of them may change it, not even the null target,
    // which reports success. The missing input port is the one refusal without a message.
    const std::vector<Case> cases = {
        {"a second consumer", [&] { return Playable::Connect(source, second, 0, -1); }, false,
         {"Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"}},
        {"an output port that does not exist", [&] { return Playable::Connect(empty, second, 1, -1); }, false,
         {"attempting to explicitely set an output connection to a non-existing port"}},
        {"an input port that does not exist", [&] { return Playable::Connect(empty, second, 0, 3); }, false, {}},
        {"a loop back into the consumer", [&] { return Playable::Connect(first, source, 0, -1); }, false,
         {"Cannot connect a playable into its own inputs: the graph would loop"}},
        {"a node into itself", [&] { return Playable::Connect(empty, empty, 0, -1); }, false,
         {"Cannot connect a playable into its own inputs: the graph would loop"}},
        {"a null target", [&] { return Playable::Connect(empty, nullptr, 0, -1); }, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture per case keeps one case's messages out of the next comparison.
        LogCapture log;
        EXPECT_EQ(c.result, c.action());
        EXPECT_EQ(c.messages, log.Messages());
        // The first connection stands; the refused sources stay free.
        EXPECT_EQ(first, source->GetOutput(0));
        ASSERT_EQ(1, first->GetInputCount());
        EXPECT_EQ(source, first->GetInput(0));
        EXPECT_EQ(nullptr, empty->GetOutput(0));
        EXPECT_EQ(0, second->GetInputCount());
        EXPECT_EQ(0, empty->GetInputCount());
    }
    // Disconnecting missing inputs logs the port; a real one empties both ends
    // and keeps the weight.
    {
        // Four calls but three messages: a null target is passed over silently.
        LogCapture log;
        Playable::Disconnect(second, 0);
        Playable::Disconnect(first, -1);
        Playable::Disconnect(first, 1);
        Playable::Disconnect(nullptr, 0);
        EXPECT_EQ((std::vector<std::string>{"Attempt to disconnect invalid input (0)", "Attempt to disconnect invalid input (-1)",
                                            "Attempt to disconnect invalid input (1)"}),
                  log.Messages());
    }
    // 0.5 differs from the starting weight of 1.0, so the checks below can tell a kept weight from
    // a reset one.
    first->SetInputWeight(0, 0.5f);
    Playable::Disconnect(first, 0);
    // The port stays as an empty slot, so the inputs behind a disconnected one would keep their
    // indices.
    EXPECT_EQ(1, first->GetInputCount());
    EXPECT_EQ(nullptr, first->GetInput(0));
    EXPECT_EQ(0.5f, first->GetInputWeight(0));
    EXPECT_EQ(nullptr, source->GetOutput(0));
    // The freed source may join the other consumer; an existing port takes it.
    ASSERT_TRUE(Playable::Connect(source, first, 0, 0));
    EXPECT_EQ(source, first->GetInput(0));
    // Filling an existing port leaves its weight at 0.5; it does not go back to 1.0.
    EXPECT_EQ(0.5f, first->GetInputWeight(0));
}

TEST_F(Director_Playable, TheTopologyHashMixesEachInputByItsPositionAndSeesReordering)
{
    Playable* root = EngineNode();
    Playable* a = EngineNode();
    Playable* b = EngineNode();
    Playable* c = EngineNode();
    ASSERT_TRUE(Playable::Connect(a, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(b, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(c, a, 0, -1));
    ASSERT_TRUE(Playable::Connect(nullptr, root, 0, -1));
    const FrameInfo frame = QuietFrame();
    // The hash starts at 12345, yet the expected value has no trace of it: the walk has to begin
    // its hash anew. The second walk below relies on this too, as it reuses the visitor with the
    // old hash inside.
    GraphVisitor visitor = {&PrepareFrameVisit, 0, 12345, 1};
    VisitGraph(visitor, frame, root, nullptr, 0, nullptr, nullptr, 1.0f);
    // Depth first: root's input 1 (a), then a's input 1 (c), then root's
    // input 2 (b); the empty input 3 adds nothing.
    const uint64_t expected = Mix(a, 1) ^ Mix(c, 1) ^ Mix(b, 2);
    EXPECT_EQ(expected, visitor.hash);
    EXPECT_EQ(1, visitor.allNoScript);
    // The same inputs in the other order.
    Playable::Disconnect(root, 0);
    Playable::Disconnect(root, 1);
    // Both inputs were disconnected first, since a source whose output is taken would be refused.
    // The explicit ports 0 and 1 refill the empty slots in swapped order.
    ASSERT_TRUE(Playable::Connect(b, root, 0, 0));
    ASSERT_TRUE(Playable::Connect(a, root, 0, 1));
    VisitGraph(visitor, frame, root, nullptr, 0, nullptr, nullptr, 1.0f);
    EXPECT_NE(expected, visitor.hash);
    // XOR alone does not depend on order, so without the rotation by position both hashes would be
    // equal. Node c keeps its rotation by 1 because it is still the first input of a, wherever a
    // hangs.
    EXPECT_EQ(Mix(b, 1) ^ Mix(a, 2) ^ Mix(c, 1), visitor.hash);
}

TEST_F(Director_Playable, ZeroWeightInputsArePreparedWhilePlayingButNeverProcessed)
{
    struct Case
    {
        const char* what;
        float weight;
        int32_t state;
        int prepareVisits;  // reached by the preparation walk (hash and script check)
        int prepared, processed;
    };
    // A non-zero weight is enough for both frame operations, even when paused. With zero weight
    // neither counter moves, and the play state decides whether the preparation walk still goes
    // below the input.
    const Case cases[] = {
        {"weighted and playing", 0.5f, kPlayStatePlaying, 1, 1, 1},
        {"weighted and paused", 0.5f, kPlayStatePaused, 1, 1, 1},
        {"zero weight, playing", 0.0f, kPlayStatePlaying, 1, 0, 0},
        {"zero weight, paused", 0.0f, kPlayStatePaused, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Playable* root = EngineNode();
        CountingPlayable* input = Counting();
        // The input's own input shows in the hash when the walk went there.
        Playable* probe = EngineNode();
        ASSERT_TRUE(Playable::Connect(input, root, 0, -1));
        ASSERT_TRUE(Playable::Connect(probe, input, 0, -1));
        root->SetInputWeight(0, c.weight);
        input->SetPlayState(c.state);
        probe->SetPlayState(kPlayStatePlaying);
        const FrameInfo frame = QuietFrame();

        GraphVisitor prepare = {&PrepareFrameVisit, 0, 0, 1};
        VisitGraph(prepare, frame, root, nullptr, 0, nullptr, nullptr, 1.0f);
        GraphVisitor process = {&ProcessFrameVisit, 0, 0, 0};
        VisitGraph(process, frame, root, nullptr, 0, nullptr, nullptr, 1.0f);
        EXPECT_EQ(c.prepared, input->prepared);
        EXPECT_EQ(c.processed, input->processed);
        // The input's own share is in the hash either way; the probe's share joins it when the
        // walk descended. For "zero weight, paused" the hash is therefore Mix(input, 1) alone.
        EXPECT_EQ(c.prepareVisits == 1 ? (Mix(input, 1) ^ Mix(probe, 1)) : Mix(input, 1), prepare.hash);
    }
}
