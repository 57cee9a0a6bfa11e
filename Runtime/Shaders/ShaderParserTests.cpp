/*
 * Checks the shader-text parser by turning its results into strings and comparing them with
 * expected ones. One table runs the scanner alone and prints its tokens, another runs whole parses
 * and prints the tree followed by the messages, and further tests cover failed parses, the
 * platform filter, number limits and the render-state stack. The tests share process-wide state:
 * the parse context, the state stack and the device capabilities. Each therefore has to leave that
 * state as it found it, and several check that the stack is empty again. A change to a print
 * format here means changing the expected strings too.
 */
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParser.h"
#include "Runtime/Shaders/ShaderParserContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Tintwork;

namespace
{
void EnsureShaderRuntime()
{
    // The state stack doubles as the sign that the runtime runs, so a test can be run alone or in
    // any order and the start happens once.
    if (GetParserStateStack() == nullptr)
        StartShaderRuntime();
}

// Runs the scanner alone over a text: "KIND:value@line" per token.
std::string ScanTokens(const std::string& text)
{
    EnsureShaderRuntime();
    ShaderErrors errors;
    // Scanner errors go to the list in the process-wide context. A full parse gets its list as a
    // parameter; with the scanner driven directly, the test has to supply one.
    GetParseContext().errors = &errors;
    std::string out;
    if (!ScannerBegin(text.data(), text.size()))
        return "begin failed";
    // The bound ends the loop even if a scanner change stops END from ever coming. A case with 100
    // tokens or more would be cut short and show no END, so table inputs must stay small.
    for (int guard = 0; guard < 100; ++guard)
    {
        const int kind = ScannerNextToken();
        // The value belongs to the token just read and has to be fetched before the next
        // ScannerNextToken call.
        const ScannerTokenValue value = ScannerLastValue();
        const char* name = GrammarTokenName(kind);
        std::string token;
        // Single characters have no grammar name and their kind is the character itself, so '{'
        // prints as a quoted brace.
        if (name == nullptr)
            token = std::string("'") + (char)kind + "'";
        else
            token = name;
        char buffer[64];
        if (token == "IDENTIFIER" || token == "STRING" || token == "PROPERTY_REF")
        {
            // The text is copied into the result first and the scanner's copy is freed after that;
            // the other order would read freed memory.
            token += ":" + std::string(value.text);
            FreeTempString(const_cast<char*>(value.text));
        }
        else if (token == "NUMBER")
        {
            // Numbers print with %g, so "-.5" shows as -0.5. The text "1..2" gives two numbers, 1
            // and 0.2, because the second point starts a new one.
            std::snprintf(buffer, sizeof(buffer), ":%g", value.number);
            token += buffer;
        }
        else if (token == "CULL_MODE" || token == "BLEND_FACTOR" || token == "BLEND_OP" || token == "COMPARE_FUNC" ||
                 token == "COLOR_MASK" || token == "BIND_TARGET" || token == "FOG_MODE" || token == "STENCIL_OP" ||
                 token == "COMBINER_SOURCE" || token == "TEXTURE_DIMENSION" || token == "TEXGEN_MODE" ||
                 token == "COLORMATERIAL_MODE")
        {
            // These kinds carry their meaning in the integer member. A keyword token missing from
            // this list prints its name alone, so a kind added to the scanner with an integer
            // value must be added here for that value to be tested.
            std::snprintf(buffer, sizeof(buffer), ":%d", value.integer);
            token += buffer;
        }
        std::snprintf(buffer, sizeof(buffer), "@%d", ScannerLine());
        token += buffer;
        if (!out.empty())
            out += " ";
        out += token;
        // The test for the end comes after the token is appended, so END and its line are part of
        // the expected string.
        if (kind == 0)
            break;
    }
    ScannerEnd();
    for (const ShaderError& error : errors.GetErrors())
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "@%d", error.line);
        out += std::string(" | ") + (error.warning ? "warning " : "error ") + error.message.c_str() + buffer;
    }
    // `errors` is a local, so the context must not keep pointing at it after the return.
    GetParseContext().errors = nullptr;
    return out;
}

// One scanner input with the exact token string it must give.
struct TokenCase
{
    // A plain C string, so an input cannot carry a zero byte to the test by itself; TokenTable
    // deals with that one case.
    const char* input;
    const char* tokens;
};

