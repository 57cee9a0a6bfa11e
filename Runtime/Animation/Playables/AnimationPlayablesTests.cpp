// The mixer, the layer mixer and the pose playable over fixed nodes that
// write known values: blends by weight, the pass-through and empty paths,
// layers by their infos and masks, pass-through playables, the rebind flag,
// capture and replay of a pose, the nodes' managed classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Playables/Testing/PlayableTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "ScriptingAPI/ManagedPlayables.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

using namespace playabletest;

// Fixture for the playable tests. It replaces the global scheduler around each test, so nothing
// registered there carries over, and supplies two nodes whose written values overlap in part:
// float 0 and the integer come from both, float 1 from B alone, the position from A alone.
class Animation_Playables : public cliptest::ClipTest
{
protected:
    void SetUp() override
    {
        ClipTest::SetUp();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
    }
    void TearDown() override
    {
        // The base class tears down first, while the scheduler the test used still exists.
        ClipTest::TearDown();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
    }

    // Two floats, one integer, one position; defaults float 2 and 10,
    // integer 5, position (1, 1, 1).
    static Layout Values()
    {
        // The small layout lets every expected value be worked out by hand.
        Layout layout;
        layout.positions = 1;
        layout.floats = 2;
        layout.integers = 1;
        return layout;
    }
    static void SetDefaults(TreeWorld& world)
    {
        // The defaults differ from what A and B write, so a result shows whether a default took
        // part in the blend.
        world.defaults->m_FloatValues[0] = 2.0f;
        world.defaults->m_FloatValues[1] = 10.0f;
        world.defaults->m_IntValues[0] = 5;
        world.defaults->m_PositionValues[0] = motari::math::float3{1.0f, 1.0f, 1.0f, 0.0f};
    }
    // A writes float 0 = 4, the integer 7 and the position (3, 3, 3); B
    // writes float 0 = 8, float 1 = 20 and the integer 9.
    static FixedPlayable* NodeA(TreeWorld& world)
    {
        FixedPlayable* a = world.Node<FixedPlayable>();
        // Float 1 is left unset, so its mask byte stays 0 when A is the sole contributor.
        a->Hold(world);
        a->SetFloat(0, 4.0f);
        a->SetInt(0, 7);
        a->SetPosition(0, 3.0f, 3.0f, 3.0f);
        return a;
    }
    static FixedPlayable* NodeB(TreeWorld& world)
    {
        FixedPlayable* b = world.Node<FixedPlayable>();
        b->Hold(world);
        // No position is set here: a blend with A must fill B's share from the default.
        b->SetFloat(0, 8.0f);
        b->SetFloat(1, 20.0f);
        b->SetInt(0, 9);
        return b;
    }
};

