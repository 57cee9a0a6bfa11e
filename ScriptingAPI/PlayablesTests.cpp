// Playable handles over a director: validity of default, null, stale and
// destroyed handles with the exceptions their operations raise, the bounds
// check, inputs added, set and set all with their weights, removal, equality
// and hashes, and script-defined playables made by the engine or plainly.
// The tests reach the director through PlayableTestDirector and run over
// each director listed at the end.
#include "ScriptingAPI/ManagedPlayables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"
#include "ScriptingAPI/Testing/PlayableStandIn.h"

namespace director = QuarnEngine::Experimental::Director;
using director::AnimationPlayable;
using director::CustomAnimationPlayable;
using director::GenericMixerPlayable;
using director::Playable;
using director::Playables;
using playabletest::HandleSequence;
using playabletest::PlayableTestDirector;

namespace playabletest
{
// Script playables of the tests: each constructor runs the base's check.
struct FadePlayable : CustomAnimationPlayable
{
    // Becomes 1 only after the base constructor's check passed, so 0 shows a refused construction.
    int32_t constructed;
};
// A sibling of FadePlayable, used as the unrelated class in the cast that has to fail.
struct OtherPlayable : CustomAnimationPlayable {};
void ConstructFade(ManagedObject* self)
{
    // Must come first: it raises for an object without a handle, and the flag below then keeps its
    // 0.
    CustomAnimationPlayable::Construct(self);
    static_cast<FadePlayable*>(self)->constructed = 1;
}
void ConstructOther(ManagedObject* self) { CustomAnimationPlayable::Construct(self); }
}  // namespace playabletest

QUARN_DECLARE_MANAGED_TYPE(playabletest::FadePlayable);
QUARN_DECLARE_MANAGED_TYPE(playabletest::OtherPlayable);
QUARN_DEFINE_MANAGED_TYPE(playabletest::FadePlayable)
{
    // The class name given here is part of the refusal message that the script playable test
    // compares word for word.
    builder.Name("PlayableTests", "FadePlayable").Base<CustomAnimationPlayable>().Attributes(kTypeAttrPublic);
    builder.Field("constructed", &playabletest::FadePlayable::constructed);
    builder.Constructor(&playabletest::ConstructFade);
}
QUARN_DEFINE_MANAGED_TYPE(playabletest::OtherPlayable)
{
    builder.Name("PlayableTests", "OtherPlayable").Base<CustomAnimationPlayable>().Attributes(kTypeAttrPublic);
    builder.Constructor(&playabletest::ConstructOther);
}

namespace
{
// Three texts for three faults: a version of 0, a null record with another version, and a record
// whose version has moved on since the handle was made.
const char* const kPlayableCreateText = "This playable is invalid. To create a valid playable, please use the Create method for your playable type";
const char* const kPlayableNullText =
    "This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them.";
const char* const kPlayableDeletedText = "This playable is invalid. It may have been deleted.";

bool LoadPlayableTests()
{
    // Runs once per process, as the assembly is registered a single time; later tests get the
    // remembered result, also when it is a failure.
    static const bool loaded = [] {
        if (LoadQuarnEngineForTests() == nullptr)
            return false;
        mr::RegisterAssembly("PlayableTests.dll", [](mr::AssemblyBuilder& assembly) {
            assembly.Add<playabletest::HandleSequence>();
            assembly.Add<playabletest::HandleSequenceEnumerator>();
            assembly.Add<playabletest::FadePlayable>();
            assembly.Add<playabletest::OtherPlayable>();
        });
        return mr::ImageLoad("PlayableTests") != nullptr;
    }();
    return loaded;
}

// An exception reduced to two strings, so that expectations compare text and need not hold on to
// the managed object.
struct PlayableRaised
{
    std::string className;
    std::string message;
};
// Runs body and describes what it raised. When nothing was raised, className is "(none)", which
// the bounds test relies on.
PlayableRaised PlayableRaisedBy(const std::function<void()>& body)
{
    ManagedObject* exception = ManagedExceptionRaisedBy(body);
    return PlayableRaised{ManagedClassNameOf(exception), ManagedExceptionMessageOf(exception)};
}

// Both fields count: a reused record has the same pointer as an old handle and differs from it in
// the version alone.
bool SamePlayableHandle(Playable a, Playable b) { return a.m_Handle == b.m_Handle && a.m_Version == b.m_Version; }

// Equals takes a managed object, so a handle has to be boxed before it can be compared.
ManagedObject* BoxPlayable(Playable handle) { return mr::ValueBox(mr::ClassOf<Playable>(), &handle); }
}  // namespace

