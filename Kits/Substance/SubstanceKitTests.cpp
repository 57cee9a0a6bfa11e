// The procedural kit: outputs that are the same bytes across runs, machines
// and processor counts; what each node computes; descriptors; the linker's
// UID collisions, derived outputs, constants and selection; the engine's
// inputs, outputs, mips and resources; and refused packages and linked
// data.
#include "Kits/Substance/Substance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "Kits/Substance/Testing/SubstanceKitTestSupport.h"

using namespace substance;
using namespace substancetest;

namespace
{
// Folds a whole mip chain into one 64-bit number, so an expected image can be pinned as a single
// constant. Each step xors a byte in and then multiplies modulo 2^64, so the result depends on the
// order of the bytes as well as their values.
uint64_t Fnv(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// Builds the resource block for the first `processors` of 32 processors. Bytes 4 to 35 hold one
// byte per processor, 9 for one that is used and 1 for one that is not, and the budget in bytes
// sits at offset 72. A budget of 0 does not stop a computation, as the tests that pass 0 go on to
// compute.
HardResources ProcessorsAndBudget(int processors, uint64_t budget)
{
    HardResources resources;
    for (int i = 0; i < 32; ++i)
        resources.bytes[4 + i] = i < processors ? 9 : 1;
    // The budget is copied bytewise because `bytes` is a byte array; a cast to a `uint64_t`
    // pointer would break the aliasing rules.
    std::memcpy(resources.bytes + 72, &budget, 8);
    return resources;
}

// One engine handle over linked data, with its context and collected outputs.
struct Engine
{
    // The callbacks are built around this member, so it is declared first and outlives the handle
    // and the context, which the destructor body releases before members are destroyed.
    Collected collected;
    EngineContext* context = nullptr;
    EngineHandle* handle = nullptr;
    // Held as 64-bit words because HandleInit refuses a block that is not 8-byte aligned. It stays
    // a member so that the block lives as long as the handle made from it.
    std::vector<uint64_t> linked;
    // What HandleInit returned. A constructor can't use gtest's ASSERT macros, so the test checks
    // this itself before it uses the handle.
    int result = -1;

    explicit Engine(const LinkRun& run, decltype(EngineCallbacks::inputImage) inputImage = nullptr)
        : linked(run.AlignedCopy())
    {
        EngineCallbacks callbacks = CollectingCallbacks(collected);
        callbacks.inputImage = inputImage;
        context = EngineContextCreate(callbacks);
        result = HandleInit(&handle, context, linked.data(), run.size, nullptr);
    }
    // The handle goes before the context it was made from.
    ~Engine()
    {
        HandleRelease(handle);
        EngineContextRelease(context);
    }
    // Queues the outputs and runs the computation on the calling thread's request. A refused push
    // is returned as it is and nothing is started, so a caller sees one code for both steps.
    int Compute(const std::vector<uint32_t>& uids)
    {
        const int pushed = HandlePushOutputs(handle, kPushOutputsByUID, uids.data(), (uint32_t)uids.size(), nullptr);
        return pushed != kOk ? pushed : HandleStart(handle, 0);
    }
};
}  // namespace

TEST(SubstanceKit, OutputsAreTheSameBytesAcrossRunsAndProcessorCounts)
{
    const std::vector<uint8_t> package = TilesPackage(6, 7);
    // The last argument asks for the full mip chain. TilesPackage(6, 7) gives size exponent 6, so
    // 64 x 64 texels, and seed 7.
    LinkRun run(package, {Straight(kCheckerOutput), Straight(kNoiseOutput), Straight(kNormalOutput)}, 0);
    ASSERT_EQ(run.result, kOk);
    // Seven levels from 64 x 64 down to 1 x 1 at four bytes a texel: 4 * (4096 + 1024 + 256 + 64 +
    // 16 + 4 + 1) = 21844 bytes.
    const size_t bytes = 64 * 64 * 4 + 32 * 32 * 4 + 16 * 16 * 4 + 8 * 8 * 4 + 4 * 4 * 4 + 2 * 2 * 4 + 4;
    std::vector<std::vector<uint8_t>> first;
    // The second 1 repeats the first round with a new engine, which tests run against run; 3 and 8
    // test the split of the work, and 3 does not divide 64 rows evenly.
    for (int processors : {1, 3, 8, 1})
    {
        SCOPED_TRACE(processors);
        Engine engine(run);
        ASSERT_EQ(engine.result, kOk);
        const HardResources resources = ProcessorsAndBudget(processors, 0);
        ASSERT_EQ(HandleSetHardResources(engine.handle, 0, &resources, nullptr, 0), kOk);
        // Setting resources stores them and applying them makes them count, so both calls must
        // come before the computation.
        ASSERT_EQ(HandleApplyHardResources(engine.handle, 0), kOk);
        EXPECT_EQ(HandleGetProcessorCount(engine.handle), processors);
        ASSERT_EQ(engine.Compute(run.derived), kOk);
        ASSERT_EQ(engine.collected.outputs.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            const OutputRecord& record = engine.collected.outputs[run.derived[i]];
            EXPECT_EQ(record.width, 64);
            EXPECT_EQ(record.height, 64);
            EXPECT_EQ(record.mipCount, 7);
            EXPECT_EQ(record.format, 0);
            const std::vector<uint8_t> pixels = engine.collected.Pixels(run.derived[i], bytes);
            // The first round fills `first` in output order and later rounds compare with it. The
            // size reaches 3 with the last output of round one, so no round mixes the two.
            if (first.size() < 3)
                first.push_back(pixels);
            else
                EXPECT_EQ(pixels, first[i]) << "output " << i;
        }
    }
    // The same bytes on any machine: the values are integer work.
    EXPECT_EQ(Fnv(first[1]), 15223586852885414017ull) << "noise";
    // The hashes cover all seven levels, so a change to the mip filter shows here as well as a
    // change to a node. `first` follows the order given to LinkRun: checker, noise, normal map.
    EXPECT_EQ(Fnv(first[0]), 12469843925224861779ull) << "mix";
    EXPECT_EQ(Fnv(first[2]), 5851320127451240621ull) << "normal map";
    // Noise that is noise: many grey levels, each texel grey and opaque.
    std::set<int> levels;
    // Level 0 comes first in the delivered bytes, so the first 64 * 64 * 4 bytes are the full-size
    // image without its mips.
    for (size_t i = 0; i < 64 * 64 * 4; i += 4)
    {
        levels.insert(first[1][i]);
        EXPECT_EQ(first[1][i], first[1][i + 1]);
        EXPECT_EQ(first[1][i + 3], 255);
    }
    EXPECT_GT(levels.size(), 100u);
}

TEST(SubstanceKit, NodesComputeTheirDocumentedValues)
{
    SubstancePackageBuilder builder;
    SubstanceGraphBuilder& graph = builder.AddGraph("Nodes");
    // The size input holds exponents: 2 makes the graph 4 x 4. The standard inputs take UIDs 100
    // and 101, so the next free one is 102.
    graph.AddStandardInputs(100, 2, 0);
    graph.AddInput(102, 3, "tint", 0.5f, 0.25f, 1.0f, 1.0f);
    const uint32_t checker = graph.Checker(PackColor(10, 20, 30, 255), PackColor(200, 100, 50, 255), 2);
    // The node's own colour of 9s must not show in the result, because input 102 is bound and
    // takes its place.
    const uint32_t tint = graph.Constant(PackColor(9, 9, 9, 9), 102);
    const uint32_t gradient = graph.Gradient(PackColor(0, 0, 0, 255), PackColor(255, 30, 0, 255), false);
    // The low and high levels are the gradient's own red values at x = 1 and x = 2, so the test
    // sits exactly on both ends of the range.
    const uint32_t levels = graph.Levels(gradient, 85, 170);
    const uint32_t multiply = graph.Multiply(checker, tint);
    graph.AddOutput(1, 0, checker);
    graph.AddOutput(2, 0, tint);
    graph.AddOutput(3, 0, gradient);
    graph.AddOutput(4, 0, levels);
    graph.AddOutput(5, 0, multiply);
    LinkRun run(builder.Write(), {Straight(1), Straight(2), Straight(3), Straight(4), Straight(5)});
    ASSERT_EQ(run.result, kOk);
    Engine engine(run);
    ASSERT_EQ(engine.Compute(run.derived), kOk);
    // Reads one texel of a 4 x 4 output. Rows run from the bottom, so y = 0 is the lowest row and
    // texel (x, y) starts at byte (y * 4 + x) * 4.
    auto pixel = [&](int output, int x, int y) {
        const std::vector<uint8_t> p = engine.collected.Pixels(run.derived[output], 4 * 4 * 4);
        const size_t at = (size_t(y) * 4 + x) * 4;
        return std::vector<int>{p[at], p[at + 1], p[at + 2], p[at + 3]};
    };
    // Two squares across four texels make each square 2 x 2, so (0, 0) and (3, 3) share the first
    // colour and (2, 0) has the second.
    EXPECT_EQ(pixel(0, 0, 0), (std::vector<int>{10, 20, 30, 255})) << "the lower-left square";
    EXPECT_EQ(pixel(0, 2, 0), (std::vector<int>{200, 100, 50, 255}));
    EXPECT_EQ(pixel(0, 3, 3), (std::vector<int>{10, 20, 30, 255}));
    // 0.5 * 255 = 127.5 rounds up to 128 and 0.25 * 255 = 63.75 rounds to 64; cutting off the
    // fraction would give 127 and 63.
    EXPECT_EQ(pixel(1, 1, 1), (std::vector<int>{128, 64, 255, 255})) << "the bound colour, rounded";
    EXPECT_EQ(pixel(2, 0, 0), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(2, 3, 0), (std::vector<int>{255, 30, 0, 255}));
    // The gradient runs over x / 3, so that the last texel reaches the end colour. At x = 1 red is
    // 255 / 3 = 85 and green 30 / 3 = 10, whatever the row.
    EXPECT_EQ(pixel(2, 1, 2), (std::vector<int>{85, 10, 0, 255}));
    EXPECT_EQ(pixel(3, 1, 0), (std::vector<int>{0, 0, 0, 255})) << "85 is the low level";
    // Red is 170 here, the high level, and becomes 255. Green is 20, below the low level of 85,
    // and is clamped to 0.
    EXPECT_EQ(pixel(3, 2, 0), (std::vector<int>{255, 0, 0, 255}));
    // The product is rounded to nearest in integers. Red gives 1407 / 255 = 5, green (20 * 64 +
    // 127) / 255 is the same 5, and blue times 255 stays 30.
    EXPECT_EQ(pixel(4, 0, 0), (std::vector<int>{5, 5, 30, 255})) << "(10 * 128 + 127) / 255";
}

TEST(SubstanceKit, DescriptorsListTheVariableInputsAndTheDerivedOutputs)
{
    LinkRun run(TilesPackage(), {Straight(kNoiseOutput), Straight(kCheckerOutput)}, 3);
    ASSERT_EQ(run.result, kOk);
    Engine engine(run);
    ASSERT_EQ(engine.result, kOk);
    std::vector<std::string> inputs;
    InputDesc input;
    // Walks the indices until one is refused, which also shows that the descriptors have no gaps.
    // The order is the graph's input order, and tests elsewhere push inputs by these indices.
    for (uint32_t i = 0; HandleGetInputDesc(engine.handle, i, &input) == kOk; ++i)
        inputs.push_back(std::to_string(input.uid) + " " + std::to_string(input.type) + " " + input.name);
    EXPECT_EQ(inputs, (std::vector<std::string>{"100 8 $outputsize", "101 4 $randomseed", "102 3 tint", "103 0 mix"}));
    OutputDesc output;
    // Outputs are described in the order they were asked of LinkRun, so index 1 is the checker
    // output. The mip count is the 3 given at the link, not the length of the full chain.
    ASSERT_EQ(HandleGetOutputDesc(engine.handle, 1, &output), kOk);
    EXPECT_EQ(output.uid, run.derived[1]);
    EXPECT_EQ(output.mipCount, 3u);
    EXPECT_NE(HandleGetOutputDesc(engine.handle, 2, &output), kOk);
}

TEST(SubstanceKit, InputsChangeTheirOutputsAndHintsChangeNothing)
{
    LinkRun run(TilesPackage(4, 7), {Straight(kNoiseOutput), Straight(kCheckerOutput)});
    ASSERT_EQ(run.result, kOk);
    Engine engine(run);
    ASSERT_EQ(engine.Compute(run.derived), kOk);
    const std::vector<uint8_t> noise = engine.collected.Pixels(run.derived[0], 16 * 16 * 4);
    const std::vector<uint8_t> mixed = engine.collected.Pixels(run.derived[1], 16 * 16 * 4);

    // Under the hint flag a null value is accepted, and the seed keeps its value.
    EXPECT_EQ(HandlePushSetInput(engine.handle, kPushHint, 1, 4, nullptr, nullptr), kOk);
    EXPECT_EQ(HandlePushOutputs(engine.handle, kPushOutputsByUID | kPushHint, run.derived.data(), 2, nullptr), kOk);
    EXPECT_EQ(HandleStart(engine.handle, 0), kOk);
    // Both deliveries come from the first computation. A start after hints alone succeeds with
    // nothing to do.
    EXPECT_EQ(engine.collected.deliveries, 2) << "hints push nothing";

    const int32_t seed = 8;
    // The index and the type go together: 1 is the seed with type 4, one integer; 3 is the mix
    // with type 0, one float; 0 is the size with type 8, two integers.
    ASSERT_EQ(HandlePushSetInput(engine.handle, 0, 1, 4, &seed, nullptr), kOk);
    const float mix = 1.0f;
    ASSERT_EQ(HandlePushSetInput(engine.handle, 0, 3, 0, &mix, nullptr), kOk);
    ASSERT_EQ(engine.Compute(run.derived), kOk);
    EXPECT_NE(engine.collected.Pixels(run.derived[0], 16 * 16 * 4), noise) << "another seed";
    // At a mix of 1 the checker output keeps nothing of the checker, so it must equal the noise
    // output byte for byte, new seed included.
    EXPECT_EQ(engine.collected.Pixels(run.derived[1], 16 * 16 * 4), engine.collected.Pixels(run.derived[0], 16 * 16 * 4))
        << "mixed all the way to the noise";
    EXPECT_NE(engine.collected.Pixels(run.derived[1], 16 * 16 * 4), mixed);

    // Exponents again, one per axis: 2 gives a width of 4 and 3 a height of 8. Different values
    // catch a swap of the two.
    const int32_t size[2] = {2, 3};
    ASSERT_EQ(HandlePushSetInput(engine.handle, 0, 0, 8, size, nullptr), kOk);
    ASSERT_EQ(engine.Compute({run.derived[0]}), kOk);
    EXPECT_EQ(engine.collected.outputs[run.derived[0]].width, 4);
    EXPECT_EQ(engine.collected.outputs[run.derived[0]].height, 8);

    // Refusals: a wrong type, an index past the inputs, an unknown output.
    EXPECT_NE(HandlePushSetInput(engine.handle, 0, 1, 0, &seed, nullptr), kOk);
    // The package has four inputs, so index 4 is the first one past the end.
    EXPECT_NE(HandlePushSetInput(engine.handle, 0, 4, 0, &mix, nullptr), kOk);
    const uint32_t unknown = 999;
    EXPECT_EQ(HandlePushOutputs(engine.handle, kPushOutputsByUID, &unknown, 1, nullptr), kErrorUnknownUID);
    // Flush drops what was pushed.
    ASSERT_EQ(HandlePushOutputs(engine.handle, kPushOutputsByUID, run.derived.data(), 1, nullptr), kOk);
    HandleFlush(engine.handle);
    // Counted after the flush and compared after a start, because a start with an empty queue
    // succeeds and its return code alone would not show that the output was dropped.
    const int before = engine.collected.deliveries;
    EXPECT_EQ(HandleStart(engine.handle, 0), kOk);
    EXPECT_EQ(engine.collected.deliveries, before);
}

TEST(SubstanceKit, DerivedOutputsTakeChannelsWithTheirLevelsAndCarryBoxFilteredMips)
{
    SubstancePackageBuilder builder;
    SubstanceGraphBuilder& graph = builder.AddGraph("Channels");
    graph.AddStandardInputs(100, 2, 0);
    // Only red varies, and the four channels hold different values at x = 1 (85, 60, 120, 200), so
    // each channel of a result can be traced to its source.
    graph.AddOutput(1, 0, graph.Gradient(PackColor(0, 60, 120, 200), PackColor(255, 60, 120, 200), false));
    ChannelAssignment swizzled;
    // The index of the entry is the channel written; the entry names the output read, the channel
    // taken from it, and the values that 0 and 1 map to. The other three entries move red, green
    // and blue up by one place.
    swizzled.entries[0] = ChannelEntry{1, 3, 0.0f, 1.0f};  // alpha into red
    swizzled.entries[1] = ChannelEntry{1, 0, 0.0f, 1.0f};
    swizzled.entries[2] = ChannelEntry{1, 1, 0.0f, 1.0f};
    swizzled.entries[3] = ChannelEntry{1, 2, 0.0f, 1.0f};
    ChannelAssignment inverted = Straight(1);
    // Levels from 1 down to 0 turn the channel over: green 60 becomes 255 - 60 = 195. `levelsUsed`
    // is set along with them, while the swizzled assignment has plain 0 to 1 levels and leaves it
    // alone.
    inverted.entries[1] = ChannelEntry{1, 1, 1.0f, 0.0f};
    inverted.levelsUsed = 1;
    LinkRun run(builder.Write(), {swizzled, inverted}, 0);
    ASSERT_EQ(run.result, kOk);
    Engine engine(run);
    ASSERT_EQ(engine.Compute(run.derived), kOk);
    // Levels of 4 x 4, 2 x 2 and 1 x 1 follow each other without gaps: 64 + 16 + 4 = 84 bytes.
    const size_t bytes = 4 * 4 * 4 + 2 * 2 * 4 + 4;
    const std::vector<uint8_t> a = engine.collected.Pixels(run.derived[0], bytes);
    const std::vector<uint8_t> b = engine.collected.Pixels(run.derived[1], bytes);
    // Bytes 4 to 7 are texel (1, 0), where the source is (85, 60, 120, 200).
    EXPECT_EQ((std::vector<int>{a[4], a[5], a[6], a[7]}), (std::vector<int>{200, 85, 60, 120}));
    EXPECT_EQ((std::vector<int>{b[4], b[5], b[6], b[7]}), (std::vector<int>{85, 195, 120, 200})) << "green inverted";
    // Level 1 texel 0: the rounded mean of texels (0, 0), (1, 0), (0, 1), (1, 1).
    EXPECT_EQ(b[64 + 0], (0 + 85 + 0 + 85 + 2) / 4);
    EXPECT_EQ(engine.collected.outputs[run.derived[0]].mipCount, 3);
}

TEST(SubstanceKit, TheLinkerRenumbersCollidingUIDsAndTellsTheCallback)
{
    // Static because a lambda that is passed as a plain function pointer can't capture. It
    // outlives the test, so it is cleared for a repeated run in the same process.
    static std::vector<std::string> told;
    told.clear();
    LinkerContext* context = nullptr;
    // The version and the engine identifier are each refused on their own, with the other one
    // valid.
    EXPECT_EQ(LinkerContextInit(&context, 0x10000, kLinkerEngineIdentifier), kErrorUnsupported);
    EXPECT_EQ(LinkerContextInit(&context, kLinkerApiVersion, 26), kErrorUnsupported);
    ASSERT_EQ(LinkerContextInit(&context, kLinkerApiVersion, kLinkerEngineIdentifier), kOk);
    EXPECT_EQ(LinkerContextSetCallback(context, 3, nullptr), kErrorArgument);
    ASSERT_EQ(LinkerContextSetCallback(context, kLinkerCallbackUIDCollision,
                                       [](LinkerHandle*, uint32_t kind, uint32_t previous, uint32_t next) {
                                           // The line holds the kind, then the old and the new
                                           // UID. From the expected list below, kind 1 is an input
                                           // and kind 0 an output.
                                           told.push_back(std::to_string(kind) + " " + std::to_string(previous) +
                                                          " -> " + std::to_string(next));
                                       }),
              kOk);
    LinkerHandle* handle = nullptr;
    ASSERT_EQ(LinkerHandleInit(&handle, context), kOk);
    const std::vector<uint8_t> package = TilesPackage();
    // The first push meets no UIDs, so the package keeps its own: inputs 100 to 103 and outputs
    // 200 to 202.
    ASSERT_EQ(LinkerHandlePushAssemblyMemory(handle, package.data(), (uint32_t)package.size()), kOk);
    EXPECT_TRUE(told.empty());
    ASSERT_EQ(LinkerHandlePushAssemblyMemory(handle, package.data(), (uint32_t)package.size()), kOk);
    // New UIDs start one past the highest in use, 202, and are dealt to the inputs first and then
    // to the outputs. All seven collide, so they run from 203 to 209.
    EXPECT_EQ(told, (std::vector<std::string>{"1 100 -> 203", "1 101 -> 204", "1 102 -> 205", "1 103 -> 206",
                                              "0 200 -> 207", "0 201 -> 208", "0 202 -> 209"}));

    uint32_t uid = 0;
    EXPECT_EQ(LinkerHandleCreateOutputCopy(handle, &uid, 7, 1, 2, Straight(kNoiseOutput)), kErrorUnsupported);
    EXPECT_EQ(LinkerHandleCreateOutputCopy(handle, &uid, 0, 1, 2, Straight(12345)), kErrorUnknownUID);
    // 208 is what 201 became in the second push, so the copy reads the second graph and not the
    // first.
    ASSERT_EQ(LinkerHandleCreateOutputCopy(handle, &uid, 0, 1, 2, Straight(208)), kOk);
    // One past 209: the two refused calls before it used up no UID.
    EXPECT_EQ(uid, 210u);
    // Four slots whatever the input's type; the seed is one integer, so it sits in the first.
    const int32_t seed[4] = {3, 0, 0, 0};
    EXPECT_EQ(LinkerHandleConstifyInput(handle, 999, seed), kErrorUnknownUID);
    // Makes the seed of the second copy constant. The first copy keeps 101 as a variable input.
    ASSERT_EQ(LinkerHandleConstifyInput(handle, 204, seed), kOk);
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    LinkerHandle* empty = nullptr;
    ASSERT_EQ(LinkerHandleInit(&empty, context), kOk);
    EXPECT_EQ(LinkerHandleLink(empty, &bytes, &size), kErrorState) << "nothing pushed";
    LinkerHandleRelease(empty);
    {
        // Nothing selected: every graph, no outputs, all inputs described.
        ASSERT_EQ(LinkerHandleLink(handle, &bytes, &size), kOk);
        // Rounds the size up to whole 64-bit words, so the copy has the alignment that HandleInit
        // demands.
        std::vector<uint64_t> aligned((size + 7) / 8);
        std::memcpy(aligned.data(), bytes, size);
        Collected none;
        EngineContext* describing = EngineContextCreate(CollectingCallbacks(none));
        EngineHandle* all = nullptr;
        ASSERT_EQ(HandleInit(&all, describing, aligned.data(), size, nullptr), kOk);
        InputDesc described;
        // Two copies of four inputs less the constant one leave seven: 100, 101, 102, 103, 203,
        // 205, 206. Index 6 is therefore UID 206, and index 7 is past the end.
        EXPECT_EQ(HandleGetInputDesc(all, 6, &described), kOk);
        EXPECT_EQ(described.uid, 206u);
        EXPECT_NE(HandleGetInputDesc(all, 7, &described), kOk) << "the constant seed is not described";
        OutputDesc output;
        EXPECT_NE(HandleGetOutputDesc(all, 0, &output), kOk);
        HandleRelease(all);
        EngineContextRelease(describing);
    }
    EXPECT_EQ(LinkerHandleSelectOutputs(handle, kSelectSelect, 999), kErrorUnknownUID);
    EXPECT_EQ(LinkerHandleSelectOutputs(handle, 5, 0), kErrorArgument);
    // From here the link is narrowed to output 210 and, through it, to the graph that output
    // reads. `bytes` and `size` are filled anew by the next link.
    ASSERT_EQ(LinkerHandleSelectOutputs(handle, kSelectSelect, uid), kOk);
    ASSERT_EQ(LinkerHandleLink(handle, &bytes, &size), kOk);

    // The link holds only the second copy of the graph; its constant seed is
    // no descriptor and computes as the seed 3 does.
    std::vector<uint64_t> aligned((size + 7) / 8);
    std::memcpy(aligned.data(), bytes, size);
    Collected collected;
    EngineContext* engineContext = EngineContextCreate(CollectingCallbacks(collected));
    EngineHandle* engine = nullptr;
    ASSERT_EQ(HandleInit(&engine, engineContext, aligned.data(), size, nullptr), kOk);
    std::vector<uint32_t> uids;
    InputDesc input;
    for (uint32_t i = 0; HandleGetInputDesc(engine, i, &input) == kOk; ++i)
        uids.push_back(input.uid);
    EXPECT_EQ(uids, (std::vector<uint32_t>{203, 205, 206}));
    ASSERT_EQ(HandlePushOutputs(engine, kPushOutputsByUID, &uid, 1, nullptr), kOk);
    ASSERT_EQ(HandleStart(engine, 0), kOk);
    // A separate package with the same 32 x 32 size and seed 3 as an ordinary input value. Equal
    // pixels show that the constant and the variable route give the same result.
    LinkRun reference(TilesPackage(5, 3), {Straight(kNoiseOutput)});
    Engine seeded(reference);
    ASSERT_EQ(seeded.Compute(reference.derived), kOk);
    EXPECT_EQ(collected.Pixels(uid, 32 * 32 * 4), seeded.collected.Pixels(reference.derived[0], 32 * 32 * 4));
    // Each handle is released before its context, for the engine's pair and the linker's.
    HandleRelease(engine);
    EngineContextRelease(engineContext);
    LinkerHandleRelease(handle);
    LinkerContextRelease(context);
}

TEST(SubstanceKit, ResourcesSetTheProcessorsAndABudgetTooSmallRefusesTheComputation)
{
    LinkRun run(TilesPackage(5, 7), {Straight(kNoiseOutput)});
    Engine engine(run);
    EXPECT_EQ(HandleApplyHardResources(engine.handle, 0), kErrorState) << "nothing set";
    HardResources odd = ProcessorsAndBudget(2, 0);
    // Byte 7 is the entry of processor 3, and 4 is neither of the two values the helper writes.
    // Setting the block accepts it; the check comes when it is applied.
    odd.bytes[7] = 4;
    ASSERT_EQ(HandleSetHardResources(engine.handle, 0, &odd, nullptr, 0), kOk);
    EXPECT_EQ(HandleApplyHardResources(engine.handle, 0), kErrorArgument);
    // A budget of one byte is a valid setting, so it is applied without complaint. The refusal
    // comes from the computation, before any output is delivered.
    const HardResources tiny = ProcessorsAndBudget(2, 1);
    ASSERT_EQ(HandleSetHardResources(engine.handle, 0, &tiny, nullptr, 0), kOk);
    ASSERT_EQ(HandleApplyHardResources(engine.handle, 0), kOk);
    EXPECT_EQ(HandleGetMemoryBudget(engine.handle), 1u);
    EXPECT_EQ(engine.Compute(run.derived), kErrorOutOfMemory);
    EXPECT_EQ(engine.collected.deliveries, 0);
    // 64 MiB, far above what one 32 x 32 output needs. Success on the same handle shows that the
    // earlier refusals did not leave it unusable.
    const HardResources active = ProcessorsAndBudget(2, 64ull << 20);
    ASSERT_EQ(HandleSetHardResources(engine.handle, 0, &active, nullptr, 0), kOk);
    ASSERT_EQ(HandleApplyHardResources(engine.handle, 0), kOk);
    // The counter takes no handle and other tests add to it, so the test compares the difference.
    // A rise of exactly 1 also shows that the push from the refused computation is not computed on
    // top of this one.
    const uint64_t before = GetComputedOutputCount();
    EXPECT_EQ(engine.Compute(run.derived), kOk);
    EXPECT_EQ(GetComputedOutputCount(), before + 1);
}

namespace
{
// An image node by hand, for cases the graph builder isn't used for. The parameters are the
// input's UID and the size to ask for, with 0 x 0 standing for the graph's own size. The sources
// keep their defaults, since an image node with a source is refused.
PackageFormat::Node ImageNode(uint32_t input, uint32_t width = 0, uint32_t height = 0)
{
    PackageFormat::Node node;
    node.kind = PackageFormat::kImageInput;
    node.params[0] = input;
    node.params[1] = width;
    node.params[2] = height;
    return node;
}

// The image callback's side: what it was asked, and a picture whose texel
// (x, row from the top) is (x * 30, row * 30, width, height).
struct ImageCalls
{
    // One call as it was seen. The descriptor is copied so that the test can compare it after the
    // callback has returned.
    struct Call
    {
        uint32_t uid;
        std::vector<uint8_t> descriptor;
        int width, height;
        std::thread::id thread;
    };
    std::vector<Call> calls;
    bool fail = false;
};
// How the callback reaches the test's record. Picture reads it without a null check, so a test
// points it at a live ImageCalls before it computes and clears it afterwards.
ImageCalls* gImageCalls = nullptr;

// Fills the picture from the top row down, with no padding between rows. Putting the asked size
// into blue and alpha lets a texel tell which image it came from. The widest image here is 8, so x
// * 30 ends at 210 and fits a byte.
bool Picture(EngineHandle*, uint32_t uid, const uint8_t* descriptor, int width, int height, uint8_t* pixels, void*)
{
    gImageCalls->calls.push_back(ImageCalls::Call{uid, std::vector<uint8_t>(descriptor, descriptor + kImageDescriptorSize),
                                                  width, height, std::this_thread::get_id()});
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = pixels + (size_t(row) * width + x) * 4;
            p[0] = uint8_t(x * 30);
            p[1] = uint8_t(row * 30);
            p[2] = uint8_t(width);
            p[3] = uint8_t(height);
        }
    // The pixels are written even when the call is to fail, so the failure test shows that they
    // are thrown away and not merely absent.
    return !gImageCalls->fail;
}

// The fixed underlying type matches the UIDs, which are `uint32_t`.
enum : uint32_t
{
    kPictureInput = 110,
    kAskedGraphSize = 1,  // outputs
    kAskedSmaller = 2,
    kAskedWider = 3,
    kAskedTwice = 4,
};

// A 4 x 4 graph with an image input read at the graph's size (twice, by two
// outputs), at 2 x 2 and at 8 x 4.
std::vector<uint8_t> PicturePackage()
{
    SubstancePackageBuilder builder;
    SubstanceGraphBuilder& graph = builder.AddGraph("Picture");
    graph.AddStandardInputs(100, 2, 0);
    graph.AddInput(kPictureInput, kInputTypeImage, "picture");
    // One node shared by two outputs, so that the test can tell asking once per image from asking
    // once per output.
    const uint32_t whole = graph.ImageInput(kPictureInput);
    graph.AddOutput(kAskedGraphSize, 0, whole);
    graph.AddOutput(kAskedSmaller, 0, graph.ImageInput(kPictureInput, 2, 2));
    graph.AddOutput(kAskedWider, 0, graph.ImageInput(kPictureInput, 8, 4));
    // Levels from 0 to 255 change nothing, so this output must have the same pixels as the first
    // while going through another node.
    graph.AddOutput(kAskedTwice, 0, graph.Levels(whole, 0, 255));
    return builder.Write();
}
}  // namespace

