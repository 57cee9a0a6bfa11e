/*
 * Checks an audio source from its stored bytes up to the sound it renders, with helpers that build
 * the expected data by hand. The storage tests either lay out bytes with Append and AppendCurve
 * and compare them with what an object writes, or serialize SourceV1 or SourceV2 together with a
 * type tree and load that into a current AudioSource. The playback tests start the manager, attach
 * sources to nodes, call play, pause or stop, and then advance the mixer with Frame. Order matters
 * there: some results are read before the next Frame to see what a call did by itself, others only
 * after it, because a frame applies pending work.
 */
#include <cstring>

#include "Runtime/Audio/Testing/AudioSourceTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using sourcetest::AudioSourceTest;

// An empty subclass, so that the suite carries this name while the set-up and helpers come from
// the shared fixture.
class Audio_Source : public AudioSourceTest
{
};

// Adds the raw bytes of the value in the machine's own byte order, so the type of the argument
// alone decides how many bytes are written. Callers therefore cast to int32_t or int64_t, or loop
// with a typed variable, instead of passing plain literals.
template<class T>
void Append(std::vector<uint8_t>& bytes, T value)
{
    // Taken before the resize, which moves the end. The copy uses memcpy because this offset need
    // not be aligned for T.
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// Writes a curve in its stored form: the key count, then four floats for each key (time, value and
// two zeros), then three closing integers. A curve with one key takes 4 + 16 + 12 = 32 bytes and
// one with two keys takes 48.
void AppendCurve(std::vector<uint8_t>& bytes, std::initializer_list<std::pair<float, float>> keys)
{
    Append(bytes, int32_t(keys.size()));
    for (const auto& key : keys)
    {
        for (float value : {key.first, key.second, 0.0f, 0.0f})
            Append(bytes, value);
    }
    for (int32_t value : {2, 2, 4})
        Append(bytes, value);
}

// The first stored layout: a clip, its volume range and one rolloff factor.
struct SourceV1
{
    // The same type name as the current class, so the tree built from this struct describes an
    // AudioSource with older fields.
    static const char* GetTypeString() { return "AudioSource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the stored layout, and it is how the reading side can tell that
        // these fields need converting.
        transfer.SetVersion(1);
        transfer.Transfer(m_audioClip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        // Pads the single byte of the bool to four, so that the float after it starts on a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_MinVolume, "m_MinVolume");
        transfer.Transfer(m_MaxVolume, "m_MaxVolume");
        transfer.Transfer(m_RolloffFactor, "m_RolloffFactor");
        transfer.Transfer(Loop, "Loop");
        transfer.Align();
    }
    PPtr<AudioClip> m_audioClip;
    bool m_PlayOnAwake = true;
    // Differs from the 1.0 that Reset gives, so a loaded volume can be told from an untouched one.
    // It is also the numerator of the rolloff formula checked below.
    float m_Volume = 0.8f;
    float m_Pitch = 1.0f;
    float m_MinVolume = 0.0f;
    float m_MaxVolume = 1.0f;
    float m_RolloffFactor = 1.0f;
    // Reset leaves looping off, so true here proves that the field was read.
    bool Loop = true;
};

// The second layout: curves over distance in world units.
struct SourceV2
{
    static const char* GetTypeString() { return "AudioSource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This layout has no volume, pitch or loop fields; a source that loads it gets no stored
        // value for them.
        transfer.SetVersion(2);
        transfer.Transfer(m_audioClip, "m_audioClip");
        transfer.Transfer(MaxDistance, "MaxDistance");
        transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
        transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
        transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
        transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    }
    PPtr<AudioClip> m_audioClip;
    // The divisor for the curve times: a key at 25 units ends up at 25 / 50 = 0.5.
    float MaxDistance = 50.0f;
    AnimationCurve rolloffCustomCurve;
    AnimationCurve panLevelCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
};
}  // namespace

// --- stored form and consistency ---

TEST_F(Audio_Source, ResetSourceWritesTheGoldenBytesOfVersionFour)
{
    AudioSource* source = MakeObject<AudioSource>();
    // Reset supplies the defaults spelled out below; a source that is only constructed holds other
    // values, such as a spatial blend of 1.
    source->Reset();
    std::vector<uint8_t> expected;
    // An object reference is stored as a 32-bit and a 64-bit integer, 12 bytes in total, and both
    // are zero for no object.
    Append(expected, int32_t(0));  // m_GameObject
    Append(expected, int64_t(0));
    // The literals are ints; the uint8_t loop variable makes Append write one byte for each. A
    // single bool is thus one byte and three bytes of padding.
    for (uint8_t value : {1, 0, 0, 0})  // m_Enabled
        Append(expected, value);
    for (int i = 0; i < 2; ++i)  // OutputAudioMixerGroup, m_audioClip
    {
        Append(expected, int32_t(0));
        Append(expected, int64_t(0));
    }
    for (uint8_t value : {1, 0, 0, 0})  // m_PlayOnAwake
        Append(expected, value);
    Append(expected, 1.0f);  // m_Volume
    Append(expected, 1.0f);  // m_Pitch
    // Three bools share one aligned group, so only the fourth byte is padding.
    for (uint8_t value : {0, 0, 0, 0})  // Loop, Mute, Spatialize
        Append(expected, value);
    Append(expected, int32_t(128));
    for (float value : {1.0f, 1.0f, 500.0f, 0.0f})
        Append(expected, value);
    Append(expected, int32_t(0));  // rolloffMode
    for (uint8_t value : {0, 0, 0, 0})  // the three bypass flags
        Append(expected, value);
    // The first curve falls from 1 to 0 over times 0 to 1, a fraction of the maximum distance and
    // not world units. The next three have one key each. Together the four take 48 + 3 x 32 = 144
    // of the 228 expected bytes.
    AppendCurve(expected, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    AppendCurve(expected, {{0.0f, 0.0f}});
    AppendCurve(expected, {{0.0f, 0.0f}});
    AppendCurve(expected, {{0.0f, 1.0f}});
    EXPECT_EQ(serializetest::WriteObjectBytes(*source), expected);

    AudioSource* copy = MakeObject<AudioSource>();
    // Reads without a type tree, so the bytes must match the current layout field for field.
    // Writing the copy again then shows that no value was lost on the way in.
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(expected, *copy).failed);
    EXPECT_EQ(serializetest::WriteObjectBytes(*copy), expected);
    EXPECT_FALSE(copy->IsLoadedFromOlderVersion());
}

TEST_F(Audio_Source, ConstructedSourcesAre3DAndResetOnesAre2D)
{
    AudioSource* source = MakeObject<AudioSource>();
    // No Reset has run here, so the rolloff curve is still empty and this call has to fill it.
    source->CheckConsistency();
    EXPECT_EQ(source->GetSpatialBlend(), 1.0f);
    EXPECT_EQ(source->GetRolloffCurve().GetKeyCount(), 2) << "an empty rolloff curve gets its two keys";
    source->Reset();
    EXPECT_EQ(source->GetSpatialBlend(), 0.0f);
    EXPECT_EQ(source->GetReverbZoneMix(), 1.0f);
}

TEST_F(Audio_Source, ConsistencyClampsAndScriptSettersKeepTheirRanges)
{
    StartManager();
    AudioSource* source = MakeObject<AudioSource>();
    source->Reset();
    // Each setter gets a value outside its range and the getter must return the nearest limit, so
    // these are clamps and not refusals.
    source->SetVolume(2.0f);
    EXPECT_EQ(source->GetVolume(), 1.0f);
    source->SetPriority(300);
    EXPECT_EQ(source->GetPriority(), 256);
    source->SetDopplerLevel(-1.0f);
    EXPECT_EQ(source->GetDopplerLevel(), 0.0f);
    // The minimum has to be raised first: it is what lifts the requested maximum of 5 to 10.
    source->SetMinDistance(10.0f);
    source->SetMaxDistance(5.0f);
    EXPECT_EQ(source->GetMaxDistance(), 10.0f) << "never below the minimum";
    // The angle is kept as a fraction of 360 in the curve's first key. 400 is limited to 360,
    // stored as 1.0, and multiplied back to 360 by the getter.
    source->SetSpread(400.0f);
    EXPECT_EQ(source->GetSpreadCurve().GetKey(0).value, 1.0f);
    EXPECT_EQ(source->GetSpread(), 360.0f);
    // The upper limit here is 1.1, not 1.
    source->SetReverbZoneMix(2.0f);
    EXPECT_FLOAT_EQ(source->GetReverbZoneMix(), 1.1f);
    source->SetPanStereo(-4.0f);
    EXPECT_EQ(source->GetPanStereo(), -1.0f);

    // Not-finite values from scripts or animation are ignored with one
    // warning.
    LogCapture log;
    // A known good value first, so that the refused calls can be seen to leave it alone. The three
    // refusals go through three different setters and still produce one warning between them.
    source->SetVolume(0.5f);
    source->SetVolume(std::nanf(""));
    source->SetSpatialBlend(INFINITY);
    source->SetMinDistance(-INFINITY);
    EXPECT_EQ(source->GetVolume(), 0.5f);
    // Still the value from Reset, as the blend has not been set successfully in this test; the
    // minimum distance below is the 10 set earlier.
    EXPECT_EQ(source->GetSpatialBlend(), 0.0f);
    EXPECT_EQ(source->GetMinDistance(), 10.0f);
    EXPECT_EQ(log.Count("not finite ignored"), 1);

    // The pitch refusals, each with its own text.
    source->SetPitch(2.0f);
    // Pitch does not share the general warning: NaN and infinity are told apart, and each logs its
    // own message once.
    source->SetPitch(std::nanf(""));
    source->SetPitch(INFINITY);
    EXPECT_EQ(source->GetPitch(), 2.0f);
    EXPECT_EQ(log.Count("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"), 1);
    EXPECT_EQ(log.Count("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"), 1);
    AudioClip* clip = MakeClip(WriteBank("pitch.bank", 1, 100));
    // With both fields at 1 a pitch of -1 is refused and the earlier 2.0 stays.
    clip->m_CompressionFormat = 1;
    clip->m_LoadType = 1;
    source->SetClip(clip);
    source->SetPitch(-1.0f);
    EXPECT_EQ(source->GetPitch(), 2.0f);
    EXPECT_EQ(log.Count("Attempt to set pitch to a negative value"), 1);
    // Changing only this field on the clip already assigned is enough for the same call to
    // succeed, so the rule is checked against the clip's state at the time of the call.
    clip->m_LoadType = 0;
    source->SetPitch(-1.0f);
    EXPECT_EQ(source->GetPitch(), -1.0f) << "decompressed at load: negative pitch plays backwards";
}

TEST_F(Audio_Source, VersionOneRebuildsTheRolloffCurve)
{
    AudioSource* source = MakeObject<AudioSource>();
    // The first layout stores no distances, so the ones set here survive the load: the minimum of
    // 1 in the formula and the maximum of 500 at the last key.
    source->Reset();
    SourceV1 older;
    TypeTree tree;
    // The tree records the older field names and order, which lets the reader match the bytes to
    // fields of a class laid out differently.
    serializetest::BuildTypeTree(older, tree);
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), *source));
    EXPECT_TRUE(source->IsLoadedFromOlderVersion());
    EXPECT_EQ(source->GetRolloffMode(), AudioSource::kRolloffCustom);
    EXPECT_TRUE(source->GetLoop());
    EXPECT_FLOAT_EQ(source->GetVolume(), 0.8f);
    const AnimationCurve& curve = source->GetRolloffCurve();
    // Keys at 0, 0.1, 0.2, ..., 409.6 and the maximum distance 500.
    ASSERT_EQ(curve.GetKeyCount(), 1 + 13 + 1);
    // g(d) = clamp(0.8 / ((d - 1) x 1 + 1), 0, 1): 1 near 0, 0.8 / d beyond.
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    // At distance 0 the divisor is (0 - 1) x 1 + 1 = 0, so the value is set to full volume instead
    // of being divided.
    EXPECT_EQ(curve.GetKey(0).value, 1.0f) << "the divisor is not positive at 0";
    EXPECT_FLOAT_EQ(curve.GetKey(1).time, 0.1f);
    EXPECT_FLOAT_EQ(curve.GetKey(4).time, 0.8f);
    // The last doubled key still at full volume: 0.8 / 0.8 = 1. One doubling later, at 1.6, the
    // value is 0.8 / 1.6 = 0.5.
    EXPECT_FLOAT_EQ(curve.GetKey(4).value, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(5).time, 1.6f);
    EXPECT_FLOAT_EQ(curve.GetKey(5).value, 0.5f);
    // In-slope over the tenth before the key: (0.5 - 0.8 / 1.44) / 0.16.
    EXPECT_NEAR(curve.GetKey(5).inSlope, (0.5f - 0.8f / 1.44f) / 0.16f, 1e-4f);
    // The two slopes are one-sided differences, each with a step of a tenth of the key's time,
    // here 0.16. They differ because the function bends: about -0.347 coming in and -0.284 going
    // out.
    EXPECT_NEAR(curve.GetKey(5).outSlope, (0.8f / 1.76f - 0.5f) / 0.16f, 1e-4f);
    // The times are in world units at this point, running up to the maximum distance itself.
    EXPECT_EQ(curve.GetKey(14).time, 500.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(14).value, 0.8f / 500.0f);
    // The closing key enters flat instead of following the slope of the formula.
    EXPECT_EQ(curve.GetKey(14).inSlope, 0.0f);
}