const TokenCase kTokenCases[] = {
    {"sHaDeR Shader2 Shader_ Shader.", "SHADER@1 IDENTIFIER:Shader2@1 IDENTIFIER:Shader_@1 SHADER@1 '.'@1 END@1"},
    {"-.5 +1 1.5e3 1..2", "NUMBER:-0.5@1 '+'@1 NUMBER:1@1 NUMBER:1.5@1 IDENTIFIER:e3@1 NUMBER:1@1 NUMBER:0.2@1 END@1"},
    {"[_Main Tex] [Toggle(FOO_ON)] [ _MainTex ]",
     "PROPERTY_REF:_Main Tex@1 PROPERTY_REF:Toggle(FOO_ON)@1 '['@1 IDENTIFIER:_MainTex@1 ']'@1 END@1"},
    {"\"a\\\" b", "STRING:a\\@1 IDENTIFIER:b@1 END@1"},
    {"\"two\nlines\" x", "STRING:two\nlines@2 IDENTIFIER:x@2 END@2"},
    {"/* a /* b */ c */ x", "IDENTIFIER:x@1 END@1"},
    {"x /* a /* b */", "IDENTIFIER:x@1 END@1 | error Parse error: Block comment not closed (EOF in comment)@1"},
    {"a\r\nb\n\rc\rd\ne", "IDENTIFIER:a@1 IDENTIFIER:b@2 IDENTIFIER:c@3 IDENTIFIER:d@4 IDENTIFIER:e@5 END@5"},
    {"a // note\nb", "IDENTIFIER:a@1 IDENTIFIER:b@2 END@2"},
    {"#LINE 40\nx", "IDENTIFIER:x@40 END@40"},
    {"#line 4 0\r\nx", "IDENTIFIER:x@40 END@40"},
    {"#LINE 99999999999999\nx", "IDENTIFIER:x@2147483647 END@2147483647"},
    {"#LINE 99999999999999\n\n\"a\nb\"\nx", "STRING:a\nb@2147483647 IDENTIFIER:x@2147483647 END@2147483647"},
    {"a\n#warning careful\r\nb",
     "IDENTIFIER:a@1 IDENTIFIER:b@3 END@3 | warning careful@2"},
    {"#warning\nb", "END@1 | error Parse error: #warning not terminated@1"},
    {"#error bad", "END@1 | error Parse error: #error not terminated@1"},
    {"ColorMask RGB", "COLORMASK@1 COLOR_MASK:14@1 END@1"},
    {"ColorMask Off [_M] rgba0 A", "COLORMASK@1 OFF@1 PROPERTY_REF:_M@1 COLOR_MASK:15@1 IDENTIFIER:A@1 END@1"},
    {"ColorMask RGBAX 1 0", "COLORMASK@1 IDENTIFIER:RGBAX@1 NUMBER:1@1 COLOR_MASK:0@1 END@1"},
    {"One SetTexture [_T] { One Combine Previous Alpha, Previous\tAlpha } One",
     "BLEND_FACTOR:1@1 SETTEXTURE@1 PROPERTY_REF:_T@1 '{'@1 ONE@1 COMBINE@1 COMBINER_SOURCE:4@1 ','@1 "
     "COMBINER_SOURCE:0@1 IDENTIFIER:Alpha@1 '}'@1 BLEND_FACTOR:1@1 END@1"},
    {"ZTest LEqual Greater", "ZTEST@1 COMPARE_FUNC:4@1 IDENTIFIER:Greater@1 END@1"},
    {"Fog { Mode Exp2 Color Off } Color", "FOG@1 '{'@1 MODE@1 FOG_MODE:3@1 COLOR@1 FOG_MODE:0@1 '}'@1 COLOR@1 END@1"},
    {"Stencil { Pass Replace Comp Always } Pass",
     "STENCIL@1 '{'@1 STENCIL_PASS@1 STENCIL_OP:2@1 COMP@1 COMPARE_FUNC:8@1 '}'@1 PASS@1 END@1"},
    {"ColorMaterial x\ny AmbientAndDiffuse Emission",
     "COLORMATERIAL@1 COLORMATERIAL_MODE:2@1 EMISSION@1 END@1"},
    {"Bind \"n\", TexCoord3 Bind Attr15 Color", "BIND@1 STRING:n@1 ','@1 BIND_TARGET:7@1 BIND@1 BIND_TARGET:27@1 COLOR@1 END@1"},
    {"2D Color TexGen CubeReflect Color", "TEXTURE_DIMENSION:2@1 IDENTIFIER:Color@1 TEXGEN@1 TEXGEN_MODE:0@1 IDENTIFIER:Color@1 END@1"},
    {"a\0b", "IDENTIFIER:a@1 END@1"},
    {"#pragma #", "IDENTIFIER:#pragma@1 IDENTIFIER:#@1 END@1"},
};

// Runs each row by itself. A failure prints the input, which is the only label a row has.
TEST(Shaders_TintworkScanner, TokenTable)
{
    for (const TokenCase& c : kTokenCases)
    {
        std::string input(c.input);
        // Seen as a C string, "a\0b" ends after its first letter, so the row is recognised by that
        // and rebuilt with its length of three. The scanner then meets a zero byte inside the text
        // and must end there, without reading b. Another row whose input is just "a" would be
        // replaced as well.
        if (std::strcmp(c.input, "a") == 0)
            input = std::string("a\0b", 3);
        EXPECT_EQ(ScanTokens(input), c.tokens) << "input: " << c.input;
    }
}

// ---------------------------------------------------------------------------
// Golden tree dumps of parsed texts.

std::string SV(const StateValue& v)
{
    char buffer[48];
    // A handle of -1 marks a literal value. Any other handle names a material property, and its
    // bracketed name is printed in place of the number, as in zWrite=[_ZW].
    if (v.propertyHandle == -1)
        std::snprintf(buffer, sizeof(buffer), "%g", v.value);
    else
        std::snprintf(buffer, sizeof(buffer), "[%s]", FastPropertyName(v.propertyHandle).GetName());
    return buffer;
}

std::string Col(const ParserColor& c)
{
    // A colour can hold a property for each channel and another for the whole colour. With
    // `Diffuse [_D]` the channels stay literal and the property follows them: (0,0,0,0)[_D].
    std::string out = "(" + SV(c.r) + "," + SV(c.g) + "," + SV(c.b) + "," + SV(c.a) + ")";
    if (c.propertyHandle != -1)
        out += std::string("[") + FastPropertyName(c.propertyHandle).GetName() + "]";
    return out;
}

std::string Tags(const ParserTagMap& tags)
{
    std::string out;
    // Each entry starts with a space, so the result can be appended directly and an empty map adds
    // nothing. The order is the map's, not that of the shader text.
    for (const auto& entry : tags)
        out += std::string(" ") + GetShaderTagName(entry.first) + "=" + GetShaderTagName(entry.second);
    return out;
}

