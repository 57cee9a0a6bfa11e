// The playable handles of "QuarnEngine.Experimental.Director" from a script's
// side, through the managed wrappers, over the engine's director: a mixer
// graph with its weights and handles, destruction with handles that turn
// invalid (the destroyed node's at once, its subtree's at the next phase run),
// each node freed where it came from, the lock flags' refusals and casts from
// a bare record address.
#include "Runtime/ScriptingAPI/DirectorBindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlayableHandles.h"
#include "Runtime/Animation/Playables/AnimationPlayable.h"
#include "Runtime/Core/Memory/CountingTestAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedPlayables.h"

namespace director = QuarnEngine::Experimental::Director;

namespace
{
// Folds the outcome into one string, class name and message or "nothing", so a single comparison
// covers the exception's type, its text and its absence.
std::string DirectorRaisedText(const std::function<void()>& body)
{
    ManagedObject* exception = mrtest::RaisedBy(body);
    return exception != nullptr ? mrtest::ClassNameOf(exception) + ": " + mrtest::MessageOf(exception) : "nothing";
}

// Goes straight through the record without comparing versions, so it is meant for handles whose
// node is still alive.
Playable* DirectorNodeOf(const director::Playable& handle)
{
    return static_cast<HandleNode*>(handle.m_Handle)->node;
}

using ScriptingAPI_Director = apitest::ScriptingAPITest;
}  // namespace

// Builds one mixer with two inputs and follows it through weights, neighbours, play state, refused
// connections and disconnection. Later steps rely on the ports and weights set by earlier ones.
TEST_F(ScriptingAPI_Director, AMixerGraphAnswersItsInputsWeightsAndHandles)
{
    const director::Playable mixer = director::GenericMixerPlayable::Create().handle;
    const director::Playable first = director::GenericMixerPlayable::Create().handle;
    const director::Playable second = director::GenericMixerPlayable::Create().handle;
    ASSERT_TRUE(mixer.IsValid().IsTrue());
    EXPECT_EQ(3, DirectorNodeOf(mixer)->GetKind());
    // Ports of -1 leave the choice to the director. The first source lands on input 0 and the
    // second on input 1, which the checks below depend on.
    EXPECT_TRUE(director::Playable::Connect(first, mixer, -1, -1).IsTrue());
    EXPECT_TRUE(director::Playable::Connect(second, mixer, -1, -1).IsTrue());
    EXPECT_EQ(2, mixer.get_inputCount());
    EXPECT_EQ(1, mixer.get_outputCount());
    // Only input 1 is changed, so the 1.0 read from input 0 is the weight a connection starts
    // with.
    EXPECT_TRUE(mixer.SetInputWeight(1, 0.75f).IsTrue());
    EXPECT_EQ(1.0f, mixer.GetInputWeight(0));
    EXPECT_EQ(0.75f, mixer.GetInputWeight(1));
    // With two inputs, 2 is the first index past the end and -1 the last one before the start.
    EXPECT_EQ(0.0f, mixer.GetInputWeight(2)) << "an index without an input weighs 0 for scripts";
    EXPECT_EQ(0.0f, mixer.GetInputWeight(-1));
    // Negative and NaN weights never reach the node.
    for (float refused : {-0.5f, std::numeric_limits<float>::quiet_NaN()})
    {
        // The setter answers true even for a refused value, so its result does not tell whether
        // the weight was stored. Reading back the earlier 0.75 does.
        EXPECT_TRUE(mixer.SetInputWeight(1, refused).IsTrue());
        EXPECT_EQ(0.75f, mixer.GetInputWeight(1)) << refused;
    }
    // The input comes back as the same record address and version that Create gave, so handles to
    // one node compare equal field by field.
    const director::Playable input = mixer.GetInput(1);
    EXPECT_EQ(second.m_Handle, input.m_Handle);
    EXPECT_EQ(second.m_Version, input.m_Version);
    const director::Playable output = first.GetOutput(0);
    EXPECT_EQ(mixer.m_Handle, output.m_Handle);
    // The mixer has one output port but no consumer. The null handle carries kNewHandleVersion and
    // not 0, which sets an empty port apart from a handle that was never created.
    const director::Playable none = mixer.GetOutput(0);
    EXPECT_EQ(nullptr, none.m_Handle);
    EXPECT_EQ(kNewHandleVersion, none.m_Version);
    mixer.set_time(1.5);
    mixer.set_state(director::PlayState::Paused);
    EXPECT_EQ(director::PlayState::Paused, first.get_state()) << "the play state reaches the inputs";
    mixer.set_duration(4.0);
    EXPECT_EQ(4.0, mixer.get_duration());
    // A second consumer for an input already taken is refused.
    {
        LogCapture log;
        // The first mixer's output 0 still feeds the big mixer, so the director refuses it a
        // second consumer. The capture lives in its own scope to hold the messages of this attempt
        // alone.
        EXPECT_FALSE(director::Playable::Connect(first, second, -1, -1).IsTrue());
        EXPECT_EQ(std::vector<std::string>{"Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"},
                  log.Messages());
    }
    // Empties input 0 without moving the others: the second source is still found at index 1
    // further down. It also takes the first source out of the mixer's subtree.
    director::Playable::Disconnect(mixer, 0);
    EXPECT_EQ(nullptr, mixer.GetInput(0).m_Handle);
    // Past the wrapper's bounds check, a port outside the inputs is the
    // director's logged refusal.
    {
        LogCapture log;
        director::Playable target = mixer;
        // Calls the internal call directly, since the wrapper would stop these ports before they
        // reached the director. With inputs 0 and 1, port 2 is just past the end.
        director::Playables::INTERNAL_CALL_DisconnectInternal(target, 2);
        director::Playables::INTERNAL_CALL_DisconnectInternal(target, -1);
        EXPECT_EQ((std::vector<std::string>{"Attempt to disconnect invalid input (2)", "Attempt to disconnect invalid input (-1)"}),
                  log.Messages());
        EXPECT_EQ(second.m_Handle, mixer.GetInput(1).m_Handle);
    }
    // The second source is still connected and goes with the mixer. The first was disconnected, so
    // it needs a destroy of its own, and the phase run then frees them all.
    mixer.Destroy();
    first.Destroy();
    DirectorScheduler::Get().RunPhase(0);
}

