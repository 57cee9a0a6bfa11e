// Text layout on a dynamic Liberation Sans font of size 16 whose Alpha8
// texture lives on the null device: requesting and laying out 100 and 2000
// characters of ordinary text on a warm texture (every glyph present),
// against the same with a texture rebuilt and grown each time (96 pixels,
// from an empty 256 x 256 texture); and the generator's best fit (sizes 6 to
// 40) on a paragraph against one layout at the size it finds.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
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
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>

namespace
{
using TextRenderingPrivate::Font;
using TextRenderingPrivate::TextLayout;
using TextRenderingPrivate::TextLayoutSettings;
using TextRenderingPrivate::UIVertex;

const char kLayoutFontPath[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char kParagraph[] =
    "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs! How vexingly quick "
    "daft zebras jump; sphinx of black quartz, judge my vow. 0123456789 (brackets) [and] {braces} <b>bold</b> ";

struct LayoutBench
{
    LayoutBench()
    {
        basetest::EnsureObjectCore();
        previousDevice = SetGfxDevice(&device);
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            madeMap = true;
        }
        caps = GetGraphicsCapabilities();
        GetGraphicsCapabilities().Reset();
        tables.Install();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Font::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        ClassRegistry::BuildDerivedRanges();
        Font::InitializeClass();
        font = static_cast<Font*>(
            ClassRegistry::CreateObject(CLASS_Font, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        font->Reset();
        font->m_ConvertCase = Font::kDynamicFont;
        font->m_FontSize = 16;
        font->m_FontNames = {"Arial"};
        std::ifstream in(kLayoutFontPath, std::ios::binary);
        font->m_FontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        texture = static_cast<Texture2D*>(ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject,
                                                                      ObjectCreationMode::CreateDefault));
        texture->Reset();
        font->m_Texture = texture;
        font->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    ~LayoutBench()
    {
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
        settings.wrapWidth = 400.0f;
        vertices.assign(text.size() * 4 + 4, TextRenderingPrivate::DefaultTextVertex());
        TextLayout layout(*font, settings, vertices.data(), static_cast<int32_t>(vertices.size()));
        layout.Prepare();
        return layout.Run();
    }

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
        bench.font->ResetDynamicTexture();
        benchmark::DoNotOptimize(bench.Layout(text, 96));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The texture the requests ended with (grown from 256 x 256).
    state.counters["texels"] = static_cast<double>(bench.font->m_TexWidth) * bench.font->m_TexHeight;
}
BENCHMARK(BM_TextLayout_RebuildAndGrow)->Arg(100)->Arg(2000);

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
    settings.fontSize = generator.GetFontSizeUsedForBestFit();
    for (auto _ : state)
    {
        generator.Populate(text, bench.font, settings);
        benchmark::DoNotOptimize(generator.GetVertices().data());
    }
}
BENCHMARK(BM_TextGenerator_OneLayoutAtTheFoundSize);
}  // namespace