TEST_F(Audio_Source, VersionTwoNormalizesCurveTimesAndOld2DClipsStay2D)
{
    StartManager();
    AudioClip* clip = MakeClip(WriteBank("legacy.bank", 1, 100));
    for (bool legacy3D : {false, true})
    {
        SCOPED_TRACE(legacy3D);
        // Set before the load and the consistency check, since the clip's flag decides whether the
        // stored blend is kept.
        clip->m_Legacy3D = legacy3D;
        // A new source for each pass, so nothing converted in the first one carries over.
        AudioSource* source = MakeObject<AudioSource>();
        source->Reset();
        SourceV2 older;
        older.m_audioClip = clip;
        AnimationCurve::KeyframeType rolloff[] = {{0.0f, 1.0f}, {25.0f, 0.5f}, {50.0f, 0.0f}};
        // A slope is value per unit of distance. When times shrink by a factor of 50 it has to
        // grow by the same factor to keep the shape: -0.02 x 50 = -1.
        rolloff[1].inSlope = -0.02f;
        older.rolloffCustomCurve.Assign(rolloff, rolloff + 3);
        const AnimationCurve::KeyframeType blend[] = {{0.0f, 1.0f}};
        older.panLevelCustomCurve.Assign(blend, blend + 1);
        older.reverbZoneMixCustomCurve.Assign(blend, blend + 1);
        // A first key that is not at 0 shows that single-key curves are scaled too: 10 / 50 = 0.2.
        const AnimationCurve::KeyframeType spread[] = {{10.0f, 0.5f}};
        older.spreadCustomCurve.Assign(spread, spread + 1);
        TypeTree tree;
        serializetest::BuildTypeTree(older, tree);
        ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(older), *source));
        source->CheckConsistency();
        EXPECT_EQ(source->GetMaxDistance(), 50.0f);
        ASSERT_EQ(source->GetRolloffCurve().GetKeyCount(), 3);
        EXPECT_EQ(source->GetRolloffCurve().GetKey(1).time, 0.5f);
        EXPECT_FLOAT_EQ(source->GetRolloffCurve().GetKey(1).inSlope, -1.0f) << "slopes scale by the distance";
        EXPECT_EQ(source->GetRolloffCurve().GetKey(2).time, 1.0f);
        EXPECT_FLOAT_EQ(source->GetSpreadCurve().GetKey(0).time, 0.2f);
        EXPECT_EQ(source->GetReverbZoneMixCurve().GetKey(0).time, 0.0f);
        // The stored blend and reverb curves hold 1 in both passes; for the clip without the 3D
        // flag both are brought down to 0.
        EXPECT_EQ(source->GetSpatialBlend(), legacy3D ? 1.0f : 0.0f);
        EXPECT_EQ(source->GetReverbZoneMix(), legacy3D ? 1.0f : 0.0f);
    }
}