// Uses a chain three nodes deep, deeper into input into mixer, to tell apart what changes at the
// destroy call and what changes at the phase run.
TEST_F(ScriptingAPI_Director, DestroyingInvalidatesTheHandleAtOnceAndTheSubtreeAtTheNextPhaseRun)
{
    const director::Playable mixer = director::GenericMixerPlayable::Create().handle;
    const director::Playable input = director::GenericMixerPlayable::Create().handle;
    const director::Playable deeper = director::GenericMixerPlayable::Create().handle;
    ASSERT_TRUE(director::Playable::Connect(input, mixer, -1, -1).IsTrue());
    ASSERT_TRUE(director::Playable::Connect(deeper, input, -1, -1).IsTrue());
    // Taken before the destroy, so it holds the old version and points at the same record. Both
    // handles must turn invalid from the one increment.
    const director::Playable copy = mixer;
    mixer.Destroy();
    EXPECT_FALSE(mixer.IsValid().IsTrue());
    EXPECT_FALSE(copy.IsValid().IsTrue());
    // Destroying raises the version in the mixer's own record. Its inputs have records of their
    // own, which stay valid until the phase run.
    EXPECT_TRUE(input.IsValid().IsTrue());
    EXPECT_TRUE(deeper.IsValid().IsTrue());
    const std::string deleted = "InvalidOperationException: This playable is invalid. It may have been deleted.";
    EXPECT_EQ(deleted, DirectorRaisedText([&] { mixer.get_inputCount(); }));
    // A second destroy through a copy fails validation, so the node is not handed to the scheduler
    // twice.
    EXPECT_EQ(deleted, DirectorRaisedText([&] { copy.Destroy(); }));
    // Here the dead mixer is the source, which is validated as an argument and has its own
    // message. The target must still be alive, because it is checked first.
    EXPECT_EQ("InvalidOperationException: The playable passed as an argument is invalid. It may have been deleted.",
              DirectorRaisedText([&] { director::Playable::Connect(mixer, deeper, -1, -1); }));
    DirectorScheduler::Get().RunPhase(0);
    EXPECT_FALSE(input.IsValid().IsTrue());
    // Two levels below the destroyed node, so this shows that the phase run takes the whole
    // subtree and not just the direct inputs.
    EXPECT_FALSE(deeper.IsValid().IsTrue());
    EXPECT_EQ(deleted, DirectorRaisedText([&] { deeper.get_time(); }));
    // A handle never created and one of an empty port.
    const director::Playable never = {nullptr, 0};
    // A null record with version 0 gets the advice to use Create, while the null record with
    // kNewHandleVersion below is reported as a null playable.
    EXPECT_EQ("InvalidOperationException: This playable is invalid. To create a valid playable, please use the Create method for your playable type",
              DirectorRaisedText([&] { never.get_time(); }));
    const director::Playable empty = {nullptr, kNewHandleVersion};
    EXPECT_EQ("NullReferenceException: This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them.",
              DirectorRaisedText([&] { empty.get_time(); }));
}

