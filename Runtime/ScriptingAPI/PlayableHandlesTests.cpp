// The managed playable handles over the director's natives: validity of
// default, null, stale and destroyed handles with the exceptions their
// operations raise, the bounds check, inputs added, set and set all with
// their weights, removal, equality and hashes, and script-defined playables
// made the way the engine makes them, or plainly.
//
// Nodes are the director's own: generic mixers made through the managed
// creation call, given empty inputs (weight 1, as the director appends them)
// and lock flags where a test needs them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/Testing/PlayableHandleSequence.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedPlayables.h"

namespace director = QuarnEngine::Experimental::Director;
using director::AnimationPlayable;
using director::CustomAnimationPlayable;
using director::GenericMixerPlayable;
using director::Playables;
// The script handle (the engine has a Playable of its own).
typedef director::Playable ScriptHandle;

namespace apitest
{
// Script playables of the tests: each constructor runs the base's check.
struct FadePlayable : CustomAnimationPlayable
{
    // Set to 1 once the base constructor has returned, so 0 means that the base refused the
    // object.
    int32_t constructed;
};
// Shares just its base with FadePlayable, which makes it the unrelated class of the cast test.
struct OtherPlayable : CustomAnimationPlayable {};
// The order matters: the base's Construct raises when the object has no handle, and the line that
// marks the object as constructed is then not reached.
void ConstructFade(ManagedObject* self)
{
    CustomAnimationPlayable::Construct(self);
    static_cast<FadePlayable*>(self)->constructed = 1;
}
void ConstructOther(ManagedObject* self) { CustomAnimationPlayable::Construct(self); }
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::FadePlayable);
QUARN_DECLARE_MANAGED_TYPE(apitest::OtherPlayable);

namespace apitest
{
// Adds the two script playables and the sequence types to a test assembly. HandleSequence and its
// enumerator are the managed collection that the SetInputs tests walk.
void AddPlayableTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<FadePlayable>();
    assembly.Add<OtherPlayable>();
    assembly.Add<playablehandletest::HandleSequence>();
    assembly.Add<playablehandletest::HandleSequenceEnumerator>();
}
}  // namespace apitest