// A function instead of a director as the parameter: it is called in SetUp, so no director is
// needed while the tests are being registered.
typedef PlayableTestDirector* (*DirectorFactory)();

// Runs each test against the director its parameter yields. The director and the sequence counters
// outlive a single test, so SetUp clears both and TearDown clears the director's nodes again.
class ManagedAPI_Playables : public ::testing::TestWithParam<DirectorFactory>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadPlayableTests());
        // GetParam() yields the factory and the second call yields the director.
        m_Director = GetParam()();
        m_Director->Install();
        m_Director->Reset();
        // The counters belong to the process, and disposals of an earlier test would otherwise be
        // counted here.
        playabletest::Counts() = playabletest::SequenceCounts{};
    }
    void TearDown() override { m_Director->Reset(); }

    PlayableTestDirector& Director() { return *m_Director; }
    // With the default flags nothing is locked; tests of refusals pass the lock flags.
    AnimationPlayable NodeWithInputs(int32_t count, uint32_t flags = 0)
    {
        return AnimationPlayable{m_Director->CreateNode(count, flags)};
    }
    // Makes separate nodes without inputs, so that each can be recognised by its handle once it is
    // connected.
    std::vector<Playable> Sources(int count)
    {
        std::vector<Playable> sources;
        for (int i = 0; i < count; ++i)
            sources.push_back(m_Director->CreateNode(0));
        return sources;
    }

private:
    PlayableTestDirector* m_Director = nullptr;
};

// Every operation on a handle that is not valid raises before it acts, by
// the kind of fault; IsValid alone answers false.
TEST_P(ManagedAPI_Playables, HandlesThatAreNotValidRaiseOnEveryOperationButIsValid)
{
    const Playable created = GenericMixerPlayable::Create().handle;
    // Taken before Destroy, so that it keeps the version which the destruction makes stale.
    const Playable copy = created;
    created.Destroy();

    // One way of not being valid, with the exception that every operation has to raise for it.
    struct HandleCase
    {
        const char* what;
        Playable handle;
        const char* className;
        const char* message;
    };
    // The first two cases differ in the pointer but expect the same text, while a null pointer
    // with version 10 gets the other exception class.
    const HandleCase handles[] = {
        {"default", Playable{nullptr, 0}, "InvalidOperationException", kPlayableCreateText},
        // Version 0 is looked at before the pointer.
        {"version 0 with a record", Playable{created.m_Handle, 0}, "InvalidOperationException", kPlayableCreateText},
        {"null record", Playable{nullptr, 10}, "NullReferenceException", kPlayableNullText},
        {"destroyed copy", copy, "InvalidOperationException", kPlayableDeletedText},
    };
    // A valid source, so that a raise from Connect or AddInput can come only from the target under
    // test.
    const Playable source = Director().CreateNode(0);
    // Results are dropped, as the raise is what counts. Index 0 is never the fault looked for: the
    // handle has to be refused before the index is looked at.
    const std::pair<const char*, std::function<void(Playable)>> operations[] = {
        {"inputCount", [](Playable p) { p.get_inputCount(); }},
        {"outputCount", [](Playable p) { p.get_outputCount(); }},
        {"state", [](Playable p) { p.get_state(); }},
        {"set state", [](Playable p) { p.set_state(director::PlayState::Playing); }},
        {"time", [](Playable p) { p.get_time(); }},
        {"set time", [](Playable p) { p.set_time(1.0); }},
        {"duration", [](Playable p) { p.get_duration(); }},
        {"set duration", [](Playable p) { p.set_duration(1.0); }},
        {"GetInput", [](Playable p) { p.GetInput(0); }},
        {"GetOutput", [](Playable p) { p.GetOutput(0); }},
        {"GetInputs", [](Playable p) { p.GetInputs(); }},
        {"GetInputWeight", [](Playable p) { p.GetInputWeight(0); }},
        {"SetInputWeight", [](Playable p) { p.SetInputWeight(0, 0.5f); }},
        {"CheckInputBounds", [](Playable p) { p.CheckInputBounds(0); }},
        {"Destroy", [](Playable p) { p.Destroy(); }},
        {"Connect as target", [source](Playable p) { Playable::Connect(source, p, -1, -1); }},
        {"Disconnect", [](Playable p) { Playable::Disconnect(p, 0); }},
        {"AddInput", [source](Playable p) { AnimationPlayable{p}.AddInput(source); }},
        {"RemoveAllInputs", [](Playable p) { AnimationPlayable{p}.RemoveAllInputs(); }},
        {"Playables.GetTime", [](Playable p) { Playables::GetTime(p); }},
    };
    // Four handles by twenty operations make 80 pairs; the labels in the messages tell which pair
    // failed.
    for (const HandleCase& handle : handles)
    {
        EXPECT_FALSE(handle.handle.IsValid().IsTrue()) << handle.what;
        EXPECT_FALSE(Playables::IsValid(handle.handle).IsTrue()) << handle.what;
        for (const auto& [name, operation] : operations)
        {
            const PlayableRaised raised = PlayableRaisedBy([&] { operation(handle.handle); });
            EXPECT_EQ(handle.className, raised.className) << handle.what << ": " << name;
            EXPECT_EQ(handle.message, raised.message) << handle.what << ": " << name;
        }
    }
    // Connect and AddInput were tried with this source on each of the four handles, eight attempts
    // in all, and none may leave an output behind.
    EXPECT_EQ(0, source.get_outputCount()) << "a refused connect bound nothing";
}