TEST(SubstanceKit, ImageInputsReadTheCallbacksPixelsByNearestTexelInTheKitsRowOrder)
{
    LinkRun run(PicturePackage(),
                {Straight(kAskedGraphSize), Straight(kAskedSmaller), Straight(kAskedWider), Straight(kAskedTwice)});
    ASSERT_EQ(run.result, kOk);
    // A pattern that differs from byte to byte, so a shifted or shortened descriptor would not
    // compare equal.
    uint8_t descriptor[kImageDescriptorSize];
    for (int i = 0; i < int(kImageDescriptorSize); ++i)
        descriptor[i] = uint8_t(7 * i + 1);
    struct Case
    {
        const char* what;
        int output;  // index into run.derived
        int askedW, askedH;
    };
    const Case cases[] = {
        {"at the graph's size", 0, 4, 4},
        {"a smaller image, each texel twice", 1, 2, 2},
        {"a wider image, every other column", 2, 8, 4},
        {"the same node through another output", 3, 4, 4},
    };
    // Filled in the order of `cases` but read by `c.output`, so the cases must stay in the order
    // of the outputs.
    std::vector<std::vector<uint8_t>> first;
    for (int processors : {1, 4})
    {
        SCOPED_TRACE(processors);
        ImageCalls calls;
        gImageCalls = &calls;
        Engine engine(run, &Picture);
        ASSERT_EQ(engine.result, kOk);
        const HardResources resources = ProcessorsAndBudget(processors, 0);
        ASSERT_EQ(HandleSetHardResources(engine.handle, 0, &resources, nullptr, 0), kOk);
        ASSERT_EQ(HandleApplyHardResources(engine.handle, 0), kOk);
        InputDesc input;
        // The image input comes after the two standard inputs, hence index 2.
        ASSERT_EQ(HandleGetInputDesc(engine.handle, 2, &input), kOk);
        EXPECT_EQ(input.uid, uint32_t(kPictureInput));
        EXPECT_EQ(input.type, uint32_t(kInputTypeImage));
        ASSERT_EQ(HandlePushSetInput(engine.handle, 0, 2, kInputTypeImage, descriptor, nullptr), kOk);
        ASSERT_EQ(engine.Compute(run.derived), kOk);

        // Asked once per size in the computation, on the computing thread,
        // with the descriptor as pushed.
        ASSERT_EQ(calls.calls.size(), 3u);
        std::set<std::pair<int, int>> sizes;
        for (const ImageCalls::Call& call : calls.calls)
        {
            EXPECT_EQ(call.uid, uint32_t(kPictureInput));
            EXPECT_EQ(call.descriptor, std::vector<uint8_t>(descriptor, descriptor + kImageDescriptorSize));
            EXPECT_EQ(call.thread, std::this_thread::get_id());
            sizes.insert({call.width, call.height});
        }
        EXPECT_EQ(sizes, (std::set<std::pair<int, int>>{{4, 4}, {2, 2}, {8, 4}}));
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const std::vector<uint8_t> p = engine.collected.Pixels(run.derived[c.output], 4 * 4 * 4);
            ASSERT_EQ(p.size(), 64u);
            for (int y = 0; y < 4; ++y)  // the kit's rows: from the bottom
                for (int x = 0; x < 4; ++x)
                {
                    // Nearest texel by integer division. For a width of 2 the columns read are 0,
                    // 0, 1, 1, and for a width of 8 they are 0, 2, 4, 6.
                    const int sx = x * c.askedW / 4, sy = y * c.askedH / 4;
                    // The callback counts rows from the top and the kit from the bottom. In an
                    // image 2 high, y = 0 reads row 1 and y = 3 reads row 0.
                    const int rowFromTop = c.askedH - 1 - sy;
                    const size_t at = (size_t(y) * 4 + x) * 4;
                    EXPECT_EQ((std::vector<int>{p[at], p[at + 1], p[at + 2], p[at + 3]}),
                              (std::vector<int>{sx * 30, rowFromTop * 30, c.askedW, c.askedH}))
                        << x << ", " << y;
                }
            if (first.size() < 4)
                first.push_back(p);
            else
                EXPECT_EQ(p, first[c.output]) << "the same bytes on any processor count";
        }
        gImageCalls = nullptr;
    }
}