QUARN_DEFINE_MANAGED_TYPE(apitest::FadePlayable)
{
    builder.Name("ScriptingAPITests", "FadePlayable").Base<CustomAnimationPlayable>().Attributes(kTypeAttrPublic);
    builder.Field("constructed", &apitest::FadePlayable::constructed);
    // This is the constructor that mr::ObjectConstruct and CreateScriptPlayable run. Without it
    // the base's check on the handle would not be reached from these tests.
    builder.Constructor(&apitest::ConstructFade);
}
QUARN_DEFINE_MANAGED_TYPE(apitest::OtherPlayable)
{
    builder.Name("ScriptingAPITests", "OtherPlayable").Base<CustomAnimationPlayable>().Attributes(kTypeAttrPublic);
    builder.Constructor(&apitest::ConstructOther);
}
namespace
{
using playablehandletest::HandleSequence;

// The three texts belong to three faults of a handle: version 0, a null record under a version
// that is not 0, and a version its record no longer has.
const char* const kPlayableCreateText = "This playable is invalid. To create a valid playable, please use the Create method for your playable type";
const char* const kPlayableNullText =
    "This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them.";
const char* const kPlayableDeletedText = "This playable is invalid. It may have been deleted.";

struct PlayableRaised
{
    std::string className;
    std::string message;
};
// Runs the body and copies the class name and message of what it raised into plain strings. When
// nothing is raised the class name is "(none)", which the bounds test relies on.
PlayableRaised PlayableRaisedBy(const std::function<void()>& body)
{
    ManagedObject* exception = mrtest::RaisedBy(body);
    return PlayableRaised{mrtest::ClassNameOf(exception), mrtest::MessageOf(exception)};
}

// Compares record and version directly. It does not go through the handle's own Equals, which is
// itself tested further down.
bool SamePlayableHandle(ScriptHandle a, ScriptHandle b) { return a.m_Handle == b.m_Handle && a.m_Version == b.m_Version; }

// Boxes a copy of the handle, so the managed object stays usable after the local parameter is
// gone.
ManagedObject* BoxPlayable(ScriptHandle handle) { return mr::ValueBox(mr::ClassOf<ScriptHandle>(), &handle); }

::Playable* DirectorNodeOf(ScriptHandle handle)
{
    // Reads the record without looking at the version, so the handle passed in must be valid:
    // after a destruction the record may no longer lead to the node the handle meant.
    return static_cast<HandleNode*>(handle.m_Handle)->node;
}

// A null record with a version other than 0. This is what an empty input or a missing output reads
// as, and it differs from the default handle, whose version 0 brings a different exception.
const ScriptHandle kNullHandle{nullptr, kNewHandleVersion};

class ScriptingAPI_PlayableHandles : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        // The disposal counter is shared by all tests in the process, so it starts from 0 here.
        playablehandletest::SequenceDisposals() = 0;
    }
    // Every node a test made that still lives goes, and with it what waits
    // for the next phase run.
    void TearDown() override
    {
        // Handles that a test has already destroyed are passed over, since Destroy on them would
        // raise.
        for (const ScriptHandle& handle : m_Made)
            if (handle.IsValid().IsTrue())
            {
                // A node with the destroy lock refuses Destroy with just a log line. Clearing the
                // flags first keeps such nodes from outliving the test.
                DirectorNodeOf(handle)->SetLockFlags(0);
                handle.Destroy();
            }
        // Runs before the base TearDown, while the scripting side that script playables belong to
        // is still in place.
        DirectorScheduler::Get().RunPhase(0);
        apitest::ScriptingAPITest::TearDown();
    }

    // A generic mixer from the managed creation call with the number of
    // empty inputs and the lock flags.
    ScriptHandle CreateNode(int32_t inputCount, uint32_t flags = 0)
    {
        const ScriptHandle node = Kept(GenericMixerPlayable::Create().handle);
        // Connecting the null handle with both ports at -1 appends one empty input, so the loop
        // leaves the node with inputCount inputs.
        for (int32_t i = 0; i < inputCount; ++i)
            EXPECT_TRUE(ScriptHandle::Connect(kNullHandle, node, -1, -1).IsTrue());
        // The flags come last: with kPlayableInputsLocked already set, the connections above would
        // be refused.
        DirectorNodeOf(node)->SetLockFlags(flags);
        return node;
    }
    AnimationPlayable NodeWithInputs(int32_t count, uint32_t flags = 0) { return AnimationPlayable{CreateNode(count, flags)}; }
    std::vector<ScriptHandle> Sources(int count)
    {
        std::vector<ScriptHandle> sources;
        for (int i = 0; i < count; ++i)
            sources.push_back(CreateNode(0));
        return sources;
    }
    // Notes the handle for TearDown and hands it back, so it can wrap a creation call. A node made
    // without passing through here is not cleaned up.
    ScriptHandle Kept(ScriptHandle handle)
    {
        m_Made.push_back(handle);
        return handle;
    }

    // The engine's creation of a script playable of the class: the object
    // made without its constructor and held by a new node, the node's
    // handle given through its managed "SetHandle", then the constructor
    // run. Null when that raised.
    ManagedObject* CreateScriptPlayable(ManagedClass* klass)
    {
        // The object exists before its constructor has run, because the constructor demands a
        // handle, and the handle comes from a node that must already hold the object.
        ManagedObject* object = mr::ObjectNew(klass);
        ::Playable* node = QUARN_NEW(::Playable, kMemDirector)(object, 1);
        const PlayableHandle handle = node->GetHandle();
        // Noted before the managed calls below, so that TearDown also destroys the node when
        // SetHandle or the constructor raises.
        Kept(ScriptHandle{handle.node, handle.version});
        // The test classes declare no SetHandle of their own: the lookup by name and two
        // parameters has to find the one inherited from CustomAnimationPlayable.
        ManagedMethod* setHandle = mr::ClassFindMethod(klass, "SetHandle", 2);
        int32_t version = handle.version;
        void* pointer = handle.node;
        // Arguments to the invoke are addresses of the values, the version first and then the
        // record. The record is therefore passed as the address of a local holding the pointer,
        // not as the pointer itself.
        void* arguments[] = {&version, &pointer};
        ManagedObject* exception = nullptr;
        mr::RuntimeInvoke(setHandle, object, arguments, 2, &exception);
        // If SetHandle raised, the || stops there and the constructor is not run on an object
        // without a handle.
        if (exception != nullptr || !mr::ObjectConstructCatch(object, &exception))
            return nullptr;
        return object;
    }

private:
    std::vector<ScriptHandle> m_Made;
};
}  // namespace

