// What a script's text generator saves: TextGenerator.Populate with a text
// and settings equal to the last ones (answered from the managed side)
// against the same call made to regenerate each time (the native layout of a
// short label on a warm dynamic Liberation Sans texture of the null device).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedText.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace qe = QuarnEngine;

namespace
{
const char kTextBenchFontPath[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

bool EnsureTextBindingsRuntime()
{
    // Runs once per process and remembers the outcome, so after a failed start both benchmarks
    // skip instead of trying again.
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        // The runtime may already be up when other code in the process started it; starting is
        // then passed over, but the calls are still registered and the assembly opened.
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        return ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// A dynamic font with its own texture on the null device, its script
// wrapper, and a generator with the label's settings.
class TextWorld
{
public:
    // Takes over process-wide state (device, capabilities, class tables), keeping the old values
    // for the destructor. Class registration must be complete before BuildDerivedRanges, and both
    // before the first CreateObject.
    TextWorld()
    {
        basetest::EnsureObjectCore();
        m_PreviousDevice = SetGfxDevice(&m_Device);
        // An existing map is left in use; only one made here is torn down again.
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            m_MadeMap = true;
        }
        m_Caps = GetGraphicsCapabilities();
        GetGraphicsCapabilities().Reset();
        m_Tables.Install();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        TextRenderingPrivate::Font::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        ClassRegistry::BuildDerivedRanges();
        TextRenderingPrivate::Font::InitializeClass();
        m_Font = static_cast<TextRenderingPrivate::Font*>(
            ClassRegistry::CreateObject(CLASS_Font, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Font->Reset();
        m_Font->m_ConvertCase = TextRenderingPrivate::Font::kDynamicFont;
        m_Font->m_FontSize = 16;
        std::ifstream in(kTextBenchFontPath, std::ios::binary);
        m_Font->m_FontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_Texture = static_cast<Texture2D*>(ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject,
                                                                        ObjectCreationMode::CreateDefault));
        m_Texture->Reset();
        m_Font->m_Texture = m_Texture;
        // Called once the font data, size and texture are in place, so the font wakes with all of
        // them.
        m_Font->AwakeFromLoad(kAwakeFromLoadDefault);

        qe::Font* font = mr::New<qe::Font>();
        BindManagedWrapper(font, m_Font);
        // The address of s_Root never changes, while the benchmark library may build several
        // worlds in one process, so the root is registered once and only its value is swapped.
        static const bool registered = [] {
            mr::RegisterStaticRoot(&s_Root);
            return true;
        }();
        (void)registered;
        generator = quarnapi::NewTextGenerator();
        s_Root = generator;
        text = mr::StringFromUtf8("Score: 12345 points");
        settings = qe::TextGenerationSettings{};
        settings.font = font;
        settings.color = qe::Color(1.0f, 1.0f, 1.0f, 1.0f);
        settings.fontSize = 16;
        settings.lineSpacing = 1.0f;
        settings.richText = Bool::From(true);
        settings.scaleFactor = 1.0f;
        settings.generationExtents = qe::Vector2(300.0f, 40.0f);
    }
    // Undoes the constructor roughly backwards: the record goes first, objects before the class
    // clean-up and table restore, and the device last. The previous device must be current again
    // before the body ends, since m_Device is a member and dies right after it.
    ~TextWorld()
    {
        generator->Dispose();
        s_Root = nullptr;
        DeleteObject(m_Font);
        DeleteObject(m_Texture);
        TextRenderingPrivate::Font::CleanupClass();
        m_Tables.Restore();
        GetGraphicsCapabilities() = m_Caps;
        if (m_MadeMap)
            DestroyTextureIdMap();
        SetGfxDevice(m_PreviousDevice);
    }

    qe::TextGenerator* generator = nullptr;
    ManagedString* text = nullptr;
    qe::TextGenerationSettings settings{};

private:
    // Keeps the generator reachable for the collector between calls; null while no world exists.
    static inline ManagedObject* s_Root = nullptr;
    NullGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    GfxDeviceCaps m_Caps;
    bool m_MadeMap = false;
    sceneloadtest::OwnClassTables m_Tables;
    TextRenderingPrivate::Font* m_Font = nullptr;
    Texture2D* m_Texture = nullptr;
};

void BM_TextGenerator_PopulateUnchanged(benchmark::State& state)
{
    if (!EnsureTextBindingsRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    TextWorld world;
    // This untimed call stores the text and settings, so each timed call repeats an equal request
    // and measures the managed comparison alone.
    world.generator->Populate(world.text, world.settings);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.generator->Populate(world.text, world.settings));
}
BENCHMARK(BM_TextGenerator_PopulateUnchanged);

void BM_TextGenerator_PopulateRegenerating(benchmark::State& state)
{
    if (!EnsureTextBindingsRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    TextWorld world;
    // Untimed, so that loading glyphs into the font texture is not charged to the loop.
    world.generator->Populate(world.text, world.settings);
    for (auto _ : state)
    {
        // Makes the generator forget its last request, forcing a full layout; its own small cost
        // is part of the timed figure.
        world.generator->Invalidate();
        benchmark::DoNotOptimize(world.generator->Populate(world.text, world.settings));
    }
}
BENCHMARK(BM_TextGenerator_PopulateRegenerating);
}  // namespace