// Fields that differ from the root state's defaults.
std::string StateDiff(const ParserShaderState& s)
{
    ParserShaderState root;
    // Comparing with a fresh root state keeps the expected strings short, but a value set to its
    // default looks the same as one never set. In `Blend One One, Zero SrcAlpha` the first factor
    // is 1, equal to the root's, so only blendDst, blendSrcAlpha and blendDstAlpha appear.
    InitRootShaderState(root);
    std::string out;
    auto value = [&](const char* name, const StateValue& a, const StateValue& b) {
        // Number and property are compared separately, so a field that trades a property for a
        // literal still shows. The fog range starts as properties in the root, and `Range 1, 10`
        // prints fogStart=1 fogEnd=10.
        if (a.value != b.value || a.propertyHandle != b.propertyHandle)
            out += std::string(" ") + name + "=" + SV(a);
    };
    auto integer = [&](const char* name, int a, int b) {
        if (a != b)
            out += std::string(" ") + name + "=" + std::to_string(a);
    };
    auto colour = [&](const char* name, const ParserColor& a, const ParserColor& b) {
        // Colours are compared in printed form, which covers all channels and the properties at
        // once. A difference too small for %g to show is not seen.
        if (Col(a) != Col(b))
            out += std::string(" ") + name + "=" + Col(a);
    };
    // Pass names come out of the parser in upper case: `Name "base"` prints name=BASE.
    if (!s.name.empty())
        out += std::string(" name=") + s.name.c_str();
    value("zTest", s.zTest, root.zTest);
    value("zWrite", s.zWrite, root.zWrite);
    integer("alphaTestFunc", s.alphaTestFunc, root.alphaTestFunc);
    value("alphaTestRef", s.alphaTestRef, root.alphaTestRef);
    value("shininess", s.shininess, root.shininess);
    value("cull", s.cull, root.cull);
    value("offsetFactor", s.offsetFactor, root.offsetFactor);
    value("offsetUnits", s.offsetUnits, root.offsetUnits);
    integer("lighting", s.lighting, root.lighting);
    value("alphaToMask", s.alphaToMask, root.alphaToMask);
    value("blendSrc", s.blendSrc, root.blendSrc);
    value("blendDst", s.blendDst, root.blendDst);
    value("blendSrcAlpha", s.blendSrcAlpha, root.blendSrcAlpha);
    value("blendDstAlpha", s.blendDstAlpha, root.blendDstAlpha);
    value("blendOpColor", s.blendOpColor, root.blendOpColor);
    value("blendOpAlpha", s.blendOpAlpha, root.blendOpAlpha);
    value("colorMask", s.colorMask, root.colorMask);
    colour("color", s.color, root.color);
    colour("diffuse", s.diffuse, root.diffuse);
    colour("ambient", s.ambient, root.ambient);
    colour("specular", s.specular, root.specular);
    colour("emission", s.emission, root.emission);
    integer("separateSpecular", s.separateSpecular, root.separateSpecular);
    value("stencilPass", s.stencilPass, root.stencilPass);
    value("stencilFail", s.stencilFail, root.stencilFail);
    value("stencilZFail", s.stencilZFail, root.stencilZFail);
    value("stencilComp", s.stencilComp, root.stencilComp);
    value("stencilPassFront", s.stencilPassFront, root.stencilPassFront);
    value("stencilCompFront", s.stencilCompFront, root.stencilCompFront);
    value("stencilZFailBack", s.stencilZFailBack, root.stencilZFailBack);
    value("stencilCompBack", s.stencilCompBack, root.stencilCompBack);
    value("stencilReadMask", s.stencilReadMask, root.stencilReadMask);
    value("stencilWriteMask", s.stencilWriteMask, root.stencilWriteMask);
    value("stencilRef", s.stencilRef, root.stencilRef);
    value("fogStart", s.fogStart, root.fogStart);
    value("fogEnd", s.fogEnd, root.fogEnd);
    value("fogDensity", s.fogDensity, root.fogDensity);
    colour("fogColor", s.fogColor, root.fogColor);
    integer("fogMode", s.fogMode, root.fogMode);
    integer("gpuProgramID", s.gpuProgramID, root.gpuProgramID);
    integer("colorMaterial", s.colorMaterial, root.colorMaterial);
    // An unbound target holds -1, the same in the root, so the bound ones are printed directly as
    // target=source.
    for (int i = 0; i < kParserChannelTargetCount; ++i)
        if (s.channelBindings.sourceMap[i] != -1)
            out += " bind" + std::to_string(i) + "=" + std::to_string(s.channelBindings.sourceMap[i]);
    // Bit n of a mask stands for target or source n. Bindings 0=0, 4=3 and 15=7 give a target mask
    // of 1+16+32768 = 32785 and a source mask of 1+8+128 = 137, which lets a case check the masks
    // against the map.
    if (s.channelBindings.targetMask != 0 || s.channelBindings.sourceMask != 0)
        out += " masks=" + std::to_string(s.channelBindings.targetMask) + "/" +
               std::to_string(s.channelBindings.sourceMask);
    // The tags of a pass include those of its subshader, and the subshader's win: the first pass
    // of the render-states case sets Queue to Transparent and still prints Geometry.
    if (!s.tags.empty())
        out += " tags:" + Tags(s.tags);
    // The level of detail also reaches the pass from its subshader, so `LOD 200` appears on the
    // subshader line and again at the end of each pass line.
    integer("lod", s.lod, root.lod);
    return out;
}