// Every operation on a handle that is not valid raises before it acts, by
// the kind of fault; IsValid alone answers false.
TEST_F(ScriptingAPI_PlayableHandles, HandlesThatAreNotValidRaiseOnEveryOperationButIsValid)
{
    const ScriptHandle created = Kept(GenericMixerPlayable::Create().handle);
    // Taken before the destruction, so it keeps the version that was valid then and serves as the
    // stale handle below.
    const ScriptHandle copy = created;
    created.Destroy();

    struct HandleCase
    {
        const char* what;
        ScriptHandle handle;
        const char* className;
        const char* message;
    };
    const HandleCase handles[] = {
        {"default", ScriptHandle{nullptr, 0}, "InvalidOperationException", kPlayableCreateText},
        // Version 0 is looked at before the pointer.
        {"version 0 with a record", ScriptHandle{created.m_Handle, 0}, "InvalidOperationException", kPlayableCreateText},
        {"null record", kNullHandle, "NullReferenceException", kPlayableNullText},
        {"destroyed copy", copy, "InvalidOperationException", kPlayableDeletedText},
    };
    // The source is valid, so when Connect or AddInput raises, the cause is the handle under test
    // and not the argument.
    const ScriptHandle source = CreateNode(0);
    // Each operation takes the handle by value and drops its result, so one table can run against
    // every kind of bad handle: 4 handles times 20 operations.
    const std::pair<const char*, std::function<void(ScriptHandle)>> operations[] = {
        {"inputCount", [](ScriptHandle p) { p.get_inputCount(); }},
        {"outputCount", [](ScriptHandle p) { p.get_outputCount(); }},
        {"state", [](ScriptHandle p) { p.get_state(); }},
        {"set state", [](ScriptHandle p) { p.set_state(director::PlayState::Playing); }},
        {"time", [](ScriptHandle p) { p.get_time(); }},
        {"set time", [](ScriptHandle p) { p.set_time(1.0); }},
        {"duration", [](ScriptHandle p) { p.get_duration(); }},
        {"set duration", [](ScriptHandle p) { p.set_duration(1.0); }},
        {"GetInput", [](ScriptHandle p) { p.GetInput(0); }},
        {"GetOutput", [](ScriptHandle p) { p.GetOutput(0); }},
        {"GetInputs", [](ScriptHandle p) { p.GetInputs(); }},
        {"GetInputWeight", [](ScriptHandle p) { p.GetInputWeight(0); }},
        {"SetInputWeight", [](ScriptHandle p) { p.SetInputWeight(0, 0.5f); }},
        {"CheckInputBounds", [](ScriptHandle p) { p.CheckInputBounds(0); }},
        {"Destroy", [](ScriptHandle p) { p.Destroy(); }},
        {"Connect as target", [source](ScriptHandle p) { ScriptHandle::Connect(source, p, -1, -1); }},
        {"Disconnect", [](ScriptHandle p) { ScriptHandle::Disconnect(p, 0); }},
        {"AddInput", [source](ScriptHandle p) { AnimationPlayable{p}.AddInput(source); }},
        {"RemoveAllInputs", [](ScriptHandle p) { AnimationPlayable{p}.RemoveAllInputs(); }},
        {"Playables.GetTime", [](ScriptHandle p) { Playables::GetTime(p); }},
    };
    for (const HandleCase& handle : handles)
    {
        // The validity queries run outside PlayableRaisedBy: for these handles they must answer
        // false without raising.
        EXPECT_FALSE(handle.handle.IsValid().IsTrue()) << handle.what;
        EXPECT_FALSE(Playables::IsValid(handle.handle).IsTrue()) << handle.what;
        for (const auto& [name, operation] : operations)
        {
            const PlayableRaised raised = PlayableRaisedBy([&] { operation(handle.handle); });
            EXPECT_EQ(handle.className, raised.className) << handle.what << ": " << name;
            EXPECT_EQ(handle.message, raised.message) << handle.what << ": " << name;
        }
    }
    // The valid source was offered to every bad handle by Connect and AddInput. That it still has
    // no output shows that the checks come before any change to either side.
    EXPECT_TRUE(SamePlayableHandle(kNullHandle, source.GetOutput(0))) << "a refused connect bound nothing";
}

TEST_F(ScriptingAPI_PlayableHandles, DestroyInvalidatesEveryCopyAndALaterNodeIsNotTheOldHandle)
{
    // One handle is kept in several forms: the typed mixer, the plain handle, an animation
    // playable and a box. Destroying the node through the first must make the others stale, as
    // they all lead to the same record.
    const GenericMixerPlayable mixer{Kept(GenericMixerPlayable::Create().handle)};
    ASSERT_TRUE(mixer.handle.IsValid().IsTrue());
    const ScriptHandle asPlayable = mixer.handle;
    const AnimationPlayable asAnimation{mixer.handle};
    ManagedObject* boxed = BoxPlayable(mixer.handle);

    mixer.Destroy();

    EXPECT_FALSE(asPlayable.IsValid().IsTrue());
    EXPECT_FALSE(asAnimation.IsValid().IsTrue());
    EXPECT_EQ(kPlayableDeletedText, PlayableRaisedBy([&] { asAnimation.get_inputCount(); }).message);
    // A second Destroy raises like any other operation on a deleted playable; it is not ignored.
    EXPECT_EQ(kPlayableDeletedText, PlayableRaisedBy([&] { mixer.Destroy(); }).message);

    // Records live on; nodes made afterwards (also after the destroyed one
    // went at the phase run) never answer to the old handle.
    DirectorScheduler::Get().RunPhase(0);
    // Several nodes are made to give a freed record the chance to be used again. Whether that
    // happens is left open.
    for (int i = 0; i < 4; ++i)
    {
        const ScriptHandle fresh = CreateNode(1);
        EXPECT_TRUE(fresh.IsValid().IsTrue());
        EXPECT_FALSE(asPlayable.IsValid().IsTrue());
        EXPECT_FALSE(fresh.Equals(boxed).IsTrue());
        // When a record is reused, its version must have grown. An old handle with version n would
        // otherwise match the new node and seem valid again.
        if (fresh.m_Handle == asPlayable.m_Handle)
            EXPECT_GT(fresh.m_Version, asPlayable.m_Version);
    }
}