TEST(SubstanceKit, ImageInputsWithoutACallbackOrDescriptorReadTransparentBlack)
{
    LinkRun run(PicturePackage(), {Straight(kAskedGraphSize), Straight(kAskedSmaller)});
    ASSERT_EQ(run.result, kOk);
    const uint8_t descriptor[kImageDescriptorSize] = {1, 2, 3};
    struct Case
    {
        const char* what;
        bool callback;
        bool pushed;
        bool fails;
        // How often the callback must have been asked. The failing case expects 2, one for each
        // size, as the two outputs ask for 4 x 4 and 2 x 2.
        size_t calls;
    };
    const Case cases[] = {
        {"no callback", false, true, false, 0},
        {"no descriptor pushed", true, false, false, 0},
        {"a callback that fails", true, true, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ImageCalls calls;
        calls.fail = c.fails;
        gImageCalls = &calls;
        Engine engine(run, c.callback ? &Picture : nullptr);
        ASSERT_EQ(engine.result, kOk);
        if (c.pushed)
        {
            ASSERT_EQ(HandlePushSetInput(engine.handle, 0, 2, kInputTypeImage, descriptor, nullptr), kOk);
        }
        // A missing image is not an error: the computation succeeds in all three cases and the
        // outputs are still delivered, filled with zeros.
        ASSERT_EQ(engine.Compute(run.derived), kOk);
        EXPECT_EQ(calls.calls.size(), c.calls);
        for (uint32_t uid : run.derived)
            EXPECT_EQ(engine.collected.Pixels(uid, 64), std::vector<uint8_t>(64, 0));
        gImageCalls = nullptr;
    }
    // An image input takes a descriptor or a hint, is never a constant, and
    // is refused under another type.
    ImageCalls calls;
    gImageCalls = &calls;
    Engine engine(run, &Picture);
    // The same null value is accepted as a hint and refused as a value. The last call has a good
    // descriptor, so it is the type that gets it refused.
    EXPECT_EQ(HandlePushSetInput(engine.handle, kPushHint, 2, kInputTypeImage, nullptr, nullptr), kOk);
    EXPECT_EQ(HandlePushSetInput(engine.handle, 0, 2, kInputTypeImage, nullptr, nullptr), kErrorArgument);
    EXPECT_EQ(HandlePushSetInput(engine.handle, 0, 2, 3, descriptor, nullptr), kErrorArgument);
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    ASSERT_EQ(LinkerContextInit(&context, kLinkerApiVersion, kLinkerEngineIdentifier), kOk);
    ASSERT_EQ(LinkerHandleInit(&handle, context), kOk);
    const std::vector<uint8_t> package = PicturePackage();
    ASSERT_EQ(LinkerHandlePushAssemblyMemory(handle, package.data(), (uint32_t)package.size()), kOk);
    const int32_t value[4] = {1, 0, 0, 0};
    EXPECT_EQ(LinkerHandleConstifyInput(handle, kPictureInput, value), kErrorUnsupported);
    LinkerHandleRelease(handle);
    LinkerContextRelease(context);
    gImageCalls = nullptr;
}

TEST(SubstanceKit, DamagedPackagesAndLinkedDataAreRefusedWithoutReadingPastThem)
{
    using namespace PackageFormat;
    const std::vector<uint8_t> good = TilesPackage();
    std::vector<Graph> graphs;
    ASSERT_TRUE(ReadPackage(good.data(), good.size(), graphs));
    // Tries every shorter length, including 0. The buffer itself keeps its full length, so the
    // reader has to go by the size it is given.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(ReadPackage(good.data(), cut, graphs)) << cut;

    // Breaks one rule of the model and leaves the rest well formed: the good package is read,
    // changed and written again, so lengths and counts still agree with the contents. The
    // parameter is `auto` because each case passes a lambda of its own type.
    auto damaged = [&](auto change) {
        std::vector<Graph> copy;
        ReadPackage(good.data(), good.size(), copy);
        change(copy);
        return WritePackage(copy);
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> badMagic = good;
    // These three are changed as raw bytes because they concern the framing around the graphs,
    // which the model does not hold.
    badMagic[0] ^= 1;
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> hugeCount = good;
    hugeCount[8] = 0xFF;
    const Case cases[] = {
        {"magic", badMagic},
        {"trailing bytes", trailing},
        {"a graph count past the limit", hugeCount},
        {"no graphs", WritePackage({})},
        {"a source after its node", damaged([](std::vector<Graph>& g) { g[0].nodes[3].sources[1] = 5; })},
        {"a source naming itself", damaged([](std::vector<Graph>& g) { g[0].nodes[3].sources[0] = 3; })},
        {"an unknown node kind", damaged([](std::vector<Graph>& g) { g[0].nodes[0].kind = 99; })},
        {"a checker of 0 squares", damaged([](std::vector<Graph>& g) { g[0].nodes[0].params[2] = 0; })},
        {"levels the wrong way", damaged([](std::vector<Graph>& g) {
             // Low 200 above high 100, with a source that exists, so the order of the levels is
             // the one thing to refuse. The node is added at the end and leaves the other nodes'
             // indices as they were.
             Node levels;
             levels.kind = kLevels;
             levels.params[0] = 200;
             levels.params[1] = 100;
             levels.sources[0] = 0;
             g[0].nodes.push_back(levels);
         })},
        {"an output past the nodes", damaged([](std::vector<Graph>& g) { g[0].outputs[0].node = 99; })},
        {"a UID twice", damaged([](std::vector<Graph>& g) { g[0].outputs[1].uid = g[0].inputs[0].uid; })},
        {"a UID of 0", damaged([](std::vector<Graph>& g) { g[0].inputs[0].uid = 0; })},
        {"an unknown input type", damaged([](std::vector<Graph>& g) { g[0].inputs[0].type = 6; })},
        {"a bound input of another type", damaged([](std::vector<Graph>& g) { g[0].nodes[2].params[1] = kMixInput; })},
        {"a bound input that is missing", damaged([](std::vector<Graph>& g) { g[0].nodes[4].params[2] = 77; })},
        {"a graph without outputs", damaged([](std::vector<Graph>& g) { g[0].outputs.clear(); })},
        {"an image node on a float input", damaged([](std::vector<Graph>& g) { g[0].nodes.push_back(ImageNode(kMixInput)); })},
        {"an image node on a missing input", damaged([](std::vector<Graph>& g) { g[0].nodes.push_back(ImageNode(77)); })},
        {"an image node without an input", damaged([](std::vector<Graph>& g) { g[0].nodes.push_back(ImageNode(0)); })},
        {"an image node asking past 1024 texels", damaged([](std::vector<Graph>& g) {
             // The node needs an image input to be valid otherwise, and the tiles package has
             // none. 1025 is one past the limit and the height of 4 is within it, so a check on
             // either side alone must catch it.
             g[0].inputs.push_back(Input{150, kInputTypeImage, "picture"});
             g[0].nodes.push_back(ImageNode(150, 1025, 4));
         })},
        {"an image node with a source", damaged([](std::vector<Graph>& g) {
             g[0].inputs.push_back(Input{150, kInputTypeImage, "picture"});
             g[0].nodes.push_back(ImageNode(150));
             // Index 0 is an existing earlier node, which would do as a source elsewhere; it is
             // refused because of the kind of this node.
             g[0].nodes.back().sources[0] = 0;
         })},
    };
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    ASSERT_EQ(LinkerContextInit(&context, kLinkerApiVersion, kLinkerEngineIdentifier), kOk);
    ASSERT_EQ(LinkerHandleInit(&handle, context), kOk);
    // One handle takes all the bad packages in turn, and the reader and the linker must agree on
    // each of them.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadPackage(c.bytes.data(), c.bytes.size(), graphs));
        EXPECT_EQ(LinkerHandlePushAssemblyMemory(handle, c.bytes.data(), (uint32_t)c.bytes.size()), kErrorInvalidData);
    }
    LinkerHandleRelease(handle);
    LinkerContextRelease(context);

    // Linked data: every cut, a flipped byte anywhere refused or read whole,
    // and an unaligned block.
    LinkRun run(good, {Straight(kNoiseOutput)});
    ASSERT_EQ(run.result, kOk);
    Collected collected;
    EngineContext* engineContext = EngineContextCreate(CollectingCallbacks(collected));
    // Aligned, so the refusals in the loop below come from the missing bytes and not from the
    // address.
    std::vector<uint64_t> aligned = run.AlignedCopy();
    for (uint32_t cut = 0; cut < run.size; ++cut)
    {
        EngineHandle* engine = nullptr;
        EXPECT_EQ(HandleInit(&engine, engineContext, aligned.data(), cut, nullptr), kErrorInvalidData) << cut;
        // A refused block leaves no handle behind, so there is nothing to release in this loop.
        EXPECT_EQ(engine, nullptr);
    }
    for (uint32_t at = 0; at < run.size; ++at)
    {
        std::vector<uint64_t> flipped = aligned;
        // Some bytes hold plain values, such as a colour, and a change there still gives a valid
        // block. That is why this loop accepts either result from HandleInit.
        reinterpret_cast<uint8_t*>(flipped.data())[at] ^= 0x80;
        EngineHandle* engine = nullptr;
        if (HandleInit(&engine, engineContext, flipped.data(), run.size, nullptr) == kOk)
        {
            OutputDesc output;
            if (HandleGetOutputDesc(engine, 0, &output) == kOk)
                HandlePushOutputs(engine, kPushOutputsByUID, &output.uid, 1, nullptr);
            // The return codes are ignored on purpose: a changed block may load and still be
            // refused later. What matters is that describing, pushing and computing all get
            // through it without a crash.
            HandleStart(engine, 0);
            HandleRelease(engine);
        }
    }
    // Drops whatever the changed blocks delivered.
    collected.Clear();
    EngineHandle* engine = nullptr;
    // One word more than the copy needs, which leaves room to move the block up by a byte.
    std::vector<uint64_t> shifted(aligned.size() + 1);
    uint8_t* unaligned = reinterpret_cast<uint8_t*>(shifted.data()) + 1;
    std::memcpy(unaligned, run.bytes, run.size);
    // The contents are good, so the code is the one for a bad argument and not the one for bad
    // data.
    EXPECT_EQ(HandleInit(&engine, engineContext, unaligned, run.size, nullptr), kErrorArgument) << "not 8-byte aligned";
    HandleRelease(engine);
    EngineContextRelease(engineContext);
}