std::string DumpSubProgram(const ParsedSubProgram& p)
{
    char buffer[128];
    // The code is a range of characters, so it is copied by its ends and does not depend on a
    // terminating zero.
    std::string out = "    sub code=\"" + std::string(p.code.begin(), p.code.end()) + "\"";
    // Without a GpuProgramIndex the index prints as -1. A negative one in the text is raised to
    // zero: -4 gives blob=0.
    out += " blob=" + std::to_string(p.blobIndex);
    for (int i = 0; i < kParsedInputSlotCount; ++i)
        if ((p.inputSlotMask >> i) & 1)
            out += " in" + std::to_string(i) + "=" + std::to_string(p.inputChannels[i]);
    // The keywords print in the order of the set, not of the text: "FOO_ON" "BAR" becomes BAR
    // FOO_ON.
    if (!p.keywords.IsEmpty())
        out += " keywords=" + p.keywords.ToString();
    out += "\n";
    // Shared by loose parameters and those inside a constant buffer. The caller's `kind` carries
    // the extra indent that tells the two apart in the dump.
    auto values = [&](const char* kind, const dynamic_array<ParsedValueParameter>& list) {
        for (const ParsedValueParameter& v : list)
        {
            // A line longer than the buffer is cut and loses its line break, so names in the cases
            // have to stay short.
            std::snprintf(buffer, sizeof(buffer), "      %s %s index=%d array=%d type=%d dim=%d\n", kind,
                          v.name.c_str(), v.index, v.arraySize, v.type, v.dimension);
            out += buffer;
        }
    };
    values("vector", p.vectorParameters);
    values("matrix", p.matrixParameters);
    // Both numbers are printed because the text may leave them out. `SetTexture 3 [_T1] Cube` uses
    // 3 for the sampler too, and `SetTexture [_T2] 3D`, the third texture of its program, gets 2
    // for both.
    for (const ParsedTextureParameter& t : p.textureParameters)
    {
        std::snprintf(buffer, sizeof(buffer), "      texture %s index=%d sampler=%d dim=%d\n", t.name.c_str(), t.index,
                      t.samplerIndex, t.dimension);
        out += buffer;
    }
    for (const ParsedBufferParameter& b : p.bufferParameters)
        out += "      buffer " + std::string(b.name.c_str()) + " index=" + std::to_string(b.index) + "\n";
    // Parameters belong to the constant buffer named before them: after `ConstBuffer "CB" 64` the
    // vector _CV is listed under CB and not among the loose vectors.
    for (const ParsedConstantBuffer& cb : p.constantBuffers)
    {
        out += "      cbuffer " + std::string(cb.name.c_str()) + " size=" + std::to_string(cb.sizeBytes) + "\n";
        values("  cb-vector", cb.vectorParameters);
        values("  cb-matrix", cb.matrixParameters);
    }
    for (const ParsedConstantBufferBinding& b : p.constantBufferBindings)
        out += "      bindcb " + std::string(b.name.c_str()) + " " + std::to_string(b.bindIndex) + "\n";
    return out;
}

std::string DumpTree(const ParserShader& shader)
{
    char buffer[160];
    std::string out = "shader \"" + std::string(shader.name.c_str()) + "\"";
    // Optional parts are printed only when set, so a shader with an empty body dumps as its name
    // alone.
    if (!shader.fallback.empty())
        out += " fallback=" + std::string(shader.fallback.c_str());
    // The name and the flag are independent. After `Fallback "Y", 1 Fallback Off` the dump has
    // both fallback=Y and fallbackOff.
    if (shader.fallbackOff)
        out += " fallbackOff";
    if (!shader.customEditor.empty())
        out += " editor=" + std::string(shader.customEditor.c_str());
    out += "\n";
    for (const auto& dependency : shader.dependencies)
        out += "  dependency " + std::string(dependency.first.c_str()) + "=" + dependency.second.c_str() + "\n";
    for (const ParserProperty& p : shader.properties)
    {
        // The default is four numbers for every type. A range keeps its value first and its limits
        // next, so Range(0, 1) = 0.5 prints (0.5,0,1,0). A Float with a list as its default turns
        // into a vector, type 1, and a missing fourth number becomes 1.
        std::snprintf(buffer, sizeof(buffer), "  property %s \"%s\" type=%d flags=%u default=(%g,%g,%g,%g) dim=%d",
                      p.name.c_str(), p.description.c_str(), p.type, p.flags, p.defaultValue[0], p.defaultValue[1],
                      p.defaultValue[2], p.defaultValue[3], p.textureDimension);
        out += buffer;
        if (!p.defaultTexture.empty())
            out += " texture=" + std::string(p.defaultTexture.c_str());
        // Attributes the parser knows end up in `flags`; the rest are kept as text and printed
        // here. `[HideInInspector] [hdr] [Header(A b)]` gives flags=17 and one printed attribute.
        for (const ShaderString& attribute : p.attributes)
            out += " [" + std::string(attribute.c_str()) + "]";
        out += "\n";
    }
    for (const ParserSubShader* sub : shader.subShaders)
    {
        out += "  subshader lod=" + std::to_string(sub->lod) + Tags(sub->tags) + "\n";
        for (const ParserBasePass* base : sub->passes)
        {
            // `type` tells which struct stands behind the base pointer and so which cast is valid.
            // It must be tested before any member beyond the base is read; what is neither a use
            // pass nor a grab pass is taken as a full pass.
            if (base->type == kParserPassUse)
            {
                out += "   usepass " + std::string(static_cast<const ParserUsePass*>(base)->passName.c_str()) + "\n";
                continue;
            }
            if (base->type == kParserPassGrab)
            {
                const ParserGrabPass* grab = static_cast<const ParserGrabPass*>(base);
                out += "   grabpass name=" + std::string(grab->name.c_str()) + " texture=" + grab->textureName.c_str() +
                       Tags(grab->tags) + "\n";
                continue;
            }
            const ParserPass* pass = static_cast<const ParserPass*>(base);
            out += "   pass" + StateDiff(pass->state) + "\n";
            for (const ParserTextureStage& stage : pass->textureStages)
            {
                // The combiners print as eight hex digits each. A stage with no separate alpha
                // part uses one value for both, as `Combine texture * primary Double` does with
                // 02010103.
                std::snprintf(buffer, sizeof(buffer), "    stage [%s] color=%08X alpha=%08X",
                              FastPropertyName(stage.textureProperty).GetName(), stage.colorCombiner,
                              stage.alphaCombiner);
                out += buffer;
                if (stage.hasConstantColor)
                    out += " constant=" + Col(stage.constantColor);
                if (stage.usesLightmapMatrix)
                    out += " lightmap";
                out += "\n";
            }
            // A pass has a fixed set of program slots and empty ones are null. In the programs
            // case "vp" lands in slot 1 and "fp" in slot 2, while the unknown "xp" fills none and
            // leaves an error instead.
            for (int slot = 0; slot < kParserProgramSlotCount; ++slot)
            {
                if (pass->programs[slot] == nullptr)
                    continue;
                // The count in brackets is of the subprograms that were kept, which is how
                // PlatformFilter sees what was dropped.
                out += "    program " + std::to_string(slot) + " (" + std::to_string(pass->programs[slot]->size()) +
                       ")\n";
                for (const ParsedSubProgram* sub : *pass->programs[slot])
                    out += DumpSubProgram(*sub);
            }
        }
    }
    return out;
}

