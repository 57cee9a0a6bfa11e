#include <thread>

#include "Runtime/Audio/Testing/SoundTestSupport.h"

using namespace soundtest;

namespace
{
class Audio_SoundManager : public SoundTest
{
};

int ChannelIndex(const SoundChannel& channel)
{
    int index = -1;
    if (channel.IsValid() && channel->GetFMODChannel() != nullptr)
        channel->GetFMODChannel()->getIndex(&index);
    return index;
}
}  // namespace

// Two plays while the bank still opens give two pending channels that start,
// in the order they were asked for, in the update that finds the sound
// ready; the lengths read 0 until then.
TEST_F(Audio_SoundManager, PendingChannelsStartInRequestOrderOnceTheSoundIsReady)
{
    StartGatedManager();
    const StreamedResource resource = WriteBank("pending.bank", 1, 800);
    Gate().shut = true;
    SoundManager& manager = *GetSoundManager();
    SoundHandle handle = manager.GetHandle(resource, 0, kNonBlocking, 0, nullptr);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.GetLoadState(), SoundHandleAPI::kLoadStateLoadingBank);
    SoundChannel first = handle.CreateChannel(false);
    SoundChannel second = handle.CreateChannel(false);
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    EXPECT_TRUE(first->IsPending() && second->IsPending());
    for (int frame = 0; frame < 3; ++frame)
        manager.Update();
    EXPECT_EQ(handle.GetLengthPCM(), 0u);
    EXPECT_EQ(handle.GetLengthMS(), 0.0f);
    EXPECT_EQ(handle.GetFrequency(), 0.0f);
    EXPECT_EQ(first->GetFMODChannel(), nullptr);
    EXPECT_EQ(manager.GetLoadingCount(), 1);

    Gate().shut = false;
    ASSERT_TRUE(UpdateUntilReady(handle));
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    EXPECT_FALSE(first->IsPending());
    EXPECT_FALSE(second->IsPending());
    EXPECT_LT(ChannelIndex(first), ChannelIndex(second));
    EXPECT_GE(ChannelIndex(first), 0);
    EXPECT_EQ(handle.GetLengthPCM(), 800u);
    EXPECT_EQ(handle.GetFrequency(), 8000.0f);
    EXPECT_EQ(manager.GetLoadedCount(), 1);
    EXPECT_EQ(manager.GetLoadingCount(), 0);
}

// Channels stopped while pending tell their owner at once and never get a
// kit channel; with all of them stopped the sound is disposed by the update
// that finds it ready, which then destroys it. Every SoundChannel to a gone
// channel reads empty.
TEST_F(Audio_SoundManager, StoppedPendingChannelsNeverPlayAndTheSoundIsDisposed)
{
    StartGatedManager();
    const StreamedResource resource = WriteBank("stopped.bank", 1, 800);
    Gate().shut = true;
    SoundManager& manager = *GetSoundManager();
    SoundHandle handle = manager.GetHandle(resource, 0, kNonBlocking, 0, nullptr);
    SoundChannel channels[2] = {handle.CreateChannel(false), handle.CreateChannel(false)};
    RecordingOwner owner;
    channels[0]->SetOwner(&owner);
    audiotest::KitCallScript script;
    for (SoundChannel& channel : channels)
        channel->Stop();
    EXPECT_EQ(owner.ended, 1) << "told at once";
    EXPECT_EQ(channels[0]->GetOwner(), nullptr);
    SoundHandle watcher = handle;
    handle.Release();
    watcher.Release();
    EXPECT_EQ(manager.GetLoadingCount(), 1) << "a sound that still opens is not disposed by a release";

    Gate().shut = false;
    for (int i = 0; i < 10000 && manager.GetLoadingCount() != 0; ++i)
    {
        manager.Update();
        Thread::Sleep(0.001);
    }
    EXPECT_EQ(manager.GetLoadingCount(), 0);
    EXPECT_EQ(manager.GetLoadedCount(), 0);
    EXPECT_EQ(manager.GetDisposedCount(), 0);
    EXPECT_EQ(script.Count("System::playSound"), 0);
    EXPECT_EQ(script.Count("Sound::release"), 1);
    EXPECT_FALSE(channels[0].IsValid());
    EXPECT_FALSE(channels[1].IsValid());
    EXPECT_EQ(manager.GetChannelCount(), 0);
}

