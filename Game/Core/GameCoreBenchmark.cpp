// The event hub's send to 100 listeners against the plain form of the same
// work (a copy of a vector of listeners, one virtual call each), and the
// save cipher's EncryptText of 64 KiB against OpenSSL's EVP and Base64 on
// the same bytes. The level document reader on a document of 200 elements
// against pugixml's parse of its text, and Localization::GetText against a
// std::unordered_map look-up of the same keys.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <pugixml.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameCipher.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/Localization.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "Tools/DataBuilder/GameTableWriter.h"
#include "Tools/DataBuilder/LevelDocumentWriter.h"

using System::Collections::Generic::List;

namespace
{
const int kBenchListeners = 100;
const size_t kBenchTextBytes = 64 * 1024;

struct BenchListener : ManagedObject
{
    List<ManagedString*>* types;
    int32_t heard;
};

void BenchHandle(ManagedObject* self, GameEvent*) { ++static_cast<BenchListener*>(self)->heard; }
List<ManagedString*>* BenchTypes(ManagedObject* self) { return static_cast<BenchListener*>(self)->types; }
const EventListenerVTable kBenchAsListener = {&BenchHandle, &BenchTypes};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(BenchListener);
QUARN_DEFINE_MANAGED_TYPE(BenchListener)
{
    builder.Name("GameCoreBenchmarks", "BenchListener").Attributes(kTypeAttrPublic);
    builder.Field("types", &BenchListener::types).Field("heard", &BenchListener::heard);
    builder.Implements<EventListener>(&kBenchAsListener);
}

namespace
{
bool EnsureGameRuntime()
{
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        RegisterGameAssembly();
        if (!mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        mr::RegisterAssembly("GameCoreBenchmarks.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<BenchListener>(); });
        return mr::ImageLoad("QuarnEngine") != nullptr && mr::ImageLoad("Game") != nullptr &&
               mr::ImageLoad("GameCoreBenchmarks.dll") != nullptr;
    }();
    return ready;
}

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
        hub->AddListener(reinterpret_cast<EventListener*>(listener));
    }
    for (auto _ : state)
        hub->Send(type);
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

void BM_EventHub_VirtualCallsOverACopiedVector(benchmark::State& state)
{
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

std::string BenchText()
{
    std::string text;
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
    ManagedString* managed = mr::StringFromUtf8(text.c_str(), text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(GameUtil::EncryptText(managed));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBenchTextBytes));
}
BENCHMARK(BM_Cipher_EncryptText64KiB);

// OpenSSL's EVP over the same UTF-8 bytes, then its Base64 encoder.
void BM_Cipher_EvpAndBase64_64KiB(benchmark::State& state)
{
    const std::string text = BenchText();
    const std::string& key = GameCipherKey();
    std::vector<unsigned char> sealed(text.size() + 16);
    std::vector<unsigned char> encoded((sealed.size() + 2) / 3 * 4 + 1);
    for (auto _ : state)
    {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int written = 0, finished = 0;
        EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
        EVP_EncryptUpdate(context, sealed.data(), &written, reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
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
        desc.elements.push_back({kind, {{"prefab", kind}, {"x", std::to_string(i) + ".5"}, {"y", "-2.25"}}});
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
    const std::string text = BenchLevelText();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadLevelDocument(text.data(), text.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LevelDocument_Read200Elements);

void BM_LevelDocument_PugixmlParse200Elements(benchmark::State& state)
{
    const std::string text = BenchLevelText();
    for (auto _ : state)
    {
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
Bool BenchPrefsSetInt(ManagedString*, int32_t) { return Bool::From(true); }
void BenchPrefsSave() {}
int32_t BenchSystemLanguage() { return 10; }

void BM_Localization_GetText(benchmark::State& state)
{
    if (!EnsureGameRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetInt", &BenchPrefsInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetFloat", &BenchPrefsFloat);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::TrySetInt", &BenchPrefsSetInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::Save", &BenchPrefsSave);
    mr::RegisterInternalCallTyped("QuarnEngine.Application::get_systemLanguage", &BenchSystemLanguage);
    std::vector<LocRow> rows;
    for (int i = 0; i < kBenchTextKeys; ++i)
        rows.push_back({"text." + std::to_string(i), "zh", "English " + std::to_string(i), "zh-hant", "ja"});
    Localization::LoadFromText(mr::StringFromUtf8(WriteLocTable(rows).c_str()), Bool::From(false));
    ManagedArrayOf<ManagedString*>* keys =
        static_cast<ManagedArrayOf<ManagedString*>*>(mr::ArrayNew(mr::ClassOf<ManagedString>(), kBenchTextKeys));
    for (int i = 0; i < kBenchTextKeys; ++i)
        keys->Data()[i] = mr::StringFromUtf8(("text." + std::to_string(i)).c_str());
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Localization::GetText(keys->Data()[i]));
        i = (i + 1) % kBenchTextKeys;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Localization_GetText);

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
        benchmark::DoNotOptimize(texts.find(keys[i])->second.data());
        i = (i + 1) % kBenchTextKeys;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Localization_UnorderedMapLookup);
}  // namespace