std::string Messages(const ShaderErrors& errors)
{
    std::string out;
    // Messages keep the order in which the parse added them, so a case checks their order along
    // with text, kind and line.
    for (const ShaderError& error : errors.GetErrors())
        out += std::string(error.warning ? "warning " : "error ") + error.message.c_str() + " @" +
               std::to_string(error.line) + "\n";
    return out;
}

// The tree dump followed by the messages; "null" in place of the tree.
std::string ParseAndDump(const std::string& text, int32_t renderer = kGfxRendererMetal)
{
    EnsureShaderRuntime();
    ShaderErrors errors;
    // The default renderer is Metal, which in these tests keeps the "gles " and "gles3 "
    // subprograms too; a case about dropping them has to name its renderer.
    ParserShader* shader = ParseShaderText(text.data(), text.size(), renderer, errors);
    // The dump must be finished before the tree is destroyed, since it reads names straight out of
    // the tree.
    std::string out = shader != nullptr ? DumpTree(*shader) : "null\n";
    DestroyParserShader(shader);
    return out + Messages(errors);
}

// A shader text and the dump it must give, messages included. A row with a tree can still expect
// errors.
struct GoldenCase
{
    // Printed when the row fails, to find it in the table.
    const char* name;
    const char* text;
    const char* dump;
};