// A handle is a pointer with a version, so destroying through one copy has to show in all the
// others, whatever wrapper holds them.
TEST_P(ManagedAPI_Playables, DestroyInvalidatesEveryCopyAndAReusedRecordIsNotTheOldHandle)
{
    const GenericMixerPlayable mixer = GenericMixerPlayable::Create();
    ASSERT_TRUE(mixer.handle.IsValid().IsTrue());
    // Three copies made before the destruction: a plain handle, one in another playable type and a
    // boxed one.
    const Playable asPlayable = mixer.handle;
    const AnimationPlayable asAnimation{mixer.handle};
    ManagedObject* boxed = BoxPlayable(mixer.handle);

    mixer.Destroy();

    EXPECT_FALSE(asPlayable.IsValid().IsTrue());
    EXPECT_FALSE(asAnimation.IsValid().IsTrue());
    EXPECT_EQ(kPlayableDeletedText, PlayableRaisedBy([&] { asAnimation.get_inputCount(); }).message);
    // A second Destroy through the same handle raises like any other operation instead of passing
    // silently.
    EXPECT_EQ(kPlayableDeletedText, PlayableRaisedBy([&] { mixer.Destroy(); }).message);

    // Records live on: nodes made afterwards may take the old record, at a
    // higher version, and the old handles stay invalid and unequal to them.
    for (int i = 0; i < 4; ++i)
    {
        const Playable fresh = Director().CreateNode(1);
        EXPECT_TRUE(fresh.IsValid().IsTrue());
        EXPECT_FALSE(asPlayable.IsValid().IsTrue());
        EXPECT_FALSE(fresh.Equals(boxed).IsTrue());
        // Reuse is up to the director, so the version is compared only when the old record did
        // come back.
        if (fresh.m_Handle == asPlayable.m_Handle)
            EXPECT_GT(fresh.m_Version, asPlayable.m_Version);
    }
}

// A lock held by the node is not an error of the handle: the call returns normally, changes
// nothing and leaves a message in the log.
TEST_P(ManagedAPI_Playables, RefusedDestructionAndWeightsOnlyLog)
{
    // Both locks on one node let a single setup cover the weight and the destruction.
    const AnimationPlayable locked = NodeWithInputs(2, playabletest::kDestroyLocked | playabletest::kWeightsLocked);
    // Has to exist before the two calls, whose messages it collects.
    LogCapture log;
    locked.handle.SetInputWeight(1, 0.75f);
    locked.handle.Destroy();

    EXPECT_TRUE(locked.IsValid().IsTrue());
    // The weight is still the initial 0, not the 0.75 that was asked for.
    EXPECT_EQ(0.0f, locked.handle.GetInputWeight(1));
    EXPECT_TRUE(log.Contains("Cannot change weights on playables where canSetWeights is false."));
    EXPECT_TRUE(log.Contains("Cannot destroy playables where canDestroy is false."));
}