// --- mixer groups ---

TEST_F(Audio_Source, MixerGroupStoredFormAndGroupIDs)
{
    AudioMixerGroup* group = MakeObject<AudioMixerGroup>();
    group->SetName("Music");
    group->SetAudioMixerID(0);
    GUID id;
    id.data[0] = 0x01020304u;
    id.data[3] = 0xAABBCCDDu;
    group->SetGroupID(id);
    // The group is its own child, which saves making a second object. Only the count of children
    // is compared below, as the expected bytes end before the reference itself.
    group->GetChildren().push_back(PPtr<AudioMixerGroup>(group));
    std::vector<uint8_t> expected;
    // A string is its length, its characters and padding to a multiple of four: 4 + 5 + 3 = 12
    // bytes for "Music".
    Append(expected, int32_t(5));
    for (char c : std::string("Music"))
        Append(expected, c);
    for (uint8_t value : {0, 0, 0})
        Append(expected, value);
    Append(expected, int32_t(0));  // m_AudioMixer
    Append(expected, int64_t(0));
    // The four words are written in index order; the two that were not set are expected as zero.
    for (uint32_t word : {0x01020304u, 0u, 0u, 0xAABBCCDDu})
        Append(expected, word);
    Append(expected, int32_t(1));  // m_Children
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*group);
    // Has to stop the test on failure, because the next line takes that many bytes from the front
    // and would run past the end of a shorter result.
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + expected.size()), expected);

    // A loaded group keeps its ID; one made at run time gets 16 new bytes.
    group->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_TRUE(group->GetGroupID() == id);
    // In this mode the ID is replaced even though the group already holds a valid one, and a
    // second call gives yet another.
    group->AwakeFromLoad(0x4);
    EXPECT_FALSE(group->GetGroupID() == id);
    EXPECT_TRUE(group->GetGroupID().IsValid());
    const GUID first = group->GetGroupID();
    group->AwakeFromLoad(0x4);
    EXPECT_FALSE(group->GetGroupID() == first);
}