// A one-channel-per-instance sound that already plays opens a second
// instance for the next play: the caller's handle moves to it and the first
// channel keeps the first instance until it ends. Releasing the last handle
// of a ready sound disposes it; it is released in the next update.
TEST_F(Audio_SoundManager, OneChannelSoundsOpenASecondInstanceAndDieInTheNextUpdate)
{
    StartManager();
    const StreamedResource resource = WriteBank("stream.bank", 1, 800);
    SoundManager& manager = *GetSoundManager();
    SoundHandle handle = manager.GetHandle(resource, 0, kBlocking, SoundHandle::kOneChannelPerInstance, nullptr);
    ASSERT_EQ(handle.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
    SoundHandle::Instance* original = handle.GetInstance();
    SoundChannel first = handle.CreateChannel(false);
    ASSERT_TRUE(first.IsValid());
    ASSERT_NE(first->GetFMODChannel(), nullptr);
    SoundChannel second = handle.CreateChannel(false);
    ASSERT_TRUE(second.IsValid());
    EXPECT_NE(handle.GetInstance(), original) << "the caller's handle follows the new instance";
    EXPECT_EQ(first->GetSound().GetInstance(), original);
    EXPECT_EQ(second->GetSound().GetInstance(), handle.GetInstance());
    EXPECT_EQ(manager.GetLoadedCount(), 2);

    audiotest::KitCallScript script;
    first->Stop();
    EXPECT_FALSE(first.IsValid()) << "the end notification deleted the channel";
    EXPECT_EQ(manager.GetDisposedCount(), 1) << "the first instance lost its last reference";
    EXPECT_EQ(script.Count("Sound::release"), 0);
    manager.Update();
    EXPECT_EQ(script.Count("Sound::release"), 1);
    EXPECT_EQ(manager.GetLoadedCount(), 1);
}

// Parameters given to a pending channel reach the kit in the buffer's order,
// then volume, frequency and pause; a pending channel answers its queries
// from the buffer.
TEST_F(Audio_SoundManager, BufferedParametersReachTheKitInOrder)
{
    StartGatedManager();
    const StreamedResource resource = WriteBank("order.bank", 1, 800);
    Gate().shut = true;
    SoundManager& manager = *GetSoundManager();
    SoundHandle handle = manager.GetHandle(resource, 0, kNonBlocking, 0, nullptr);
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    channel->SetSourceVolume(0.5f);
    channel->SetPitch(2.0f);
    const FMOD_VECTOR position = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(channel->set3DPanLevel(1.5f), FMOD_OK);
    EXPECT_EQ(channel->set3DAttributes(&position, nullptr), FMOD_OK);
    EXPECT_EQ(channel->setPriority(7), FMOD_OK);
    EXPECT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 1, 2), FMOD_OK);
    EXPECT_EQ(channel->setMute(false), FMOD_OK);
    bool playing = true, isVirtual = false;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_EQ(channel->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(isVirtual);
    unsigned int hi = 0, lo = 0;
    channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(lo, 2u);
    EXPECT_EQ(channel->GetParameterBuffer().panlevel, 1.5f) << "kept as given";

    audiotest::KitCallScript script;
    Gate().shut = false;
    ASSERT_TRUE(UpdateUntilReady(handle));
    const std::vector<std::string> calls =
        script.Calls({"Channel::setMute", "Channel::setPriority", "Channel::setDelay", "Channel::set3DAttributes",
                      "Channel::set3DPanLevel", "Channel::setVolume", "Channel::setFrequency", "Channel::setPaused"});
    const std::vector<std::string> expected = {
        "Channel::setMute", "Channel::setPriority", "Channel::setDelay", "Channel::set3DAttributes",
        "Channel::set3DPanLevel", "Channel::setVolume", "Channel::setFrequency", "Channel::setPaused",
        // The update's own volume and pause.
        "Channel::setVolume", "Channel::setFrequency", "Channel::setPaused", "Channel::setVolume",
        "Channel::setPaused"};
    EXPECT_EQ(calls, expected);
    float volume = 0.0f, frequency = 0.0f;
    channel->GetFMODChannel()->getVolume(&volume);
    channel->GetFMODChannel()->getFrequency(&frequency);
    EXPECT_EQ(volume, 0.5f);
    EXPECT_EQ(frequency, 16000.0f);
    channel->GetFMODChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(lo, 2u);
    // Once playing, setters go straight to the kit.
    script.Clear();
    EXPECT_EQ(channel->setPriority(3), FMOD_OK);
    EXPECT_EQ(script.Calls({"Channel::setPriority"}).size(), 1u);
}

