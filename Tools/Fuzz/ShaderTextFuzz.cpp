// libFuzzer target for the shader-text parser (shader texts arrive in
// downloaded bundles). Every input is parsed as an OpenGL ES 3 device would
// (the first byte, when present, picks Metal instead when odd); whatever
// comes back must be a well-formed tree, and every parse must leave the
// parser's state stack empty so that the next one starts clean.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes a few shader texts there (every statement form at least once), then
// runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParser.h"
#include "Tools/Fuzz/FuzzSupport.h"
#include "Tools/Fuzz/ShaderFuzzSupport.h"

using namespace fuzzsupport;

namespace
{
// Callers build the whole condition before the call, so a test that reads through a pointer has to
// guard it with && in the same expression. Statements after a check go on to use what it tested,
// so they count on Fail not returning.
void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what, "ShaderTextFuzz");
}

// Adjacent literals join into one string, so only the comma after a closing "}\n" ends a seed;
// dropping one would merge two texts. The three texts begin with 'S' (0x53, odd), so as inputs
// they take the Metal branch until a mutation changes that byte.
const char* const kSeeds[] = {
    "Shader \"Seed/Properties\" {\n"
    " Properties {\n"
    "  [HideInInspector] [HDR] [Header(A b)] _Color (\"Colour\", Color) = (1, 0.5, 0, 1)\n"
    "  _Range (\"R\", Range(0, 1)) = 0.5\n"
    "  _F (\"F\", Float) = 2\n"
    "  _FV (\"FV\", Int) = (1, 2, 3)\n"
    "  _V (\"V\", Vector) = (1, 2, 3, 4)\n"
    "  [NoScaleOffset] _MainTex (\"T\", 2D) = \"white\" { TexGen CubeReflect Matrix [_M] LightmapMode }\n"
    "  _Cube (\"C\", Cube) = \"\" {}\n"
    " }\n"
    " Fallback \"Other\", 1 Fallback Off Dependency \"D\" = \"E\" CustomEditor \"Ed\"\n"
    "}\n",
    "Shader \"Seed/States\" {\n"
    " Category { ZWrite Off Tags { \"Queue\" = \"Transparent\" }\n"
    "  SubShader { LOD 200 Tags { RenderType = Opaque }\n"
    "   Pass { Name \"base\" ZTest On Cull Front AlphaTest [_Func] 0.5 Blend SrcAlpha OneMinusSrcAlpha, One Zero\n"
    "    BlendOp Max, [_Op] ColorMask RGB Offset -1, [_U] Lighting On SeparateSpecular Off AlphaToMask On\n"
    "    Color (1, 0, 0) ColorMaterial AmbientAndDiffuse GpuProgramID 7\n"
    "    BindChannels { Bind \"normal\", Color Bind \"texcoord\", TexCoord0 Bind \"Vertex\", vertex }\n"
    "    Material { Diffuse [_D] Ambient (1,1,1,1) Specular (0,0,0) Shininess 0.25 Emission [_E] }\n"
    "    Fog { Mode Linear Color (0,0,1,1) Density 0.5 Range 1, 10 }\n"
    "    Stencil { Ref [_S] ReadMask 3 WriteMask 7 Comp Equal Pass Replace Fail Keep ZFail IncrWrap\n"
    "     CompFront Never PassFront Zero FailFront Invert ZFailFront DecrSat\n"
    "     CompBack Always PassBack IncrSat FailBack DecrWrap ZFailBack Keep }\n"
    "    SetTexture [_MainTex] { Combine texture * primary Double, texture ConstantColor (1,2,3,4) }\n"
    "    SetTexture [_B] { Combine previous + one - texture Quad, previous lerp(texture) constant alpha }\n"
    "    SetTexture [_C] { Combine texture * previous +- primary Matrix [quarn_LightmapMatrix] }\n"
    "    SetTexture [_D] { Combine texture dot3 previous, texture dot3rgba previous }\n"
    "   }\n"
    "   Pass { Blend Off ZTest Greater AlphaTest Off Cull Off ColorMask 0 }\n"
    "   UsePass \"Other/PASS\" GrabPass { Name \"grab\" \"_Grab\" Tags { \"A\" = \"B\" } }\n"
    "  }\n"
    " }\n"
    "}\n",
    "Shader \"Seed/Programs\" {\n"
    "SubShader { Pass {\n"
    "#LINE 40\n"
    " Program \"vp\" { SubProgram \"gles3 hw_tier01 \" {\n"
    "   Keywords { \"FOO_ON\" \"BAR\" } Bind \"vertex\" Vertex Bind \"texcoord1\" TexCoord1\n"
    "   \"code\" GpuProgramIndex 3 Vector 0 [_V] Float 4 [_F] ScalarInt 5 [_I] VectorHalf 6 [_H] 3 2\n"
    "   Matrix 0 [_M] MatrixHalf 1 [_MH] 3 SetBuffer 2 [_Buf] ConstBuffer \"CB\" 64 Vector 16 [_CV] 3\n"
    "   Matrix 32 [_CM] BindCB \"CB\" 1 SetTexture 0 [_T0] 2D 1 SetTexture 3 [_T1] Cube SetTexture [_T2] 3D } }\n"
    " Program \"fp\" { SubProgram \"gles \" { \"a\" } SubProgram { GpuProgramIndex -4 } }\n"
    "/* a /* nested */ comment */ // line\r\n"
    "#warning careful\n"
    " Program \"xp\" { }\n"
    "} } }\n",
};

