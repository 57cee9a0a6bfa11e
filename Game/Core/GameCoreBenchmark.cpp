// The event hub's send to 100 listeners against the plain form of the same
// work (a copy of a vector of listeners, one virtual call each), and the
// save cipher's EncryptText of 64 KiB against OpenSSL's EVP and Base64 on
// the same bytes. The level document reader on a document of 200 elements
// against pugixml's parse of its text, and Localization::GetText against a
// std::unordered_map look-up of the same keys. The save's text of nine
// groups of ten levels against RapidJSON and EVP over the same values, and
// a level snapshot of 200 objects against a plain loop copying them. The
// game's bootstrap on the sample's tables against pugixml parsing them.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <pugixml.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameCipher.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Localization.h"
#include "Game/Core/TextFileUtil.h"
#include "Game/Core/SaveManager.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "Tools/DataBuilder/GameTableWriter.h"
#include "Tools/DataBuilder/LevelDocumentWriter.h"

using System::Collections::Generic::List;

namespace
{
const int kBenchListeners = 100;
// 65536 bytes is a whole number of 16-byte blocks, so PKCS#7 padding adds one full block and the
// cipher text is 65552 bytes.
const size_t kBenchTextBytes = 64 * 1024;

// A managed listener with the least work in its handler: the list names the event types it wants,
// and the counter gives each delivery something to write.
struct BenchListener : ManagedObject
{
    List<ManagedString*>* types;
    int32_t heard;
};

// The interface table passes a plain ManagedObject, so both functions cast back to BenchListener.
// That holds because the table is attached to no other type here.
void BenchHandle(ManagedObject* self, GameEvent*) { ++static_cast<BenchListener*>(self)->heard; }
List<ManagedString*>* BenchTypes(ManagedObject* self) { return static_cast<BenchListener*>(self)->types; }
// Filled by position: the handler comes first, then the function that gives the list of types.
const EventListenerVTable kBenchAsListener = {&BenchHandle, &BenchTypes};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(BenchListener);
QUARN_DEFINE_MANAGED_TYPE(BenchListener)
{
    builder.Name("GameCoreBenchmarks", "BenchListener").Attributes(kTypeAttrPublic);
    builder.Field("types", &BenchListener::types).Field("heard", &BenchListener::heard);
    // Ties the table to the interface, which is how a call made through an EventListener pointer
    // reaches BenchHandle and BenchTypes.
    builder.Implements<EventListener>(&kBenchAsListener);
}

namespace
{
// Starts the runtime on the first call and keeps the outcome in a static. A failure is kept too,
// so later benchmarks skip themselves instead of trying to start it again.
bool EnsureGameRuntime()
{
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        RegisterGameAssembly();
        if (!mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        mr::RegisterAssembly("GameCoreBenchmarks.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<BenchListener>(); });
        // The loads are joined with &&, so the first image that cannot be loaded stops the rest
        // and makes the result false.
        return mr::ImageLoad("QuarnEngine") != nullptr && mr::ImageLoad("Game") != nullptr &&
               mr::ImageLoad("GameCoreBenchmarks.dll") != nullptr;
    }();
    return ready;
}

// Google Benchmark may call a benchmark function several times while it settles the iteration
// count, so everything before the loop can run more than once; only the loop is timed.
void BM_EventHub_SendTo100Listeners(benchmark::State& state)
{
    if (!EnsureGameRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    EventHub* hub = EventHub::NewHub();
    ManagedString* type = mr::StringFromUtf8("Tick");
    for (int i = 0; i < kBenchListeners; ++i)
    {
        BenchListener* listener = mr::New<BenchListener>();
        listener->types = mr::New<List<ManagedString*>>();
        listener->types->Add(type);
        // BenchListener does not derive from EventListener in C++, so the same address is
        // reinterpreted; the link between the two is the table registered with the type.
        hub->AddListener(reinterpret_cast<EventListener*>(listener));
    }
    for (auto _ : state)
        hub->Send(type);
    // Counts 100 items for each send, so the reported rate is deliveries per second and can be set
    // against the plain version below.
    state.SetItemsProcessed(state.iterations() * kBenchListeners);
}
BENCHMARK(BM_EventHub_SendTo100Listeners);

// The same delivery without the hub: a locked look-up of the listeners, a
// copy of the vector, a new event record and a virtual call each.
struct PlainListener
{
    virtual ~PlainListener() = default;
    virtual void Handle(const std::string& type) = 0;
};
struct PlainCounter : PlainListener
{
    int heard = 0;
    void Handle(const std::string&) override { ++heard; }
};

// Follows the steps named above with standard containers only, so it needs no managed runtime and
// has no start-up check.
void BM_EventHub_VirtualCallsOverACopiedVector(benchmark::State& state)
{
    // The first vector owns the counters, and the second holds them as base pointers so that the
    // calls go through the virtual table. The owner must outlive the loop.
    std::vector<std::unique_ptr<PlainCounter>> owned;
    std::vector<PlainListener*> listeners;
    for (int i = 0; i < kBenchListeners; ++i)
    {
        owned.push_back(std::make_unique<PlainCounter>());
        listeners.push_back(owned.back().get());
    }
    std::recursive_mutex lock;
    const std::string type = "Tick";
    for (auto _ : state)
    {
        // Declared outside the locked scope so the copy outlives the lock: the listeners are
        // called after the mutex is released.
        std::vector<PlainListener*> snapshot;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            snapshot = listeners;
        }
        auto event = std::make_unique<std::string>(type);
        for (PlainListener* listener : snapshot)
            listener->Handle(*event);
        benchmark::DoNotOptimize(snapshot.data());
    }
    state.SetItemsProcessed(state.iterations() * kBenchListeners);
}
BENCHMARK(BM_EventHub_VirtualCallsOverACopiedVector);

// Repeats a short JSON fragment, with level numbers running from 0 to 96 and round again, and cuts
// the result to exactly 65536 bytes. The last fragment may end half-way, which is fine for text
// that is enciphered and never parsed. It is all ASCII, so the cut cannot split a character.
std::string BenchText()
{
    std::string text;
    // The loop ends on the size of the text, not on the counter, so the last pass may overshoot
    // the target and the resize trims it.
    for (size_t i = 0; text.size() < kBenchTextBytes; ++i)
        text += "{\"level\":" + std::to_string(i % 97) + ",\"done\":true},";
    text.resize(kBenchTextBytes);
    return text;
}

void BM_Cipher_EncryptText64KiB(benchmark::State& state)
{
    if (!EnsureGameRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    const std::string text = BenchText();
    // Converted before the loop, so making the managed string is not part of the measured time.
    ManagedString* managed = mr::StringFromUtf8(text.c_str(), text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(GameUtil::EncryptText(managed));
    // Counts the plain text's bytes, not the longer Base64 output, in the same way as the EVP
    // version.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBenchTextBytes));
}
BENCHMARK(BM_Cipher_EncryptText64KiB);

// OpenSSL's EVP over the same UTF-8 bytes, then its Base64 encoder.
void BM_Cipher_EvpAndBase64_64KiB(benchmark::State& state)
{
    const std::string text = BenchText();
    const std::string& key = GameCipherKey();
    // Padding adds between 1 and 16 bytes, so 16 spare bytes are enough for text of any length.
    std::vector<unsigned char> sealed(text.size() + 16);
    // EVP_EncodeBlock writes four characters for every three bytes begun, and a closing zero byte.
    // For 65552 bytes that is 21851 groups, so 87404 characters and one more for the zero.
    std::vector<unsigned char> encoded((sealed.size() + 2) / 3 * 4 + 1);
    for (auto _ : state)
    {
        // Made and freed inside the loop, so each pass pays for a complete encryption, including
        // the context.
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int written = 0, finished = 0;
        EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
        EVP_EncryptUpdate(context, sealed.data(), &written, reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
        // Writes the last, padded block straight after what Update wrote. Here Update gives 65536
        // bytes and this call the remaining 16.
        EVP_EncryptFinal_ex(context, sealed.data() + written, &finished);
        EVP_CIPHER_CTX_free(context);
        benchmark::DoNotOptimize(EVP_EncodeBlock(encoded.data(), sealed.data(), written + finished));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBenchTextBytes));
}
BENCHMARK(BM_Cipher_EvpAndBase64_64KiB);

// 100 towers, 50 story tellers and 50 items, each with its position.
std::string BenchLevelText()
{
    LevelDocumentDesc desc;
    for (int i = 0; i < 200; ++i)
    {
        const char* kind = i < 100 ? "Tower" : i < 150 ? "StoryTeller" : "Item";
        // Each element has its own x, so element 7 gets "7.5" and element 199 gets "199.5", while
        // y is the same for all.
        desc.elements.push_back({kind, {{"prefab", kind}, {"x", std::to_string(i) + ".5"}, {"y", "-2.25"}}});
        // Only the first hundred elements, the towers, carry this extra value, numbered "0" to
        // "99".
        if (i < 100)
            desc.elements.back().values.emplace_back("towerUID", std::to_string(i));
    }
    std::string text, error;
    WriteLevelDocumentText(desc, text, error);
    return text;
}

void BM_LevelDocument_Read200Elements(benchmark::State& state)
{
    if (!EnsureGameRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // The text is built once, before the loop, so the writer's work stays out of the reader's
    // time.
    const std::string text = BenchLevelText();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadLevelDocument(text.data(), text.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LevelDocument_Read200Elements);

// Parses the same text into pugixml's own node tree and goes no further: no game objects are made
// from the nodes.
void BM_LevelDocument_PugixmlParse200Elements(benchmark::State& state)
{
    const std::string text = BenchLevelText();
    for (auto _ : state)
    {
        // A new document for each pass, so both building the tree and freeing it are timed.
        // load_buffer parses a copy of its input, which leaves the text intact for the next pass.
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LevelDocument_PugixmlParse200Elements);

const int kBenchTextKeys = 512;

// The preference store the language comes from: empty, so the defaults.
int32_t BenchPrefsInt(ManagedString*, int32_t fallback) { return fallback; }
float BenchPrefsFloat(ManagedString*, float fallback) { return fallback; }
// Reports success but stores nothing, so a later read still gives the caller's fallback.
Bool BenchPrefsSetInt(ManagedString*, int32_t) { return Bool::From(true); }
void BenchPrefsSave() {}
// A fixed answer, so the result does not depend on the language of the machine that runs the
// benchmark.
int32_t BenchSystemLanguage() { return 10; }

void BM_Localization_GetText(benchmark::State& state)
{
    if (!EnsureGameRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // These must be in place before the table is loaded below, because the language is worked out
    // through them.
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetInt", &BenchPrefsInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetFloat", &BenchPrefsFloat);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::TrySetInt", &BenchPrefsSetInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::Save", &BenchPrefsSave);
    mr::RegisterInternalCallTyped("QuarnEngine.Application::get_systemLanguage", &BenchSystemLanguage);
    std::vector<LocRow> rows;
    // Each row is a key followed by four texts. The third column alone differs from row to row, as
    // in "English 0" and "English 1".
    for (int i = 0; i < kBenchTextKeys; ++i)
        rows.push_back({"text." + std::to_string(i), "zh", "English " + std::to_string(i), "zh-hant", "ja"});
    Localization::LoadFromText(mr::StringFromUtf8(WriteLocTable(rows).c_str()), Bool::From(false));
    ManagedArrayOf<ManagedString*>* keys =
        static_cast<ManagedArrayOf<ManagedString*>*>(mr::ArrayNew(mr::ClassOf<ManagedString>(), kBenchTextKeys));
    // The key strings are made up front, so the loop times the look-up and not the making of
    // strings.
    for (int i = 0; i < kBenchTextKeys; ++i)
        keys->Data()[i] = mr::StringFromUtf8(("text." + std::to_string(i)).c_str());
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Localization::GetText(keys->Data()[i]));
        // Steps through the 512 keys in order and wraps from 511 to 0, so the figure is an average
        // over the table and not the cost of one key looked up again and again.
        i = (i + 1) % kBenchTextKeys;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Localization_GetText);

// The floor for the look-up: standard strings in a hash map, with no managed strings and no choice
// of language.
void BM_Localization_UnorderedMapLookup(benchmark::State& state)
{
    std::unordered_map<std::string, std::string> texts;
    std::vector<std::string> keys;
    for (int i = 0; i < kBenchTextKeys; ++i)
    {
        keys.push_back("text." + std::to_string(i));
        texts[keys.back()] = "English " + std::to_string(i);
    }
    int i = 0;
    for (auto _ : state)
    {
        // Every key was inserted above, so find cannot return end() and the result can be
        // dereferenced without a test.
        benchmark::DoNotOptimize(texts.find(keys[i])->second.data());
        i = (i + 1) % kBenchTextKeys;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Localization_UnorderedMapLookup);
}  // namespace

// The save: the text SaveManager::Save writes (the tree's JSON, AES-ECB,
// Base64; the file's synced write is the disk's time and left out) for nine
// groups of ten levels, each level with five object states and two placed
// towers, against RapidJSON writing the same values from plain structs and
// OpenSSL's EVP enciphering them.
namespace
{
const int kBenchSaveGroups = 9;
const int kBenchSaveLevels = 10;
const int kBenchSaveObjects = 5;
const int kBenchSaveTowers = 2;

// Builds the managed tree to be saved: 90 levels, 450 object states and 180 towers in all. The
// values follow from the loop counters, so each call gives the same content, and the RapidJSON
// benchmark repeats the same formulas; change both together or the two stop measuring the same
// work.
SaveData* BenchSaveTree()
{
    SaveData* data = SaveData::New(mr::StringFromUtf8("bench-device"), mr::StringFromUtf8("01/02/2026 03:04:05"));
    for (int g = 1; g <= kBenchSaveGroups; ++g)
    {
        GroupRecord* group = GroupRecord::New();
        group->best = g * 3;
        for (int l = 1; l <= kBenchSaveLevels; ++l)
        {
            // The group's number goes in the hundreds and the level's below it: group 2, level 3
            // is 203. With ten levels in a group the ids cannot collide.
            LevelRecord* level = LevelRecord::New(g * 100 + l);
            level->itemCount = l;
            for (int o = 1; o <= kBenchSaveObjects; ++o)
            {
                IdSet* set = IdSet::New(o);
                // Runs 1, 2, 0, 1, 2 over the five objects, so zero and non-zero codes are both
                // written.
                set->counts->stateCode = o % 3;
                set->counts->itemCount = o;
                level->objectStates->set_Item(SaveKey(o), set);
            }
            for (int t = 1; t <= kBenchSaveTowers; ++t)
            {
                PlacedTower* tower = mr::New<PlacedTower>();
                tower->id = t;
                // Gives 1.25 and 2.5. These and -0.5 are exact in binary, so they print as short
                // decimals and not as long digit strings.
                tower->x = 1.25f * static_cast<float>(t);
                tower->y = -0.5f;
                level->positions->set_Item(SaveKey(t), tower);
            }
            // Stored under a key made from the level's own id, so key and record agree.
            group->levels->set_Item(SaveKey(level->levelId), level);
            group->reachedNodes->Add(l);
        }
        data->groups->set_Item(SaveKey(g), group);
    }
    return data;
}

void BM_Save_EncodeNineGroupsOfTenLevels(benchmark::State& state)
{
    if (!EnsureGameRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    SaveData* tree = BenchSaveTree();
    // The strong handle keeps the tree reachable for the collector during the whole loop, whatever
    // the encoding allocates.
    mr::GCHandleNewStrong(tree);
    // Declared outside the loop so that the strings' storage can carry over from one pass to the
    // next.
    std::string text, error;
    for (auto _ : state)
    {
        if (!SaveManager::EncodeSaveText(tree, text, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_Save_EncodeNineGroupsOfTenLevels);

// A flat form of an object state: the two counts sit beside the id here, and the writer below puts
// them back into a nested "counts" object.
struct PlainSet
{
    int id, stateCode, itemCount;
};
struct PlainTower
{
    int id;
    float x, y;
};
struct PlainLevel
{
    int levelId, itemCount;
    std::vector<PlainSet> sets;
    std::vector<PlainTower> towers;
};
// Children are held in vectors, not in keyed tables, so writing them is a plain walk in insertion
// order. The JSON keys are made from the ids.
struct PlainGroup
{
    int id, best;
    std::vector<PlainLevel> levels;
    std::vector<int> nodes;
};

// Neither save benchmark reports a byte or item rate, so the two are compared by time per pass.
// Filling the plain structs happens before the loop and is not timed.
void BM_Save_RapidJsonAndEvpOfTheSameTree(benchmark::State& state)
{
    std::vector<PlainGroup> groups;
    for (int g = 1; g <= kBenchSaveGroups; ++g)
    {
        // Filled by position: the id, the best value, then the empty lists of levels and nodes.
        PlainGroup group{g, g * 3, {}, {}};
        for (int l = 1; l <= kBenchSaveLevels; ++l)
        {
            PlainLevel level{g * 100 + l, l, {}, {}};
            for (int o = 1; o <= kBenchSaveObjects; ++o)
                level.sets.push_back({o, o % 3, o});
            for (int t = 1; t <= kBenchSaveTowers; ++t)
                level.towers.push_back({t, 1.25f * static_cast<float>(t), -0.5f});
            group.levels.push_back(level);
            group.nodes.push_back(l);
        }
        groups.push_back(group);
    }
    const std::string& key = GameCipherKey();
    // Kept outside the loop: the JSON has the same length on each pass, so after the first one the
    // resizes find enough capacity and allocate nothing.
    std::vector<unsigned char> sealed;
    std::vector<unsigned char> encoded;
    for (auto _ : state)
    {
        // A new buffer for each pass, so the cost of growing it to the full text is included.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("deviceId");
        writer.String("bench-device");
        writer.Key("createdAt");
        writer.String("01/02/2026 03:04:05");
        writer.Key("levelId");
        writer.Int(101);
        writer.Key("groups");
        writer.StartObject();
        for (const PlainGroup& group : groups)
        {
            // JSON object keys must be strings, so an id used as a key is first turned into text.
            // A level's id appears twice, as the key "101" and as the number 101 inside the
            // record.
            const std::string groupKey = std::to_string(group.id);
            writer.Key(groupKey.c_str());
            writer.StartObject();
            writer.Key("best");
            writer.Int(group.best);
            writer.Key("levels");
            writer.StartObject();
            for (const PlainLevel& level : group.levels)
            {
                const std::string levelKey = std::to_string(level.levelId);
                writer.Key(levelKey.c_str());
                writer.StartObject();
                writer.Key("levelId");
                writer.Int(level.levelId);
                writer.Key("itemCount");
                writer.Int(level.itemCount);
                writer.Key("positions");
                writer.StartObject();
                for (const PlainTower& tower : level.towers)
                {
                    const std::string towerKey = std::to_string(tower.id);
                    writer.Key(towerKey.c_str());
                    writer.StartObject();
                    writer.Key("id");
                    writer.Int(tower.id);
                    writer.Key("x");
                    // RapidJSON writes doubles; widening a float to a double is exact, so the
                    // value does not change.
                    writer.Double(tower.x);
                    writer.Key("y");
                    writer.Double(tower.y);
                    writer.EndObject();
                }
                writer.EndObject();
                writer.Key("objectStates");
                writer.StartObject();
                for (const PlainSet& set : level.sets)
                {
                    const std::string setKey = std::to_string(set.id);
                    writer.Key(setKey.c_str());
                    writer.StartObject();
                    writer.Key("id");
                    writer.Int(set.id);
                    writer.Key("counts");
                    writer.StartObject();
                    writer.Key("stateCode");
                    writer.Int(set.stateCode);
                    writer.Key("itemCount");
                    writer.Int(set.itemCount);
                    // Closes "counts"; the next call closes the object state itself.
                    writer.EndObject();
                    writer.EndObject();
                }
                // Closes "objectStates", then the level. Each StartObject needs its own EndObject,
                // or the text is not valid JSON.
                writer.EndObject();
                writer.EndObject();
            }
            writer.EndObject();
            writer.Key("reachedNodes");
            writer.StartArray();
            for (int node : group.nodes)
                writer.Int(node);
            writer.EndArray();
            writer.EndObject();
        }
        // Closes "groups", then the root object, which completes the document before its size is
        // read.
        writer.EndObject();
        writer.EndObject();
        // GetSize is the length of the JSON in bytes; the 16 added leave room for the padding
        // block.
        sealed.resize(buffer.GetSize() + 16);
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int written = 0, finished = 0;
        EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
        EVP_EncryptUpdate(context, sealed.data(), &written, reinterpret_cast<const unsigned char*>(buffer.GetString()),
                          static_cast<int>(buffer.GetSize()));
        EVP_EncryptFinal_ex(context, sealed.data() + written, &finished);
        EVP_CIPHER_CTX_free(context);
        // Sized from the real cipher length: 100 bytes of JSON become 112 enciphered bytes, which
        // need 152 characters and the closing zero, 153 in all.
        encoded.resize((static_cast<size_t>(written + finished) + 2) / 3 * 4 + 1);
        benchmark::DoNotOptimize(EVP_EncodeBlock(encoded.data(), sealed.data(), written + finished));
    }
}
BENCHMARK(BM_Save_RapidJsonAndEvpOfTheSameTree);

// A live snapshot of a level of 200 registered objects (every object's
// holder counts, 50 positions, 50 holder records) through the world's
// services, against a plain loop copying the same values into hash maps.
const int kBenchSnapshotObjects = 200;

// One object of the made-up level: the facts are what the describe service hands out, and the
// three numbers are what the piece services return for its holder.
struct BenchWorldObject
{
    GameLevelObjectFacts facts;
    int32_t state, first, second;
};
std::vector<BenchWorldObject>& BenchWorldObjects()
{
    static std::vector<BenchWorldObject> objects;
    return objects;
}
// Runs in step with the list of objects: the token at an index stands for the object at the same
// index.
std::vector<ManagedObject*>& BenchWorldTokens()
{
    static std::vector<ManagedObject*> tokens;
    return tokens;
}
// Finds an object from its token: the token's stateCode holds the index that BenchMakeWorld gave
// it, not a state. Only tokens made there may be passed in.
const BenchWorldObject& BenchObjectOf(ManagedObject* holder)
{
    return BenchWorldObjects()[static_cast<size_t>(reinterpret_cast<IdList*>(holder)->stateCode)];
}
int32_t BenchPieceState(ManagedObject* holder) { return BenchObjectOf(holder).state; }
int32_t BenchPieceFirst(ManagedObject* holder) { return BenchObjectOf(holder).first; }
int32_t BenchPieceSecond(ManagedObject* holder) { return BenchObjectOf(holder).second; }
int32_t BenchItemCount() { return 7; }
bool BenchDone() { return false; }
int32_t BenchObjectCount() { return kBenchSnapshotObjects; }
// The index must lie from 0 to 199; it is used without a check, and BenchObjectCount gives the
// limit.
ManagedObject* BenchObjectAt(int32_t index) { return BenchWorldTokens()[static_cast<size_t>(index)]; }
bool BenchDescribe(ManagedObject* object, GameLevelObjectFacts* facts)
{
    *facts = BenchWorldObjects()[static_cast<size_t>(reinterpret_cast<IdList*>(object)->stateCode)].facts;
    // True for each object, so the snapshot is given facts for all 200.
    return true;
}

void BenchMakeWorld()
{
    // Fills the lists only once for the process. Both level benchmarks call this, and a second
    // filling would append another 200 objects and tokens.
    if (!BenchWorldObjects().empty())
        return;
    for (int i = 0; i < kBenchSnapshotObjects; ++i)
    {
        // One managed token per object, standing for both it and its holder.
        IdList* token = IdList::New(i, 0);
        // Keeps the token alive for as long as the vector holds its raw address.
        mr::GCHandleNewStrong(token);
        BenchWorldTokens().push_back(token);
        BenchWorldObject object;
        // Ids start at 1. The remainder of i by 4 picks the kind: 0 keeps a position, 1 has a
        // holder id, 2 and 3 have neither. For i = 5 the id is 6, x is 2.5 and the holder id is 5.
        // A holder id is never 0 by accident, since i is at least 1 where it is used.
        object.facts = GameLevelObjectFacts{i + 1, token, i % 4 == 0, 0, 0, 0.5f * static_cast<float>(i), 2.0f, i % 4 == 1 ? i : 0};
        // The remainders vary the values from object to object: for i = 9 the state is 0, the
        // first count 4 and the second 1.
        object.state = i % 3;
        object.first = i % 5;
        object.second = i % 2;
        BenchWorldObjects().push_back(object);
    }
}

void BM_Level_SnapshotLevel200Objects(benchmark::State& state)
{
    if (!EnsureGameRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    BenchMakeWorld();
    // The empty braces zero the whole struct, so any service not set below is a null pointer and
    // not a stray value.
    GameWorldServices world{};
    world.pieceStateCode = &BenchPieceState;
    world.pieceItemCount = &BenchPieceFirst;
    world.pieceSecondItemCount = &BenchPieceSecond;
    world.levelItemCount = &BenchItemCount;
    world.levelDone = &BenchDone;
    world.levelObjectCount = &BenchObjectCount;
    world.levelObjectAt = &BenchObjectAt;
    world.describeLevelObject = &BenchDescribe;
    SetGameWorldServices(&world);
    LevelStateManager* level = LevelStateManager::Instance();
    level->SetCurrentLevelOnly(101);
    // The first snapshot makes the entries; the measured ones update them.
    level->SnapshotLevel(Bool::From(false));
    for (auto _ : state)
        level->SnapshotLevel(Bool::From(false));
    // The services are a local variable, so they are withdrawn before the function returns and its
    // storage goes away.
    SetGameWorldServices(nullptr);
    state.SetItemsProcessed(state.iterations() * kBenchSnapshotObjects);
}
BENCHMARK(BM_Level_SnapshotLevel200Objects);

void BM_Level_PlainLoopCopyingTheSameValues(benchmark::State& state)
{
    // The world's tokens are managed objects: the runtime first, whichever
    // benchmark runs before.
    if (!EnsureGameRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // Uses the same objects as the snapshot benchmark, whichever of the two runs first.
    BenchMakeWorld();
    struct Counts
    {
        int32_t stateCode, itemCount;
    };
    struct Place
    {
        int32_t id;
        float x, y;
    };
    // The maps outlive the passes: the first pass inserts 200 states, 50 places and 50 holders,
    // and later ones overwrite them, as the measured snapshots update entries already made.
    std::unordered_map<int32_t, Counts> states, holders;
    std::unordered_map<int32_t, Place> places;
    for (auto _ : state)
    {
        for (const BenchWorldObject& object : BenchWorldObjects())
        {
            // The two holder counts are added into one item count: with 4 and 1 it is 5.
            const Counts counts{object.state, object.first + object.second};
            states[object.facts.id] = counts;
            if (object.facts.keepsPosition)
                places[object.facts.id] = Place{object.facts.id, object.facts.x, object.facts.y};
            // A holder id of 0 means that the object has none, so no entry is made.
            if (object.facts.holderId != 0)
                holders[object.facts.holderId] = counts;
        }
        benchmark::DoNotOptimize(states.size());
    }
    state.SetItemsProcessed(state.iterations() * kBenchSnapshotObjects);
}
BENCHMARK(BM_Level_PlainLoopCopyingTheSameValues);
}  // namespace

// The game's bootstrap on the sample's tables (the level and group tables,
// the story table, the texts in four languages, the grouped table; the save
// and the preferences load once a run, so the measured runs read the tables
// again and restore the level state) against pugixml parsing the same table
// texts.
namespace
{
// The five table texts under the resource paths the game asks for, written once by the table
// writers. Both bootstrap benchmarks read them from here, so they work on the same bytes.
std::map<std::string, std::string>& BenchTableTexts()
{
    static std::map<std::string, std::string> texts = [] {
        // The story rows' keys begin with "story.1.", the prefix that the story table's row below
        // names.
        std::vector<LocRow> rows = {{"title", "Quarn", "Quarn", "Quarn", "Quarn"},
                                    {"story.1.1", "zh", "It begins.", "zh-hant", "ja"},
                                    {"story.1.2", "zh", "It ends.", "zh-hant", "ja"}};
        GroupedRow first, second, third;
        // Three entries in two sets: Lamp and Key share set 1, and Map is alone in set 2.
        first.entryId = 1, first.setId = 1, second.entryId = 2, second.setId = 1, third.entryId = 3, third.setId = 2;
        first.name = "Lamp";
        second.name = "Key";
        third.name = "Map";
        return std::map<std::string, std::string>{
            {"Texts/LevelTable", WriteLevelInfoTable({{1, 0, 0, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 1, 0, 0, 1}, {101, 0, 0, 0, 0, 0, 0, 1},
                                                      {102, 0, 0, 0, 0, 0, 0, 1}})},
            {"Texts/GroupTable", WriteGroupInfoTable({{1, 12, std::string("Wind"), 1, 1}})},
            {"Texts/StoryTable", WriteStoryTable({{1, std::string("story.1."), std::string("the first story"), std::string("story.1."),
                                                   std::string("story.1.")}})},
            {"Texts/TextTable", WriteLocTable(rows)},
            {"Texts/GroupedTable", WriteGroupedTable({first, second, third})},
        };
    }();
    return texts;
}

// Maps each path to the asset object that stands for it. The objects carry no text themselves;
// BenchAssetText finds it through this map.
std::map<std::string, QuarnEngine::TextAsset*>& BenchTableAssets()
{
    static std::map<std::string, QuarnEngine::TextAsset*> assets;
    return assets;
}

QuarnEngine::Object* BenchLoadResource(ManagedString* path, System::Type*)
{
    // The requested type is ignored, and a path outside the five tables gives null.
    const auto found = BenchTableAssets().find(mr::StringToUtf8(path));
    return found != BenchTableAssets().end() ? found->second : nullptr;
}
// Goes from an asset back to its path by comparing addresses, then to the text under that path.
// The search is linear, over five entries.
ManagedString* BenchAssetText(QuarnEngine::TextAsset* asset)
{
    for (const auto& [path, known] : BenchTableAssets())
    {
        if (known == asset)
        {
            // The assets were made from this map's own keys, so the path is present and the index
            // operator does not insert an empty text.
            const std::string& text = BenchTableTexts()[path];
            // A new managed string for each call, so this conversion is part of the measured
            // bootstrap.
            return mr::StringFromUtf8(text.data(), text.size());
        }
    }
    return nullptr;
}
ManagedString* BenchNoFolder() { return nullptr; }
ManagedString* BenchDeviceId() { return mr::StringFromUtf8("bench-device"); }
void BenchFrameRate(int32_t) {}
// Drops the messages, so that writing logs adds nothing to the time.
void BenchLog(QuarnEngine::LogType, ManagedString*, QuarnEngine::Object*) {}

void BM_Flow_BootstrapSampleTables(benchmark::State& state)
{
    if (!EnsureGameRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // Registered here as well as in the GetText benchmark, so that this one also works when it is
    // run alone through a filter.
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetInt", &BenchPrefsInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetFloat", &BenchPrefsFloat);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::TrySetInt", &BenchPrefsSetInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::Save", &BenchPrefsSave);
    mr::RegisterInternalCallTyped("QuarnEngine.Application::get_systemLanguage", &BenchSystemLanguage);
    mr::RegisterInternalCallTyped("QuarnEngine.Resources::Load", &BenchLoadResource);
    mr::RegisterInternalCallTyped("QuarnEngine.TextAsset::get_text", &BenchAssetText);
    // No persistent data folder: the save is made in memory, once.
    mr::RegisterInternalCallTyped("QuarnEngine.Application::get_persistentDataPath", &BenchNoFolder);
    mr::RegisterInternalCallTyped("QuarnEngine.SystemInfo::get_deviceUniqueIdentifier", &BenchDeviceId);
    mr::RegisterInternalCallTyped("QuarnEngine.Application::set_targetFrameRate", &BenchFrameRate);
    mr::RegisterInternalCallTyped("QuarnEngine.DebugLogHandler::Internal_Log", &BenchLog);
    // The assets are made once and used again when the framework calls this function another time.
    if (BenchTableAssets().empty())
    {
        for (const auto& [path, text] : BenchTableTexts())
        {
            auto* asset = mr::New<QuarnEngine::TextAsset>();
            // The map holds raw pointers for the rest of the process, so each asset gets a strong
            // handle to keep it alive.
            mr::GCHandleNewStrong(asset);
            BenchTableAssets()[path] = asset;
        }
    }
    GameFlow::Bootstrap();
    // Checked before the timing starts, so a bootstrap that gave up early is reported as an error
    // and not measured as a fast one.
    if (LevelStateManager::Instance()->GetCurrentLevelId() != 101)
    {
        state.SkipWithError("the bootstrap did not restore level 101");
        return;
    }
    for (auto _ : state)
        GameFlow::Bootstrap();
    // One item is one table, five for each pass; the pugixml version counts the same way.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(BenchTableTexts().size()));
}
BENCHMARK(BM_Flow_BootstrapSampleTables);

void BM_Flow_PugixmlParseSampleTables(benchmark::State& state)
{
    // Fetched before the loop, so writing the tables on first use falls outside the timing.
    const std::map<std::string, std::string>& texts = BenchTableTexts();
    for (auto _ : state)
    {
        for (const auto& [path, text] : texts)
        {
            pugi::xml_document document;
            benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_Flow_PugixmlParseSampleTables);
}  // namespace

// The text-file helper's safe write of 64 KiB (a synced temporary renamed
// over the file, the folder synced) against a plain unsynced write of the
// same bytes to a file in the same folder: the cost of the safe path.
std::string BenchTextFileFolder()
{
    // Made once for the process and shared by both file benchmarks, so their files lie on the same
    // file system. An empty string marks a folder that could not be made.
    static const std::string folder = [] {
        std::string pattern = "/tmp/textfile-bench-XXXXXX";
        // mkdtemp replaces the six X characters in place, so the pattern must be writable, and
        // afterwards it holds the folder's real path.
        return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }();
    return folder;
}

void BM_TextFile_Write64KiB(benchmark::State& state)
{
    // Without the folder test, an empty name would turn the path below into "/safe.txt", at the
    // root of the file system.
    if (!EnsureGameRuntime() || BenchTextFileFolder().empty())
    {
        state.SkipWithError("the managed runtime or the temporary folder is missing");
        return;
    }
    const std::string text = BenchText();
    ManagedString* managed = mr::StringFromUtf8(text.c_str(), text.size());
    ManagedString* path = mr::StringFromUtf8((BenchTextFileFolder() + "/safe.txt").c_str());
    for (auto _ : state)
        TextFileUtil::Write(path, managed);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBenchTextBytes));
}
// Rates are worked out from wall-clock time, because waiting for the disk to sync uses hardly any
// processor time and would otherwise not show.
BENCHMARK(BM_TextFile_Write64KiB)->UseRealTime();

void BM_TextFile_PlainWrite64KiB(benchmark::State& state)
{
    if (BenchTextFileFolder().empty())
    {
        state.SkipWithError("the temporary folder is missing");
        return;
    }
    const std::string text = BenchText();
    const std::string path = BenchTextFileFolder() + "/plain.txt";
    for (auto _ : state)
    {
        // Opening with "wb" empties the file, so each pass writes the same 64 KiB and the file
        // does not grow.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
        {
            // SkipWithError only marks the run as failed; the return is what leaves the loop
            // before a null file reaches fwrite.
            state.SkipWithError("the plain file could not be opened");
            return;
        }
        benchmark::DoNotOptimize(std::fwrite(text.data(), 1, text.size(), file));
        // Hands any bytes still buffered to the system, so it belongs inside the timing; it does
        // not wait for them to reach the disk.
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBenchTextBytes));
}
BENCHMARK(BM_TextFile_PlainWrite64KiB)->UseRealTime();