TEST_F(ScriptingAPI_PlayableHandles, RefusedDestructionAndWeightsOnlyLog)
{
    // Both locks are set, so the weight change and the destruction are each refused by a node
    // whose handle is valid.
    const AnimationPlayable locked = NodeWithInputs(2, kPlayableDestroyLocked | kPlayableWeightsLocked);
    LogCapture log;
    locked.handle.SetInputWeight(1, 0.75f);
    locked.handle.Destroy();

    // A refusal by a lock leaves the node as it was and writes to the log, in contrast to an
    // invalid handle, which raises.
    EXPECT_TRUE(locked.IsValid().IsTrue());
    EXPECT_EQ(1.0f, locked.handle.GetInputWeight(1)) << "the weight the input was made with";
    EXPECT_TRUE(log.Contains("Cannot change weights on playables where canSetWeights is false."));
    EXPECT_TRUE(log.Contains("Cannot destroy playables where canDestroy is false."));
}

TEST_F(ScriptingAPI_PlayableHandles, CheckInputBoundsAgainstTheInputCount)
{
    // One call of CheckInputBounds: the number of inputs, the index asked for, whether -1 is
    // accepted as any input, and the expected message.
    struct BoundsCase
    {
        int32_t inputs;
        int32_t index;
        bool acceptAny;
        const char* message;  // null: passes
    };
    // Accept-any lets through -1 alone: -2 is still refused as negative. At the upper end the
    // index must be below the count, so with 2 inputs index 1 passes and 2 does not, and with none
    // even 0 fails.
    const BoundsCase cases[] = {
        {2, -1, true, nullptr},
        {2, -1, false, "Index -1 is negative: inputs are numbered from 0."},
        {2, -2, true, "Index -2 is negative: inputs are numbered from 0."},
        {2, 0, false, nullptr},
        {2, 1, true, nullptr},
        {2, 2, false, "Index 2 is out of bounds: the playable has 2 inputs."},
        {0, 0, true, "Index 0 is out of bounds: the playable has 0 inputs."},
    };
    for (const BoundsCase& c : cases)
    {
        const ScriptHandle node = CreateNode(c.inputs);
        // Starts as false, so a true afterwards must be the answer of the call, and a raise leaves
        // it false.
        Bool passed = Bool::From(false);
        const PlayableRaised raised = PlayableRaisedBy([&] { passed = Playables::CheckInputBounds(node, c.index, Bool::From(c.acceptAny)); });
        if (c.message == nullptr)
        {
            EXPECT_TRUE(passed.IsTrue()) << c.inputs << " inputs, index " << c.index;
            // Nothing may have been raised in the passing cases.
            EXPECT_EQ("(none)", raised.className);
        }
        else
        {
            EXPECT_EQ("IndexOutOfRangeException", raised.className) << c.inputs << " inputs, index " << c.index;
            EXPECT_EQ(c.message, raised.message);
        }
    }
    // The form without accept-any refuses -1; weights are checked the same way.
    const ScriptHandle two = CreateNode(2);
    EXPECT_EQ("IndexOutOfRangeException", PlayableRaisedBy([&] { two.CheckInputBounds(-1); }).className);
    // Writing a weight past the end raises, while reading one there gives 0, as the next test
    // shows.
    EXPECT_EQ("IndexOutOfRangeException", PlayableRaisedBy([&] { two.SetInputWeight(2, 1.0f); }).className);
}