TEST_P(ManagedAPI_Playables, CheckInputBoundsAgainstTheInputCount)
{
    struct BoundsCase
    {
        int32_t inputs;
        int32_t index;
        // Lets -1 through and no other negative index, as the case with -2 shows.
        bool acceptAny;
        const char* message;  // null: passes
    };
    // The cases sit at the edges: for 2 inputs, index 1 is the last to pass and 2 the first to
    // fail; with 0 inputs even index 0 fails.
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
        const Playable node = Director().CreateNode(c.inputs);
        // Starts false, so that a check which returned without accepting is told apart from one
        // that passed.
        Bool passed = Bool::From(false);
        const PlayableRaised raised = PlayableRaisedBy([&] { passed = Playables::CheckInputBounds(node, c.index, Bool::From(c.acceptAny)); });
        if (c.message == nullptr)
        {
            EXPECT_TRUE(passed.IsTrue()) << c.inputs << " inputs, index " << c.index;
            // The name that stands for no exception.
            EXPECT_EQ("(none)", raised.className);
        }
        else
        {
            EXPECT_EQ("IndexOutOfRangeException", raised.className) << c.inputs << " inputs, index " << c.index;
            EXPECT_EQ(c.message, raised.message);
        }
    }
    // The form without accept-any refuses -1; weights are checked the same way.
    const Playable two = Director().CreateNode(2);
    // Node two has inputs 0 and 1, so -1 and 2 are the nearest indices on either side that must be
    // refused.
    EXPECT_EQ("IndexOutOfRangeException", PlayableRaisedBy([&] { two.CheckInputBounds(-1); }).className);
    EXPECT_EQ("IndexOutOfRangeException", PlayableRaisedBy([&] { two.SetInputWeight(2, 1.0f); }).className);
    // The check reads the count; it never gathers the inputs.
    EXPECT_EQ(0, Director().InputGetterCalls());
}

// Reading is more lenient than writing: a getter answers an index that has nothing behind it with
// the null handle or weight 0, where SetInputWeight raises.
TEST_P(ManagedAPI_Playables, MissingInputsAndOutputsReadAsTheNullHandle)
{
    const AnimationPlayable target = NodeWithInputs(2);
    const Playable source = Director().CreateNode(0);
    // Input 1 is connected and input 0 left empty, so the node has one of each.
    ASSERT_TRUE(Playable::Connect(source, target.handle, -1, 1).IsTrue());

    // Index 0 exists but is empty, while -1, 2 and 99 do not exist; the four must read alike.
    for (int32_t index : {-1, 0, 2, 99})
    {
        EXPECT_TRUE(SamePlayableHandle(Playable{nullptr, 10}, target.GetInput(index))) << index;
        EXPECT_EQ(0.0f, target.handle.GetInputWeight(index)) << index;
    }
    EXPECT_TRUE(SamePlayableHandle(source, target.GetInput(1)));
    // A connection is seen from both ends: the target is the source's output 0, and output 1 is
    // absent.
    EXPECT_TRUE(SamePlayableHandle(target.handle, source.GetOutput(0)));
    EXPECT_TRUE(SamePlayableHandle(Playable{nullptr, 10}, source.GetOutput(1)));
    EXPECT_EQ(1, source.get_outputCount());

    ManagedArrayOf<Playable>* inputs = target.handle.GetInputs();
    // The array has a place for each input, connected or not: length 2 with one connection, and
    // positions that match the input indices.
    ASSERT_EQ(2, inputs->length);
    EXPECT_TRUE(SamePlayableHandle(Playable{nullptr, 10}, inputs->Data()[0]));
    EXPECT_TRUE(SamePlayableHandle(source, inputs->Data()[1]));
}