// A dump starting with "null" is a parse stopped by a syntax error; other errors leave the tree in
// place, as with the binding that names an unknown source and the duplicate "vp" program, where
// the later one is kept. Line numbers in the messages count from the start of the row's text. The
// text strings are joined by the compiler, so a row's line breaks are only the \n it writes. A new
// render state needs a line in StateDiff before a row can show it.
const GoldenCase kGoldenCases[] = {
    {"empty body", "Shader \"A/B\" { }", "shader \"A/B\"\n"},
    {"fallbacks, dependency, editor",
     "Shader \"S\" { Fallback \"X\" Fallback \"Y\", 1 Fallback Off Dependency \"D\" = \"E\" CustomEditor \"Ed\" }",
     "shader \"S\" fallback=Y fallbackOff editor=Ed\n  dependency D=E\n"},
    {"properties",
     "Shader \"S\" { Properties {\n"
     " [HideInInspector] [hdr] [Header(A b)] _C (\"Col\", Color) = (1, 0.5, 0, 1)\n"
     " _R (\"R\", Range(0, 1)) = 0.5\n"
     " _F (\"F\", Float) = 2\n"
     " _FV (\"FV\", Float) = (1, 2, 3)\n"
     " _V (\"V\", Vector) = (1, 2, 3, 4)\n"
     " [NoScaleOffset] [sRGB] _T (\"T\", 2D) = \"white\" { TexGen CubeReflect Matrix [_M] LightmapMode }\n"
     " _C2 (\"C2\", Color) = (0,0,0,0)\n"
     "} }",
     "shader \"S\"\n"
     "  property _C \"Col\" type=0 flags=17 default=(1,0.5,0,1) dim=6 [Header(A b)]\n"
     "  property _R \"R\" type=3 flags=0 default=(0.5,0,1,0) dim=6\n"
     "  property _F \"F\" type=2 flags=0 default=(2,0,0,0) dim=6\n"
     "  property _FV \"FV\" type=1 flags=0 default=(1,2,3,1) dim=6\n"
     "  property _V \"V\" type=1 flags=0 default=(1,2,3,4) dim=6\n"
     "  property _T \"T\" type=4 flags=36 default=(0,0,0,0) dim=2 texture=white\n"
     "  property _C2 \"C2\" type=0 flags=0 default=(0,0,0,0) dim=6\n"
     "warning Fixed function TexGen used; it doesn't do anything now @7\n"
     "warning Fixed function texture matrix '_M' used; they don't do anything now @7\n"},
    {"texture property without braces leaves the texture state",
     "Shader \"S\" { Properties { _T (\"T\", 2D) = \"white\"\n _C (\"C\", Color) = (1,1,1,1) } }",
     "null\nerror Parse error: syntax error @2\n"},
    {"category state reaches its subshaders only",
     "Shader \"S\" { Category { ZWrite Off SubShader { Pass { } } } SubShader { Pass { } } }",
     "shader \"S\"\n  subshader lod=0\n   pass zWrite=0\n  subshader lod=0\n   pass\n"},
    {"render states",
     "Shader \"S\" { SubShader { LOD 200 Tags { \"Queue\" = \"Geometry\" RenderType = Opaque }\n"
     " Pass { Name \"base\" Tags { \"Queue\" = \"Transparent\" \"LightMode\" = \"Always\" }\n"
     "  ZTest On ZWrite [_ZW] Cull Front AlphaTest [_Func] 0.5 Blend SrcAlpha OneMinusSrcAlpha\n"
     "  BlendOp Max, [_Op] ColorMask RGB Offset -1, [_U] Lighting On SeparateSpecular On AlphaToMask On\n"
     "  Color (1, 0, 0) ColorMaterial AmbientAndDiffuse GpuProgramID 7\n"
     "  Material { Diffuse [_D] Shininess 0.25 Emission (1,1,1,0) }\n"
     "  Fog { Mode Linear Color (0,0,1,1) Density 0.5 Range 1, 10 }\n"
     "  Stencil { Ref [_S] ReadMask 3 Comp Equal Pass Replace ZFailBack Invert CompFront Never }\n"
     " }\n"
     " Pass { Blend One One, Zero SrcAlpha ZTest Greater AlphaTest On 0.25 Cull Off }\n"
     " Pass { Blend Off ZTest Off AlphaTest Greater 0.1 AlphaTest Off ColorMask Off }\n"
     " UsePass \"Other/Shader/PASS\" GrabPass { Name \"grab\" \"_Grab\" Tags { \"A\" = \"B\" } }\n"
     "} }",
     "shader \"S\"\n"
     "  subshader lod=200 QUEUE=Geometry RenderType=Opaque\n"
     "   pass name=BASE zWrite=[_ZW] alphaTestRef=0.5 shininess=0.25 cull=1 offsetFactor=-1 offsetUnits=[_U] "
     "lighting=1 alphaToMask=1 blendSrc=5 blendDst=10 blendSrcAlpha=5 blendDstAlpha=10 blendOpColor=4 "
     "blendOpAlpha=[_Op] colorMask=14 color=(1,0,0,1) diffuse=(0,0,0,0)[_D] emission=(1,1,1,0) separateSpecular=1 "
     "stencilPass=2 stencilComp=3 stencilCompFront=1 stencilZFailBack=5 stencilReadMask=3 stencilRef=[_S] "
     "fogStart=1 fogEnd=10 fogDensity=0.5 fogColor=(0,0,1,1) fogMode=1 gpuProgramID=7 colorMaterial=2 "
     "tags: LIGHTMODE=Always QUEUE=Geometry RenderType=Opaque lod=200\n"
     "   pass zTest=5 alphaTestFunc=4 alphaTestRef=0.25 cull=0 blendDst=1 blendSrcAlpha=0 blendDstAlpha=5 "
     "tags: QUEUE=Geometry RenderType=Opaque lod=200\n"
     "   pass zTest=0 alphaTestRef=0.1 colorMask=0 tags: QUEUE=Geometry RenderType=Opaque lod=200\n"
     "   usepass Other/Shader/PASS\n"
     "   grabpass name=GRAB texture=_Grab A=B\n"},
    {"channel bindings",
     "Shader \"S\" { SubShader { Pass { BindChannels { Bind \"normal\", Color Bind \"texcoord\", TexCoord0 "
     "Bind \"Vertex\", vertex Bind \"tangent\", Attr3 } } } }",
     "shader \"S\"\n  subshader lod=0\n   pass bind0=0 bind4=3 bind15=7 masks=32785/137\n"
     "error Invalid channel binding (1 to 1) @0\n"},
    {"texture stages",
     "Shader \"S\" { SubShader { Pass {\n"
     " SetTexture [_MainTex] { Combine texture * primary Double }\n"
     " SetTexture [_A] { Combine texture * primary, texture ConstantColor (1,2,3,4) Matrix [quarn_LightmapMatrix] }\n"
     " SetTexture [_B] { Combine previous + one - texture Quad, previous lerp(texture) constant }\n"
     "} } }",
     "shader \"S\"\n  subshader lod=0\n   pass\n"
     "    stage [_MainTex] color=02010103 alpha=02010103\n"
     "    stage [_A] color=01010103 alpha=01050004 constant=(1,2,3,4) lightmap\n"
     "    stage [_B] color=04000209 alpha=01048106\n"},
    {"a combiner needs a source",
     "Shader \"S\" { SubShader { Pass { SetTexture [_A] { Combine Double } } } }",
     "null\nerror Parse error: syntax error @1\n"},
    {"combiner warnings",
     "Shader \"S\" { SubShader { Pass {\n"
     " SetTexture [_A] { Combine texture +- previous }\n"
     " SetTexture [_B] { Combine texture dot3 previous, texture dot3rgba previous }\n"
     " SetTexture [_C] { Combine texture * previous +- primary }\n"
     " SetTexture [_D] { Combine texture * previous - primary Matrix [_Other] }\n"
     " SetTexture [_E]\n"
     "} } }",
     "shader \"S\"\n  subshader lod=0\n   pass\n"
     "    stage [_A] color=01010200 alpha=01010200\n"
     "    stage [_B] color=01010200 alpha=01050204\n"
     "    stage [_C] color=0101A003 alpha=0101A003\n"
     "    stage [_D] color=0101A003 alpha=0101A003\n"
     "    stage [_E] color=01010000 alpha=01050004\n"
     "warning Support for SetTexture combiner +- has been removed @2\n"
     "warning Support for SetTexture combiner dot3 has been removed @3\n"
     "warning Support for SetTexture combiner dot3rgba has been removed @3\n"
     "warning Support for SetTexture combiner *+- has been removed @4\n"
     "warning Fixed function texture matrix '_Other' used; they don't do anything now @5\n"
     "warning Support for SetTexture combiner *- has been removed @5\n"},
    {"programs",
     "Shader \"S\" { SubShader { Program \"vp\" { SubProgram { \"lost\" } } Pass {\n"
     " Program \"vp\" { SubProgram \"gles \" { \"first\" } }\n"
     " Program \"vp\" { SubProgram \"metal \" {\n"
     "   Keywords { \"FOO_ON\" \"BAR\" } Bind \"vertex\" Vertex Bind \"texcoord1\" TexCoord1 Bind \"bogus\" Normal\n"
     "   \"code\" GpuProgramIndex 3 Vector 0 [_V] Float 4 [_F] ScalarInt 5 [_I] VectorHalf 6 [_H] 3 2\n"
     "   Matrix 0 [_M] MatrixHalf 1 [_MH] 3 SetBuffer 2 [_Buf] ConstBuffer \"CB\" 64 Vector 16 [_CV] 3\n"
     "   Matrix 32 [_CM] BindCB \"CB\" 1 SetTexture 0 [_T0] 2D 1 SetTexture 3 [_T1] Cube SetTexture [_T2] 3D } }\n"
     " Program \"fp\" { SubProgram { GpuProgramIndex -4 } SubProgram { Bind \"vertex\" Vertex \"x\" } }\n"
     " Program \"xp\" { SubProgram { } }\n"
     "} } }",
     "shader \"S\"\n  subshader lod=0\n   pass\n"
     "    program 1 (1)\n"
     "    sub code=\"code\" blob=3 in0=0 in5=4 keywords=BAR FOO_ON\n"
     "      vector _V index=0 array=0 type=0 dim=4\n"
     "      vector _F index=4 array=0 type=0 dim=1\n"
     "      vector _I index=5 array=0 type=1 dim=1\n"
     "      vector _H index=6 array=2 type=3 dim=3\n"
     "      matrix _M index=0 array=0 type=0 dim=4\n"
     "      matrix _MH index=1 array=0 type=3 dim=3\n"
     "      texture _T0 index=0 sampler=1 dim=2\n"
     "      texture _T1 index=3 sampler=3 dim=4\n"
     "      texture _T2 index=2 sampler=2 dim=3\n"
     "      buffer _Buf index=2\n"
     "      cbuffer CB size=64\n"
     "        cb-vector _CV index=16 array=0 type=0 dim=3\n"
     "        cb-matrix _CM index=32 array=0 type=0 dim=4\n"
     "      bindcb CB 1\n"
     "    program 2 (2)\n"
     "    sub code=\"\" blob=0\n"
     "    sub code=\"x\" blob=-1 in0=0\n"
     "error Shader program of type 'vp' already exists @7\n"
     "error Shader program had errors @9\n"},
    {"bind after SetTexture in a program body fails",
     "Shader \"S\" { SubShader { Pass { Program \"vp\" { SubProgram { SetTexture 0 [_T] 2D Bind \"vertex\" Vertex } } } } }",
     "null\nerror Parse error: syntax error @1\n"},
    {"state command in the shader body is a syntax error", "Shader \"S\" { ZWrite Off }",
     "null\nerror Parse error: syntax error @1\n"},
    {"nothing may follow the shader", "Shader \"S\" { } x", "null\nerror Parse error: syntax error @1\n"},
    {"#error keeps the tree", "Shader \"S\" {\n#error broken\n}", "shader \"S\"\nerror broken @2\n"},
};

