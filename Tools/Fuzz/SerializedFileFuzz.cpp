// libFuzzer target for the serialized asset file reader: the input is a
// file (after one option byte); it is opened from memory and every object it
// lists is read, through whichever reader the file calls for (fast,
// byte-swapped or tree-guided): materials (class 21) and script mappers
// (class 94) into the engine's own classes, every other object into an
// object of a class with fields of every stream kind; audio managers (class
// 11) and audio clips (class 83; no audio manager runs, so reading one makes
// no sound) into the engine's own classes too.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes valid files of every version, byte order and type-tree form there
// with the data builder, then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixerGroup.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
// Element type of FuzzAsset::m_Points, so an array of structs gets read as well as arrays of plain
// values. Each element stores nine bytes of fields (two floats and a byte) and then padding.
struct FuzzPoint
{
    static const char* GetTypeString() { return "FuzzPoint"; }
    float x = 0;
    float y = 0;
    uint8_t tag = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(tag, "tag");
        // Pads after the single tag byte, so that the next element's floats start on an aligned
        // position. The padding belongs to the stored layout of each element, not just to the end
        // of the array.
        transfer.Align();
    }
};

// Destination for each object whose class has no branch of its own in LLVMFuzzerTestOneInput, and
// also a source of seed objects. Writing and reading share the one Transfer template below, so a
// field added, moved or renamed there changes the seeds and the reader together.
class FuzzAsset : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(FuzzAsset, Object, 1030)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    // The two dynamic arrays are given the object's memory label because they allocate under a
    // label; the standard containers take none.
    FuzzAsset(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode), m_Bytes(label), m_Points(label) {}

    static void RegisterClass() { RegisterObjectClass<FuzzAsset>(false); }

    int32_t m_Int = 0;
    std::string m_Text;
    dynamic_array<uint8_t> m_Bytes;
    bool m_Flag = false;
    int16_t m_Short = 0;
    int64_t m_Big = 0;
    double m_Double = 0;
    dynamic_array<FuzzPoint> m_Points;
    std::vector<std::string> m_Names;
    PPtr<Object> m_Ref;
    std::vector<PPtr<Object>> m_Refs;
};

// The order of the calls is the order of the fields in the stream. Each Align must stay where it
// is: a byte array of length 5 or a lone bool leaves the position uneven, and the field after it
// would otherwise be taken from the padding.
template<class TransferFunction>
void FuzzAsset::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Int, "m_Int");
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Bytes, "m_Bytes");
    transfer.Align();
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Align();
    transfer.Transfer(m_Short, "m_Short");
    transfer.Align();
    transfer.Transfer(m_Big, "m_Big");
    transfer.Transfer(m_Double, "m_Double");
    transfer.Transfer(m_Points, "m_Points");
    transfer.Transfer(m_Names, "m_Names");
    transfer.Transfer(m_Ref, "m_Ref");
    transfer.Transfer(m_Refs, "m_Refs");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(FuzzAsset)

// The script component's stored shape (class 114).
class FuzzScript : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(FuzzScript, Object, 114)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    FuzzScript(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<FuzzScript>(false); }

    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    PPtr<Object> m_Script;
    std::string m_Name;
};

// The enabled flag is one byte, so it is padded before the script reference that follows it. Seeds
// and inputs of class 114 both go through this layout.
template<class TransferFunction>
void FuzzScript::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_GameObject, "m_GameObject");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
    transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(FuzzScript)