TEST_P(ManagedAPI_Playables, AddInputAppendsOrRaisesWhenRefused)
{
    const AnimationPlayable target = NodeWithInputs(2);
    const Playable source = Director().CreateNode(0);
    // The return value is the index of the new input. The two inputs present are empty, yet 2
    // comes back, so AddInput appends and does not fill gaps.
    EXPECT_EQ(2, target.AddInput(source));
    EXPECT_EQ(3, target.get_inputCount());
    EXPECT_TRUE(SamePlayableHandle(source, target.GetInput(2)));
    // A null source connects an empty input.
    EXPECT_EQ(3, director::AnimationPlayableOps::AddInput(target, Playable{nullptr, 10}));
    // The empty input added through the static form still takes up an index.
    EXPECT_TRUE(SamePlayableHandle(Playable{nullptr, 10}, target.GetInput(3)));

    // Refusal by a lock shows twice here: the director logs it, and AddInput turns the failed
    // connection into an exception.
    const AnimationPlayable locked = NodeWithInputs(2, playabletest::kInputsLocked);
    LogCapture log;
    const PlayableRaised refused = PlayableRaisedBy([&] { locked.AddInput(source); });
    EXPECT_EQ("InvalidOperationException", refused.className);
    EXPECT_EQ(2, locked.get_inputCount());
    EXPECT_TRUE(log.Contains("Cannot change inputs on playables where canChangeInputs is false."));

    // Sources are checked as arguments.
    const Playable gone = Director().CreateNode(0);
    // Destroyed before use, so that the argument is stale while the target stays valid.
    gone.Destroy();
    const PlayableRaised stale = PlayableRaisedBy([&] { target.AddInput(gone); });
    EXPECT_EQ("InvalidOperationException", stale.className);
    EXPECT_EQ("The playable passed as an argument is invalid. It may have been deleted.", stale.message);
    // A version of 0 as argument raises a different class from a stale one: ArgumentException, not
    // InvalidOperationException.
    const PlayableRaised uncreated = PlayableRaisedBy([&] { target.AddInput(Playable{nullptr, 0}); });
    EXPECT_EQ("ArgumentException", uncreated.className);
    EXPECT_EQ("The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method",
              uncreated.message);
    // Two inputs at the start, one for the source and one for the null handle; the two refused
    // arguments added none.
    EXPECT_EQ(4, target.get_inputCount());
}

TEST_P(ManagedAPI_Playables, SetInputReplacesAConnectedInputAndChecksTheIndexFirst)
{
    const AnimationPlayable target = NodeWithInputs(2);
    const std::vector<Playable> sources = Sources(2);
    EXPECT_TRUE(target.SetInput(sources[0], 1).IsTrue());
    // The same input again, through the static form, with the first source still connected to it.
    EXPECT_TRUE(director::AnimationPlayableOps::SetInput(target, sources[1], 1).IsTrue());
    EXPECT_TRUE(SamePlayableHandle(sources[1], target.GetInput(1)));
    // Replacing has to cut the link at the old source's end too, or that source would still name
    // the target as its output.
    EXPECT_TRUE(SamePlayableHandle(Playable{nullptr, 10}, sources[0].GetOutput(0)));

    const PlayableRaised raised = PlayableRaisedBy([&] { target.SetInput(sources[0], 2); });
    EXPECT_EQ("IndexOutOfRangeException", raised.className);
    EXPECT_EQ(2, target.get_inputCount());
    // Input 1 still holds its source after the refused index, so the failed call did not disturb
    // it.
    EXPECT_TRUE(SamePlayableHandle(sources[1], target.GetInput(1)));
}

