// Parsing a generated shader text of about 1 MB (many subshaders, passes
// with render states and texture stages, and programs with many
// subprograms) against running the scanner alone over the same text: the
// difference is what the grammar's actions and the tree cost.
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParser.h"
#include "Runtime/Shaders/ShaderParserContext.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Builds the text on the first call and hands out the same string afterwards, so both benchmarks
// read identical bytes and neither measures the building.
const std::string& LargeShaderText()
{
    static const std::string text = [] {
        std::string out = "Shader \"Bench/Large\" {\n Properties {\n";
        for (int i = 0; i < 64; ++i)
            out += "  [HDR] _Color" + std::to_string(i) + " (\"Colour\", Color) = (1, 0.5, 0.25, 1)\n";
        out += " }\n";
        int pass = 0;
        // The size is tested before each whole subshader, so the text ends a little past 1 MB and
        // its braces balance. Stopping inside a subshader would leave a text the grammar rejects.
        while (out.size() < (1u << 20))
        {
            out += " SubShader { LOD 100 Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n";
            // `pass` counts on across subshaders while `p` restarts, which gives each pass its own
            // name: P0 to P3 in the first subshader, P4 to P7 in the second.
            for (int p = 0; p < 4; ++p, ++pass)
            {
                out += "  Pass { Name \"P" + std::to_string(pass) + "\" ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n"
                       "   Cull Back ZTest LEqual ColorMask RGB Stencil { Ref 1 Comp Always Pass Replace }\n"
                       "   Program \"vp\" {\n";
                for (int s = 0; s < 4; ++s)
                    out += "    SubProgram \"gles3 \" { Keywords { \"FOG_LINEAR\" } Bind \"vertex\" Vertex\n"
                           "     Vector 0 [_Color0] Matrix 4 [_Object2World] SetTexture 0 [_MainTex] 2D 0\n"
                           "     \"void main() { gl_Position = vec4(0.0); /* vertex program text */ }\" }\n";
                out += "   }\n   SetTexture [_MainTex] { Combine texture * primary Double }\n  }\n";
            }
            out += " }\n";
        }
        out += " Fallback \"Diffuse\"\n}\n";
        return out;
    }();
    return text;
}

void EnsureRuntime()
{
    // A null state stack means the runtime is not started yet. Either benchmark may run first or
    // alone, so both go through this check.
    if (Tintwork::GetParserStateStack() == nullptr)
        StartShaderRuntime();
}

void BM_ParseShaderText(benchmark::State& state)
{
    EnsureRuntime();
    const std::string& text = LargeShaderText();
    for (auto _ : state)
    {
        // A fresh list for each iteration keeps messages from piling up over the run. Its
        // construction and the freeing of the tree are inside the timed loop.
        ShaderErrors errors;
        Tintwork::ParserShader* shader =
            Tintwork::ParseShaderText(text.data(), text.size(), kGfxRendererOpenGLES3x, errors);
        benchmark::DoNotOptimize(shader);
        Tintwork::DestroyParserShader(shader);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_ParseShaderText)->Unit(benchmark::kMillisecond);

void BM_ScanShaderTextOnly(benchmark::State& state)
{
    EnsureRuntime();
    const std::string& text = LargeShaderText();
    // Text tokens hand over a copy, as they do to the grammar.
    bool isText[512] = {};
    // Comparing names for each token would add string work to the timed loop, so the kinds that
    // carry text are looked up once here. Named kinds are sought from 256 up, as the values below
    // are single characters.
    for (int kind = 256; kind < 512; ++kind)
    {
        const char* name = Tintwork::GrammarTokenName(kind);
        isText[kind] = name != nullptr && (std::string(name) == "IDENTIFIER" || std::string(name) == "STRING" ||
                                           std::string(name) == "PROPERTY_REF");
    }
    // The temporary-string allocator of a parse.
    StackAllocator strings(0x8000, kMemTempOverflow, "ALLOC_TEMP_STRINGS");
    // The context only borrows this local allocator, so the pointer is cleared again before the
    // function returns.
    Tintwork::GetParseContext().strings = &strings;
    for (auto _ : state)
    {
        Tintwork::ScannerBegin(text.data(), text.size());
        int count = 0;
        for (;;)
        {
            const int kind = Tintwork::ScannerNextToken();
            // Kind 0 is the end of the text and is not counted.
            if (kind == 0)
                break;
            // The caller owns the copy behind a text token. Without this call the copies of a 1 MB
            // text would gather in the allocator on every iteration.
            if (kind < 512 && isText[kind])
                Tintwork::FreeTempString(const_cast<char*>(Tintwork::ScannerLastValue().text));
            ++count;
        }
        Tintwork::ScannerEnd();
        benchmark::DoNotOptimize(count);
    }
    Tintwork::GetParseContext().strings = nullptr;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_ScanShaderTextOnly)->Unit(benchmark::kMillisecond);
}  // namespace
