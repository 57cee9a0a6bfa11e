/*
 * Drives audio clips from their stored form to audible output and checks the numbers at every
 * stage. Resource clips are written to a serialized file and read back, turned into open modes,
 * loaded from a bank and rendered. Download clips get their bytes from an in-memory download that
 * grows by a fixed step per done query, so a test decides what has arrived when the kit asks.
 * Rendering tests need the manager started first and then read the frames the kit kept. Reference
 * counts, lock counts and captured log messages show that streams are let go and refusals are
 * reported.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <thread>

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioTypes.h"
#include "Runtime/Audio/Testing/SoundTestSupport.h"
#include "Runtime/Audio/WWWAudio.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Player/Services/WWW.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

using namespace soundtest;

namespace
{
// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class Audio_Clip : public SoundTest
{
};

// A download in memory for the clip layer: the file's bytes arrive `step`
// bytes at a time, one step each time the clip layer asks whether the
// download is done, so a test controls exactly how the data grows.
class SteppedDownload : public WWW
{
public:
    // The first step has arrived as soon as the object exists. A step larger than the file is
    // capped, so 1 << 20 over a 244-byte file is a finished download. The cap reads the member
    // m_File, which is declared before m_Arrived and so already holds the moved bytes.
    SteppedDownload(std::vector<uint8_t> file, size_t step, const char* url)
        : m_File(std::move(file)), m_Step(step), m_Url(url), m_Arrived(std::min(m_File.size(), step))
    {
    }
    // Grows first and answers second, so the query that brings the last bytes already returns
    // true. With 1000 bytes, a step of 100 and 250 arrived, one query leaves 350 and returns
    // false.
    bool IsDone() const override
    {
        if (m_Arrived < m_File.size())
            m_Arrived = std::min(m_File.size(), m_Arrived + m_Step);
        ++doneQueries;
        return m_Arrived == m_File.size();
    }
    // Needs a file that is not empty. Dividing in double keeps simple fractions exact: 500 of 1000
    // bytes is 0.5, on which the expected-length check relies.
    float GetProgress() const override
    {
        return static_cast<float>(static_cast<double>(m_Arrived) / static_cast<double>(m_File.size()));
    }
    const char* GetUrl() const override { return m_Url.c_str(); }
    // Points at the whole file whatever has arrived, so a reader must bound itself by
    // GetPartialSize.
    const uint8_t* GetPartialData() const override { return m_File.data(); }
    size_t GetPartialSize() const override { return m_Arrived; }
    // Up on lock and down on unlock; a test that finds 0 afterwards knows the calls were balanced.
    void LockPartialData() override { ++locks; }
    void UnlockPartialData() override { --locks; }
    // Sets the arrived bytes directly, backwards too. The next IsDone still adds a step on top of
    // this value.
    void SetArrived(size_t arrived) { m_Arrived = arrived; }
    int locks = 0;
    mutable int doneQueries = 0;
    int destroyed = 0;

protected:
    // Counts instead of deleting, because the tests keep their downloads on the stack. A count
    // above 0 would mean that a clip or stream gave back more references than it took.
    void Destroy() override { ++destroyed; }

private:
    std::vector<uint8_t> m_File;
    size_t m_Step;
    std::string m_Url;
    // Mutable because IsDone is const yet moves the download forward.
    mutable size_t m_Arrived;
};

// A mono 16-bit RIFF-WAVE file of `frames` frames at 8000 Hz.
std::vector<uint8_t> MakeWave(uint32_t frames)
{
    // Built little-endian, as RIFF requires. The header takes 44 bytes, so 100 frames give 200
    // data bytes and a file of 244.
    settingstest::StreamBuilder out(false);
    const uint32_t dataBytes = frames * 2;
    out.bytes.insert(out.bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    out.UInt(36 + dataBytes);
    out.bytes.insert(out.bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    out.UInt(16);
    // Format tag 1 (PCM) and one channel, as 16-bit little-endian values.
    out.bytes.insert(out.bytes.end(), {1, 0, 1, 0});
    out.UInt(8000);
    // Bytes per second: 8000 frames of 2 bytes.
    out.UInt(16000);
    out.bytes.insert(out.bytes.end(), {2, 0, 16, 0, 'd', 'a', 't', 'a'});
    out.UInt(dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // A square wave with a period of 20 frames, 400 Hz at this rate. Its height is 6000 /
        // 32768, about 0.18, well over the 0.05 that the playing tests take as sound.
        const int16_t value = (i % 20) < 10 ? 6000 : -6000;
        // Low byte first; -6000 is 0xE890 in 16 bits and is stored as 0x90, 0xE8.
        out.bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        out.bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    }
    return out.bytes;
}

// The result tells whether the file opened, not whether the object was read, so callers must
// compare the fields. When the open fails, the object and the reader flag keep their values.
bool ReadClipFromFile(const std::vector<uint8_t>& bytes, Object& object, bool& usedTypeTreeReader)
{
    SerializedAssetFile* file = QUARN_NEW(SerializedAssetFile, kMemSerialization)();
    const bool opened = file->OpenFromMemory(bytes.data(), bytes.size(), "sharedassets0.assets", ResourceImageGroup(),
                                             0) == kSerializedFileOpened;
    // Asks for object 1, the number under which the caller's builder added the clip.
    if (opened)
        file->ReadObject(1, 1, true, nullptr, &usedTypeTreeReader, object);
    // Released on both paths, before the caller looks at the object.
    file->Release();
    return opened;
}
}  // namespace

// The stored form of class 83 after the name, field by field, through the
// writer and every reader (fast, byte-swapped, tree-guided).
TEST_F(Audio_Clip, StoredFormReadsBackThroughEveryReader)
{
    AudioClip* written = MakeClip(StreamedResource());
    // Each field set here gets a value other than its default, so one that a reader skips shows up
    // as a mismatch.
    written->m_LoadType = 1;
    written->m_Channels = 2;
    written->m_Frequency = 44100;
    written->m_BitsPerSample = 16;
    written->m_Length = 1.5f;
    written->m_IsTrackerFormat = true;
    written->m_SubsoundIndex = 3;
    written->m_PreloadAudioData = false;
    written->m_LoadInBackground = true;
    written->m_Legacy3D = true;
    written->m_Resource.m_Source = "sharedassets0.resource";
    // Needs more than 32 bits and has five different bytes, so a cut or wrongly swapped offset
    // cannot compare equal.
    written->m_Resource.m_Offset = 0x0102030405ull;
    written->m_Resource.m_Size = 4096;
    written->m_CompressionFormat = 7;
    // Four files in all: both byte orders, each with and without type trees.
    for (bool bigEndian : {false, true})
    {
        for (bool typeTrees : {false, true})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (typeTrees ? " with trees" : ""));
            SerializedFileBuilder builder(kSerializedFileVersionCurrent, bigEndian);
            builder.SetWriteTypeTrees(typeTrees);
            builder.AddObject(1, *written);
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(builder.Write(bytes));
            // The expected bytes are built by hand in the file's byte order. Comparing the writer
            // with this rather than only with the readers catches a change that both sides would
            // make alike.
            settingstest::StreamBuilder golden(bigEndian);
            golden.String("Tone");
            // Load type, channels, frequency and bits per sample, in stored order.
            for (int32_t value : {1, 2, 44100, 16})
                golden.Int(value);
            golden.Float(1.5f);
            golden.Bool(true);
            // The lone tracker flag is padded before the next integer, while the three flags after
            // the subsound index share one pad.
            golden.Pad();
            golden.Int(3);
            golden.Bool(false);
            golden.Bool(true);
            golden.Bool(true);
            golden.Pad();
            golden.String("sharedassets0.resource");
            golden.Long(0x0102030405ll);
            golden.Long(4096);
            golden.Int(7);
            // Looks for the run anywhere in the file, since the place of the object's data depends
            // on the tables around it.
            EXPECT_NE(std::search(bytes.begin(), bytes.end(), golden.bytes.begin(), golden.bytes.end()), bytes.end());
            // A fresh clip for each file, so values from an earlier round cannot hide a field that
            // was not read.
            AudioClip* read = MakeClip(StreamedResource());
            bool usedTypeTreeReader = true;
            ASSERT_TRUE(ReadClipFromFile(bytes, *read, usedTypeTreeReader));
            EXPECT_EQ(read->m_LoadType, 1);
            EXPECT_EQ(read->m_Channels, 2);
            EXPECT_EQ(read->m_Frequency, 44100);
            EXPECT_EQ(read->m_BitsPerSample, 16);
            EXPECT_EQ(read->m_Length, 1.5f);
            EXPECT_TRUE(read->m_IsTrackerFormat);
            EXPECT_EQ(read->m_SubsoundIndex, 3);
            EXPECT_FALSE(read->m_PreloadAudioData);
            EXPECT_TRUE(read->m_LoadInBackground);
            EXPECT_TRUE(read->m_Legacy3D);
            EXPECT_TRUE(read->m_Resource == written->m_Resource);
            EXPECT_EQ(read->m_CompressionFormat, 7);
            EXPECT_STREQ(read->GetName(), "Tone");
        }
    }
    // The type tree must name the fields in the order in which the golden bytes hold them.
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kNoTransferOptions);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    const char* const names[] = {"m_Name",           "m_LoadType",          "m_Channels",       "m_Frequency",
                                 "m_BitsPerSample",  "m_Length",            "m_IsTrackerFormat", "m_SubsoundIndex",
                                 "m_PreloadAudioData", "m_LoadInBackground", "m_Legacy3D",       "m_Resource",
                                 "m_CompressionFormat"};
    // Stops the test on a different count, because the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(fields.size(), std::size(names));
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_STREQ(fields[i].Name(), names[i]) << i;
}

// The open mode and the effective load type of resource clips.
TEST_F(Audio_Clip, ModeAndLoadTypeTable)
{
    struct Case
    {
        int32_t channels;
        int32_t loadType;
        float length;
        int32_t compression;
        bool tracker;
        bool background;
        int32_t effective;
        FMOD_MODE mode;
        uint32_t flags;
    };
    // The rows isolate what sets each bit: 0x80 goes with effective type 2, 0x200 with 1 and 0x100
    // with 0, while a tracker adds 0x4000 and background loading 0x10000. An unknown load type
    // such as 7 passes through and gets none of the three load bits. The first two rows fix the
    // limit for short streams: 0.4 seconds is changed to type 1, exactly 0.5 is not.
    const Case cases[] = {
        // A short two-channel stream loads compressed in memory.
        {2, 2, 0.4f, 1, false, false, 1, 0x52 | 0x200, 0},
        {2, 2, 0.5f, 1, false, false, 2, 0x52 | 0x80, 2},
        // Six-channel compressed Vorbis streams; six-channel PCM keeps its type.
        {6, 1, 3.0f, 1, false, false, 2, 0x52 | 0x80, 2},
        {6, 1, 3.0f, 0, false, false, 1, 0x52 | 0x200, 0},
        {1, 0, 1.0f, 4, false, false, 0, 0x32 | 0x100, 0},
        {1, 0, 1.0f, 8, false, true, 0, 0x32 | 0x100 | 0x10000, 0},
        {1, 0, 1.0f, 5, true, false, 0, 0x32 | 0x100 | 0x4000, 0},
        {1, 1, 1.0f, 0, true, false, 1, 0x52 | 0x200 | 0x4000, 2},
        {1, 7, 1.0f, 0, false, false, 7, 0x52, 0},
    };
    // One clip serves all rows; each row sets all six inputs, so nothing carries over from the row
    // before.
    AudioClip* clip = MakeClip(StreamedResource());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, load type " + std::to_string(c.loadType));
        clip->m_Channels = c.channels;
        clip->m_LoadType = c.loadType;
        clip->m_Length = c.length;
        clip->m_CompressionFormat = c.compression;
        clip->m_IsTrackerFormat = c.tracker;
        clip->m_LoadInBackground = c.background;
        EXPECT_EQ(clip->GetEffectiveLoadType(), c.effective);
        EXPECT_EQ(clip->CalculateFMODMode(), c.mode);
        EXPECT_EQ(clip->GetHandleFlags(), c.flags);
    }
    // A tracker clip with background loading loads blocking, with an error.
    clip->m_IsTrackerFormat = true;
    // Channels and length are still those of the last row. The expected mode below lacks 0x10000,
    // which is how blocking shows.
    clip->m_LoadInBackground = true;
    clip->m_LoadType = 0;
    clip->m_CompressionFormat = 0;
    // Starts after the table, so messages from the rows do not count towards the single one
    // expected.
    LogCapture log;
    EXPECT_EQ(clip->CalculateFMODMode(), 0x52u | 0x100u | 0x4000u);
    ASSERT_EQ(log.Messages().size(), 1u);
    // Finding the text at position 0 means that the message starts with it; the rest is left open.
    EXPECT_EQ(log.Messages()[0].rfind("At present background loading of tracked music files is not supported", 0), 0u);
}

TEST_F(Audio_Clip, LengthSamplesAndFrequencyOfAResourceClip)
{
    AudioClip* clip = MakeClip(StreamedResource());
    clip->m_Length = 1.5f;
    clip->m_Frequency = 44100;
    // Length times frequency: 1.5 * 44100.
    EXPECT_EQ(clip->GetSampleCount(), 66150u);
    EXPECT_EQ(clip->GetLengthSeconds(), 1.5f);
    EXPECT_EQ(clip->GetFrequency(), 44100u);
    clip->m_Length = 0.1f;
    clip->m_Frequency = 3;
    EXPECT_EQ(clip->GetSampleCount(), 0u) << "0.3 truncates";
    // Stored values from a damaged file: no undefined conversion.
    const struct
    {
        float length;
        int32_t frequency;
        // Products below zero and NaN give 0; those beyond 32 unsigned bits give UINT_MAX. The
        // last row is an ordinary-looking case: 100000 * 48000 is 4.8 billion, above 4294967295.
        unsigned int samples;
    } damaged[] = {
        {1.87312e+38f, 1, UINT_MAX},
        {-2.0f, 44100, 0u},
        {1.0f, -44100, 0u},
        {std::numeric_limits<float>::quiet_NaN(), 44100, 0u},
        {std::numeric_limits<float>::infinity(), 44100, UINT_MAX},
        {100000.0f, 48000, UINT_MAX},
    };
    for (const auto& c : damaged)
    {
        clip->m_Length = c.length;
        clip->m_Frequency = c.frequency;
        EXPECT_EQ(clip->GetSampleCount(), c.samples) << c.length << " x " << c.frequency;
    }
}

// A preloaded clip read on another thread makes its kit sound there; waking
// on the main thread integrates it, and it plays on the recording output.
TEST_F(Audio_Clip, ASoundMadeOnTheLoadingThreadIsIntegratedAndPlays)
{
    AudioManager* manager = StartManager();
    AudioClip* clip = MakeClip(WriteBank("loaded.bank", 1, 4000));
    std::thread loading([clip] { clip->PostReadData(); });
    // The join orders the loading thread's writes before the main thread's reads, so the test
    // needs no lock.
    loading.join();
    EXPECT_FALSE(clip->GetSoundHandle().IsValid()) << "not integrated before it wakes";
    clip->AwakeFromLoad(kAwakeFromLoadFromFile);
    ASSERT_EQ(clip->GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
    EXPECT_EQ(clip->GetSoundHandle().GetLengthPCM(), 4000u);
    SoundChannel channel = clip->CreateChannel(false, 0);
    ASSERT_TRUE(channel.IsValid());
    // Drops frames kept earlier, so the peak comes from the 2048 frames rendered next.
    AudioKitClearKeptFrames(manager->GetFMODSystem());
    ASSERT_EQ(AudioKitRenderFrames(manager->GetFMODSystem(), 2048), FMOD_OK);
    const float* samples = nullptr;
    unsigned int frames = 0;
    int channels = 0;
    ASSERT_EQ(AudioKitGetKeptFrames(manager->GetFMODSystem(), &samples, &frames, &channels), FMOD_OK);
    float peak = 0.0f;
    // The kept samples are interleaved, hence frames times channels values.
    for (unsigned int i = 0; i < frames * static_cast<unsigned int>(channels); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    // Tells sound from silence; the exact level does not matter here.
    EXPECT_GT(peak, 0.05f);
    // Unloading stops the channel and destroys the sound.
    clip->UnloadAudioData();
    EXPECT_FALSE(channel.IsValid());
    EXPECT_EQ(clip->GetLoadState(), 0);
    // The sound manager must let go of the sound too, not just the clip's handle.
    EXPECT_EQ(GetSoundManager()->GetLoadedCount(), 0);
    // A start tick becomes the channel's start delay.
    clip->LoadAudioData();
    // The tick's upper 32 bits are 5 and its lower 32 bits 9, and the kit takes them as two words.
    // The channel is created paused, so it does not start before the delay is read.
    SoundChannel delayed = clip->CreateChannel(true, 0x0000000500000009ull);
    unsigned int hi = 0, lo = 0;
    delayed->GetFMODChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(hi, 5u);
    EXPECT_EQ(lo, 9u);
}

namespace
{
struct FeedRecord
{
    AudioClip* clip = nullptr;
    uint32_t bytes = 0;
    // -1 marks that no position call came, as a real position is not negative.
    int32_t position = -1;
};
// A global because the feed's functions are plain function pointers and can carry no state of
// their own.
FeedRecord s_Feed;

bool FeedHalf(AudioClip& clip, void* samples, uint32_t bytes)
{
    s_Feed.clip = &clip;
    s_Feed.bytes = bytes;
    // The size is in bytes and a sample takes 4, so a 64-byte block gets 16 floats.
    std::fill_n(static_cast<float*>(samples), bytes / 4, 0.5f);
    return true;
}
bool FeedPosition(AudioClip& clip, int32_t position)
{
    s_Feed.clip = &clip;
    s_Feed.position = position;
    return true;
}
}  // namespace

// The kit's calls for a script-fed clip reach its feed; for a clip without
// script data they log the call's name and answer the kit a failure.
TEST_F(Audio_Clip, TheScriptCallbacksFeedAScriptFedClipAndRefuseAnyOther)
{
    StartManager();
    AudioClip* clip = MakeClip(WriteBank("fed.bank", 1, 400));
    // Loaded by hand, since this clip goes through neither PostReadData nor AwakeFromLoad.
    clip->LoadAudioData();
    ASSERT_EQ(clip->GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
    // The callbacks take the kit's C type while the handle gives its C++ class; both name the same
    // sound.
    FMOD_SOUND* sound = reinterpret_cast<FMOD_SOUND*>(clip->GetSoundHandle()->GetFMODSound());
    ASSERT_NE(nullptr, sound);
    float block[16];
    // A value that neither silence nor the feed would write, so an untouched buffer can be told
    // apart.
    std::fill(std::begin(block), std::end(block), -1.0f);
    {
        // The inner scope ends this capture before the second one starts.
        LogCapture log;
        EXPECT_NE(FMOD_OK, AudioClip::ScriptPCMReadCallback(sound, block, sizeof(block)));
        EXPECT_NE(FMOD_OK, AudioClip::ScriptPCMSetPositionCallback(sound, 0, 10, FMOD_TIMEUNIT_PCM));
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Trying to call ScriptPCMReadCallback on non-legacy AudioClip!",
                                                            "Trying to call ScriptPCMSetPositionCallback on non-legacy AudioClip!"}));
    }
    EXPECT_EQ(-1.0f, block[0]) << "the kit's buffer is left alone";

    // Static because the clip keeps the pointer, not a copy, so the feed must outlive its use.
    static const AudioClip::ScriptFeed feed = {&FeedHalf, &FeedPosition};
    clip->SetScriptFeed(&feed);
    s_Feed = FeedRecord();
    LogCapture quiet;
    EXPECT_EQ(FMOD_OK, AudioClip::ScriptPCMReadCallback(sound, block, sizeof(block)));
    EXPECT_EQ(clip, s_Feed.clip);
    EXPECT_EQ(sizeof(block), s_Feed.bytes);
    // The last of the 16 floats, so the whole block was filled.
    EXPECT_EQ(0.5f, block[15]);
    // 0x90000000 is 2415919104, above INT32_MAX (2147483647); a plain cast would hand the script a
    // negative position.
    EXPECT_EQ(FMOD_OK, AudioClip::ScriptPCMSetPositionCallback(sound, 0, 0x90000000u, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(INT32_MAX, s_Feed.position) << "a position beyond 32 signed bits saturates";
    EXPECT_EQ(0u, quiet.Size());
    clip->SetScriptFeed(nullptr);
}

TEST_F(Audio_Clip, DownloadTypesFromTheUrl)
{
    StartManager();
    struct Case
    {
        const char* url;
        int32_t type;
        bool streamed;
        bool accepted;
        const char* error;
    };
    // Type 0 means that the type comes from the URL. Extensions match in any case, and a dot in a
    // directory name is not an extension, so "a.b/file" passes only with an explicit type. Ogg is
    // refused both by explicit type and by extension; tracker files are refused only when
    // streamed.
    const Case cases[] = {
        {"http://host/Music.MP3", 0, false, true, nullptr},
        {"http://host/a.b/file", 0, false, false, "Unable to determine the audio type from the URL (http://host/a.b/file) . Please specify the type."},
        {"http://host/a.b/file", 20, false, true, nullptr},
        {"http://host/song.ogg", 14, false, false, "Streaming of 'ogg' on this platform is not supported"},
        {"http://host/song.ogg", 0, true, false, "Streaming of 'ogg' on this platform is not supported"},
        {"http://host/tune.xm", 0, true, false, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"http://host/tune.xm", 0, false, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.url) + " " + std::to_string(c.type));
        // The bytes are a wave file in every row, so the outcome rests on the URL, the type and
        // the streaming flag, not on the content. The large step makes the download complete from
        // the start.
        SteppedDownload download(MakeWave(100), 1 << 20, c.url);
        AudioModule module;
        LogCapture log;
        AudioClip* clip = module.CreateAudioClipFromWWW(download, c.streamed, false, c.type);
        EXPECT_EQ(clip != nullptr, c.accepted);
        // One reference is the creator's own. A refused clip must have given its stream's
        // reference back already.
        EXPECT_EQ(download.GetRefCount(), c.accepted ? 2 : 1) << "the stream holds one reference while it lives";
        if (c.accepted)
        {
            EXPECT_EQ(download.GetAudioClip(), clip);
            // Deleting the clip must release the stream's reference and clear the download's
            // pointer to the clip, or that pointer would dangle.
            DeleteObject(clip);
            EXPECT_EQ(download.GetRefCount(), 1);
            EXPECT_EQ(download.GetAudioClip(), nullptr);
        }
        else
        {
            // Stops before the first message is indexed when nothing was logged.
            ASSERT_FALSE(log.Messages().empty());
            EXPECT_EQ(log.Messages()[0], c.error);
            EXPECT_EQ(download.GetAudioClip(), nullptr);
        }
        EXPECT_EQ(download.destroyed, 0);
    }
}

// A streamed clip over a download that arrives in steps opens over the whole
// file and plays past the edge of the first step; a clip that does not
// stream has no sound until its download is done.
TEST_F(Audio_Clip, ADownloadGrowingInStepsPlaysPastItsEdge)
{
    AudioManager* manager = StartManager();
    // 44 header bytes and 4074 * 2 data bytes make 8192, so one step of 1024 is exactly 1/8 and
    // the length worked out from the progress has no rounding.
    const std::vector<uint8_t> wave = MakeWave(4074);  // 8192 bytes: exact fractions
    ASSERT_EQ(wave.size(), 8192u);
    SteppedDownload download(wave, 1024, "http://host/voice.wav");
    AudioModule module;
    AudioClip* clip = module.CreateAudioClipFromWWW(download, true, false, 0);
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
    // The count comes from the wave header, not from what has arrived: the first 1024 bytes hold
    // just (1024 - 44) / 2 = 490 frames.
    EXPECT_EQ(clip->GetSampleCount(), 4074u);
    EXPECT_EQ(clip->GetFrequency(), 8000u);
    // 4074 / 8000 is 0.50925 seconds.
    EXPECT_NEAR(clip->GetLengthSeconds(), 0.509f, 0.001f);
    SoundChannel channel = clip->CreateChannel(false, 0);
    ASSERT_TRUE(channel.IsValid());
    int rate = Rate(*manager);
    // Render up to 3/4 of the sound: far past the first 1024 bytes.
    ASSERT_EQ(AudioKitRenderFrames(manager->GetFMODSystem(), static_cast<unsigned int>(rate * 3 / 8)), FMOD_OK);
    const float* samples = nullptr;
    unsigned int frames = 0;
    int channels = 0;
    AudioKitGetKeptFrames(manager->GetFMODSystem(), &samples, &frames, &channels);
    float lastPeak = 0.0f;
    // Measures the last eighth of the output alone, so sound from the first step cannot satisfy
    // the check. Dividing before multiplying by the channels starts it on a whole frame.
    for (unsigned int i = frames * 7 / 8 * channels; i < frames * static_cast<unsigned int>(channels); ++i)
        lastPeak = std::max(lastPeak, std::fabs(samples[i]));
    EXPECT_GT(lastPeak, 0.05f);
    bool playing = false;
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    DeleteObject(clip);
    EXPECT_EQ(download.GetRefCount(), 1);

    SteppedDownload later(wave, 1024, "http://host/voice.wav");
    AudioClip* whole = module.CreateAudioClipFromWWW(later, false, false, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_FALSE(whole->GetSoundHandle().IsValid()) << "not done yet";
    // Asking for a channel too early gives an invalid one.
    EXPECT_FALSE(whole->CreateChannel(false, 0).IsValid());
    // Each query brings 1024 bytes, so this ends after at most seven.
    while (!later.IsDone())
    {
    }
    // The finished download does not open the sound by itself here; the reload does.
    EXPECT_TRUE(whole->ReloadSound());
    EXPECT_EQ(whole->GetSampleCount(), 4074u);
    DeleteObject(whole);
}

TEST_F(Audio_Clip, DownloadStreamLengthAndFileCallbacks)
{
    // The content is irrelevant, because the bytes are not opened as a sound here.
    std::vector<uint8_t> file(1000, 7);
    SteppedDownload download(file, 100, "http://host/a.wav");
    {
        // The block ends the stream's life before the final checks, which look at what its
        // destructor leaves behind.
        WWWAudio stream(download);
        EXPECT_EQ(download.GetRefCount(), 2);
        download.SetArrived(500);
        // The size is estimated as received bytes over progress: 500 / 0.5.
        EXPECT_EQ(stream.GetExpectedLength(), 1000u) << "half received at progress 0.5";
        EXPECT_EQ(download.locks, 0);
        download.SetArrived(0);
        // With no progress there is nothing to divide by, and the largest value stands for an
        // unknown length.
        EXPECT_EQ(stream.GetExpectedLength(), std::numeric_limits<uint64_t>::max()) << "progress 0";

        // Open: nothing arrived yet is "not ready"; a null name is refused.
        unsigned int size = 0;
        void* handle = nullptr;
        void* user = nullptr;
        EXPECT_EQ(DownloadFileOpen(nullptr, 0, &size, &handle, &user), FMOD_ERR_INVALID_PARAM);
        EXPECT_EQ(DownloadFileOpen(DownloadStreamName(&stream).c_str(), 0, &size,
                                   &handle, &user),
                  FMOD_ERR_NOTREADY);
        // Some bytes are enough to open: 250 at progress 0.25 give the full size of 1000.
        download.SetArrived(250);
        ASSERT_EQ(DownloadFileOpen(DownloadStreamName(&stream).c_str(), 0, &size,
                                   &handle, &user),
                  FMOD_OK);
        EXPECT_EQ(size, 1000u);
        uint8_t buffer[400];
        unsigned int read = 0;
        // Short while the download runs: not ready; the bytes read count.
        EXPECT_EQ(DownloadFileRead(handle, buffer, 400, &read, user), FMOD_ERR_NOTREADY);
        EXPECT_EQ(read, 350u) << "the step that arrived during the done query counts";
        // Position 900 lies inside the file but beyond what has arrived.
        EXPECT_EQ(DownloadFileSeek(handle, 900, user), FMOD_ERR_FILE_COULDNOTSEEK);
        EXPECT_EQ(DownloadFileSeek(handle, 100, user), FMOD_OK);
        download.SetArrived(1000);
        // From position 100 the three reads give 400, 400 and the last 100 bytes; the short one is
        // the end because the download is finished.
        EXPECT_EQ(DownloadFileRead(handle, buffer, 400, &read, user), FMOD_OK);
        EXPECT_EQ(DownloadFileRead(handle, buffer, 400, &read, user), FMOD_OK);
        EXPECT_EQ(DownloadFileRead(handle, buffer, 400, &read, user), FMOD_ERR_FILE_EOF) << "done: the end";
        EXPECT_EQ(read, 100u);
        // One past the file's 1000 bytes.
        EXPECT_EQ(DownloadFileSeek(handle, 1001, user), FMOD_ERR_FILE_COULDNOTSEEK);
        EXPECT_EQ(DownloadFileClose(nullptr, user), FMOD_ERR_INVALID_PARAM);
        EXPECT_EQ(DownloadFileClose(handle, user), FMOD_OK);
        EXPECT_EQ(download.locks, 0);
        // Any pointer that is not null will do; it must not be used as a clip. It shows that the
        // stream's destructor clears the field.
        download.SetAudioClip(reinterpret_cast<AudioClip*>(&download));
    }
    EXPECT_EQ(download.GetAudioClip(), nullptr);
    EXPECT_EQ(download.GetRefCount(), 1);
    EXPECT_EQ(download.destroyed, 0);
}

TEST_F(Audio_Clip, IsSupportedAudioFileFollowsTheExtensionTable)
{
    // No manager is started: the lookup works from the name alone. Ogg is refused here as it is
    // for downloads.
    AudioModule module;
    EXPECT_FALSE(module.IsSupportedAudioFile("song.ogg"));
    EXPECT_TRUE(module.IsSupportedAudioFile("Music.MP3"));
    EXPECT_TRUE(module.IsSupportedAudioFile("a/b.wav"));
    EXPECT_FALSE(module.IsSupportedAudioFile("a.b/file"));
}