TEST_F(ScriptingAPI_PlayableHandles, MissingInputsAndOutputsReadAsTheNullHandle)
{
    const AnimationPlayable target = NodeWithInputs(2);
    const ScriptHandle source = CreateNode(0);
    // The two ports are the source's output and the target's input. Output -1 appends one on the
    // source, which becomes its output 0, while input 1 of the target is filled and input 0 stays
    // empty.
    ASSERT_TRUE(ScriptHandle::Connect(source, target.handle, -1, 1).IsTrue());

    // Index 0 is an existing but empty input and the others do not exist. Reading gives the null
    // handle for both kinds and raises for neither.
    for (int32_t index : {-1, 0, 2, 99})
        EXPECT_TRUE(SamePlayableHandle(kNullHandle, target.GetInput(index))) << index;
    // An index without an input weighs 0; an empty input keeps its weight.
    for (int32_t index : {-1, 2, 99})
        EXPECT_EQ(0.0f, target.handle.GetInputWeight(index)) << index;
    EXPECT_EQ(1.0f, target.handle.GetInputWeight(0));
    EXPECT_TRUE(SamePlayableHandle(source, target.GetInput(1)));
    EXPECT_TRUE(SamePlayableHandle(target.handle, source.GetOutput(0)));
    EXPECT_TRUE(SamePlayableHandle(kNullHandle, source.GetOutput(1)));
    EXPECT_EQ(1, source.get_outputCount());

    // The array has one element per input, empty ones included, so element i belongs to input i.
    ManagedArrayOf<ScriptHandle>* inputs = target.handle.GetInputs();
    ASSERT_EQ(2, inputs->length);
    EXPECT_TRUE(SamePlayableHandle(kNullHandle, inputs->Data()[0]));
    EXPECT_TRUE(SamePlayableHandle(source, inputs->Data()[1]));
}

TEST_F(ScriptingAPI_PlayableHandles, AddInputAppendsOrRaisesWhenRefused)
{
    const AnimationPlayable target = NodeWithInputs(2);
    const ScriptHandle source = CreateNode(0);
    // The result is the index of the new input: with 2 inputs there before, it is 2 and the count
    // becomes 3.
    EXPECT_EQ(2, target.AddInput(source));
    EXPECT_EQ(3, target.get_inputCount());
    EXPECT_TRUE(SamePlayableHandle(source, target.GetInput(2)));
    // A null source connects an empty input.
    EXPECT_EQ(3, director::AnimationPlayableOps::AddInput(target, kNullHandle));
    EXPECT_TRUE(SamePlayableHandle(kNullHandle, target.GetInput(3)));

    const AnimationPlayable locked = NodeWithInputs(2, kPlayableInputsLocked);
    const ScriptHandle free = CreateNode(0);
    LogCapture log;
    // The director refuses the locked node with a log line, and AddInput turns that refusal into
    // an exception, so both are expected.
    const PlayableRaised refused = PlayableRaisedBy([&] { locked.AddInput(free); });
    EXPECT_EQ("InvalidOperationException", refused.className);
    EXPECT_EQ(2, locked.get_inputCount());
    // The refused source must not be left with an output to the locked node.
    EXPECT_TRUE(SamePlayableHandle(kNullHandle, free.GetOutput(0)));
    EXPECT_TRUE(log.Contains("Cannot change inputs on playables where canChangeInputs is false."));

    // Sources are checked as arguments.
    const ScriptHandle gone = CreateNode(0);
    gone.Destroy();
    const PlayableRaised stale = PlayableRaisedBy([&] { target.AddInput(gone); });
    EXPECT_EQ("InvalidOperationException", stale.className);
    EXPECT_EQ("The playable passed as an argument is invalid. It may have been deleted.", stale.message);
    // A source that was never created brings an ArgumentException, a destroyed one an
    // InvalidOperationException. Both texts speak of the argument, which tells them from faults of
    // the target.
    const PlayableRaised uncreated = PlayableRaisedBy([&] { target.AddInput(ScriptHandle{nullptr, 0}); });
    EXPECT_EQ("ArgumentException", uncreated.className);
    EXPECT_EQ("The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method",
              uncreated.message);
    // 2 inputs at the start plus the 2 added above; the two refused sources added none.
    EXPECT_EQ(4, target.get_inputCount());
}

TEST_F(ScriptingAPI_PlayableHandles, SetInputReplacesAConnectedInputAndChecksTheIndexFirst)
{
    const AnimationPlayable target = NodeWithInputs(2);
    const std::vector<ScriptHandle> sources = Sources(2);
    // Here the input is filled through the member, and on the next line it is filled again through
    // the static form of the same operation.
    EXPECT_TRUE(target.SetInput(sources[0], 1).IsTrue());
    EXPECT_TRUE(director::AnimationPlayableOps::SetInput(target, sources[1], 1).IsTrue());
    EXPECT_TRUE(SamePlayableHandle(sources[1], target.GetInput(1)));
    // Replacing an input disconnects the old source on its own side as well.
    EXPECT_TRUE(SamePlayableHandle(kNullHandle, sources[0].GetOutput(0)));

    // With 2 inputs, index 2 is one past the end. SetInput does not grow the node, unlike
    // AddInput, and the input connected before stays as it was.
    const PlayableRaised raised = PlayableRaisedBy([&] { target.SetInput(sources[0], 2); });
    EXPECT_EQ("IndexOutOfRangeException", raised.className);
    EXPECT_EQ(2, target.get_inputCount());
    EXPECT_TRUE(SamePlayableHandle(sources[1], target.GetInput(1)));
}

