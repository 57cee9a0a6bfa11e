// 100,000 style look-ups by name in a skin (twenty built-in styles and ten
// custom ones; names asked in mixed case, folded and found in the skin's
// cache) against the same look-ups in a plain case-insensitive map of the
// same names.
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedGUISkin.h"

namespace qe = QuarnEngine;

namespace
{
const int kSkinLookups = 100000;

// Borrows the scripting test fixture's runtime set-up for code that runs outside the test runner.
// TestBody is pure virtual in the test base class, so it needs an empty body before an object can
// be made.
class GUISkinWorld : public apitest::ScriptingAPITest
{
public:
    void TestBody() override {}
    bool Start()
    {
        SetUp();
        // SetUp returns nothing, so a fatal assertion inside it shows only through this query.
        return !HasFatalFailure();
    }
    void Stop() { TearDown(); }
};

// The names asked: the built-in ones in upper case and ten custom ones.
std::vector<std::string> SkinAskedNames()
{
    std::vector<std::string> names;
    for (int slot = 0; slot < qe::GUISkin::kBuiltinStyleCount; ++slot)
    {
        std::string name = qe::GUISkin::BuiltinStyleName(slot);
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(name);
    }
    for (int i = 0; i < 10; ++i)
        names.push_back("Custom" + std::to_string(i));
    return names;
}

void BM_GUISkin_GetStyleByName(benchmark::State& run)
{
    GUISkinWorld world;
    if (!world.Start())
    {
        run.SkipWithError("no managed runtime");
        return;
    }
    qe::GUISkin* skin = qe::ScriptableObject::CreateInstance<qe::GUISkin>();
    ManagedArrayOf<qe::GUIStyle*>* custom =
        static_cast<ManagedArrayOf<qe::GUIStyle*>*>(mr::ArrayNew(mr::ClassOf<qe::GUIStyle>(), 10));
    for (int i = 0; i < 10; ++i)
    {
        qe::GUIStyle* style = mr::New<qe::GUIStyle>();
        style->Construct();
        // Stored as "custom3" while SkinAskedNames asks for "Custom3", so the custom styles too
        // are found only if the skin folds case.
        style->set_name(mr::StringFromUtf8(("custom" + std::to_string(i)).c_str()));
        custom->Data()[i] = style;
    }
    skin->set_customStyles(custom);
    // Held in a managed array, where the collector sees them.
    const std::vector<std::string> asked = SkinAskedNames();
    ManagedArrayOf<ManagedString*>* names = static_cast<ManagedArrayOf<ManagedString*>*>(
        mr::ArrayNew(mr::ClassOf<ManagedString>(), static_cast<int32_t>(asked.size())));
    for (size_t i = 0; i < asked.size(); ++i)
        names->Data()[i] = mr::StringFromUtf8(asked[i].c_str());
    for (auto _ : run)
    {
        // The modulo walks the asked names in turn, so built-in and custom styles are mixed in the
        // order of the list and each name comes back once a round. The plain map below uses the
        // same order, which keeps the two timings comparable.
        for (int i = 0; i < kSkinLookups; ++i)
            benchmark::DoNotOptimize(skin->GetStyle(names->Data()[i % names->length]));
    }
    run.SetItemsProcessed(run.iterations() * kSkinLookups);
    world.Stop();
}
BENCHMARK(BM_GUISkin_GetStyleByName);

struct SkinFoldedHash
{
    // Folds each byte before mixing it in, because names that SkinFoldedEqual calls equal must
    // hash alike: "BOX" and "box" have to give one hash, or find would miss the key.
    size_t operator()(const std::string& name) const
    {
        size_t hash = 1469598103934665603ull;
        for (char c : name)
            hash = (hash ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)))) * 1099511628211ull;
        return hash;
    }
};
struct SkinFoldedEqual
{
    // Unequal lengths are settled first, which also keeps b[i] within range in the loop.
    bool operator()(const std::string& a, const std::string& b) const
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        }
        return true;
    }
};

void BM_GUISkin_PlainCaseInsensitiveMap(benchmark::State& run)
{
    std::unordered_map<std::string, int, SkinFoldedHash, SkinFoldedEqual> map;
    int value = 0;
    for (int slot = 0; slot < qe::GUISkin::kBuiltinStyleCount; ++slot)
        map[qe::GUISkin::BuiltinStyleName(slot)] = value++;
    // The numbering runs on from the built-in names, so each key has its own value; the loop below
    // times only the finding and never reads it.
    for (int i = 0; i < 10; ++i)
        map["custom" + std::to_string(i)] = value++;
    const std::vector<std::string> names = SkinAskedNames();
    for (auto _ : run)
    {
        for (int i = 0; i < kSkinLookups; ++i)
            benchmark::DoNotOptimize(map.find(names[static_cast<size_t>(i) % names.size()]));
    }
    run.SetItemsProcessed(run.iterations() * kSkinLookups);
}
BENCHMARK(BM_GUISkin_PlainCaseInsensitiveMap);
}  // namespace
