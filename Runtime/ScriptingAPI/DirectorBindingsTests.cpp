// The playable handles of "QuarnEngine.Experimental.Director" from a script's
// side, through the managed wrappers, over the engine's director: a mixer
// graph with its weights and handles, destruction with handles that turn
// invalid (the destroyed node's at once, its subtree's at the next phase run),
// the lock flags' refusals and casts.
#include "Runtime/ScriptingAPI/DirectorBindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlayableHandles.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedPlayables.h"

namespace director = QuarnEngine::Experimental::Director;

namespace
{
std::string DirectorRaisedText(const std::function<void()>& body)
{
    ManagedObject* exception = mrtest::RaisedBy(body);
    return exception != nullptr ? mrtest::ClassNameOf(exception) + ": " + mrtest::MessageOf(exception) : "nothing";
}

Playable* DirectorNodeOf(const director::Playable& handle)
{
    return static_cast<HandleNode*>(handle.m_Handle)->node;
}

using ScriptingAPI_Director = apitest::ScriptingAPITest;
}  // namespace

TEST_F(ScriptingAPI_Director, AMixerGraphAnswersItsInputsWeightsAndHandles)
{
    const director::Playable mixer = director::GenericMixerPlayable::Create().handle;
    const director::Playable first = director::GenericMixerPlayable::Create().handle;
    const director::Playable second = director::GenericMixerPlayable::Create().handle;
    ASSERT_TRUE(mixer.IsValid().IsTrue());
    EXPECT_EQ(3, DirectorNodeOf(mixer)->GetKind());
    EXPECT_TRUE(director::Playable::Connect(first, mixer, -1, -1).IsTrue());
    EXPECT_TRUE(director::Playable::Connect(second, mixer, -1, -1).IsTrue());
    EXPECT_EQ(2, mixer.get_inputCount());
    EXPECT_EQ(1, mixer.get_outputCount());
    EXPECT_TRUE(mixer.SetInputWeight(1, 0.75f).IsTrue());
    EXPECT_EQ(1.0f, mixer.GetInputWeight(0));
    EXPECT_EQ(0.75f, mixer.GetInputWeight(1));
    EXPECT_EQ(-1.0f, mixer.GetInputWeight(2)) << "the engine's answer for an index without an input";
    const director::Playable input = mixer.GetInput(1);
    EXPECT_EQ(second.m_Handle, input.m_Handle);
    EXPECT_EQ(second.m_Version, input.m_Version);
    const director::Playable output = first.GetOutput(0);
    EXPECT_EQ(mixer.m_Handle, output.m_Handle);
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
        EXPECT_FALSE(director::Playable::Connect(first, second, -1, -1).IsTrue());
        EXPECT_EQ(std::vector<std::string>{"Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"},
                  log.Messages());
    }
    director::Playable::Disconnect(mixer, 0);
    EXPECT_EQ(nullptr, mixer.GetInput(0).m_Handle);
    mixer.Destroy();
    first.Destroy();
    DirectorScheduler::Get().RunPhase(0);
}

TEST_F(ScriptingAPI_Director, DestroyingInvalidatesTheHandleAtOnceAndTheSubtreeAtTheNextPhaseRun)
{
    const director::Playable mixer = director::GenericMixerPlayable::Create().handle;
    const director::Playable input = director::GenericMixerPlayable::Create().handle;
    const director::Playable deeper = director::GenericMixerPlayable::Create().handle;
    ASSERT_TRUE(director::Playable::Connect(input, mixer, -1, -1).IsTrue());
    ASSERT_TRUE(director::Playable::Connect(deeper, input, -1, -1).IsTrue());
    const director::Playable copy = mixer;
    mixer.Destroy();
    EXPECT_FALSE(mixer.IsValid().IsTrue());
    EXPECT_FALSE(copy.IsValid().IsTrue());
    EXPECT_TRUE(input.IsValid().IsTrue());
    EXPECT_TRUE(deeper.IsValid().IsTrue());
    const std::string deleted = "InvalidOperationException: This playable is invalid. It may have been deleted.";
    EXPECT_EQ(deleted, DirectorRaisedText([&] { mixer.get_inputCount(); }));
    EXPECT_EQ(deleted, DirectorRaisedText([&] { copy.Destroy(); }));
    EXPECT_EQ("InvalidOperationException: The playable passed as an argument is invalid. It may have been deleted.",
              DirectorRaisedText([&] { director::Playable::Connect(mixer, deeper, -1, -1); }));
    DirectorScheduler::Get().RunPhase(0);
    EXPECT_FALSE(input.IsValid().IsTrue());
    EXPECT_FALSE(deeper.IsValid().IsTrue());
    EXPECT_EQ(deleted, DirectorRaisedText([&] { deeper.get_time(); }));
    // A handle never created and one of an empty port.
    const director::Playable never = {nullptr, 0};
    EXPECT_EQ("InvalidOperationException: This playable is invalid. To create a valid playable, please use the Create method for your playable type",
              DirectorRaisedText([&] { never.get_time(); }));
    const director::Playable empty = {nullptr, kNewHandleVersion};
    EXPECT_EQ("NullReferenceException: This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them.",
              DirectorRaisedText([&] { empty.get_time(); }));
}

