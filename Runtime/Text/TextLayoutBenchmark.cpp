// Text layout on a dynamic Liberation Sans font of size 16 whose Alpha8
// texture lives on the null device: requesting and laying out 100 and 2000
// characters of ordinary text on a warm texture (every glyph present),
// against the same with a texture rebuilt and grown each time (96 pixels,
// from an empty 256 x 256 texture); and the generator's best fit (sizes 6 to
// 40) on a paragraph against one layout at the size it finds; 200 labels
// found in the text module's generator cache against the same keys in a
// hash map.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>

namespace
{
using TextRenderingPrivate::Font;
using TextRenderingPrivate::TextLayout;
using TextRenderingPrivate::TextLayoutSettings;
using TextRenderingPrivate::UIVertex;

// Read from disk when a LayoutBench is built, so these benchmarks depend on the font file being
// installed at this path.
const char kLayoutFontPath[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char kParagraph[] =
    "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs! How vexingly quick "
    "daft zebras jump; sphinx of black quartz, judge my vow. 0123456789 (brackets) [and] {braces} <b>bold</b> ";

// Swaps global engine state (device, capabilities, class tables, texture map) for its own in the
// constructor and puts it back in the destructor. Two of them must therefore nest like scopes, and
// objects that use the font must be gone or cleared before it ends.
struct LayoutBench
{
    LayoutBench()
    {
        basetest::EnsureObjectCore();
        previousDevice = SetGfxDevice(&device);
        // A map that already exists is left alone, and madeMap records which case applied, so the
        // destructor destroys just a map made here.
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            madeMap = true;
        }
        // Copied before Reset overwrites the capabilities, because the destructor assigns this
        // copy back.
        caps = GetGraphicsCapabilities();
        GetGraphicsCapabilities().Reset();
        // Installed ahead of the first RegisterClass call and restored after both objects are
        // deleted, so the registrations below happen between the two.
        tables.Install();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Font::RegisterClass();
        Mesh::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        ClassRegistry::BuildDerivedRanges();
        Font::InitializeClass();
        font = static_cast<Font*>(
            ClassRegistry::CreateObject(CLASS_Font, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        font->Reset();
        font->m_ConvertCase = Font::kDynamicFont;
        // The layout benchmarks ask for size 96 instead, so their glyphs are requested at a size
        // other than the font's own.
        font->m_FontSize = 16;
        font->m_FontNames = {"Arial"};
        std::ifstream in(kLayoutFontPath, std::ios::binary);
        // Stream buffer iterators copy raw bytes and skip no whitespace, which a formatted read
        // would do and so corrupt binary data.
        font->m_FontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        texture = static_cast<Texture2D*>(ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject,
                                                                      ObjectCreationMode::CreateDefault));
        texture->Reset();
        // Texture and font data are both in place before AwakeFromLoad runs on the font.
        font->m_Texture = texture;
        font->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    ~LayoutBench()
    {
        // The objects go first, while their classes, tables and device are still the ones they
        // were created under.
        DeleteObject(font);
        DeleteObject(texture);
        Font::CleanupClass();
        tables.Restore();
        GetGraphicsCapabilities() = caps;
        if (madeMap)
            DestroyTextureIdMap();
        SetGfxDevice(previousDevice);
    }

    static std::u16string Text(size_t length)
    {
        std::u16string text;
        // sizeof counts the terminating zero, so one is taken off. A copy is 210 characters: 2000
        // characters hold nine whole copies and 110 characters of a tenth, so nine bold runs,
        // while 100 characters end before the first tag.
        const size_t paragraph = sizeof(kParagraph) - 1;
        for (size_t k = 0; k < length; ++k)
            text.push_back(static_cast<char16_t>(kParagraph[k % paragraph]));
        return text;
    }

    bool Layout(const std::u16string& text, int size)
    {
        TextLayoutSettings settings;
        settings.text = reinterpret_cast<const uint16_t*>(text.data());
        settings.length = static_cast<int32_t>(text.size());
        settings.size = size;
        // With the default height limit, a wrap width makes long text break into many lines
        // without cutting it short.
        settings.wrapWidth = 400.0f;
        // Four vertices per character plus four for the virtual newline: 2000 characters need
        // 8004. The refill happens inside the timed call, but the vector keeps its allocation
        // between calls.
        vertices.assign(text.size() * 4 + 4, TextRenderingPrivate::DefaultTextVertex());
        TextLayout layout(*font, settings, vertices.data(), static_cast<int32_t>(vertices.size()));
        layout.Prepare();
        return layout.Run();
    }

    // Outlives the destructor body, which hands the global device back before this member is
    // destroyed.
    NullGfxDevice device;
    GfxDevice* previousDevice = nullptr;
    GfxDeviceCaps caps;
    bool madeMap = false;
    sceneloadtest::OwnClassTables tables;
    Font* font = nullptr;
    Texture2D* texture = nullptr;
    std::vector<UIVertex> vertices;
};

void BM_TextLayout_WarmTexture(benchmark::State& state)
{
    LayoutBench bench;
    const std::u16string text = LayoutBench::Text(static_cast<size_t>(state.range(0)));
    // One untimed layout puts the glyphs on the texture, so the timed calls measure requests that
    // find them there.
    bench.Layout(text, 96);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Layout(text, 96));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextLayout_WarmTexture)->Arg(100)->Arg(2000);

void BM_TextLayout_RebuildAndGrow(benchmark::State& state)
{
    LayoutBench bench;
    const std::u16string text = LayoutBench::Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        // An empty texture of the start size: the request fills it, rebuilds
        // and grows it.
        bench.font->m_TexWidth = 256;
        bench.font->m_TexHeight = 256;
        // The size fields are written before the reset, so the emptied texture starts at 256 x 256
        // again. The reset is inside the loop and counts towards the measured time.
        bench.font->ResetDynamicTexture();
        benchmark::DoNotOptimize(bench.Layout(text, 96));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The texture the requests ended with (grown from 256 x 256).
    state.counters["texels"] = static_cast<double>(bench.font->m_TexWidth) * bench.font->m_TexHeight;
}
BENCHMARK(BM_TextLayout_RebuildAndGrow)->Arg(100)->Arg(2000);

// Shared by the two generator benchmarks, so that they differ in just two values: the best-fit
// switch and the font size.
TextRenderingPrivate::TextGenerationSettings ParagraphSettings()
{
    TextRenderingPrivate::TextGenerationSettings settings;
    settings.extents = Vector2f(300.0f, 200.0f);
    settings.fontSize = 40;
    settings.bestFit = true;
    settings.bestFitMinSize = 6;
    settings.bestFitMaxSize = 40;
    return settings;
}

void BM_TextGenerator_BestFitParagraph(benchmark::State& state)
{
    LayoutBench bench;
    TextRenderingPrivate::TextGenerator generator;
    const std::string text(kParagraph);
    // An untimed run of the same request comes first, so glyphs requested for the first time don't
    // weigh on the timed runs.
    generator.Populate(text, bench.font, ParagraphSettings());
    for (auto _ : state)
    {
        generator.Populate(text, bench.font, ParagraphSettings());
        benchmark::DoNotOptimize(generator.GetVertices().data());
    }
}
BENCHMARK(BM_TextGenerator_BestFitParagraph);

void BM_TextGenerator_OneLayoutAtTheFoundSize(benchmark::State& state)
{
    LayoutBench bench;
    TextRenderingPrivate::TextGenerator generator;
    const std::string text(kParagraph);
    generator.Populate(text, bench.font, ParagraphSettings());
    TextRenderingPrivate::TextGenerationSettings settings = ParagraphSettings();
    settings.bestFit = false;
    // Read after the best-fit Populate above, which finds the size. The timed layouts then use it
    // directly, and the gap between the two benchmarks is the cost of the search.
    settings.fontSize = generator.GetFontSizeUsedForBestFit();
    for (auto _ : state)
    {
        generator.Populate(text, bench.font, settings);
        benchmark::DoNotOptimize(generator.GetVertices().data());
    }
}
BENCHMARK(BM_TextGenerator_OneLayoutAtTheFoundSize);

const int kLabelCount = 200;

// The number makes the texts distinct (7 gives "Label 7"), so the labels form 200 different keys.
std::u16string LabelText(int i)
{
    std::u16string text = u"Label ";
    for (char c : std::to_string(i))
        text.push_back(static_cast<char16_t>(c));
    return text;
}

// 200 labels of one frame, each asked for with unchanged settings.
void BM_GeneratorCache_200Labels(benchmark::State& state)
{
    LayoutBench bench;
    TextRenderingPrivate::TextRenderingModule module;
    std::vector<std::u16string> labels;
    for (int i = 0; i < kLabelCount; ++i)
        labels.push_back(LabelText(i));
    const ColorRGBA32 white(255, 255, 255, 255);
    // The first pass creates the generators. The timed loop repeats the same arguments, so it
    // measures finding them again.
    for (const std::u16string& label : labels)
        module.GetGenerator(label, bench.font, 0, 0, true, true, white, 16, 0.0f, 4.0f, 1.0f, 1.0f, 0);
    for (auto _ : state)
    {
        for (const std::u16string& label : labels)
            benchmark::DoNotOptimize(
                module.GetGenerator(label, bench.font, 0, 0, true, true, white, 16, 0.0f, 4.0f, 1.0f, 1.0f, 0));
    }
    state.SetItemsProcessed(state.iterations() * kLabelCount);
    // Cleared and purged here, while bench and its font still exist.
    TextRenderingPrivate::ClearGeneratorCacheNow();
    TextRenderingPrivate::PurgeUnusedGenerators();
}
BENCHMARK(BM_GeneratorCache_200Labels);

// The same keys (text and every setting, hashed together) in a hash map.
struct LabelKey
{
    std::u16string text;
    int32_t font, anchor, alignment, size, style;
    uint32_t color;
    float wrap, tab, spacing, pixelScale;
    bool rich, pixelCorrect;
    // Exact comparison, floats included. The text comes after several cheaper fields, so a
    // difference in those ends the comparison early.
    bool operator==(const LabelKey& o) const
    {
        return font == o.font && anchor == o.anchor && alignment == o.alignment && wrap == o.wrap && tab == o.tab &&
               spacing == o.spacing && text == o.text && size == o.size && pixelScale == o.pixelScale &&
               style == o.style && rich == o.rich && pixelCorrect == o.pixelCorrect && color == o.color;
    }
};
// The four float fields are left out of the hash. Equal keys still hash alike, and keys that
// differ in nothing but a float share a bucket until operator== separates them.
struct LabelKeyHash
{
    size_t operator()(const LabelKey& k) const
    {
        size_t h = std::hash<std::u16string>()(k.text);
        // A braced list in a range-for needs a single element type, hence the casts to uint32_t.
        // The multiplication wraps in size_t, which is well defined for unsigned types.
        for (uint32_t v : {uint32_t(k.font), uint32_t(k.anchor), uint32_t(k.alignment), uint32_t(k.size),
                           uint32_t(k.style), k.color, uint32_t(k.rich), uint32_t(k.pixelCorrect)})
            h = h * 1000003u ^ v;
        return h;
    }
};

void BM_UnorderedMap_200Labels(benchmark::State& state)
{
    std::unordered_map<LabelKey, int, LabelKeyHash> map;
    std::vector<LabelKey> keys;
    for (int i = 0; i < kLabelCount; ++i)
    {
        // Fields follow declaration order: font 1, anchor 0, alignment 0, size 16, style 0, white,
        // wrap 0, tab 4, spacing 1, pixel scale 1. The number 1 stands in for the font pointer.
        keys.push_back(LabelKey{LabelText(i), 1, 0, 0, 16, 0, 0xFFFFFFFFu, 0.0f, 4.0f, 1.0f, 1.0f, true, true});
        map.emplace(keys.back(), i);
    }
    for (auto _ : state)
    {
        // Finds are the whole timed work. The keys were built beforehand, so hashing the text is
        // measured but making it is not, and each find succeeds.
        for (const LabelKey& key : keys)
            benchmark::DoNotOptimize(map.find(key));
    }
    state.SetItemsProcessed(state.iterations() * kLabelCount);
}
BENCHMARK(BM_UnorderedMap_200Labels);
}  // namespace