// A position the kit refuses as not ready stays buffered, without a
// message, and the per-frame update tries it again until it is taken.
TEST_F(Audio_SoundManager, APositionNotReadyIsRetriedEachFrame)
{
    StartManager();
    const StreamedResource resource = WriteBank("position.bank", 1, 800);
    SoundManager& manager = *GetSoundManager();
    SoundHandle handle = manager.GetHandle(resource, 0, kBlocking, 0, nullptr);
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    audiotest::KitCallScript script;
    script.Fail("Channel::setPosition", FMOD_ERR_NOTREADY, 1);
    script.Fail("Channel::setPosition", FMOD_ERR_NOTREADY, 2);
    LogCapture log;
    EXPECT_EQ(channel->SetPositionPCM(400), FMOD_OK);
    manager.Update();
    manager.Update();
    manager.Update();
    EXPECT_EQ(script.Count("Channel::setPosition"), 3) << "tried until taken, then no more";
    EXPECT_TRUE(log.Messages().empty());
    unsigned int position = 0;
    channel->GetPositionPCM(&position);
    EXPECT_EQ(position, 400u);
}

// A bank's sub-sound is chosen by its index. The kit cannot play a bank of
// several sub-sounds as a whole, so an index it refuses fails the load with
// an error, blocking or not, instead of a sound that reads ready and then
// refuses to play.
TEST_F(Audio_SoundManager, SubSoundsAreChosenByIndexAndARefusedOneFailsTheLoad)
{
    StartManager();
    const StreamedResource resource = WriteBank("two.bank", 2, 400);
    SoundManager& manager = *GetSoundManager();
    SoundHandle second = manager.GetHandle(resource, 1, kBlocking, 0, nullptr);
    EXPECT_EQ(second.GetLengthPCM(), 800u);
    SoundHandle first = manager.GetHandle(resource, 0, kBlocking, 0, nullptr);
    EXPECT_EQ(first.GetLengthPCM(), 400u);
    for (const FMOD_MODE mode : {kBlocking, FMOD_MODE(kBlocking | FMOD_NONBLOCKING)})
    {
        SCOPED_TRACE(mode);
        LogCapture log;
        SoundHandle refused = manager.GetHandle(resource, 9, mode, 0, nullptr);
        if ((mode & FMOD_NONBLOCKING) == 0)
            EXPECT_EQ(refused.GetLoadState(), SoundHandleAPI::kLoadStateFailed);
        // Opening goes on until the bank is open; then the sound fails (and
        // the next update disposes of it), never reading ready.
        auto opening = [&] {
            const int32_t state = refused.GetLoadState();
            return state == SoundHandleAPI::kLoadStateLoadingBank || state == SoundHandleAPI::kLoadStateLoadingSubSound;
        };
        for (int i = 0; i < 2000 && opening(); ++i)
        {
            EXPECT_NE(refused.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
            manager.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(opening());
        EXPECT_NE(refused.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"The sample bank of audio clip '' has no sub-sound 9; it is not loaded"});
        EXPECT_FALSE(refused.CreateChannel(false).IsValid()) << "no channel of a failed sound";
    }
}

// Unloading a clip whose sound still opens blocks until the open finishes;
// an open that never finishes is given up after the flush timeout with an
// error naming the clip, and its sound released anyway. Clips sharing a
// bank unload only their own sub-sound.
TEST_F(Audio_SoundManager, UnloadClipWaitsForTheOpenAndGivesUpAfterTheTimeout)
{
    StartGatedManager();
    const StreamedResource resource = WriteBank("unload.bank", 2, 400);
    SoundManager& manager = *GetSoundManager();
    AudioClip* first = MakeClip(resource, 0);
    AudioClip* other = MakeClip(resource, 1);
    other->m_LoadInBackground = false;
    other->LoadAudioData();
    ASSERT_EQ(other->GetLoadState(), SoundHandleAPI::kLoadStateLoaded);

    // Held for 30 reads, then the gate opens by itself.
    first->m_LoadInBackground = true;
    Gate().shut = true;
    Gate().openAfterHeldReads = 30;
    first->LoadAudioData();
    EXPECT_EQ(first->GetLoadState(), SoundHandleAPI::kLoadStateLoadingBank);
    {
        LogCapture log;
        first->UnloadAudioData();
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Entries()[0].type, LogType_Warning);
    }
    EXPECT_GE(Gate().heldReads.load(), 30);
    EXPECT_EQ(first->GetLoadState(), 0);
    EXPECT_EQ(manager.GetDisposedCount(), 0);
    EXPECT_EQ(other->GetLoadState(), SoundHandleAPI::kLoadStateLoaded) << "a clip sharing the bank keeps its sound";

    // Never opens: the flush gives up.
    manager.SetFlushTimeout(0.05);
    Gate().shut = true;
    Gate().openAfterHeldReads = 0;
    first->LoadAudioData();
    audiotest::KitCallScript script;
    LogCapture log;
    manager.UnloadClip(first);
    bool named = false;
    for (const std::string& message : log.Messages())
        named = named || message.find("'Tone'") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(script.Count("Sound::release"), 1);
    EXPECT_EQ(manager.GetDisposedCount(), 0);
    Gate().shut = false;
}