void FillAsset(FuzzAsset& asset, int seed)
{
    asset.m_Int = seed * 31;
    asset.m_Text = "fuzz " + std::to_string(seed);
    for (int i = 0; i < seed % 7; ++i)
        asset.m_Bytes.push_back(static_cast<uint8_t>(i * 17));
    asset.m_Flag = (seed & 1) != 0;
    asset.m_Short = static_cast<int16_t>(-seed);
    // Shifting by 33 puts the whole value in the upper half of the 64 bits: for seed 5 the upper
    // word is 10 and the lower word 0. The cast comes first because an int cannot be shifted that
    // far.
    asset.m_Big = int64_t(seed) << 33;
    asset.m_Double = seed / 3.0;
    for (int i = 0; i < seed % 4; ++i)
    {
        FuzzPoint point;
        point.x = static_cast<float>(i);
        point.y = static_cast<float>(-i);
        point.tag = static_cast<uint8_t>(i);
        asset.m_Points.push_back(point);
    }
    asset.m_Names.assign(static_cast<size_t>(seed % 3), "name");
    // The negative instance IDs name no object built here. They are keys that WriteSeeds gives a
    // file and path ID through MapReference, so an ID used in a seed object needs a mapping there.
    asset.m_Ref = PPtr<Object>::FromInstanceID(-2);
    asset.m_Refs.assign(2, PPtr<Object>::FromInstanceID(-4));
}