TEST_F(ScriptingAPI_PlayableHandles, SetInputsConnectsTheSourcesAtFullWeightAndZeroesTheRest)
{
    // One call of SetInputs: the inputs before, the sources given, the expected result and the
    // inputs afterwards.
    struct SetAllCase
    {
        int32_t inputs;
        int sources;
        bool result;
        int32_t inputsAfter;
    };
    // With 3 inputs and 2 sources, input 2 ends empty at weight 0. With 4 sources the node grows
    // to 4. With no sources the call answers false, yet the 3 old inputs are emptied all the same.
    const SetAllCase cases[] = {
        {3, 2, true, 3},
        {3, 4, true, 4},
        {3, 0, false, 3},
        {0, 1, true, 1},
    };
    for (const SetAllCase& c : cases)
    {
        const AnimationPlayable target = NodeWithInputs(c.inputs);
        // Inputs connected before are emptied first.
        for (int32_t i = 0; i < c.inputs; ++i)
        {
            ASSERT_TRUE(target.SetInput(CreateNode(0), i).IsTrue());
            // A weight of 0.5 is neither of the two expected results, so an input whose weight was
            // not rewritten would show.
            target.handle.SetInputWeight(i, 0.5f);
        }
        const std::vector<ScriptHandle> sources = Sources(c.sources);
        // Set back for each case, so the count of 1 below belongs to this one walk.
        playablehandletest::SequenceDisposals() = 0;

        EXPECT_EQ(c.result, target.SetInputs(HandleSequence::New(sources)).IsTrue()) << c.inputs << " <- " << c.sources;

        EXPECT_EQ(c.inputsAfter, target.get_inputCount());
        for (int32_t i = 0; i < c.inputsAfter; ++i)
        {
            // Inputs below the number of sources hold the source of the same index; the rest must
            // read as empty. The test also keeps sources[i] from being read past its end.
            const bool connected = i < c.sources;
            EXPECT_TRUE(SamePlayableHandle(connected ? sources[i] : kNullHandle, target.GetInput(i))) << i;
            EXPECT_EQ(connected ? 1.0f : 0.0f, target.handle.GetInputWeight(i)) << c.inputs << " <- " << c.sources << ", input " << i;
        }
        EXPECT_EQ(1, playablehandletest::SequenceDisposals());
    }
}

TEST_F(ScriptingAPI_PlayableHandles, SetInputsDisposesTheEnumeratorWhenTheWalkRaises)
{
    const AnimationPlayable target = NodeWithInputs(3);
    const std::vector<ScriptHandle> sources = Sources(3);
    // The sequence gives 1 handle and then raises. SetInputs lets the exception through to the
    // caller.
    const PlayableRaised raised = PlayableRaisedBy([&] { director::AnimationPlayableOps::SetInputs(target, HandleSequence::New(sources, 1)); });
    EXPECT_EQ("InvalidOperationException", raised.className);
    EXPECT_EQ("The sequence failed.", raised.message);
    EXPECT_EQ(1, playablehandletest::SequenceDisposals());
    // The source connected before the failure stays connected: nothing is rolled back.
    EXPECT_TRUE(SamePlayableHandle(sources[0], target.GetInput(0)));

    // No sequence at all raises as managed code's walk of null does.
    EXPECT_EQ("NullReferenceException", PlayableRaisedBy([&] { target.SetInputs(nullptr); }).className);
}

TEST_F(ScriptingAPI_PlayableHandles, RemoveInputsEmptiesThemAndKeepsTheCount)
{
    const AnimationPlayable target = NodeWithInputs(3);
    const std::vector<ScriptHandle> sources = Sources(3);
    ASSERT_TRUE(target.SetInputs(HandleSequence::New(sources)).IsTrue());

    // Removing empties the input in place. The later inputs keep their indices, so index 3 is
    // still the first one out of bounds.
    EXPECT_TRUE(target.RemoveInput(1).IsTrue());
    EXPECT_TRUE(SamePlayableHandle(kNullHandle, target.GetInput(1)));
    EXPECT_EQ("IndexOutOfRangeException", PlayableRaisedBy([&] { target.RemoveInput(3); }).className);

    // Input 1 is already empty by now, and the call succeeds nonetheless.
    EXPECT_TRUE(director::AnimationPlayableOps::RemoveAllInputs(target).IsTrue());
    EXPECT_EQ(3, target.get_inputCount());
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(SamePlayableHandle(kNullHandle, target.GetInput(i))) << i;
        // The sources lose their outputs too, so they can be connected elsewhere.
        EXPECT_TRUE(SamePlayableHandle(kNullHandle, sources[i].GetOutput(0))) << i;
    }
}