// --- routing ---

TEST_F(Audio_Source, RoutingFollowsTheTableAndBypassMovesTheDryGroupWithoutARestart)
{
    AudioClip* clip = StartWithTone(80000);
    AudioManager& manager = GetAudioManager();
    AudioSource* source = AddSource(*MakeNode("Speaker"), clip);
    AudioMixerGroup* group = MakeObject<AudioMixerGroup>();
    // This group is never resolved to one in the mixer, so the source must be routed as if it had
    // none.
    source->SetOutputAudioMixerGroup(group);
    source->Play();
    Frame(256);
    ASSERT_TRUE(source->IsPlaying());
    // Kept so that the later checks can prove by identity that rerouting did not replace the
    // channel.
    SoundChannelInstance* channel = source->GetMainChannel().GetInstance();
    ASSERT_NE(channel, nullptr);

    struct Case
    {
        bool bypassListenerEffects;
        bool ignoreListenerVolume;
        FMOD::ChannelGroup* expected;
    };
    const Case cases[] = {
        {false, false, manager.GetChannelGroup_FX_UseVolume()},
        {false, true, manager.GetChannelGroup_FX_IgnoreVolume()},
        {true, false, manager.GetChannelGroup_NoFX_UseVolume()},
        {true, true, manager.GetChannelGroup_NoFX_IgnoreVolume()},
    };
    for (const Case& c : cases)
    {
        // No frame is run between the setters and the checks, so the groups must be moved by the
        // setters themselves.
        source->SetBypassListenerEffects(c.bypassListenerEffects);
        source->SetIgnoreListenerVolume(c.ignoreListenerVolume);
        FMOD::ChannelGroup* parent = nullptr;
        ASSERT_EQ(FMOD_OK, source->GetWetGroup()->getParentGroup(&parent));
        EXPECT_EQ(parent, c.expected) << c.bypassListenerEffects << c.ignoreListenerVolume
                                      << " (a mixer group that never resolves routes as none)";
        // The dry group hangs under the wet group as long as effects are on, so it follows
        // wherever the wet group goes.
        ASSERT_EQ(FMOD_OK, source->GetDryGroup()->getParentGroup(&parent));
        EXPECT_EQ(parent, source->GetWetGroup());
    }

    unsigned int before = 0;
    channel->GetPositionPCM(&before);
    source->SetBypassEffects(true);
    FMOD::ChannelGroup* parent = nullptr;
    source->GetDryGroup()->getParentGroup(&parent);
    // The last table row left both flags on, which selects this group. The dry group now connects
    // to it directly and so passes by the wet group's effects.
    EXPECT_EQ(parent, manager.GetChannelGroup_NoFX_IgnoreVolume());
    Frame(256);
    EXPECT_EQ(source->GetMainChannel().GetInstance(), channel) << "the channel keeps playing";
    unsigned int after = 0;
    channel->GetPositionPCM(&after);
    // The same pointer alone would not show that sound went on; the position has to advance too.
    EXPECT_GT(after, before);
    source->SetBypassEffects(false);
    source->GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, source->GetWetGroup());
    EXPECT_EQ(source->GetMainChannel().GetInstance(), channel);
}