TEST_F(Animation_Playables, MixerBlendsItsPositiveInputsByWeight)
{
    // One row gives the input weights and the expected output. A written flag of 0 means the value
    // itself is not compared, just its mask byte.
    struct Case
    {
        const char* name;
        std::vector<float> weights;  // input 0 is A, input 1 is B
        bool additive;
        float float0;
        uint8_t float0Written;
        float float1;
        uint8_t float1Written;
        int32_t integer;
        float positionX;
        int evaluationsOfB;
    };
    // In the first row float 0 is 0.3 * 4 + 0.7 * 8 = 6.8 and float 1 is 0.3 * 10 + 0.7 * 20 = 17.
    // Position x is 0.3 * 3 + 0.7 * 1 = 1.6, since B wrote none. The integer is not blended: it
    // comes from B, the heavier input. At 0.5 alone, float 0 is 0.5 * 4 + 0.5 * 2 = 3, while
    // additive gives 0.5 * 4 = 2 with no default added.
    const Case cases[] = {
        // 0.3 a + 0.7 b; a value only B wrote gets the default for the missing 0.3.
        {"0.3 and 0.7", {0.3f, 0.7f}, false, 6.8f, 1, 17.0f, 1, 9, 0.9f + 0.7f, 1},
        // The default makes up the other half; the integer takes the input's value.
        {"one input at 0.5", {0.5f}, false, 3.0f, 1, 10.0f, 0, 7, 2.0f, 0},
        {"one additive input at 0.5", {0.5f}, true, 2.0f, 1, 10.0f, 0, 7, 1.5f, 0},
        // Exactly 1.0 passes the input straight through; 0.999 blends.
        {"one input at 1.0", {1.0f}, false, 4.0f, 1, 10.0f, 0, 7, 3.0f, 0},
        {"one input at 0.999", {0.999f}, false, 0.999f * 4.0f + 0.001f * 2.0f, 1, 10.0f, 0, 7,
         0.999f * 3.0f + 0.001f * 1.0f, 0},
        {"1.0 beside a zero weight", {1.0f, 0.0f}, false, 4.0f, 1, 10.0f, 0, 7, 3.0f, 0},
    };
    for (const Case& c : cases)
    {
        // A new tree for each row starts the evaluation counts and the output afresh.
        TreeWorld world(Values(), 0);
        SetDefaults(world);
        AnimationMixerPlayable* mixer = world.Node<AnimationMixerPlayable>();
        FixedPlayable* a = NodeA(world);
        // B exists even in rows that do not connect it, so its count can be checked as 0 there.
        FixedPlayable* b = NodeB(world);
        TreeWorld::Input(mixer, a, c.weights[0]);
        if (c.weights.size() > 1)
            TreeWorld::Input(mixer, b, c.weights[1]);
        // The output starts with the defaults so untouched values show.
        CopyValueArray(*world.defaults, *world.output->values);
        EvaluationInput input;
        // The additive flag travels down with the evaluation input; it is not a setting of the
        // mixer.
        input.additive = c.additive;
        world.Evaluate(mixer, input);

        const ValueArray& out = *world.output->values;
        const ValueArrayMask& mask = *world.output->mask;
        EXPECT_NEAR(c.float0, out.m_FloatValues[0], 1e-5f) << c.name;
        EXPECT_EQ(c.float0Written, mask.m_FloatValues[0]) << c.name;
        // A value that nobody wrote has no promised content, so the mask byte alone decides.
        if (c.float1Written)
        {
            EXPECT_NEAR(c.float1, out.m_FloatValues[1], 1e-5f) << c.name;
        }
        EXPECT_EQ(c.float1Written, mask.m_FloatValues[1]) << c.name;
        EXPECT_EQ(c.integer, out.m_IntValues[0]) << c.name;
        if (c.positionX != 0.0f)
        {
            EXPECT_NEAR(c.positionX, out.m_PositionValues[0].x, 1e-5f) << c.name;
        }
        // A has a positive weight in every row, so it runs exactly once, whether it is blended or
        // passed through.
        EXPECT_EQ(1, a->evaluations) << c.name;
        // An input at weight 0 is not evaluated at all: B runs in the first row alone.
        EXPECT_EQ(c.evaluationsOfB, b->evaluations) << c.name;
    }
}

TEST_F(Animation_Playables, MixerWithoutAPositiveInputWritesNothingAndResetsTheMotion)
{
    // The output needs a root motion record here, because the test checks that the mixer resets
    // it.
    TreeWorld world(Values(), 0, true);
    AnimationMixerPlayable* mixer = world.Node<AnimationMixerPlayable>();
    FixedPlayable* a = NodeA(world);
    TreeWorld::Input(mixer, a, 0.0f);
    // Mask and motion are seeded with non-zero values, so the zeros below can come from the mixer
    // alone and not from an untouched output.
    FillValueArrayMask(*world.output->mask, 1);
    world.output->rootMotion->deltaTime = 3.0f;
    world.output->rootMotion->motionX.t.x = 5.0f;
    world.Evaluate(mixer);

    // The input is connected but has weight 0, which counts the same as having no input.
    EXPECT_EQ(0, a->evaluations);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(0, world.output->mask->m_FloatValues[i]);
    EXPECT_EQ(0, world.output->mask->m_IntValues[0]);
    EXPECT_EQ(0, world.output->mask->m_PositionValues[0]);
    EXPECT_EQ(0.0f, world.output->rootMotion->deltaTime);
    EXPECT_EQ(0.0f, world.output->rootMotion->motionX.t.x);
}