TEST_F(ScriptingAPI_PlayableHandles, StateAndDurationRoundTripAndAMixerKeepsNoTime)
{
    const ScriptHandle node = CreateNode(1);
    const ScriptHandle input = CreateNode(0);
    // Connected before the state is set, since the state travels along existing connections.
    ASSERT_TRUE(AnimationPlayable{node}.SetInput(input, 0).IsTrue());
    Playables::SetPlayState(node, director::PlayState::Paused);
    // 7.25 has an exact binary form, so the comparison below needs no tolerance.
    node.set_duration(7.25);
    EXPECT_EQ(director::PlayState::Paused, node.get_state());
    EXPECT_EQ(director::PlayState::Paused, input.get_state()) << "a play state reaches the inputs";
    EXPECT_EQ(7.25, Playables::GetDuration(node));
    // A generic mixer hands a time on to its inputs and keeps none itself.
    Playables::SetTime(node, 2.5);
    // Reads 0 and not the 2.5 just given, so the time of a mixer cannot be read back from it.
    EXPECT_EQ(0.0, node.get_time());
}

TEST_F(ScriptingAPI_PlayableHandles, EqualityComparesTheHandleNotItsHash)
{
    const ScriptHandle node = CreateNode(0);
    const ScriptHandle other = CreateNode(0);
    const AnimationPlayable asAnimation{node};
    const GenericMixerPlayable asMixer{node};
    const director::AnimatorControllerPlayable asController{node};
    // Kept in a local because boxing takes an address. It gives an integer box that matches the
    // handle's hash and must still not equal the handle.
    int32_t sameHash = node.GetHashCode();

    // Records at a 16-aligned address with version 9 and 8 bytes on with
    // version 1 hash alike.
    alignas(16) static char records[32];
    // The hash is the pointer's hash XOR the version. The alignment leaves the low four bits of
    // the first address A at 0, so A ^ 9 and (A + 8) ^ 1 agree. The records are plain bytes, not
    // real nodes, so hashing and equality must get by without reading through the pointer.
    const ScriptHandle first{&records[0], 9};
    const ScriptHandle second{&records[8], 1};
    // A precondition of the last case in the table: if the hashes differed, that case would prove
    // nothing.
    ASSERT_EQ(first.GetHashCode(), second.GetHashCode());

    struct EqualsCase
    {
        const char* what;
        ScriptHandle self;
        ManagedObject* other;
        bool equal;
    };
    // The typed playables box the same handle under other classes and count as equal. A different
    // record, a different version, null and a mere match of hashes do not.
    const EqualsCase cases[] = {
        {"the same handle", node, BoxPlayable(node), true},
        {"an animation playable", node, mr::ValueBox(mr::ClassOf<AnimationPlayable>(), &asAnimation), true},
        {"a mixer", node, mr::ValueBox(mr::ClassOf<GenericMixerPlayable>(), &asMixer), true},
        {"a controller", node, mr::ValueBox(mr::ClassOf<director::AnimatorControllerPlayable>(), &asController), true},
        {"another node", node, BoxPlayable(other), false},
        {"another version", node, BoxPlayable(ScriptHandle{node.m_Handle, node.m_Version + 1}), false},
        {"null", node, nullptr, false},
        {"an integer of the same hash", node, mr::ValueBox(mr::ClassOf<int32_t>(), &sameHash), false},
        {"a handle of the same hash", first, BoxPlayable(second), false},
    };
    // Every case goes through three ways that must agree: the handle's own Equals, the one of
    // Playables, and the static System.Object comparison, which has to reach the override on the
    // boxed value.
    for (const EqualsCase& c : cases)
    {
        EXPECT_EQ(c.equal, c.self.Equals(c.other).IsTrue()) << c.what;
        EXPECT_EQ(c.equal, Playables::Equals(c.self, c.other).IsTrue()) << c.what;
        EXPECT_EQ(c.equal, mr::ObjectEqualsStatic(BoxPlayable(c.self), c.other)) << c.what << " (through System.Object)";
    }
    EXPECT_EQ(static_cast<int32_t>(mr::HashPointer(node.m_Handle) ^ node.m_Version), node.GetHashCode());
    // An animation playable equals the handle it wraps, so it must hash like it as well, or the
    // two would be told apart in a hash table.
    EXPECT_EQ(node.GetHashCode(), mr::ObjectGetHashCode(mr::ValueBox(mr::ClassOf<AnimationPlayable>(), &asAnimation)));
}