// --- play, pause, stop ---

TEST_F(Audio_Source, PlayResumesAPausedChannelAndRestartsAPlayingOneKeepingOneShots)
{
    AudioClip* clip = StartWithTone(80000);
    AudioSource* source = AddSource(*MakeNode("Speaker"), clip);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_TRUE(source->IsPlaying()) << "a pending play counts as playing";
    // Lets the pending play become a real channel and moves it off position 0, so that the resume
    // check below means something.
    Frame(4000);
    SoundChannelInstance* channel = source->GetMainChannel().GetInstance();
    ASSERT_NE(channel, nullptr);
    EXPECT_FALSE(channel->GetPaused());

    // Resume: a paused channel continues at its position.
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    unsigned int paused = 0;
    channel->GetPositionPCM(&paused);
    EXPECT_GT(paused, 0u);
    // No frame runs between this call and the next reading, so the position must be exactly the
    // paused one.
    source->Play();
    EXPECT_EQ(source->GetMainChannel().GetInstance(), channel);
    EXPECT_TRUE(source->IsPlaying());
    unsigned int resumed = 0;
    channel->GetPositionPCM(&resumed);
    EXPECT_EQ(resumed, paused);

    // Restart: a playing channel is replaced by one from the saved position;
    // the one-shots keep playing.
    source->PlayOneShot(*clip, 0.5f);
    Frame(256);
    ASSERT_EQ(source->GetOneShotCount(), 1);
    // Sets where the next start begins. The new channel's position is read before a frame can
    // advance it, which is why exactly 100 is expected.
    source->SetTimeSamples(100);
    source->Play();
    SoundChannelInstance* restarted = source->GetMainChannel().GetInstance();
    ASSERT_NE(restarted, nullptr);
    unsigned int position = 0;
    restarted->GetPositionPCM(&position);
    EXPECT_EQ(position, 100u);
    EXPECT_EQ(source->GetOneShotCount(), 1);
    Frame(256);
    EXPECT_EQ(source->GetOneShotCount(), 1);
    EXPECT_TRUE(source->IsPlaying());

    // Stop ends the one-shots too, and the source leaves the playing list.
    source->Stop(true);
    EXPECT_EQ(source->GetOneShotCount(), 0);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(GetAudioManager().GetPlayingSources().empty());
}