TEST_F(Audio_SoundManager, CallsOffTheMainThreadAreRefused)
{
    StartManager();
    SoundManager& manager = *GetSoundManager();
    LogCapture log;
    std::thread other([&manager] { manager.Update(); });
    other.join();
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Function SoundManager::Update may only be called from main thread!");
}

TEST_F(Audio_SoundManager, CreationFailuresNameTheResourceAndLeaveNoSound)
{
    StartManager();
    SoundManager& manager = *GetSoundManager();
    StreamedResource missing;
    missing.m_Source = "mem:/soundtest/missing.bank";
    LogCapture log;
    SoundHandle handle = manager.GetHandle(missing, 0, kBlocking, 0, nullptr);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.GetLoadState(), 0);
    ASSERT_FALSE(log.Messages().empty());
    EXPECT_EQ(log.Messages().back().rfind("Error: Cannot create FMOD::Sound instance for resource "
                                          "mem:/soundtest/missing.bank, (",
                                          0),
              0u);
    // A range beyond 32 bits is refused before the kit sees it.
    StreamedResource far = WriteBank("far.bank", 1, 100);
    far.m_Offset = 0x100000000ull;
    AudioClip* clip = MakeClip(far);
    LogCapture farLog;
    clip->LoadAudioData();
    EXPECT_FALSE(clip->GetSoundHandle().IsValid());
    ASSERT_EQ(farLog.Messages().size(), 1u);
    EXPECT_NE(farLog.Messages()[0].find("'Tone'"), std::string::npos);
    EXPECT_EQ(manager.GetLoadedCount() + manager.GetLoadingCount(), 0);
}