TEST_F(ScriptingAPI_Director, LockFlagsRefuseWithALoggedErrorAndChangeNothing)
{
    const director::Playable locked = director::GenericMixerPlayable::Create().handle;
    const director::Playable source = director::GenericMixerPlayable::Create().handle;
    const director::Playable other = director::GenericMixerPlayable::Create().handle;
    ASSERT_TRUE(director::Playable::Connect(other, locked, -1, -1).IsTrue());
    DirectorNodeOf(locked)->SetLockFlags(kPlayableInputsLocked | kPlayableWeightsLocked | kPlayableDestroyLocked);
    LogCapture log;
    EXPECT_FALSE(director::Playable::Connect(source, locked, -1, -1).IsTrue());
    PlayablesDisconnectInternal(const_cast<PlayableHandle*>(reinterpret_cast<const PlayableHandle*>(&locked)), 0);
    locked.SetInputWeight(0, 0.5f);
    locked.Destroy();
    EXPECT_EQ((std::vector<std::string>{"Cannot change inputs on playables where canChangeInputs is false.",
                                        "Cannot change inputs on playables where canChangeInputs is false.",
                                        "Cannot change weights on playables where canSetWeights is false.",
                                        "Cannot destroy playables where canDestroy is false."}),
              log.Messages());
    EXPECT_TRUE(locked.IsValid().IsTrue());
    EXPECT_EQ(1, locked.get_inputCount());
    EXPECT_EQ(other.m_Handle, locked.GetInput(0).m_Handle);
    EXPECT_EQ(1.0f, locked.GetInputWeight(0));
    EXPECT_EQ(nullptr, source.GetOutput(0).m_Handle);
    DirectorNodeOf(locked)->SetLockFlags(0);
    locked.Destroy();
    source.Destroy();
    DirectorScheduler::Get().RunPhase(0);
}

TEST_F(ScriptingAPI_Director, CastsGiveAWrapperOfTheNodesClassAndRefuseOthers)
{
    const director::Playable mixer = director::GenericMixerPlayable::Create().handle;
    const CoreManagedClasses& classes = GetCoreManagedClasses();
    ASSERT_NE(classes.genericMixerPlayable, nullptr);
    ManagedObject* cast = PlayablesCastToInternal(ManagedClassGetTypeObject(classes.genericMixerPlayable), mixer.m_Handle, mixer.m_Version);
    ASSERT_NE(cast, nullptr);
    const director::GenericMixerPlayable* wrapper = static_cast<const director::GenericMixerPlayable*>(ManagedObjectUnbox(cast));
    EXPECT_EQ(mixer.m_Handle, wrapper->handle.m_Handle);
    EXPECT_EQ(mixer.m_Version, wrapper->handle.m_Version);
    EXPECT_EQ("InvalidCastException: Invalid cast between unrelated Playable types", DirectorRaisedText([&] {
                  PlayablesCastToInternal(ManagedClassGetTypeObject(classes.scriptPlayable), mixer.m_Handle, mixer.m_Version);
              }));
    mixer.Destroy();
    DirectorScheduler::Get().RunPhase(0);
}