// Builds one set of objects and writes it in every combination of version, byte order and type
// trees, up to four files per version. Returns how many files were written; a combination that the
// builder or the file write refuses is not counted.
int WriteSeeds(const char* folder)
{
    FuzzAsset first(kMemBaseObject, ObjectCreationMode::CreateDefault);
    FuzzAsset second(kMemBaseObject, ObjectCreationMode::CreateDefault);
    FuzzScript script(kMemBaseObject, ObjectCreationMode::CreateDefault);
    FillAsset(first, 5);
    FillAsset(second, 6);
    // A material with keywords, tags and saved properties of every kind,
    // and a script mapper naming one shader.
    Material material(kMemBaseObject, ObjectCreationMode::CreateDefault);
    material.SetName("Fuzz Material");
    material.SetShaderKeywords("_EMISSION FOG_EXP");
    material.SetOverrideTag("RenderType", "Opaque");
    material.SetOverrideTag("Empty", "x");
    {
        QuarnPropertySheet& saved = material.GetSavedProperties();
        // One name object serves for all three maps: it is set anew before each insertion, and
        // each map is indexed by its current value.
        FastPropertyName name;
        name.SetName("_Cutoff");
        saved.m_Floats[name] = 0.5f;
        name.SetName("_Color");
        saved.m_Colors[name] = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
        name.SetName("_MainTex");
        QuarnTexEnv env;
        env.m_Texture = PPtr<Texture>::FromInstanceID(-4);
        saved.m_TexEnvs[name] = env;
    }
    ScriptMapper mapper(kMemBaseObject, ObjectCreationMode::CreateDefault);
    mapper.GetShaders().Add(PPtr<Shader>::FromInstanceID(-4), "Standard");
    // Audio settings off their defaults, the plugin name as a string field.
    AudioManager audio(kMemBaseObject, ObjectCreationMode::CreateDefault);
    audio.Reset();
    audio.GetSettingsForWriting().volume = 0.5f;
    audio.GetSettingsForWriting().sampleRate = 44100;
    audio.GetSettingsForWriting().spatializerPlugin = "Room";
    audio.GetSettingsForWriting().virtualizeEffects = false;
    // A clip whose samples lie in a resource file.
    AudioClip clip(kMemBaseObject, ObjectCreationMode::CreateDefault);
    clip.SetName("Fuzz Clip");
    clip.m_LoadType = 1;
    clip.m_Channels = 2;
    clip.m_Frequency = 44100;
    clip.m_BitsPerSample = 16;
    clip.m_Length = 1.5f;
    clip.m_SubsoundIndex = 1;
    // Only the description of the samples is stored in the seed: bytes 64 to 4159 of a resource
    // file that this function does not write.
    clip.m_Resource.m_Source = "sharedassets0.resource";
    clip.m_Resource.m_Offset = 64;
    clip.m_Resource.m_Size = 4096;
    clip.m_CompressionFormat = 7;
    // A 3D source routed to a mixer group, with a custom rolloff curve.
    AudioSource source(kMemBaseObject, ObjectCreationMode::CreateDefault);
    source.Reset();
    source.SetClip(nullptr);
    source.SetRolloffMode(AudioSource::kRolloffCustom);
    {
        const AnimationCurve::KeyframeType keys[] = {{0.0f, 1.0f}, {0.25f, 0.5f}, {1.0f, 0.0f}};
        // The end pointer is one past the third key, so the count here has to follow the array
        // above when keys are added.
        source.GetRolloffCurve().Assign(keys, keys + 3);
    }
    AudioMixerGroup group(kMemBaseObject, ObjectCreationMode::CreateDefault);
    group.SetName("Fuzz Group");
    group.SetAudioMixerID(-4);
    GUID groupID;
    groupID.data[0] = 0x12345678u;
    groupID.data[2] = 0x9ABCDEF0u;
    group.SetGroupID(groupID);
    group.GetChildren().push_back(PPtr<AudioMixerGroup>::FromInstanceID(-2));
    int written = 0;
    for (int32_t version = 8; version <= kSerializedFileVersionCurrent; ++version)
    {
        for (bool bigEndian : {false, true})
        {
            for (bool typeTrees : {false, true})
            {
                // A fresh builder for each combination, so external references, objects and
                // mappings are all added again, while the objects themselves are shared by all the
                // files.
                SerializedFileBuilder builder(version, bigEndian);
                builder.SetWriteTypeTrees(typeTrees);
                const int32_t shared = builder.AddExternalReference("sharedassets0.assets");
                // No seed object refers to this second file, so its index is dropped; it makes the
                // list of external files longer than one entry.
                builder.AddExternalReference("library/quarn default resources");
                builder.AddObject(1, first);
                builder.AddObject(2, second);
                // Instance ID -2 becomes path ID 2 of file 0, the path ID that the second asset is
                // added under. -4 becomes path ID 9 of the external file, which is not the mixer
                // group added as 9 below: a path ID means something only together with its file.
                builder.MapReference(-2, 0, 2);
                builder.MapReference(-4, shared, 9);
                // From this version on, a script object is added with a script type entry, here
                // path ID 12 of the shared file. Earlier versions get the script only when type
                // trees are written; without them path ID 3 is left out and the file holds eight
                // objects instead of nine.
                if (version >= kSerializedFileVersionScriptTypeIndex)
                    builder.AddObject(3, script, builder.AddScriptType(shared, 12));
                else if (typeTrees)
                    builder.AddObject(3, script);
                builder.AddObject(4, material);
                builder.AddObject(5, mapper);
                builder.AddObject(6, audio);
                builder.AddObject(7, clip);
                builder.AddObject(8, source);
                builder.AddObject(9, group);
                std::vector<uint8_t> bytes;
                if (!builder.Write(bytes))
                    continue;
                // The option byte that LLVMFuzzerTestOneInput strips off again. Zero means no
                // start options and blocks of 256 bytes, for the big-endian files too.
                bytes.insert(bytes.begin(), 0);
                const std::string path = std::string(folder) + "/seed-v" + std::to_string(version) +
                                         (bigEndian ? "-be" : "-le") + (typeTrees ? "-trees" : "") + ".bin";
                written += WriteSeedFile(path, bytes) ? 1 : 0;
            }
        }
    }
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        // The list also names classes that are never created directly here, such as GameManager,
        // Component and Behaviour, which stand between Object and the classes that are.
        RegisterClasses({&FuzzAsset::RegisterClass, &FuzzScript::RegisterClass, &Material::RegisterClass,
                         &ScriptMapper::RegisterClass, &GameManager::RegisterClass, &GlobalGameManager::RegisterClass,
                         &AudioManager::RegisterClass, &NamedObject::RegisterClass, &SampleClip::RegisterClass,
                         &AudioClip::RegisterClass, &EditorExtension::RegisterClass, &Component::RegisterClass,
                         &Behaviour::RegisterClass, &AudioBehaviour::RegisterClass, &AudioSource::RegisterClass,
                         &AudioMixerGroup::RegisterClass});
        RegisterBuiltinTypeTreeConverters();
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The option byte: built-in resources, the big-endian start option, and
    // the block size the file is served in.
    const uint8_t control = data[0];
    int32_t options = 0;
    if ((control & 1) != 0)
        options |= kSerializedFileOptionBuiltinResources;
    if ((control & 2) != 0)
        options |= kSerializedFileOptionBigEndian;
    const size_t blockSize = (control & 4) != 0 ? 7168 : 256;

    SerializedAssetFile* file = QUARN_NEW(SerializedAssetFile, kMemSerialization)();
    // An input of one byte is opened as an empty file. The bytes belong to libFuzzer and last only
    // for this call, so the file must be released before returning. A file that does not open is a
    // normal outcome and goes straight to Release.
    if (file->OpenFromMemory(data + 1, size - 1, "fuzz.assets", ResourceImageGroup(), options, blockSize) ==
        kSerializedFileOpened)
    {
        // The list is filled only to run the call; the loop below walks the entries themselves.
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        file->GetAllPathIDs(pathIDs);
        (void)file->GetUsedClassIDs();
        size_t read = 0;
        for (const SerializedObjectEntry& entry : file->GetObjects())
        {
            // Reads the first 32 entries and stops at the 33rd, because the input decides how many
            // are listed and one run has to stay short.
            if (++read > 32)
                break;
            int32_t classID;
            ScriptTypeEntry script;
            MemoryLabel label;
            // Called for its own sake: the branches below choose by the entry's class ID, not by
            // the one returned here.
            file->GetObjectInfo(entry.pathID, classID, script, label);
            const TypeTree* stored = nullptr;
            bool usedTypeTreeReader = false;
            if (entry.classID == CLASS_Material)
            {
                // Every branch makes its object on the stack, so no entry sees fields left by an
                // earlier one. The result of ReadObject is not looked at, since a damaged object
                // may be refused.
                Material object(kMemBaseObject, ObjectCreationMode::CreateDefault);
                file->ReadObject(entry.pathID, 1, true, &stored, &usedTypeTreeReader, object);
            }
            else if (entry.classID == CLASS_ScriptMapper)
            {
                ScriptMapper object(kMemBaseObject, ObjectCreationMode::CreateDefault);
                file->ReadObject(entry.pathID, 1, true, &stored, &usedTypeTreeReader, object);
            }
            else if (entry.classID == CLASS_AudioManager)
            {
                AudioManager object(kMemBaseObject, ObjectCreationMode::CreateDefault);
                file->ReadObject(entry.pathID, 1, true, &stored, &usedTypeTreeReader, object);
                // Runs on whatever the read left in the settings, so out-of-range values from the
                // input reach the manager's own check.
                object.CheckConsistency();
            }
            else if (entry.classID == CLASS_AudioClip)
            {
                AudioClip object(kMemBaseObject, ObjectCreationMode::CreateDefault);
                file->ReadObject(entry.pathID, 1, true, &stored, &usedTypeTreeReader, object);
                // A clip is taken further than the other objects: post-read step first, then
                // awakening as from a file, and only then the sample count and the open mode,
                // which are asked of a clip in its loaded state.
                object.PostReadData();
                object.AwakeFromLoad(kAwakeFromLoadFromFile);
                (void)object.GetSampleCount();
                (void)object.CalculateFMODMode();
            }
            else if (entry.classID == 114)
            {
                FuzzScript object(kMemBaseObject, ObjectCreationMode::CreateDefault);
                file->ReadObject(entry.pathID, 1, true, &stored, &usedTypeTreeReader, object);
            }
            else
            {
                // Audio sources and mixer groups from the seeds end up here too, so their data is
                // read into a class with quite different fields.
                FuzzAsset object(kMemBaseObject, ObjectCreationMode::CreateDefault);
                file->ReadObject(entry.pathID, 1, true, &stored, &usedTypeTreeReader, object);
            }
        }
    }
    file->Release();
    return 0;
}