TEST_P(ManagedAPI_Playables, SetInputsConnectsTheSourcesAtFullWeightAndZeroesTheRest)
{
    // Starting input count and number of sources, then the expected return value and input count
    // afterwards.
    struct SetAllCase
    {
        int32_t inputs;
        int sources;
        bool result;
        int32_t inputsAfter;
    };
    // Covers fewer sources than inputs, more sources, none, and a node without inputs. Surplus
    // sources append, so 3 inputs and 4 sources end at 4; no source connects nothing and returns
    // false, with the count kept at 3.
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
            ASSERT_TRUE(target.SetInput(Director().CreateNode(0), i).IsTrue());
            // 0.5 is neither of the weights SetInputs writes, so an input it skipped would be
            // noticed below.
            target.handle.SetInputWeight(i, 0.5f);
        }
        const std::vector<Playable> sources = Sources(c.sources);
        // SetUp clears the counters once per test, but this loop makes several walks and expects
        // one disposal for each.
        playabletest::Counts().disposals = 0;
        // The director's count keeps growing over the cases, so the start value is remembered and
        // the difference compared.
        const int gettersBefore = Director().InputGetterCalls();

        EXPECT_EQ(c.result, target.SetInputs(HandleSequence::New(sources)).IsTrue()) << c.inputs << " <- " << c.sources;

        EXPECT_EQ(c.inputsAfter, target.get_inputCount());
        for (int32_t i = 0; i < c.inputsAfter; ++i)
        {
            // Sources fill the inputs from 0 upwards. With 3 inputs and 2 sources, inputs 0 and 1
            // read weight 1, and input 2 reads the null handle and weight 0.
            const bool connected = i < c.sources;
            EXPECT_TRUE(SamePlayableHandle(connected ? sources[i] : Playable{nullptr, 10}, target.GetInput(i))) << i;
            EXPECT_EQ(connected ? 1.0f : 0.0f, target.handle.GetInputWeight(i)) << c.inputs << " <- " << c.sources << ", input " << i;
        }
        EXPECT_EQ(1, playabletest::Counts().disposals);
        // The loop above called GetInput once per input; any further call would come from
        // SetInputs, which has to manage with the count.
        EXPECT_EQ(gettersBefore + c.inputsAfter, Director().InputGetterCalls()) << "only the test's own reads";
    }
}

TEST_P(ManagedAPI_Playables, SetInputsDisposesTheEnumeratorWhenTheWalkRaises)
{
    const AnimationPlayable target = NodeWithInputs(3);
    const std::vector<Playable> sources = Sources(3);
    // The second argument makes the sequence fail part of the way through, after its first source
    // has been handed out.
    const PlayableRaised raised = PlayableRaisedBy([&] { director::AnimationPlayableOps::SetInputs(target, HandleSequence::New(sources, 1)); });
    EXPECT_EQ("InvalidOperationException", raised.className);
    EXPECT_EQ("The sequence failed.", raised.message);
    // The enumerator is disposed exactly once although the walk ended in an exception.
    EXPECT_EQ(1, playabletest::Counts().disposals);
    // What was connected before the failure stays connected; SetInputs does not roll back.
    EXPECT_TRUE(SamePlayableHandle(sources[0], target.GetInput(0)));

    // No sequence at all raises as managed code's walk of null does.
    EXPECT_EQ("NullReferenceException", PlayableRaisedBy([&] { target.SetInputs(nullptr); }).className);
}

TEST_P(ManagedAPI_Playables, RemoveInputsEmptiesThemAndKeepsTheCount)
{
    const AnimationPlayable target = NodeWithInputs(3);
    const std::vector<Playable> sources = Sources(3);
    ASSERT_TRUE(target.SetInputs(HandleSequence::New(sources)).IsTrue());

    // Removing cuts the connection but not the input, so input 2 keeps its index.
    EXPECT_TRUE(target.RemoveInput(1).IsTrue());
    EXPECT_TRUE(SamePlayableHandle(Playable{nullptr, 10}, target.GetInput(1)));
    // Index 3 is the first one past the end of a node with 3 inputs.
    EXPECT_EQ("IndexOutOfRangeException", PlayableRaisedBy([&] { target.RemoveInput(3); }).className);

    // Input 1 is already empty at this point; removing the rest still has to report success.
    EXPECT_TRUE(director::AnimationPlayableOps::RemoveAllInputs(target).IsTrue());
    EXPECT_EQ(3, target.get_inputCount());
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(SamePlayableHandle(Playable{nullptr, 10}, target.GetInput(i))) << i;
        // The sources lose their outputs as well, including the one that was removed by itself.
        EXPECT_TRUE(SamePlayableHandle(Playable{nullptr, 10}, sources[i].GetOutput(0))) << i;
    }
}

TEST_P(ManagedAPI_Playables, StateTimeAndDurationRoundTrip)
{
    const Playable node = Director().CreateNode(0);
    // Values written through the static Playables functions are read through the handle's own, and
    // the duration the other way round, so both have to reach the same node.
    Playables::SetPlayState(node, director::PlayState::Playing);
    Playables::SetTime(node, 2.5);
    node.set_duration(7.25);
    EXPECT_EQ(director::PlayState::Playing, node.get_state());
    // Exact comparison is fine, as 2.5 and 7.25 have exact binary forms.
    EXPECT_EQ(2.5, node.get_time());
    EXPECT_EQ(7.25, Playables::GetDuration(node));
}