TEST_F(Audio_Source, DisabledSourcesAndSourcesWithoutClipOrFilterWarn)
{
    StartManager();
    Transform* node = MakeNode("Mute");
    LogCapture log;
    // Added as a script adds one: playing on awake, no clip yet. It starts
    // quietly; only a play asked for is told what it lacks.
    AudioSource* added = MakeObject<AudioSource>();
    added->Reset();
    ASSERT_TRUE(added->GetPlayOnAwake());
    MakeNode("Added")->GetGameObject().AddComponentInternal(added);
    added->AwakeFromLoad(kAwakeFromLoadDefault);
    // The streamed message is evaluated only when the check fails, so an empty log is not indexed.
    EXPECT_EQ(0u, log.Size()) << log.Messages()[0];
    EXPECT_FALSE(added->GetMainChannel().IsValid());
    // The node's name, Mute, is what the warning below quotes.
    AudioSource* source = AddSource(*node);
    source->Play();
    EXPECT_TRUE(log.Contains(
        "Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (Mute)."));
    EXPECT_FALSE(source->GetMainChannel().IsValid());
    source->SetEnabled(false);
    source->Play();
    EXPECT_EQ(log.Count("Can not play a disabled audio source"), 1);
    AudioClip* clip = MakeClip(WriteBank("disabled.bank", 1, 100));
    source->PlayOneShot(*clip, 1.0f);
    // The count runs over the whole capture: one warning from Play and a second from PlayOneShot.
    EXPECT_EQ(log.Count("Can not play a disabled audio source"), 2);
    EXPECT_EQ(source->GetDryGroup(), nullptr) << "nothing was built";

    // Output data of a source that never played: zeros.
    std::vector<float> data(64, 7.0f);
    source->GetOutputData(data.data(), 64, 0);
    EXPECT_EQ(data, std::vector<float>(64, 0.0f));
    // Time before the first play: the saved position over the frequency.
    source->SetClip(clip);
    source->SetTimeSamples(4000);
    // 4000 samples over the clip's 8000 per second gives half a second.
    EXPECT_FLOAT_EQ(source->GetTime(), 0.5f);
    source->SetClip(nullptr);
    source->SetTime(3.0f);
    EXPECT_EQ(source->GetTimeSamples(), 0u) << "without a clip the saved position returns to 0";
}