// Runs the rows in one tag registry. Tag names print as they were first registered, so the rows
// depend on each other's spelling and a new row should spell its tags like the earlier ones.
TEST(Shaders_TintworkGrammar, GoldenTrees)
{
    // Tag values print with the spelling of these texts.
    shadertest::ScopedShaderTagRegistry tags;
    for (const GoldenCase& c : kGoldenCases)
    {
        EXPECT_EQ(ParseAndDump(c.text), c.dump) << c.name;
    }
}

// Nests blocks that are never closed until the parser's own stack runs out, well before the end of
// the text. The result must be a null tree and a message, not a crash.
TEST(Shaders_TintworkGrammar, StackExhaustionReportsMemoryExhausted)
{
    std::string text = "Shader \"S\" { ";
    for (int i = 0; i < 4000; ++i)
        text += "Category { ";
    EXPECT_EQ(ParseAndDump(text), "null\nerror Parse error: memory exhausted @1\n");
    // The next parse starts clean.
    EXPECT_EQ(ParseAndDump("Shader \"S\" { SubShader { Pass { } } }"), "shader \"S\"\n  subshader lod=0\n   pass\n");
    // Each open Category had pushed a render state. A count of zero shows that the failed parse
    // freed them all and nothing is passed on to the next shader.
    EXPECT_EQ(GetParserStateStack()->Count(), 0);
}

TEST(Shaders_TintworkParse, ByteOrderMarkAndCleanRestart)
{
    // The three bytes of a UTF-8 byte order mark are skipped before scanning.
    EXPECT_EQ(ParseAndDump("\xEF\xBB\xBFShader \"S\" { }"), "shader \"S\"\n");
    // With only the mark present nothing is left to parse, and an empty text is a syntax error.
    EXPECT_EQ(ParseAndDump("\xEF\xBB\xBF"), "null\nerror Parse error: syntax error @1\n");
    // Two of the three bytes are no mark, and testing for one must not read past the given length.
    EXPECT_EQ(ParseAndDump("\xEF\xBB"), "null\nerror Parse error: syntax error @1\n");
    // A syntax error inside a state block leaves the scanner and stack clean.
    EXPECT_EQ(ParseAndDump("Shader \"S\" { SubShader { Pass { Stencil { Comp"), "null\nerror Parse error: syntax error @1\n");
    // The text stopped inside a Stencil block within a pass, so states were still on the stack
    // when the error came.
    EXPECT_EQ(GetParserStateStack()->Count(), 0);
    // In the scanner the meaning of a word depends on the block it is in. Were the Stencil block
    // of the failed parse still in force, this ordinary text could be read wrongly.
    EXPECT_EQ(ParseAndDump("Shader \"T\" { SubShader { Pass { Color (1,1,1,1) } } }"),
              "shader \"T\"\n  subshader lod=0\n   pass color=(1,1,1,1)\n");
    // ParseAndDump has already destroyed the tree, so the current shader name has to live on
    // without it.
    EXPECT_EQ(GetCurrentShaderName(), "T");
}