// Sets all three lock flags on a node with one input, tries each locked operation, then checks
// that the graph is as it was.
TEST_F(ScriptingAPI_Director, LockFlagsRefuseWithALoggedErrorAndChangeNothing)
{
    const director::Playable locked = director::GenericMixerPlayable::Create().handle;
    const director::Playable source = director::GenericMixerPlayable::Create().handle;
    const director::Playable other = director::GenericMixerPlayable::Create().handle;
    // Has to happen before the flags are set, since connecting to a target with locked inputs is
    // refused.
    ASSERT_TRUE(director::Playable::Connect(other, locked, -1, -1).IsTrue());
    DirectorNodeOf(locked)->SetLockFlags(kPlayableInputsLocked | kPlayableWeightsLocked | kPlayableDestroyLocked);
    LogCapture log;
    EXPECT_FALSE(director::Playable::Connect(source, locked, -1, -1).IsTrue());
    // Calls the native body itself. The script's handle and PlayableHandle share one layout,
    // record address then version, which is what the cast relies on. The body does not write
    // through the pointer.
    PlayablesDisconnectInternal(const_cast<PlayableHandle*>(reinterpret_cast<const PlayableHandle*>(&locked)), 0);
    locked.SetInputWeight(0, 0.5f);
    locked.Destroy();
    // One line per refused call, in call order. The inputs message appears twice, once for the
    // connect and once for the disconnect.
    EXPECT_EQ((std::vector<std::string>{"Cannot change inputs on playables where canChangeInputs is false.",
                                        "Cannot change inputs on playables where canChangeInputs is false.",
                                        "Cannot change weights on playables where canSetWeights is false.",
                                        "Cannot destroy playables where canDestroy is false."}),
              log.Messages());
    // The lock test comes before the version increment in the destroy body, so the refused destroy
    // has not invalidated the handle.
    EXPECT_TRUE(locked.IsValid().IsTrue());
    EXPECT_EQ(1, locked.get_inputCount());
    EXPECT_EQ(other.m_Handle, locked.GetInput(0).m_Handle);
    // Still the weight from the connection, not the refused 0.5.
    EXPECT_EQ(1.0f, locked.GetInputWeight(0));
    // The refused connect returned before reaching Playable::Connect, so the source's output was
    // not bound either.
    EXPECT_EQ(nullptr, source.GetOutput(0).m_Handle);
    // With the locks lifted the destroy goes through and takes the connected input along. The
    // source was never connected, so it is destroyed separately.
    DirectorNodeOf(locked)->SetLockFlags(0);
    locked.Destroy();
    source.Destroy();
    DirectorScheduler::Get().RunPhase(0);
}

// Covers the cast's outcomes in turn: a matching type, an unrelated type, addresses and versions
// that must not resolve, and a record whose node is gone.
TEST_F(ScriptingAPI_Director, CastsGiveAWrapperOfTheNodesClassAndRefuseOthers)
{
    const director::Playable mixer = director::GenericMixerPlayable::Create().handle;
    const CoreManagedClasses& classes = GetCoreManagedClasses();
    ASSERT_NE(classes.genericMixerPlayable, nullptr);
    ManagedObject* mixerType = ManagedClassGetTypeObject(classes.genericMixerPlayable);
    ManagedObject* cast = PlayablesCastToInternal(mixerType, mixer.m_Handle, mixer.m_Version);
    ASSERT_NE(cast, nullptr);
    // The cast answers a boxed wrapper, so it is unboxed to compare the handle inside with the
    // original.
    const director::GenericMixerPlayable* wrapper = static_cast<const director::GenericMixerPlayable*>(ManagedObjectUnbox(cast));
    EXPECT_EQ(mixer.m_Handle, wrapper->handle.m_Handle);
    EXPECT_EQ(mixer.m_Version, wrapper->handle.m_Version);
    EXPECT_EQ("InvalidCastException: Invalid cast between unrelated Playable types", DirectorRaisedText([&] {
                  PlayablesCastToInternal(ManagedClassGetTypeObject(classes.scriptPlayable), mixer.m_Handle, mixer.m_Version);
              }));

    // The record arrives as a bare address: only the director's own records
    // are read; anything else is no record at all.
    HandleNode* unused = DirectorScheduler::Get().AcquireHandleNode();
    ASSERT_EQ(nullptr, unused->node);
    alignas(16) static char notARecord[64] = {};
    std::vector<char> heapBlock(64, 0);
    struct CastCase
    {
        const char* what;
        void* record;
        int32_t version;
        const char* raised;  // null: answers null
    };
    // The first four cases stop at the record lookup, the fifth at the missing node and the last
    // at the version. The address 8 bytes into a real record shows that being inside one is not
    // enough.
    const CastCase cases[] = {
        {"no record", nullptr, mixer.m_Version, "NullReferenceException: (null)"},
        {"a static block", notARecord, 0, "NullReferenceException: (null)"},
        {"a heap block", heapBlock.data(), 0, "NullReferenceException: (null)"},
        {"inside a record", static_cast<char*>(mixer.m_Handle) + 8, mixer.m_Version, "NullReferenceException: (null)"},
        {"a record without a node", unused, unused->version, "NullReferenceException: (null)"},
        {"another version", mixer.m_Handle, mixer.m_Version + 1, nullptr},
    };
    for (const CastCase& c : cases)
    {
        // Starts as a non-null marker, so the null check below can pass only if the call returned
        // and stored null.
        ManagedObject* answer = reinterpret_cast<ManagedObject*>(1);
        const std::string raised = DirectorRaisedText([&] { answer = PlayablesCastToInternal(mixerType, c.record, c.version); });
        EXPECT_EQ(c.raised != nullptr ? c.raised : "nothing", raised) << c.what;
        if (c.raised == nullptr)
            EXPECT_EQ(nullptr, answer) << c.what;
    }
    EXPECT_TRUE(DirectorScheduler::Get().IsHandleNode(mixer.m_Handle));
    // Confirms that the record without a node was a known one, so its case above got past the
    // lookup and raised for the missing node.
    EXPECT_TRUE(DirectorScheduler::Get().IsHandleNode(unused));

    mixer.Destroy();
    DirectorScheduler::Get().RunPhase(0);
    // Destroyed and freed: the record stays the director's and answers null.
    EXPECT_TRUE(DirectorScheduler::Get().IsHandleNode(mixer.m_Handle));
    // The handle still holds the version from before the destroy, so the cast stops at the version
    // comparison and answers null. It does not go on to raise as the record without a node did.
    EXPECT_EQ("nothing", DirectorRaisedText([&] { EXPECT_EQ(nullptr, PlayablesCastToInternal(mixerType, mixer.m_Handle, mixer.m_Version)); }));
}