TEST_F(Audio_Source, AClipLessSourcePlaysItsFirstScriptFilterAsItsSound)
{
    StartManager();
    Transform* node = MakeNode("Synth");
    AudioSource* source = AddSource(*node);
    FMOD_DSP_DESCRIPTION description = {};
    // The description was zeroed and the copy stops one character short of the field, so the name
    // stays terminated.
    std::strncpy(description.name, "Half", sizeof(description.name) - 1);
    description.read = &sourcetest::WriteHalf;
    FMOD::DSP* first = nullptr;
    FMOD::DSP* second = nullptr;
    ASSERT_EQ(FMOD_OK, System()->createDSP(&description, &first));
    ASSERT_EQ(FMOD_OK, System()->createDSP(&description, &second));
    // Order matters: the first unit on the object becomes the sound itself and the second is left
    // to act as an effect on it.
    filters.units = {{&node->GetGameObject(), first}, {&node->GetGameObject(), second}};

    {
        // A filter has no position to start from: nothing is refused.
        LogCapture quiet;
        source->Play();
        EXPECT_EQ(0u, quiet.Size()) << quiet.Messages()[0];
    }
    ASSERT_EQ(source->GetPlayingDSP(), first);
    ASSERT_EQ(filters.players.size(), 1u);
    EXPECT_EQ(filters.players[0].first, first);
    EXPECT_EQ(filters.players[0].second, source);
    SoundChannelInstance* channel = source->GetMainChannel().GetInstance();
    ASSERT_NE(channel, nullptr);
    FMOD_MODE mode = 0;
    channel->GetFMODChannel()->getMode(&mode);
    EXPECT_NE(mode & FMOD_3D, 0u) << "played in 3D (its loop follows the source's)";
    float frequency = 0.0f;
    channel->GetFMODChannel()->getFrequency(&frequency);
    // No clip supplies a frequency, so the unit runs at the output rate.
    EXPECT_EQ(frequency, static_cast<float>(OutputRate()));
    // The second filter joins the wet group.
    FMOD::DSP* head = nullptr;
    source->GetWetGroup()->getDSPHead(&head);
    EXPECT_EQ(head, second);
    const std::vector<float> mix = Frame(512);
    EXPECT_GT(Peak(mix), 0.0f);

    source->Stop(true);
    EXPECT_EQ(source->GetPlayingDSP(), nullptr);
    EXPECT_EQ(filters.players.back().second, nullptr) << "the filter's player is cleared";

    // A filter attached to a listener is not played.
    filters.onListener = {first};
    LogCapture log;
    source->Play();
    EXPECT_TRUE(log.Contains("GameObject has both an AudioSource and an AudioListener attached."));
    EXPECT_FALSE(source->GetMainChannel().IsValid());
    // Clean-up releases the script filters' units with the groups.
    source->Cleanup();
    // The list still points at units that have just been released, so it is emptied.
    filters.units.clear();
    EXPECT_EQ(source->GetDryGroup(), nullptr);
}

TEST_F(Audio_Source, DelayedAndScheduledStartsLandOnTheirFrame)
{
    AudioClip* clip = StartWithTone(80000);
    const int rate = OutputRate();
    AudioManager& manager = GetAudioManager();
    struct Case
    {
        const char* name;
        double pendingTime;  // negative: a delay
        uint64_t expectedTickFromClock;
    };
    // PlayScheduled's absolute time counts from the script DSP time 0: the
    // clock (no pause has happened) plus the ticks.
    for (double delay : {0.01, 0.0625})
    {
        SCOPED_TRACE(delay);
        AudioSource* source = AddSource(*MakeNode("Delayed"), clip);
        // Read before Play and with nothing rendered in between, so this tick is frame 0 of the
        // mix returned below.
        const uint64_t clock = manager.GetDSPClock();
        source->Play(-delay);
        // A fraction of a tick is cut off. At a rate of 48000, for example, a delay of 0.0625
        // seconds is 3000 ticks.
        const uint64_t expected = clock + static_cast<uint64_t>(delay * rate);
        std::vector<float> mix = Frame(static_cast<unsigned int>(delay * rate) + 512);
        EXPECT_TRUE(source->HasScheduledStart());
        EXPECT_EQ(FirstSoundingFrame(mix), static_cast<int>(expected - clock));
        // Silences this source and runs the mixer on a little, so that its tone is not taken for
        // the start of the next one.
        source->Stop(true);
        Frame(64);
    }
    {
        AudioSource* source = AddSource(*MakeNode("Scheduled"), clip);
        const uint64_t clock = manager.GetDSPClock();
        const double at = static_cast<double>(clock + 1000) / rate;
        source->Play(at);
        // Calculated again from the time in seconds instead of using clock + 1000: dividing and
        // multiplying by the rate can round to just under a whole tick, and the cast would then
        // drop one.
        const uint64_t expected = static_cast<uint64_t>(at * rate);
        std::vector<float> mix = Frame(2048);
        EXPECT_EQ(FirstSoundingFrame(mix), static_cast<int>(expected - clock));
        source->Stop(true);
    }
}