TEST(Shaders_TintworkParse, PlatformFilter)
{
    // The capabilities are process-wide and `caps` refers to them directly, so the test edits the
    // real ones and copies them back at the end. Only EXPECT checks are used in between; a failing
    // ASSERT would return early and leave the changed values to later tests.
    GfxDeviceCaps saved = GetGraphicsCapabilities();
    GfxDeviceCaps& caps = GetGraphicsCapabilities();
    // The trailing space is part of a platform name, so "gles3 " and "gles " are two different
    // names.
    caps.gles.shaderPlatformNames[0] = "gles3 ";
    caps.gles.shaderPlatformNameCount = 1;
    // Tiers count from 0 on the device and from 1 in the names. Tier 0 therefore keeps "hw_tier01"
    // and drops "hw_tier02" and "hw_tier03".
    caps.graphicsTier = 0;
    // The same name can go either way depending on the renderer: "gles " is dropped on OpenGL ES
    // 3, whose list holds only "gles3 ", and kept on Metal. Case matters as well, as "opengl"
    // stays and "OpenGL" goes.
    struct FilterCase
    {
        int32_t renderer;
        const char* name;
        bool skipped;
    } const cases[] = {
        {kGfxRendererOpenGLES3x, "gles3 ", false},   {kGfxRendererOpenGLES3x, "gles ", true},
        {kGfxRendererMetal, "gles3 ", false},        {kGfxRendererMetal, "gles ", false},
        {kGfxRendererMetal, nullptr, false},         {kGfxRendererMetal, "metal hw_tier01 ", false},
        {kGfxRendererMetal, "metal hw_tier02 ", true}, {kGfxRendererOpenGLES3x, "gles3 hw_tier03", true},
        {0, "opengl", false},                        {0, "OpenGL", true},
        {2, "d3d11_9x", false},                      {13, "ps3", true},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(IsSubProgramSkipped(c.renderer, c.name), c.skipped) << c.renderer << " " << (c.name ? c.name : "null");

    const char* text = "Shader \"S\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"a\" } "
                       "SubProgram \"gles3 \" { \"b\" } } } } }";
    // With "gles " dropped, one subprogram is left and its code is "b". The search covers count
    // and code together, so keeping the wrong one fails too.
    EXPECT_NE(ParseAndDump(text, kGfxRendererOpenGLES3x).find("program 1 (1)\n    sub code=\"b\""), std::string::npos);
    // The same text on Metal keeps both subprograms, which shows that the filter and not the
    // grammar removed the first.
    EXPECT_NE(ParseAndDump(text, kGfxRendererMetal).find("program 1 (2)"), std::string::npos);
    // Puts back the list and the tier for the tests that follow.
    caps = saved;
}

// Converting a floating-point number outside the integer's range is undefined in C++, so the
// parser clamps first. The large LOD becomes 2147483647 and reaches the pass too, and the negative
// program id stops at -2147483648.
TEST(Shaders_TintworkParse, HostileNumbersAreClamped)
{
    EXPECT_EQ(ParseAndDump("Shader \"S\" { SubShader { LOD 99999999999999999999 Pass { GpuProgramID -99999999999 } } }"),
              "shader \"S\"\n  subshader lod=2147483647\n   pass gpuProgramID=-2147483648 lod=2147483647\n");
}
}  // namespace

namespace
{
// Pins the values that StateDiff treats as unset. Since the golden dumps hide them, a changed
// default would otherwise pass unnoticed in many cases.
TEST(Shaders_TintworkParseTree, RootDefaultsAndStackCopies)
{
    EnsureShaderRuntime();
    ParserShaderState root;
    InitRootShaderState(root);
    EXPECT_EQ(SV(root.zTest) + " " + SV(root.zWrite) + " " + SV(root.cull) + " " + SV(root.colorMask) + " " +
                  SV(root.stencilComp) + " " + SV(root.stencilCompBack) + " " + SV(root.stencilReadMask) + " " +
                  SV(root.stencilWriteMask) + " " + SV(root.blendSrc) + " " + SV(root.blendDst),
              "4 1 2 15 8 8 255 255 1 0");
    EXPECT_EQ(Col(root.color), "(0,0,0,1.1)");
    EXPECT_EQ(Col(root.diffuse), "(0,0,0,1)");
    // Fog values start out as properties and not as numbers, so a pass without fog commands takes
    // them from those properties.
    EXPECT_EQ(SV(root.fogStart) + SV(root.fogEnd) + SV(root.fogDensity) + Col(root.fogColor),
              "[quarn_FogStart][quarn_FogEnd][quarn_FogDensity](0,0,0,0)[quarn_FogColor]");
    // Here -1 stands for not set, which leaves 0 free as a real value.
    EXPECT_EQ(root.fogMode, -1);
    EXPECT_EQ(root.gpuProgramID, -1);
    // Target 27 is the one that Attr15 scans to, so this checks that the map is filled with -1
    // that far and not only at its start.
    EXPECT_EQ(root.channelBindings.sourceMap[27], -1);

    ParserTextureStage stage;
    // A stage with no Combine command keeps these two values; the golden case for [_E] prints them
    // as 01010000 and 01050004.
    EXPECT_EQ(stage.colorCombiner, 0x01010000u);
    EXPECT_EQ(stage.alphaCombiner, 0x01050004u);

    // A pushed copy carries every value and the tags; popping frees only it.
    ParserStateStack& stack = *GetParserStateStack();
    // The stack is shared by the whole process. If a state were left on it, the counts and the top
    // checked below would mean nothing, so the test stops here.
    ASSERT_EQ(stack.Count(), 0);
    // The stack takes over the state and PopAndFreeShaderState frees it, so it has to be
    // allocated; pushing the address of the local `root` would end in freeing stack memory.
    ParserShaderState* base = QUARN_NEW(ParserShaderState, kMemShader)(root);
    base->tags[GetShaderTagID("Queue")] = GetShaderTagID("Overlay");
    // The root default is 1. With 0 here, a copy made from the defaults instead of from the top
    // state would show.
    base->zWrite = StateValue{0, -1};
    stack.Push(base);
    ParserShaderState* copy = PushShaderStateCopy();
    EXPECT_EQ(stack.Count(), 2);
    // Different pointers prove a second state was made, so changes in an inner block cannot reach
    // the outer one.
    EXPECT_NE(copy, base);
    EXPECT_EQ(SV(copy->zWrite), "0");
    EXPECT_EQ(copy->tags.size(), 1u);
    // Written to the copy alone; `base` must still have 0 after the pop.
    copy->lod = 5;
    PopAndFreeShaderState();
    // Popping uncovers the same object that was pushed, still usable, and not another copy of it.
    EXPECT_EQ(stack.Top(), base);
    EXPECT_EQ(base->lod, 0);
    // Frees `base`, so it must not be read after this line.
    PopAndFreeShaderState();
    EXPECT_EQ(stack.Count(), 0);
}
}  // namespace