namespace
{
// A label of the test's own whose blocks are counted.
class DirectorCountingLabel
{
public:
    DirectorCountingLabel() : m_Label(GetMemoryManager().RegisterCustomAllocator(&counting)) {}
    // The destructor body runs before the members are destroyed, so the allocator is still alive
    // while it is unregistered.
    ~DirectorCountingLabel() { GetMemoryManager().UnregisterCustomAllocator(m_Label); }
    MemoryLabel Get() const { return static_cast<MemoryLabel>(m_Label); }

    CountingTestAllocator counting{"TEST_DIRECTOR_NODES"};

private:
    // Declared after the counting allocator on purpose of order: members are built in that order,
    // so the allocator exists when the constructor registers its address.
    int m_Label;
};
}  // namespace

// A script destroys a graph whose nodes came from different places: the
// animation nodes from an allocator of their own (under a counted label),
// a generic mixer from the director. Each goes back where it came from at
// the next phase run.
TEST_F(ScriptingAPI_Director, DestroyedNodesAreFreedThroughTheAllocatorThatMadeThem)
{
    // Lives outside the inner scope, so the allocator built on this label is gone before the label
    // is unregistered.
    DirectorCountingLabel label;
    {
        motari::memory::MotariAllocator allocator(label.Get());
        AnimationMixerPlayable* root = NewAnimationPlayable<AnimationMixerPlayable>(allocator);
        AnimationMixerPlayable* input = NewAnimationPlayable<AnimationMixerPlayable>(allocator);
        ASSERT_NE(nullptr, root);
        ASSERT_NE(nullptr, input);
        // One counted block for each animation node. The generic mixer made below comes from the
        // director's own label, so it does not change this number.
        EXPECT_EQ(2u, label.counting.LiveBlocks());
        const PlayableHandle rootHandle = root->GetHandle();
        // These nodes were made natively, so their script handles are put together by hand from
        // the record address and version.
        const director::Playable rootScript{rootHandle.node, rootHandle.version};
        const director::Playable inputScript{input->GetHandle().node, input->GetHandle().version};
        const director::Playable mixer = director::GenericMixerPlayable::Create().handle;
        ASSERT_TRUE(director::Playable::Connect(inputScript, rootScript, -1, -1).IsTrue());
        // Puts the director's mixer under an animation node, so a single destroy of the root has
        // to free nodes of both origins.
        ASSERT_TRUE(director::Playable::Connect(mixer, inputScript, -1, -1).IsTrue());

        rootScript.Destroy();
        EXPECT_FALSE(rootScript.IsValid().IsTrue());
        EXPECT_EQ(2u, label.counting.LiveBlocks()) << "nothing goes before the phase run";
        DirectorScheduler::Get().RunPhase(0);
        // From 2 to 0: both animation nodes went back to the counted label. The mixer is outside
        // this count, so its invalid handle is what shows that it was destroyed too.
        EXPECT_EQ(0u, label.counting.LiveBlocks());
        EXPECT_FALSE(inputScript.IsValid().IsTrue());
        EXPECT_FALSE(mixer.IsValid().IsTrue());
    }
}