// Equal handles must hash alike, but an equal hash must not be enough for equality; the cases
// build such collisions on purpose.
TEST_P(ManagedAPI_Playables, EqualityComparesTheHandleNotItsHash)
{
    const Playable node = Director().CreateNode(0);
    const Playable other = Director().CreateNode(0);
    // The same handle in three other playable types, which Equals has to see through when they
    // come boxed.
    const AnimationPlayable asAnimation{node};
    const GenericMixerPlayable asMixer{node};
    const director::AnimatorControllerPlayable asController{node};
    // Boxed below as a plain integer: the hash is that of the node, the type is not a playable.
    int32_t sameHash = node.GetHashCode();

    // Records at a 16-aligned address with version 9 and 8 bytes on with
    // version 1 hash alike.
    alignas(16) static char records[32];
    // The hash is the pointer's hash xor the version. At a 16-aligned address, adding 8 changes
    // one bit of the address, and 9 xor 1 is 8 as well, so the two differences cancel out. The
    // bytes are never read as a record.
    const Playable first{&records[0], 9};
    const Playable second{&records[8], 1};
    // An assertion, because without the collision the last case would prove nothing.
    ASSERT_EQ(first.GetHashCode(), second.GetHashCode());

    struct EqualsCase
    {
        const char* what;
        Playable self;
        ManagedObject* other;
        bool equal;
    };
    // The first four hold the node's own handle and must be equal; the rest differ in record,
    // version or type, or are null.
    const EqualsCase cases[] = {
        {"the same handle", node, BoxPlayable(node), true},
        {"an animation playable", node, mr::ValueBox(mr::ClassOf<AnimationPlayable>(), &asAnimation), true},
        {"a mixer", node, mr::ValueBox(mr::ClassOf<GenericMixerPlayable>(), &asMixer), true},
        {"a controller", node, mr::ValueBox(mr::ClassOf<director::AnimatorControllerPlayable>(), &asController), true},
        {"another node", node, BoxPlayable(other), false},
        {"another version", node, BoxPlayable(Playable{node.m_Handle, node.m_Version + 1}), false},
        {"null", node, nullptr, false},
        {"an integer of the same hash", node, mr::ValueBox(mr::ClassOf<int32_t>(), &sameHash), false},
        {"a handle of the same hash", first, BoxPlayable(second), false},
    };
    for (const EqualsCase& c : cases)
    {
        // Each case goes through the handle's method, the static function and the runtime's object
        // comparison, which must agree.
        EXPECT_EQ(c.equal, c.self.Equals(c.other).IsTrue()) << c.what;
        EXPECT_EQ(c.equal, Playables::Equals(c.self, c.other).IsTrue()) << c.what;
        EXPECT_EQ(c.equal, mr::ObjectEqualsStatic(BoxPlayable(c.self), c.other)) << c.what << " (through System.Object)";
    }
    EXPECT_EQ(static_cast<int32_t>(mr::HashPointer(node.m_Handle) ^ node.m_Version), node.GetHashCode());
    // The boxed wrapper hashes like the bare handle, as it also compares equal to it.
    EXPECT_EQ(node.GetHashCode(), mr::ObjectGetHashCode(mr::ValueBox(mr::ClassOf<AnimationPlayable>(), &asAnimation)));
}