TEST_F(Audio_Source, ATwoSecondPauseKeepsAScheduledStartAligned)
{
    AudioClip* clip = StartWithTone(80000);
    const int rate = OutputRate();
    AudioManager& manager = GetAudioManager();
    AudioSource* source = AddSource(*MakeNode("Scheduled"), clip);
    const uint64_t clock = manager.GetDSPClock();
    // Due half a second of script DSP time from now.
    const double at = static_cast<double>(clock) / rate + 0.5;
    source->Play(at);
    // Runs on for a short while, so the pause falls between the request and the start.
    Frame(1000);
    manager.SetSystemPause(true);
    // The DSP clock keeps counting through the pause; the manager records these ticks separately
    // so that script time can leave them out.
    Render(static_cast<unsigned int>(2 * rate));
    manager.SetSystemPause(false);
    EXPECT_EQ(manager.GetPausedDSPTicks(), static_cast<uint64_t>(2 * rate));
    // The start moved with the pause: script DSP time at = clock time at +
    // the paused ticks.
    const uint64_t due = static_cast<uint64_t>(at * rate) + 2 * static_cast<uint64_t>(rate);
    const uint64_t now = manager.GetDSPClock();
    // Guards the unsigned subtraction below, which would wrap to a huge frame count if the start
    // were already past. With a rate of 48000 and a first clock of 0, due is 24000 + 96000 =
    // 120000.
    ASSERT_LT(now, due);
    const std::vector<float> mix = Frame(static_cast<unsigned int>(due - now) + 512);
    EXPECT_EQ(FirstSoundingFrame(mix), static_cast<int>(due - now));
    source->Stop(true);
}

TEST_F(Audio_Source, OneShotsPlayThroughPauseAndUnPause)
{
    AudioClip* clip = StartWithTone(8000);
    AudioSource* source = AddSource(*MakeNode("Shots"), clip);
    source->PlayOneShot(*clip, 1.0f);
    source->PlayOneShot(*clip, 2.5f);
    EXPECT_EQ(source->GetOneShotCount(), 2);
    EXPECT_TRUE(source->IsPlaying());
    // One-shots have channels of their own and make the source count as playing without a main
    // one.
    EXPECT_FALSE(source->GetMainChannel().IsValid());
    Frame(256);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    const std::vector<float> paused = Frame(256);
    EXPECT_EQ(Peak(paused), 0.0f);
    source->UnPause();
    EXPECT_TRUE(source->IsPlaying()) << "one-shots play on without a main channel";
    EXPECT_GT(Peak(Frame(256)), 0.0f);
    // They end by themselves and leave the source.
    for (int i = 0; i < 100 && source->GetOneShotCount() > 0; ++i)
        Frame(4096);
    // The loop gives up after 100 frames of 4096 samples, so a shot that never ended would fail
    // here instead of hanging the test.
    EXPECT_EQ(source->GetOneShotCount(), 0);
}

TEST_F(Audio_Source, VelocityModeResolvesOnceFromRigidBodiesOnTheObjectOrItsAncestors)
{
    AudioClip* clip = StartWithTone(80000);
    Transform* parent = MakeNode("Cart");
    sourcetest::TestRigidbody* body = MakeObject<sourcetest::TestRigidbody>();
    parent->GetGameObject().AddComponentInternal(body);
    Transform* child = MakeNode("Horn", Vector3f(0, 0, 0), parent);
    AudioSource* underBody = AddSource(*child, clip);
    AudioSource* plain = AddSource(*MakeNode("Radio"), clip);
    underBody->Play();
    plain->Play();
    // Play does not settle the mode; it stays automatic until the next frame looks for a body on
    // the object and then up through its parents.
    EXPECT_EQ(underBody->GetVelocityUpdateMode(), AudioSource::kVelocityAuto);
    Frame(256);
    EXPECT_EQ(underBody->GetVelocityUpdateMode(), AudioSource::kVelocityFixed);
    EXPECT_EQ(plain->GetVelocityUpdateMode(), AudioSource::kVelocityDynamic);

    // The fixed-step source refreshes its 3D state in fixed steps only.
    child->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    Frame(256);
    // The frame has passed, yet the source still reports the old place; only the fixed step below
    // picks up the move.
    EXPECT_EQ(underBody->GetLastPosition().x, 0.0f);
    GetAudioManager().FixedUpdate();
    EXPECT_EQ(underBody->GetLastPosition().x, 3.0f);
    EXPECT_EQ(physics.queries, 0) << "a body on a parent does not give the velocity";

    // A body on the object itself gives the velocity through the physics
    // module.
    sourcetest::TestRigidbody* own = MakeObject<sourcetest::TestRigidbody>();
    own->velocity = Vector3f(0.0f, 7.0f, 0.0f);
    // Added after the mode was resolved. The mode is already fixed, so the next fixed step only
    // has to find where the velocity comes from.
    child->GetGameObject().AddComponentInternal(own);
    GetAudioManager().FixedUpdate();
    EXPECT_GT(physics.queries, 0);
    FMOD_VECTOR position = {}, velocity = {};
    underBody->GetMainChannel()->GetFMODChannel()->get3DAttributes(&position, &velocity);
    // The object has not moved since the previous fixed step, so a speed of 7 can only be the
    // body's own and not one worked out from positions.
    EXPECT_EQ(velocity.y, 7.0f);
    EXPECT_EQ(position.x, 3.0f);
}