TEST_F(ScriptingAPI_PlayableHandles, ScriptPlayablesMadeByTheEngineWorkAndPlainConstructionRaises)
{
    ManagedClass* fadeClass = mr::ClassOf<apitest::FadePlayable>();
    auto* fade = static_cast<apitest::FadePlayable*>(CreateScriptPlayable(fadeClass));
    ASSERT_NE(nullptr, fade);
    // The constructor got past the base's check because SetHandle had already stored the handle.
    EXPECT_EQ(1, fade->constructed);
    EXPECT_TRUE(fade->IsValid().IsTrue());
    const ScriptHandle source = CreateNode(0);
    // The new node has no inputs yet, so the first one added gets index 0.
    EXPECT_EQ(0, fade->AddInput(source));
    EXPECT_TRUE(SamePlayableHandle(fade->handle, CustomAnimationPlayable::ToPlayable(fade)));
    // The script object is passed as it is, not as a box: equality also accepts a
    // CustomAnimationPlayable and compares the handle inside it.
    EXPECT_TRUE(source.GetOutput(0).Equals(fade).IsTrue());
    fade->set_state(director::PlayState::Paused);
    EXPECT_EQ(director::PlayState::Paused, fade->get_state());

    // The engine's cast finds the object by its class; another script class is unrelated.
    ManagedObject* fadeType = mr::ClassGetTypeObject(fadeClass);
    ManagedObject* otherType = mr::ClassGetTypeObject(mr::ClassOf<apitest::OtherPlayable>());
    // The very object that the node holds comes back, not a new one made for the cast.
    EXPECT_EQ(fade, Playables::CastToInternal(static_cast<System::Type*>(fadeType), fade->handle.m_Handle, fade->handle.m_Version));
    // The handle is valid here, so the class asked for is the one cause of the exception.
    const PlayableRaised unrelated = PlayableRaisedBy([&] {
        Playables::CastToInternal(static_cast<System::Type*>(otherType), fade->handle.m_Handle, fade->handle.m_Version);
    });
    EXPECT_EQ("InvalidCastException", unrelated.className);
    EXPECT_EQ("Invalid cast between unrelated Playable types", unrelated.message);

    fade->Destroy();
    EXPECT_FALSE(fade->IsValid().IsTrue());
    // The object still carries its old record and version after Destroy. A cast of such a stale
    // handle gives null, where a wrong class on a live handle raises.
    EXPECT_EQ(nullptr, Playables::CastToInternal(static_cast<System::Type*>(fadeType), fade->handle.m_Handle, fade->handle.m_Version));

    // Made with plain construction: no handle, so the constructor refuses.
    ManagedObject* plain = mr::ObjectNew(fadeClass);
    // Neither a node nor SetHandle is involved, so the handle in the object is still zeroed and
    // the constructor inherited from the base refuses it.
    const PlayableRaised refused = PlayableRaisedBy([&] { mr::ObjectConstruct(plain); });
    EXPECT_EQ("InvalidOperationException", refused.className);
    EXPECT_EQ(
        "FadePlayable cannot be created with new: a FadePlayable gets its handle from the engine when the director creates it. "
        "Create the FadePlayable through the director instead.",
        refused.message);
    // The exception left the constructor before the field was set, so the derived part did not
    // run.
    EXPECT_EQ(0, static_cast<apitest::FadePlayable*>(plain)->constructed);

    EXPECT_EQ("NullReferenceException", PlayableRaisedBy([] { CustomAnimationPlayable::ToAnimationPlayable(nullptr); }).className);
}

TEST_F(ScriptingAPI_PlayableHandles, TheEngineFindsTheClassesByName)
{
    // These classes are looked up by text, so renaming one, or moving it to another namespace,
    // would still compile and fail just at run time.
    for (const char* name : {"Playable", "GenericMixerPlayable", "ScriptPlayable", "CustomAnimationPlayable"})
        EXPECT_NE(nullptr, mr::ClassFromName("QuarnEngine.Experimental.Director", name)) << name;
    // Plain construction works for ScriptPlayable, in contrast to the CustomAnimationPlayable
    // classes of the test above.
    EXPECT_NE(nullptr, mr::ObjectNewConstructed(mr::ClassOf<director::ScriptPlayable>()));
    ManagedClass* custom = mr::ClassOf<CustomAnimationPlayable>();
    // A parameter count of -1 matches any, so this checks that the names exist and not their
    // signatures. SetHandle is the method CreateScriptPlayable calls with 2 arguments.
    for (const char* callback : {"OnSetTime", "OnSetPlayState", "OnDestroy", "SetHandle"})
        EXPECT_NE(nullptr, mr::ClassFindMethod(custom, callback, -1)) << callback;
}
