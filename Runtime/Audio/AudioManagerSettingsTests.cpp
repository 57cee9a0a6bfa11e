/*
 * Checks how an AudioManager's settings are stored, loaded and clamped. Settings go from
 * GetSettingsForWriting through the serializer or a SerializedFileBuilder into bytes, then through
 * ReadFromFile into a second manager, whose fields are compared with the first. The expected bytes
 * are built by hand with a StreamBuilder, so a change of field order, type or default shows up as
 * a byte difference and not just as a failed round trip. A small stand-alone struct supplies data
 * of another layout, which makes the loader match fields by type tree. Clamping is tested apart
 * from loading, by calling CheckConsistency directly.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Audio/Testing/AudioTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
class Audio_ManagerSettings : public audiotest::AudioManagerTest
{
};

// The stored form of a manager written before the last two fields existed.
struct OlderAudioManager
{
    // Must be the type name that the manager itself reports, because the tree built from this
    // struct is attached to an object of the manager's class.
    static const char* GetTypeString() { return "AudioManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Names, types and the 0x800 flag agree with what the type tree test expects of the
        // manager. Five of its eleven fields are here, in the same relative order; Doppler Factor,
        // m_DSPBufferSize, m_VirtualVoiceCount and the last three are absent.
        transfer.Transfer(volume, "m_Volume", 0x800);
        transfer.Transfer(rolloff, "Rolloff Scale");
        transfer.Transfer(speakerMode, "Default Speaker Mode");
        transfer.Transfer(sampleRate, "m_SampleRate");
        transfer.Transfer(realVoices, "m_RealVoiceCount");
    }
    float volume = 0.25f;
    float rolloff = 3.0f;
    int32_t speakerMode = 5;
    int32_t sampleRate = 22050;
    // Zero lies below the minimum of 1 that CheckConsistency enforces, yet the reading test
    // expects 0 back, so reading through ReadFromFile does not clamp.
    int32_t realVoices = 0;
};

// Compares floats exactly, which suits a round trip: the stored bits must come back unchanged, in
// either byte order.
void ExpectSameSettings(const AudioManagerSettings& a, const AudioManagerSettings& b)
{
    EXPECT_EQ(a.volume, b.volume);
    EXPECT_EQ(a.rolloffScale, b.rolloffScale);
    EXPECT_EQ(a.dopplerFactor, b.dopplerFactor);
    EXPECT_EQ(a.defaultSpeakerMode, b.defaultSpeakerMode);
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    EXPECT_EQ(a.dspBufferSize, b.dspBufferSize);
    EXPECT_EQ(a.virtualVoiceCount, b.virtualVoiceCount);
    EXPECT_EQ(a.realVoiceCount, b.realVoiceCount);
    EXPECT_EQ(a.spatializerPlugin, b.spatializerPlugin);
    EXPECT_EQ(a.disableAudio, b.disableAudio);
    EXPECT_EQ(a.virtualizeEffects, b.virtualizeEffects);
}

// Reads the object at path ID 1 of a serialized file in memory.
bool ReadFromFile(const std::vector<uint8_t>& bytes, Object& object, bool& usedTypeTreeReader)
{
    // The file parses the caller's bytes, so they must stay alive until Release. If opening fails,
    // the object and usedTypeTreeReader stay untouched; callers therefore assert the result before
    // they look at either.
    SerializedAssetFile* file = QUARN_NEW(SerializedAssetFile, kMemSerialization)();
    const bool opened = file->OpenFromMemory(bytes.data(), bytes.size(), "globalgamemanagers", ResourceImageGroup(),
                                             0) == kSerializedFileOpened;
    if (opened)
        file->ReadObject(1, 1, true, nullptr, &usedTypeTreeReader, object);
    file->Release();
    return opened;
}
}  // namespace

TEST_F(Audio_ManagerSettings, DefaultsWriteTheGoldenBytes)
{
    AudioManager* manager = MakeManager();
    // False selects little-endian output. The values must follow the transfer order exactly, since
    // the comparison is on raw bytes.
    settingstest::StreamBuilder expected(false);
    for (float value : {1.0f, 1.0f, 1.0f})
        expected.Float(value);
    // In order: speaker mode 2, sample rate 0, DSP buffer size 0, 512 virtual voices and 32 real
    // voices. Changing a default in the manager means changing it here too.
    for (int32_t value : {2, 0, 0, 512, 32})
        expected.Int(value);
    expected.String("");
    // The two flags, disableAudio and virtualizeEffects, are written back to back; padding follows
    // the second one and does not separate them.
    expected.Bool(false);
    expected.Bool(true);
    expected.Pad();
    EXPECT_EQ(serializetest::WriteObjectBytes(*manager), expected.bytes);
}

TEST_F(Audio_ManagerSettings, TypeTreeNamesTheFieldsInOrderWithTheVolumeFlag)
{
    AudioManager* manager = MakeManager();
    TypeTree tree;
    BuildObjectTypeTree(*manager, tree, kNoTransferOptions);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    // The names and types arrays run in parallel, so a new field needs an entry at the same
    // position in both.
    const char* const names[] = {"m_Volume",        "Rolloff Scale",      "Doppler Factor",      "Default Speaker Mode",
                                 "m_SampleRate",    "m_DSPBufferSize",    "m_VirtualVoiceCount", "m_RealVoiceCount",
                                 "m_SpatializerPlugin", "m_DisableAudio", "m_VirtualizeEffects"};
    const char* const types[] = {"float", "float", "float", "int",    "int", "int",
                                 "int",   "int",   "string", "bool", "bool"};
    // Fatal on a mismatch, because the loop below indexes both arrays by the number of fields
    // found in the tree.
    ASSERT_EQ(fields.size(), std::size(names));
    for (size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_STREQ(fields[i].Name(), names[i]) << i;
        EXPECT_STREQ(fields[i].Type(), types[i]) << i;
    }
    EXPECT_EQ(fields[0].GetNode()->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(fields[1].GetNode()->m_MetaFlag & 0x800u, 0u);
    EXPECT_STREQ(tree.Root().Type(), "AudioManager");
}

// Settings written by the data builder read back the same through the fast
// reader (little-endian file), the byte-swapping reader (big-endian file)
// and, for a file of an older layout, the tree-guided reader.
TEST_F(Audio_ManagerSettings, DataBuilderFilesReadBackThroughEveryReader)
{
    AudioManager* written = MakeManager();
    // A reference into the written manager: the assignments below change what the builder stores,
    // and the same object later serves as the expected value. All eleven values differ from the
    // defaults, so a field that was skipped on reading would be noticed.
    AudioManagerSettings& settings = written->GetSettingsForWriting();
    settings.volume = 0.5f;
    settings.rolloffScale = 2.5f;
    settings.dopplerFactor = 0.75f;
    settings.defaultSpeakerMode = 5;
    settings.sampleRate = 44100;
    settings.dspBufferSize = 1024;
    settings.virtualVoiceCount = 100;
    settings.realVoiceCount = 16;
    settings.spatializerPlugin = "Room";
    settings.disableAudio = true;
    settings.virtualizeEffects = false;
    for (bool bigEndian : {false, true})
    {
        // Storing type trees must not by itself select the tree-guided reader: when the stored
        // layout equals the current one, the direct reader is expected with and without trees.
        for (bool typeTrees : {false, true})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (typeTrees ? " with trees" : ""));
            SerializedFileBuilder builder(kSerializedFileVersionCurrent, bigEndian);
            builder.SetWriteTypeTrees(typeTrees);
            builder.AddObject(1, *written);
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(builder.Write(bytes));
            // The object's bytes in the file, value by value in its byte order.
            settingstest::StreamBuilder golden(bigEndian);
            for (float value : {0.5f, 2.5f, 0.75f})
                golden.Float(value);
            for (int32_t value : {5, 44100, 1024, 100, 16})
                golden.Int(value);
            golden.String("Room");
            golden.Bool(true);
            golden.Bool(false);
            golden.Pad();
            // Searches the whole file because the object's data sits behind a header and metadata,
            // whose size depends on the format and on whether trees are stored.
            EXPECT_NE(std::search(bytes.begin(), bytes.end(), golden.bytes.begin(), golden.bytes.end()), bytes.end());
            AudioManager* read = MakeManager();
            // Starts as the opposite of the expected result, so a reader that does not report its
            // choice fails the check below.
            bool usedTypeTreeReader = true;
            ASSERT_TRUE(ReadFromFile(bytes, *read, usedTypeTreeReader));
            EXPECT_FALSE(usedTypeTreeReader);
            ExpectSameSettings(read->GetSettings(), settings);
        }
    }

    // An older layout: the fields it has are read, the others keep their
    // defaults.
    OlderAudioManager older;
    TypeTree olderTree;
    serializetest::BuildTypeTree(older, olderTree);
    const std::vector<uint8_t> olderBytes = serializetest::WriteBytes(older);
    SerializedFileBuilder builder;
    builder.SetWriteTypeTrees(true);
    // Pairs the manager's class ID with foreign bytes and the tree that describes them. That tree
    // differs from the current layout, so the loader has to find fields by name.
    builder.AddRawObject(1, CLASS_AudioManager, olderBytes.data(), olderBytes.size(), &olderTree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(builder.Write(bytes));
    AudioManager* read = MakeManager();
    bool usedTypeTreeReader = false;
    ASSERT_TRUE(ReadFromFile(bytes, *read, usedTypeTreeReader));
    EXPECT_TRUE(usedTypeTreeReader);
    EXPECT_EQ(read->GetSettings().volume, 0.25f);
    EXPECT_EQ(read->GetSettings().rolloffScale, 3.0f);
    EXPECT_EQ(read->GetSettings().defaultSpeakerMode, 5);
    EXPECT_EQ(read->GetSettings().sampleRate, 22050);
    EXPECT_EQ(read->GetSettings().realVoiceCount, 0);
    // 512 and true are the manager's defaults, as in the golden bytes test; the stored object has
    // neither field.
    EXPECT_EQ(read->GetSettings().virtualVoiceCount, 512);
    EXPECT_TRUE(read->GetSettings().virtualizeEffects);
}

TEST_F(Audio_ManagerSettings, ClampsOfTheConsistencyCheck)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Double carries both float and integer settings here; all the listed numbers are exactly
    // representable, so the final comparison can be exact.
    struct Case
    {
        const char* field;
        void (*set)(AudioManagerSettings&, double);
        double (*get)(const AudioManagerSettings&);
        double stored;
        double expected;
    };
// Expands to two initializers, the setter and the getter of one member. The lambdas capture
// nothing, which lets them convert to the plain function pointers in Case.
#define AUDIO_FIELD(member)                                                                         \
    [](AudioManagerSettings& s, double v) { s.member = static_cast<decltype(s.member)>(v); }, \
        [](const AudioManagerSettings& s) { return static_cast<double>(s.member); }
    // The cases step outside a limit and expect the limit itself: speaker mode 9 becomes 7 and 0
    // becomes 1, a sample rate of 200000 becomes 96000. The last one, 200 real voices, lies inside
    // 1 to 255 and must stay as it is.
    const Case cases[] = {
        {"m_Volume", AUDIO_FIELD(volume), 1.5, 1.0},
        {"m_Volume", AUDIO_FIELD(volume), -0.5, 0.0},
        {"Rolloff Scale", AUDIO_FIELD(rolloffScale), 11.0, 10.0},
        {"Doppler Factor", AUDIO_FIELD(dopplerFactor), -1.0, 0.0},
        {"Default Speaker Mode", AUDIO_FIELD(defaultSpeakerMode), 0, 1},
        {"Default Speaker Mode", AUDIO_FIELD(defaultSpeakerMode), 9, 7},
        {"m_SampleRate", AUDIO_FIELD(sampleRate), 200000, 96000},
        {"m_SampleRate", AUDIO_FIELD(sampleRate), -5, 0},
        {"m_DSPBufferSize", AUDIO_FIELD(dspBufferSize), 10000, 8192},
        {"m_VirtualVoiceCount", AUDIO_FIELD(virtualVoiceCount), 0, 1},
        {"m_VirtualVoiceCount", AUDIO_FIELD(virtualVoiceCount), 5000, 4095},
        {"m_RealVoiceCount", AUDIO_FIELD(realVoiceCount), 0, 1},
        {"m_RealVoiceCount", AUDIO_FIELD(realVoiceCount), 300, 255},
        {"m_RealVoiceCount", AUDIO_FIELD(realVoiceCount), 200, 200},
    };
#undef AUDIO_FIELD
    AudioManager* manager = MakeManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.stored));
        // One manager serves all cases, so it is reset first; otherwise a value from an earlier
        // case would still be set.
        manager->Reset();
        c.set(manager->GetSettingsForWriting(), c.stored);
        manager->CheckConsistency();
        EXPECT_EQ(c.get(manager->GetSettings()), c.expected);
    }
    // Not-a-number floats pass unchanged.
    manager->Reset();
    manager->GetSettingsForWriting().volume = nan;
    manager->GetSettingsForWriting().rolloffScale = nan;
    manager->CheckConsistency();
    // Needs isnan, since a NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(manager->GetSettings().volume));
    EXPECT_TRUE(std::isnan(manager->GetSettings().rolloffScale));
}