// Evaluate returns the foot IK flag, so the root's return value shows what came up from the
// inputs.
TEST_F(Animation_Playables, MixerOrsTheFootIKOfItsInputs)
{
    TreeWorld world(Values(), 0);
    AnimationMixerPlayable* mixer = world.Node<AnimationMixerPlayable>();
    FixedPlayable* a = NodeA(world);
    FixedPlayable* b = NodeB(world);
    b->footIK = true;
    TreeWorld::Input(mixer, a, 0.5f);
    TreeWorld::Input(mixer, b, 0.5f);
    EXPECT_TRUE(world.Evaluate(mixer));
    // Evaluating the same tree again shows that the flag is worked out on each evaluation and does
    // not stick.
    b->footIK = false;
    EXPECT_FALSE(world.Evaluate(mixer));
}

TEST_F(Animation_Playables, LayerMixerStacksLayersByTheirInfosAndMasks)
{
    // Weights are given in port order, and their number is the number of layers connected. The
    // written flags are the expected mask bytes.
    struct Case
    {
        const char* name;
        std::vector<float> weights;  // layer 0 is A, layer 1 is B
        bool secondAdditive;
        bool maskFloat0;  // layer 0 (one layer) or 1 (two) leaves float 0 out
        float float0;
        uint8_t float0Written;
        float float1;
        uint8_t float1Written;
        uint8_t positionWritten;
    };
    // Override at 0.5 moves float 0 halfway from 4 to 8, giving 6, and float 1 halfway from its
    // default 10 to 20, giving 15. Additive at 0.5 adds half of B's value instead: 4 + 0.5 * 8 = 8
    // and 10 + 0.5 * 20 = 20. With the second layer alone weighted, the position stays unwritten,
    // because A is not evaluated and B has none.
    const Case cases[] = {
        // One layer: the port weight is not consulted and the mask is ANDed,
        // never inverted.
        {"one layer at weight 0", {0.0f}, false, false, 4.0f, 1, 0.0f, 0, 1},
        {"one layer under a value mask", {1.0f}, false, true, 4.0f, 0, 0.0f, 0, 1},
        // Only the second weighted: the first adds nothing, what neither
        // wrote stays unwritten.
        {"only the second layer weighted", {0.0f, 1.0f}, false, false, 8.0f, 1, 20.0f, 1, 0},
        // Override at 0.5 from the layer below, or from the default where
        // no layer below wrote.
        {"override at 0.5", {1.0f, 0.5f}, false, false, 6.0f, 1, 15.0f, 1, 1},
        {"additive at 0.5", {1.0f, 0.5f}, true, false, 8.0f, 1, 20.0f, 1, 1},
        {"second layer's mask leaves float 0 out", {1.0f, 1.0f}, false, true, 4.0f, 1, 20.0f, 1, 1},
        {"no layers", {}, false, false, 0.0f, 0, 0.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        TreeWorld world(Values(), 0);
        SetDefaults(world);
        AnimationLayerMixerPlayable* layers = world.Node<AnimationLayerMixerPlayable>();
        FixedPlayable* a = NodeA(world);
        FixedPlayable* b = NodeB(world);
        if (!c.weights.empty())
            TreeWorld::Input(layers, a, c.weights[0]);
        if (c.weights.size() > 1)
            TreeWorld::Input(layers, b, c.weights[1]);
        ValueArrayMask* mask = CreateValueArrayMask(*world.layout, world.allocator);
        // The mask lets everything through except float 0.
        FillValueArrayMask(*mask, 1);
        mask->m_FloatValues[0] = 0;
        // The mask goes to the topmost layer. The row without layers must keep maskFloat0 false,
        // as the index would be -1 there.
        if (c.maskFloat0)
            layers->GetLayerInfo(layers->GetInputCount() - 1).valueMask = mask;
        if (c.weights.size() > 1)
            layers->GetLayerInfo(1).additive = c.secondAdditive;
        // The layer states are allocated once the inputs are connected, and the evaluation needs
        // them.
        world.AllocateTree(layers);
        world.Evaluate(layers);

        const ValueArray& out = *world.output->values;
        const ValueArrayMask& written = *world.output->mask;
        EXPECT_EQ(c.float0Written, written.m_FloatValues[0]) << c.name;
        // With a single layer the value is checked even when masked: the mask clears the written
        // byte, but A's 4 still reaches the output array.
        if (c.float0Written || c.weights.size() == 1)
        {
            EXPECT_NEAR(c.float0, out.m_FloatValues[0], 1e-5f) << c.name;
        }
        EXPECT_EQ(c.float1Written, written.m_FloatValues[1]) << c.name;
        if (c.float1Written)
        {
            EXPECT_NEAR(c.float1, out.m_FloatValues[1], 1e-5f) << c.name;
        }
        EXPECT_EQ(c.positionWritten, written.m_PositionValues[0]) << c.name;
        if (c.weights.size() > 1)
        {
            // A layer at weight 0 is skipped, just like a mixer input at weight 0.
            EXPECT_EQ(c.weights[0] > 0.0f ? 1 : 0, a->evaluations) << c.name;
            // Every layer reads layer 0's state as the values below it.
            EXPECT_EQ(layers->GetLayerState(0)->values, b->seenLayerValues) << c.name;
            // The additive setting of the layer info reaches the input through its evaluation
            // input.
            EXPECT_EQ(c.secondAdditive, b->seenAdditive) << c.name;
        }
        // The test owns the mask. It is released after the last evaluation that reads it and while
        // the world's allocator still exists.
        DestroyValueArrayMask(mask, world.allocator);
    }
}

// Even with one layer the mixer keeps a state of its own beside the output, which its input can
// read during evaluation.
TEST_F(Animation_Playables, OneLayerKeepsACopyOfItsOutputAsTheLayerState)
{
    TreeWorld world(Values(), 0);
    SetDefaults(world);
    AnimationLayerMixerPlayable* layers = world.Node<AnimationLayerMixerPlayable>();
    FixedPlayable* a = NodeA(world);
    TreeWorld::Input(layers, a, 1.0f);
    world.AllocateTree(layers);
    // The layer state starts as the defaults and is what the input reads.
    const PlayableOutputState* state = layers->GetLayerState(0);
    ASSERT_NE(nullptr, state);
    // Float 0 still has its default 2, as nothing has been evaluated yet.
    EXPECT_EQ(2.0f, state->values->m_FloatValues[0]);
    world.Evaluate(layers);
    // Compares pointers: the input was handed the layer state's own array, not a copy of it.
    EXPECT_EQ(state->values, a->seenLayerValues);
    // After the evaluation the state has A's result, 4 in place of the default 2, and its mask
    // byte is set.
    EXPECT_EQ(4.0f, state->values->m_FloatValues[0]);
    EXPECT_EQ(1, state->mask->m_FloatValues[0]);
}

TEST_F(Animation_Playables, InputsAreFoundThroughPassThroughPlayablesAndEmptyPortsYieldNothing)
{
    // Two plain playables are made outside the world, one to stand between mixer and input and one
    // that leads to no animation node.
    Playable* passThrough = QUARN_NEW(Playable, kMemDirector)(3);
    Playable* plain = QUARN_NEW(Playable, kMemDirector)(0);
    {
        // The inner scope destroys the mixer before the plain nodes connected to it are deleted.
        TreeWorld world(Values(), 0);
        SetDefaults(world);
        AnimationMixerPlayable* mixer = world.Node<AnimationMixerPlayable>();
        FixedPlayable* a = NodeA(world);
        // mixer <- pass-through <- A; an empty port; a plain engine node.
        Playable::Connect(a, passThrough, 0, -1);
        TreeWorld::Input(mixer, passThrough, 1.0f);
        mixer->SetInputConnection(nullptr, -1, nullptr);
        // The plain node takes part at weight 0, so the blend consists of A alone.
        TreeWorld::Input(mixer, plain, 0.0f);

        // Port 0 looks through the plain node and finds A. Port 1 is empty, port 2 has a node but
        // no animation playable behind it, and 3 and -1 are outside the ports. All of these but
        // the first yield null instead of failing.
        EXPECT_EQ(a, mixer->FindAnimationInput(0));
        EXPECT_EQ(nullptr, mixer->FindAnimationInput(1));
        EXPECT_EQ(nullptr, mixer->FindAnimationInput(2));
        EXPECT_EQ(nullptr, mixer->FindAnimationInput(3));
        EXPECT_EQ(nullptr, mixer->FindAnimationInput(-1));
        world.Evaluate(mixer);
        // Evaluation follows the same route through the plain node, and weight 1 passes A's 4 on
        // unchanged.
        EXPECT_EQ(1, a->evaluations);
        EXPECT_EQ(4.0f, world.output->values->m_FloatValues[0]);
    }
    QUARN_DELETE(plain, kMemDirector);
    QUARN_DELETE(passThrough, kMemDirector);
}

TEST_F(Animation_Playables, ConnectingMarksTheTopologyAndNeedsRebindAsksEveryInput)
{
    TreeWorld world(Values(), 0);
    AnimationMixerPlayable* root = world.Node<AnimationMixerPlayable>();
    AnimationMixerPlayable* child = world.Node<AnimationMixerPlayable>();
    FixedPlayable* a = NodeA(world);
    FixedPlayable* b = NodeB(world);
    // A fresh node asks for no rebind; the flag is raised by connecting.
    EXPECT_FALSE(root->NeedsRebind());
    TreeWorld::Input(root, child, 1.0f);
    EXPECT_TRUE(root->HasTopologyChanged());
    // A refused connection (a port that does not exist) marks it too.
    {
        // Captures what the refused connection logs, so the expected message stays out of the
        // test's output.
        LogCapture quiet;
        EXPECT_FALSE(Playable::Connect(a, root, 0, 7));
    }
    // Preparing clears the mark, which makes the next expectations depend on the next connection
    // alone.
    root->PrepareEvaluation(world.constant, nullptr);
    EXPECT_FALSE(root->NeedsRebind());

    // The change is made one level below the root. The root's own mark stays clear, yet
    // NeedsRebind is true because it also asks the inputs.
    TreeWorld::Input(child, b, 1.0f);
    EXPECT_FALSE(root->HasTopologyChanged());
    EXPECT_TRUE(root->NeedsRebind());
    // Preparing the root passes down to its inputs, so the child's mark is cleared as well.
    root->PrepareEvaluation(world.constant, nullptr);
    EXPECT_FALSE(child->HasTopologyChanged());
    EXPECT_FALSE(root->NeedsRebind());
}

// A capture is a one-time request: the next PrepareEvaluation copies the layer state and clears
// the request, and later evaluations replay the copy until another is asked for.
TEST_F(Animation_Playables, PosePlayableCapturesOnRequestAndReplaysItsState)
{
    TreeWorld world(Values(), 0);
    SetDefaults(world);
    AnimationPosePlayable* pose = world.Node<AnimationPosePlayable>();
    // The pose's own state, which holds the captured values, exists from this call on.
    pose->AllocateMemory(world.constant);
    ASSERT_NE(nullptr, pose->GetState());
    EXPECT_TRUE(pose->IsMemoryAllocated());

    // A stand-alone state plays the layer to capture from. With these flags it has values and a
    // mask but no motion or poses.
    PlayableOutputState* layer = CreateOutputState(*world.layout, false, false, true, world.allocator);
    FillValueArrayMask(*layer->mask, 0);
    layer->values->m_FloatValues[1] = 33.0f;
    // Float 1 is the sole value marked as written, so the replay must show a mask byte of 1 for it
    // and 0 for float 0.
    layer->mask->m_FloatValues[1] = 1;

    // Without the request nothing is taken.
    pose->PrepareEvaluation(world.constant, layer);
    world.Evaluate(pose);
    EXPECT_EQ(0, world.output->mask->m_FloatValues[1]);

    pose->SetCapture(true);
    pose->PrepareEvaluation(world.constant, layer);
    // The request is used up by the capture, so the next preparation does not take the layer
    // again.
    EXPECT_FALSE(pose->GetCapture());
    layer->values->m_FloatValues[1] = -1.0f;  // later changes do not reach the capture
    // Two frames with the layer now at -1 show that the replay neither captures again nor uses up
    // its state: both give 33.
    for (int frame = 0; frame < 2; ++frame)
    {
        pose->PrepareEvaluation(world.constant, layer);
        world.Evaluate(pose);
        EXPECT_EQ(33.0f, world.output->values->m_FloatValues[1]);
        EXPECT_EQ(1, world.output->mask->m_FloatValues[1]);
        EXPECT_EQ(0, world.output->mask->m_FloatValues[0]);
    }

    // OnDestroy frees the state and clears the allocated flag.
    pose->Destroy();
    EXPECT_EQ(nullptr, pose->GetState());
    EXPECT_FALSE(pose->IsMemoryAllocated());
    // The layer state belongs to the test; the pose copied from it and did not take it over.
    DestroyOutputState(layer, world.allocator);
}

TEST_F(Animation_Playables, OutputStatesHoldTheRecordsTheirFlagsAskFor)
{
    motari::memory::MotariAllocator allocator(kMemAnimation);
    ValueArrayConstant* layout = MakeLayout(Values(), allocator);
    struct Case
    {
        // The first three fields are the flags passed in, the last three tell which records must
        // exist.
        bool rootMotion, humanoid, noSecondPose;
        bool motion, pose, second;
    };
    const Case cases[] = {
        {false, false, false, false, false, false}, {true, false, false, true, false, false},
        {false, true, false, true, true, true},     {false, true, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        PlayableOutputState* state = CreateOutputState(*layout, c.rootMotion, c.humanoid, c.noSecondPose, allocator);
        ASSERT_NE(nullptr, state);
        EXPECT_NE(nullptr, state->values);
        EXPECT_NE(nullptr, state->mask);
        EXPECT_EQ(c.motion, state->rootMotion != nullptr);
        EXPECT_EQ(c.pose, state->humanPose != nullptr);
        EXPECT_EQ(c.second, state->secondHumanPose != nullptr);
        if (state->rootMotion != nullptr)
        {
            // New motion records start as identity transforms: rotation w and scale x are 1.
            // Zeroed memory alone would fail here.
            EXPECT_EQ(1.0f, state->rootMotion->motionX.q.w);
            EXPECT_EQ(1.0f, state->rootMotion->targetX.s.x);
            EXPECT_EQ(0.0f, state->rootMotion->gravityWeight);
        }
        // One call frees a state whichever of the optional records it has.
        DestroyOutputState(state, allocator);
    }
    // The states were built from this layout, so it is released after the last of them.
    DestroyValueArrayConstant(layout, allocator);
}

TEST_F(Animation_Playables, NodesKeepTheirLockWords)
{
    TreeWorld world(Values(), 0);
    EXPECT_EQ(0u, world.Node<AnimationMixerPlayable>()->GetLockFlags());
    EXPECT_EQ(0u, world.Node<AnimationLayerMixerPlayable>()->GetLockFlags());
    EXPECT_EQ(0u, world.Node<AnimationPosePlayable>()->GetLockFlags());
    // The clip playable is the exception: it is created with its inputs locked, while the other
    // three start with no lock.
    EXPECT_EQ(static_cast<uint32_t>(kPlayableInputsLocked), world.Node<AnimationClipPlayable>()->GetLockFlags());
}

TEST_F(Animation_Playables, NodesAnswerAsTheirManagedClassesOfTheDirectorNamespace)
{
    // The managed classes are looked up in the engine assembly, so it must be loaded before any of
    // them is asked for.
    ManagedImage* engine = LoadQuarnEngineForTests();
    ASSERT_NE(nullptr, engine);
    // The scripting manager's assembly list, as the player has it.
    std::vector<ManagedImage*> previous;
    // The global image list is saved here and put back at the end, so other tests see the list
    // they expect.
    for (int i = 0; i < GetManagedAssemblyImageCount(); ++i)
        previous.push_back(GetManagedAssemblyImage(i));
    SetManagedAssemblyImages(&engine, 1);
    namespace director = QuarnEngine::Experimental::Director;
    TreeWorld world(Values(), 0);
    // The common base class, which serves both as a check for every node and as the pose node's
    // answer.
    ManagedClass* animation = mr::ClassOf<director::AnimationPlayable>();
    struct Case
    {
        AnimationPlayable* node;
        ManagedClass* klass;
    };
    const Case cases[] = {
        {world.Node<AnimationMixerPlayable>(), mr::ClassOf<director::AnimationMixerPlayable>()},
        {world.Node<AnimationLayerMixerPlayable>(), mr::ClassOf<director::AnimationLayerMixerPlayable>()},
        {world.Node<AnimationClipPlayable>(), mr::ClassOf<director::AnimationClipPlayable>()},
        // The pose node has no class of its own.
        {world.Node<AnimationPosePlayable>(), animation},
    };
    for (const Case& c : cases)
    {
        // A failed lookup must stop the test here, or a null class could match a null answer.
        ASSERT_NE(nullptr, c.klass);
        EXPECT_EQ(c.klass, c.node->GetScriptClass());
        EXPECT_TRUE(c.node->IsOfClass(c.klass));
        EXPECT_TRUE(c.node->IsOfClass(animation));
        // The negative check shows that IsOfClass does not simply accept every director class.
        EXPECT_FALSE(c.node->IsOfClass(mr::ClassOf<director::GenericMixerPlayable>()));
        // The boxed handle a script's cast gets.
        ManagedObject* cast = c.node->CastTo(c.klass);
        ASSERT_NE(nullptr, cast);
        // The cast yields a boxed struct, so it is unboxed before its fields can be compared.
        const director::Playable handle = *static_cast<const director::Playable*>(mr::ObjectUnbox(cast));
        // Handle and node must agree on both the pointer and the version.
        EXPECT_EQ(static_cast<void*>(c.node->GetHandleNode()), handle.m_Handle);
        EXPECT_EQ(c.node->GetHandle().version, handle.m_Version);
    }
    SetManagedAssemblyImages(previous.data(), static_cast<int>(previous.size()));
}

namespace
{
// Counts the blocks it has handed out and not yet taken back.
class CountingAllocator : public motari::memory::Allocator
{
public:
    // The base class and the two calls below use the same memory label.
    CountingAllocator() : motari::memory::Allocator(kMemAnimation) {}
    void* Allocate(size_t size, size_t alignment) override
    {
        ++live;
        return MallocLabeled(size, alignment, kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    }
    void Deallocate(void* p) override
    {
        // Freeing null is allowed and must not lower the count, as no block was handed out for it.
        if (p == nullptr)
            return;
        --live;
        FreeLabeled(p, kMemAnimation);
    }
    // Back at 0 once every block has been returned; a leak leaves it positive.
    int live = 0;
};
}  // namespace

TEST_F(Animation_Playables, ClipsAreCollectedInPortOrderAndDestroyRecursiveReturnsEveryNode)
{
    CountingAllocator counting;
    AnimationClip* first = MakeClip();
    AnimationClip* second = MakeClip();
    // The nodes come from the counting allocator and not from a TreeWorld, so the count covers
    // them alone.
    AnimationMixerPlayable* root = NewAnimationPlayable<AnimationMixerPlayable>(counting);
    AnimationLayerMixerPlayable* layers = NewAnimationPlayable<AnimationLayerMixerPlayable>(counting);
    AnimationClipPlayable* a = NewAnimationPlayable<AnimationClipPlayable>(counting);
    AnimationClipPlayable* b = NewAnimationPlayable<AnimationClipPlayable>(counting);
    a->SetClip(first);
    b->SetClip(second);
    TreeWorld::Input(root, layers, 1.0f);
    // The clip under the layer mixer is the one made second, and it hangs below the root's port 0.
    // Creation order and port order therefore differ, and the result tells them apart.
    TreeWorld::Input(layers, b, 1.0f);
    TreeWorld::Input(root, a, 0.0f);
    // One block per node: connecting and setting clips took nothing more from this allocator.
    EXPECT_EQ(4, counting.live);

    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    root->CollectAnimationClips(clips);
    ASSERT_EQ(2u, clips.size());
    // The walk goes down port 0 before it turns to port 1, so second comes before first. The
    // weight plays no part: a is connected at 0 and its clip is still collected.
    EXPECT_EQ(second, clips[0]);
    EXPECT_EQ(first, clips[1]);
    EXPECT_EQ(first, a->GetSourceAsset());
    // A mixer has no asset of its own, even with clips below it.
    EXPECT_EQ(nullptr, root->GetSourceAsset());

    // Destroying from the root reaches the nested layer mixer and both clip playables, so all four
    // blocks come back.
    root->DestroyRecursive(counting);
    EXPECT_EQ(0, counting.live);
}

TEST_F(Animation_Playables, HumanPosesBlendByWeightAndLayersDropTheHandsTheAvatarLacks)
{
    // The human pose has to be asked for when the world is made, as the nodes' states and the
    // output are read through it below.
    TreeWorld world(Values(), 0, false, true);
    FixedPlayable* a = NodeA(world);
    FixedPlayable* b = NodeB(world);
    a->state->humanPose->m_DoFArray[0] = 1.0f;
    b->state->humanPose->m_DoFArray[0] = 3.0f;
    b->state->humanPose->m_LeftHandPose.m_DoFArray[0] = 5.0f;

    AnimationMixerPlayable* mixer = world.Node<AnimationMixerPlayable>();
    TreeWorld::Input(mixer, a, 0.25f);
    TreeWorld::Input(mixer, b, 0.75f);
    world.Evaluate(mixer);
    // 0.25 * 1 + 0.75 * 3 = 2.5.
    EXPECT_NEAR(2.5f, world.output->humanPose->m_DoFArray[0], 1e-5f);

    // A layer over a base layer, without an avatar that has hands: the
    // body muscle comes through, the finger muscles do not.
    AnimationLayerMixerPlayable* layers = world.Node<AnimationLayerMixerPlayable>();
    // New nodes are used for the layers, so the poses set for the mixer do not mix in.
    FixedPlayable* base = NodeA(world);
    FixedPlayable* top = NodeB(world);
    top->state->humanPose->m_DoFArray[0] = 4.0f;
    top->state->humanPose->m_LeftHandPose.m_DoFArray[0] = 5.0f;
    TreeWorld::Input(layers, base, 1.0f);
    TreeWorld::Input(layers, top, 1.0f);
    world.AllocateTree(layers);
    world.Evaluate(layers);
    // The top layer at weight 1 overrides whatever lies below, so its 4 arrives whole; the
    // output's 2.5 from the mixer is replaced.
    EXPECT_NEAR(4.0f, world.output->humanPose->m_DoFArray[0], 1e-5f);
    // The top layer's finger value of 5 must not get through, although its body muscle did.
    EXPECT_EQ(0.0f, world.output->humanPose->m_LeftHandPose.m_DoFArray[0]);
}