// Returns how many files were written; a failed write is left out of the count and does not stop
// the rest.
int WriteSeeds(const char* folder)
{
    int written = 0;
    // The bound follows the array, so a text added to kSeeds gets the next number: three entries
    // give seed-0 to seed-2.
    for (size_t i = 0; i < sizeof(kSeeds) / sizeof(kSeeds[0]); ++i)
    {
        const std::string path = std::string(folder) + "/seed-" + std::to_string(i) + ".shader";
        const std::string text = kSeeds[i];
        // The size comes from the string, so the terminating zero is not stored in the seed.
        written += WriteSeedFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size()) ? 1 : 0;
    }
    return written;
}

// Walks an accepted tree from subshaders to passes to programs, testing each level before going
// down into it. It only reads; the caller still owns the tree and destroys it.
void CheckTree(const Tintwork::ParserShader& shader)
{
    for (const Tintwork::ParserSubShader* subShader : shader.subShaders)
    {
        Check(subShader != nullptr && !subShader->passes.empty(), "a subshader without passes");
        for (const Tintwork::ParserBasePass* base : subShader->passes)
        {
            // The null test has to come first, as the type is read through the same pointer.
            Check(base != nullptr && base->type >= 0 && base->type <= 2, "a pass of no known type");
            if (base->type != Tintwork::kParserPassNormal)
                continue;
            // The cast is unchecked, so it is valid only because the line above has skipped the
            // other pass types.
            const Tintwork::ParserPass* pass = static_cast<const Tintwork::ParserPass*>(base);
            Check(pass->programs[0] == nullptr, "program slot 0 is filled");
            const Tintwork::ParserChannelBindings& bindings = pass->state.channelBindings;
            // Accepts -1 to 7 for each target, so 8 is the first value refused.
            for (int target = 0; target < Tintwork::kParserChannelTargetCount; ++target)
                Check(bindings.sourceMap[target] >= -1 && bindings.sourceMap[target] < 8, "a binding source out of range");
            // An empty program slot is allowed. For the others, the shift drops the permitted low
            // bits of the mask: the highest permitted bit alone gives 0, while the bit above it
            // gives 1 and fails.
            for (const Tintwork::ParserProgram* program : pass->programs)
                if (program != nullptr)
                    for (const Tintwork::ParsedSubProgram* subProgram : *program)
                        Check((subProgram->inputSlotMask >> Tintwork::kParsedInputSlotCount) == 0,
                              "a program binds a slot beyond 27");
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        // Starts the runtime only when no state stack exists yet; each later parse has that
        // stack's count read.
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
        // Held by reference, so the two writes below change the shared capabilities rather than a
        // copy.
        GfxDeviceCaps& caps = GetGraphicsCapabilities();
        caps.gles.shaderPlatformNames[0] = "gles3 ";
        // Must match the number of names filled in above. The name keeps its trailing space, as do
        // the platform strings in the seeds.
        caps.gles.shaderPlatformNameCount = 1;
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs before the parse, when no tree from an earlier input is alive: each run destroys its
    // own before returning.
    ResetShaderRegistriesWhenFull();
    // The size test guards data[0] for an empty input, which takes OpenGL ES 3. The byte is not
    // consumed: it stays the first character of the text, so a leading space (0x20, even) picks
    // OpenGL ES 3 and a leading tab (0x09, odd) picks Metal.
    const int32_t renderer = (size > 0 && (data[0] & 1) != 0) ? kGfxRendererMetal : kGfxRendererOpenGLES3x;
    ShaderErrors errors;
    // The length goes along with the pointer because libFuzzer's buffer has no terminating zero.
    Tintwork::ParserShader* shader =
        Tintwork::ParseShaderText(reinterpret_cast<const char*>(data), size, renderer, errors);
    // Comes before the result is looked at, so it covers refused texts as well as accepted ones.
    Check(Tintwork::GetParserStateStack()->Count() == 0, "a parse left states on the stack");
    if (shader != nullptr)
        CheckTree(*shader);
    else
        Check(errors.HasErrors(), "a refused text without an error");
    // Reached after a refusal too, with a null pointer. Without this call the trees would pile up,
    // as one process runs many inputs.
    Tintwork::DestroyParserShader(shader);
    return 0;
}