// Follows a script playable from its creation by the director, through use and casting, to
// destruction, then shows that construction without a director is refused.
TEST_P(ManagedAPI_Playables, ScriptPlayablesMadeByTheEngineWorkAndPlainConstructionRaises)
{
    ManagedClass* fadeClass = mr::ClassOf<playabletest::FadePlayable>();
    auto* fade = static_cast<playabletest::FadePlayable*>(Director().CreateScriptPlayable(fadeClass));
    ASSERT_NE(nullptr, fade);
    // The director had to set the handle before running the constructor, or the base check would
    // have raised and left 0.
    EXPECT_EQ(1, fade->constructed);
    EXPECT_TRUE(fade->IsValid().IsTrue());
    const Playable source = Director().CreateNode(0);
    // A new script playable has no inputs, so the first one added gets index 0.
    EXPECT_EQ(0, fade->AddInput(source));
    EXPECT_TRUE(SamePlayableHandle(fade->handle, CustomAnimationPlayable::ToPlayable(fade)));
    // Here Equals receives the script object itself and not a boxed handle, and must still find
    // the handle in it.
    EXPECT_TRUE(source.GetOutput(0).Equals(fade).IsTrue());
    fade->set_time(0.5);
    EXPECT_EQ(0.5, fade->get_time());

    // The engine's cast finds the object by its class; another script class is unrelated.
    ManagedObject* fadeType = mr::ClassGetTypeObject(fadeClass);
    ManagedObject* otherType = mr::ClassGetTypeObject(mr::ClassOf<playabletest::OtherPlayable>());
    // The very same object comes back, not a new one around the same handle.
    EXPECT_EQ(fade, Playables::CastToInternal(static_cast<System::Type*>(fadeType), fade->handle.m_Handle, fade->handle.m_Version));
    const PlayableRaised unrelated = PlayableRaisedBy([&] {
        // Pointer and version are valid here, so the class is the only reason to raise.
        Playables::CastToInternal(static_cast<System::Type*>(otherType), fade->handle.m_Handle, fade->handle.m_Version);
    });
    EXPECT_EQ("InvalidCastException", unrelated.className);
    EXPECT_EQ("Invalid cast between unrelated Playable types", unrelated.message);

    fade->Destroy();
    EXPECT_FALSE(fade->IsValid().IsTrue());
    // A destroyed handle makes the cast return null, whereas the wrong class on a live one raises.
    EXPECT_EQ(nullptr, Playables::CastToInternal(static_cast<System::Type*>(fadeType), fade->handle.m_Handle, fade->handle.m_Version));

    // Made with plain construction: no handle, so the constructor refuses.
    ManagedObject* plain = mr::ObjectNew(fadeClass);
    // Allocation and construction are separate steps, so the object is still at hand after its
    // constructor raised and its field can be checked.
    const PlayableRaised refused = PlayableRaisedBy([&] { mr::ObjectConstruct(plain); });
    EXPECT_EQ("InvalidOperationException", refused.className);
    EXPECT_EQ(
        "FadePlayable cannot be created with new: a FadePlayable gets its handle from the engine when the director creates it. "
        "Create the FadePlayable through the director instead.",
        refused.message);
    // The base check raised before ConstructFade reached its assignment.
    EXPECT_EQ(0, static_cast<playabletest::FadePlayable*>(plain)->constructed);

    // Converting a null script object raises instead of giving a null handle.
    EXPECT_EQ("NullReferenceException", PlayableRaisedBy([] { CustomAnimationPlayable::ToAnimationPlayable(nullptr); }).className);
}

// The names are strings on the engine's side, so renaming a class or callback would still compile;
// this test is what notices.
TEST_P(ManagedAPI_Playables, TheEngineFindsTheClassesByName)
{
    for (const char* name : {"Playable", "GenericMixerPlayable", "ScriptPlayable", "CustomAnimationPlayable"})
        EXPECT_NE(nullptr, mr::ClassFromName("QuarnEngine.Experimental.Director", name)) << name;
    // ScriptPlayable itself can be constructed plainly, unlike the classes derived from
    // CustomAnimationPlayable.
    EXPECT_NE(nullptr, mr::ObjectNewConstructed(mr::ClassOf<director::ScriptPlayable>()));
    ManagedClass* custom = mr::ClassOf<CustomAnimationPlayable>();
    for (const char* callback : {"OnSetTime", "OnSetPlayState", "OnDestroy", "SetHandle"})
        EXPECT_NE(nullptr, mr::ClassFindMethod(custom, callback, -1)) << callback;
}

namespace
{
// Returns the process's single instance through the base type, the reason why the fixture resets
// it around each test.
PlayableTestDirector* StandInPlayableDirector() { return &playabletest::StandInDirector::Instance(); }
}  // namespace

// The whole suite runs once per factory listed, so a further director is covered by adding its
// factory to Values.
INSTANTIATE_TEST_SUITE_P(StandIn, ManagedAPI_Playables, ::testing::Values(&StandInPlayableDirector));
