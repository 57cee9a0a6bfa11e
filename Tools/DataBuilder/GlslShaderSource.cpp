/*
 * Builds a shader asset from GLSL pass descriptions: a ShaderLab script plus a list of
 * compiled-program entries that the script refers to by index. LayOutEntries computes the indices,
 * MakeGlslShaderText prints them, and MakeGlslShaderAsset appends the entries in that same order.
 * These three must change together, since nothing checks at run time that an index meets its
 * entry. The OpenGL ES entries hold text from MakeGlslProgram, the Metal ones text from
 * MakeMetalVertex and MakeMetalFragment.
 */
#include "Tools/DataBuilder/GlslShaderSource.h"

#include "Tools/DataBuilder/BinarySubProgramWriter.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <sstream>

namespace
{
enum : int32_t
{
    kProgramTypeES3 = 4,          // "gles3 "
    kProgramTypeES2 = 5,          // "gles "
    kProgramTypeMetalVertex = 23,  // "metal "
    kProgramTypeMetalFragment = 24,
};

// This is a plain substring search: "a_uv" is also found in a body that only uses "a_uv3", and a
// mention inside a comment counts too.
bool Names(const std::string& body, const char* attribute) { return body.find(attribute) != std::string::npos; }

// An ES 3 entry directly follows its ES 2 entry, so one number covers both. With firstEntry 2 and
// metalEntry 9 the lines name entries 2, 3 and 9.
std::string SubPrograms(int firstEntry, int metalEntry)
{
    return "      SubProgram \"gles \" { GpuProgramIndex " + std::to_string(firstEntry) + " }\n" +
           "      SubProgram \"gles3 \" { GpuProgramIndex " + std::to_string(firstEntry + 1) + " }\n" +
           "      SubProgram \"metal \" { GpuProgramIndex " + std::to_string(metalEntry) + " }\n";
}

// The program's variants: the plain one, then one per keyword variant
// (their records carry the keywords).
std::string ProgramBlock(const char* kind, int firstEntry, int metalEntry, const std::vector<int>& variantEntries,
                         const std::vector<int>& metalVariantEntries)
{
    std::string text = std::string("    Program \"") + kind + "\" {\n" + SubPrograms(firstEntry, metalEntry);
    // Both lists are read with the same i, so metalVariantEntries must be at least as long as
    // variantEntries.
    for (size_t i = 0; i < variantEntries.size(); ++i)
        text += SubPrograms(variantEntries[i], metalVariantEntries[i]);
    return text + "    }\n";
}

// Where each pass's programs sit in the blob: the OpenGL ES entries (ES 2,
// then ES 3, for the pass, its separate fragment program and each keyword
// variant) come first, then the Metal entries (vertex, fragment, and per
// keyword variant its vertex and fragment).
struct PassEntries
{
    // Both are ES 2 entries, each with its ES 3 twin at the next index. They are equal when the
    // pass has no separate fragment program.
    int vertex, fragment;
    std::vector<int> variants;
    int metalVertex, metalFragment;
    std::vector<int> metalVariants;  // the variant's vertex entry; its fragment follows
};

// Every pass of every subshader, in the order their entries are written.
std::vector<const GlslPassSource*> AllPasses(const GlslShaderSource& source)
{
    // The pointers lead into source, which must outlive the list and stay unchanged while it is
    // used.
    std::vector<const GlslPassSource*> passes;
    for (const GlslPassSource& pass : source.passes)
        passes.push_back(&pass);
    for (const GlslSubShaderSource& subShader : source.moreSubShaders)
        for (const GlslPassSource& pass : subShader.passes)
            passes.push_back(&pass);
    return passes;
}

// Example: one pass with a separate fragment body and one keyword variant gets vertex 0, fragment
// 2 and variant 4, each taking two entries for ES 2 and ES 3. Metal then follows with vertex 6,
// fragment 7 and the variant's pair at 8 and 9, ten entries in all.
std::vector<PassEntries> LayOutEntries(const GlslShaderSource& source)
{
    const std::vector<const GlslPassSource*> passes = AllPasses(source);
    std::vector<PassEntries> layout;
    int entry = 0;
    for (const GlslPassSource* pass : passes)
    {
        // One GLSL text holds both stages, so vertex and fragment start out at the same entry. The
        // Metal indices stay at -1 until the second loop, because they depend on how many OpenGL
        // ES entries all the passes take.
        PassEntries e = {entry, entry, {}, -1, -1, {}};
        entry += 2;
        if (!pass->separateFragmentBody.empty())
        {
            e.fragment = entry;
            entry += 2;
        }
        for (size_t v = 0; v < GetGlslPassVariants(*pass).size(); ++v)
        {
            e.variants.push_back(entry);
            entry += 2;
        }
        layout.push_back(e);
    }
    // The counter runs on from the last OpenGL ES entry of the last pass; merging this loop into
    // the first would mix the two groups.
    for (size_t i = 0; i < passes.size(); ++i)
    {
        layout[i].metalVertex = entry++;
        layout[i].metalFragment = entry++;
        for (size_t v = 0; v < layout[i].variants.size(); ++v)
        {
            layout[i].metalVariants.push_back(entry);
            entry += 2;
        }
    }
    return layout;
}

// --- Metal programs ---

struct MetalUniform
{
    std::string type;  // GLSL type without precision
    std::string name;
};

// "uniform <precision> <type> <name>;" lines.
std::vector<MetalUniform> ParseUniforms(const std::string& text)
{
    std::vector<MetalUniform> uniforms;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::vector<std::string> parts;
        std::string word;
        while (words >> word)
            parts.push_back(word);
        // Blank lines and anything that is not a uniform declaration are passed over. The type is
        // taken as the second word from the end, so the precision may be left out: "uniform lowp
        // vec4 _Tint;" and "uniform vec4 _Tint;" both give vec4 and _Tint.
        if (parts.size() < 3 || parts[0] != "uniform")
            continue;
        std::string name = parts.back();
        if (!name.empty() && name.back() == ';')
            name.pop_back();
        const std::string type = parts[parts.size() - 2];
        uniforms.push_back({type, name});
    }
    return uniforms;
}

// Searching backwards from position 0 can only match at the start, which makes this a prefix test:
// sampler2D and samplerCube both pass.
bool IsSampler(const std::string& type) { return type.rfind("sampler", 0) == 0; }

const char* MetalTypeOf(const std::string& type)
{
    if (type == "mat4") return "float4x4";
    if (type == "vec4") return "float4";
    if (type == "vec3") return "float3";
    if (type == "vec2") return "float2";
    // A type not listed above is declared as a float, which agrees with LayOutConstants giving it
    // one column and 4 bytes.
    return "float";
}

// One stage's constant buffer: the values in order at Metal's offsets.
struct MetalConstants
{
    BinarySubProgramDesc::ConstantBuffer buffer;
    std::string structText;
};

// Builds the struct text and the parameter list in one pass, so that member order and offsets
// agree. Example without the matrix: a float lands at 0, a vec3 at 16, a vec2 at 32; the end is 40
// and the buffer size is rounded up to 48.
MetalConstants LayOutConstants(const std::vector<MetalUniform>& uniforms, bool withMvp)
{
    MetalConstants out;
    out.buffer.name = "$Globals";
    int offset = 0;
    std::vector<MetalUniform> values;
    // The vertex stage always uses the matrix, so it is put first, at offset 0. A uniform of the
    // same name is then left out below, as a struct cannot declare a member twice.
    if (withMvp)
        values.push_back({"mat4", "glstate_matrix_mvp"});
    for (const MetalUniform& uniform : uniforms)
        if (!IsSampler(uniform.type) && !(withMvp && uniform.name == "glstate_matrix_mvp"))
            values.push_back(uniform);
    out.structText = "struct xlatMtlShaderUniform {\n";
    for (const MetalUniform& value : values)
    {
        BinarySubProgramDesc::Parameter parameter;
        parameter.name = value.name;
        int size = 4, align = 4;
        if (value.type == "mat4")
        {
            parameter.rows = 4;
            parameter.columns = 4;
            parameter.isMatrix = true;
            size = align = 16;
            // A float4x4 is four float4 columns: 64 bytes in size, but aligned to 16 only.
            size = 64;
        }
        else
        {
            parameter.rows = 1;
            parameter.columns = value.type == "vec4" ? 4 : value.type == "vec3" ? 3 : value.type == "vec2" ? 2 : 1;
            // In Metal a float3 takes up 16 bytes and is aligned to 16 like a float4, so the value
            // after a vec3 never moves into its fourth component.
            size = parameter.columns == 3 ? 16 : parameter.columns * 4;
            align = parameter.columns >= 3 ? 16 : parameter.columns * 4;
        }
        // Rounds up to the next multiple of the alignment: offset 4 with alignment 16 gives 19 /
        // 16 * 16 = 16. The integer division has to come before the multiplication.
        offset = (offset + align - 1) / align * align;
        parameter.index = offset;
        offset += size;
        out.buffer.parameters.push_back(parameter);
        out.structText += std::string("  ") + MetalTypeOf(value.type) + " " + value.name + ";\n";
    }
    out.structText += "};\n";
    out.buffer.sizeBytes = (offset + 15) / 16 * 16;
    return out;
}

// The pass's vertex inputs in slot order (12 on): position, then normal,
// colour and texture coordinates where the vertex body reads them.
std::vector<std::pair<int, const char*>> VertexInputs(const GlslPassSource& pass)
{
    // The position is listed even if the body never names it, because the Metal vertex function
    // reads a_position in any case. The first number of each pair is the input's own slot, which
    // does not shift when others are absent.
    std::vector<std::pair<int, const char*>> inputs = {{0, "a_position"}};
    if (Names(pass.vertexBody, "a_normal"))
        inputs.push_back({1, "a_normal"});
    if (Names(pass.vertexBody, "a_color"))
        inputs.push_back({2, "a_color"});
    if (Names(pass.vertexBody, "a_uv"))
        inputs.push_back({3, "a_uv"});
    return inputs;
}

BinarySubProgramDesc MakeMetalVertex(const GlslPassSource& pass)
{
    BinarySubProgramDesc desc;
    desc.programType = kProgramTypeMetalVertex;
    const MetalConstants constants = LayOutConstants(ParseUniforms(pass.vertexUniforms), true);
    std::string text = "#include <metal_stdlib>\nusing namespace metal;\n" + constants.structText;
    text += "struct xlatMtlShaderInput {\n";
    const std::vector<std::pair<int, const char*>> inputs = VertexInputs(pass);
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        // Attribute numbers are consecutive while the channel keeps its own number. With position
        // and texture coordinate only, the bindings are {0, 12} and {3, 13}, and the attributes
        // are 0 and 1.
        desc.channelBindings.push_back({inputs[i].first, (int32_t)(12 + i)});
        text += std::string("  float4 ") + inputs[i].second + " [[attribute(" + std::to_string(i) + ")]];\n";
    }
    text += "};\nstruct xlatMtlShaderOutput {\n  float4 gl_Position [[position]];\n";
    for (const GlslVarying& varying : pass.varyings)
        text += std::string("  float4 ") + varying.name + ";\n";
    text += "};\nvertex xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], constant "
            "xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n{\n  xlatMtlShaderOutput _mtl_o;\n"
            "  _mtl_o.gl_Position = _mtl_u.glstate_matrix_mvp * _mtl_i.a_position;\n  return _mtl_o;\n}\n";
    desc.code = text;
    // An empty buffer comes first in the list, as it does for the fragment stage and the GLSL
    // entries; $Globals follows it.
    desc.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
    desc.constantBuffers.push_back(constants.buffer);
    desc.bindingRecords.push_back({"$Globals", 1, 0, 0});
    return desc;
}

// The body is a parameter rather than being read from the pass, so the same function serves the
// plain program, a separate fragment program and each keyword variant.
BinarySubProgramDesc MakeMetalFragment(const GlslPassSource& pass, const std::string& fragmentBody)
{
    BinarySubProgramDesc desc;
    desc.programType = kProgramTypeMetalFragment;
    const std::vector<MetalUniform> uniforms = ParseUniforms(pass.fragmentUniforms);
    const MetalConstants constants = LayOutConstants(uniforms, false);
    std::string text = "#include <metal_stdlib>\nusing namespace metal;\n" + constants.structText;
    text += "struct xlatMtlShaderInput {\n";
    for (const GlslVarying& varying : pass.varyings)
        text += std::string("  float4 ") + varying.name + ";\n";
    text += "};\nstruct xlatMtlShaderOutput {\n  half4 _glesFragData_0 [[color(0)]];\n};\n";
    std::string arguments;
    int unit = 0;
    // Only samplers use up a unit, so they are numbered 0, 1, 2 in the order they are declared,
    // whatever stands between them. Texture and sampler arguments share the number.
    for (const MetalUniform& uniform : uniforms)
    {
        if (!IsSampler(uniform.type))
            continue;
        arguments += ", texture2d<half> " + uniform.name + " [[texture(" + std::to_string(unit) + ")]], sampler _mtlsmp_" +
                     uniform.name + " [[sampler(" + std::to_string(unit) + ")]]";
        // The last field holds the unit above the low eight bits and 2 below: unit 0 gives 2, unit
        // 1 gives 2 | 256 = 258.
        desc.bindingRecords.push_back({uniform.name, 0, unit, (uint32_t)(2 | (unit << 8))});
        ++unit;
    }
    // The GLSL body, kept as the program's comment: the Metal text is what
    // the offline translation gives, the body says what it computes. A body
    // that names something it never declares ("missingColour") translates
    // to no entry: the program fails on Metal as it does on OpenGL ES.
    const bool broken = fragmentBody.find("missingColour") != std::string::npos;
    text += "// " + fragmentBody;
    if (!text.empty() && text.back() != '\n')
        text += "\n";
    text += std::string("fragment xlatMtlShaderOutput ") + (broken ? "xlatMtlMainUndeclared" : "xlatMtlMain") +
            " (xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]" +
            arguments + ")\n{\n  xlatMtlShaderOutput _mtl_o;\n  _mtl_o._glesFragData_0 = half4(1.0);\n  return _mtl_o;\n}\n";
    desc.code = text;
    desc.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
    // A pass whose fragment uniforms are all samplers, or that has none, gets neither the $Globals
    // buffer nor its binding. The vertex stage needs no such test, since its matrix is always
    // there.
    if (!constants.buffer.parameters.empty())
    {
        desc.constantBuffers.push_back(constants.buffer);
        desc.bindingRecords.push_back({"$Globals", 1, 0, 0});
    }
    return desc;
}
}  // namespace

// Returns two texts, the vertex program and then the fragment program. Keyword variants are not
// included.
std::vector<std::string> MakeMetalPrograms(const GlslPassSource& pass)
{
    return {MakeMetalVertex(pass).code,
            MakeMetalFragment(pass, pass.separateFragmentBody.empty() ? pass.fragmentBody : pass.separateFragmentBody).code};
}

// The single keyword, if set, comes before the listed variants. LayOutEntries counts this list and
// MakeGlslShaderAsset walks it twice, so its order decides which entry belongs to which keyword.
std::vector<GlslKeywordVariant> GetGlslPassVariants(const GlslPassSource& pass)
{
    std::vector<GlslKeywordVariant> variants;
    if (!pass.keyword.empty())
        variants.push_back({{pass.keyword}, pass.keywordFragmentBody});
    variants.insert(variants.end(), pass.variants.begin(), pass.variants.end());
    return variants;
}

// Gives one text for both stages, each inside its own #ifdef, so that defining VERTEX or FRAGMENT
// selects one. Shader bodies are written with neutral names such as a_position, TEX2D and
// FRAG_COLOR, which macros map to each version's own. Only fragmentBody is read here: to use a
// separate or variant body, the caller passes a copy of the pass with that field replaced.
std::string MakeGlslProgram(const GlslPassSource& pass, bool es3, const std::vector<std::string>& keywords)
{
    const bool normal = Names(pass.vertexBody, "a_normal");
    // A three-component texture coordinate (cube directions).
    const bool direction = Names(pass.vertexBody, "a_uv3");
    std::string text;
    // GLSL demands that #version come before everything except comments and white space, so the
    // keyword defines have to follow it.
    if (es3)
        text += "#version 300 es\n";
    for (const std::string& keyword : keywords)
        text += "#define " + keyword + " 1\n";
    text += "#ifdef VERTEX\n";
    if (es3)
    {
        text += "#define a_position in_POSITION0\n";
        if (normal)
            text += "#define a_normal in_NORMAL0\n";
        // These two macros are defined even when unused, which does no harm; the matching inputs
        // are declared only if the body reads them.
        text += "#define a_color in_COLOR0\n#define a_uv in_TEXCOORD0\n";
        if (direction)
            text += "#define a_uv3 in_TEXCOORD0\n";
        text += "in highp vec4 in_POSITION0;\n";
        if (normal)
            text += "in highp vec3 in_NORMAL0;\n";
        if (Names(pass.vertexBody, "a_color"))
            text += "in lowp vec4 in_COLOR0;\n";
        // Both forms use the name in_TEXCOORD0, which can be declared only once. The direction is
        // tested first because a body with a_uv3 would also pass the a_uv test.
        if (direction)
            text += "in highp vec3 in_TEXCOORD0;\n";
        else if (Names(pass.vertexBody, "a_uv"))
            text += "in highp vec2 in_TEXCOORD0;\n";
    }
    else
    {
        text += "#define a_position _glesVertex\n";
        if (normal)
            text += "#define a_normal _glesNormal\n";
        text += "#define a_color _glesColor\n#define a_uv _glesMultiTexCoord0.xy\n";
        if (direction)
            text += "#define a_uv3 _glesMultiTexCoord0.xyz\n";
        text += "attribute highp vec4 _glesVertex;\n";
        if (normal)
            text += "attribute highp vec3 _glesNormal;\n";
        if (Names(pass.vertexBody, "a_color"))
            text += "attribute lowp vec4 _glesColor;\n";
        // ES 2 declares the full vec4, and the macros pick .xy or .xyz from it, so one declaration
        // serves a_uv and a_uv3. The substring test for a_uv covers both.
        if (Names(pass.vertexBody, "a_uv"))
            text += "attribute highp vec4 _glesMultiTexCoord0;\n";
    }
    text += "uniform highp mat4 glstate_matrix_mvp;\n";
    text += pass.vertexUniforms;
    // The fragment stage repeats this loop over the same list, which keeps names and types equal
    // on both sides, as linking requires.
    for (const GlslVarying& varying : pass.varyings)
        text += std::string(es3 ? "out " : "varying ") + varying.type + " " + varying.name + ";\n";
    text += "void main()\n{\n" + pass.vertexBody + "}\n#endif\n";

    text += "#ifdef FRAGMENT\nprecision mediump float;\n";
    text += es3 ? "#define TEX2D texture\n" : "#define TEX2D texture2D\n";
    // Cube samples at an explicit level; ES 2 programs sample the cube's
    // own level instead.
    if (Names(pass.fragmentBody, "TEXCUBELOD"))
        text += es3 ? "#define TEXCUBELOD(s, d, l) textureLod(s, d, l)\n" : "#define TEXCUBELOD(s, d, l) textureCube(s, d)\n";
    // From here on, helper macros are added only when the fragment body names them. Names used
    // only in fragmentUniforms do not count.
    if (Names(pass.fragmentBody, "TEX2DLOD"))
        text += es3 ? "#define TEX2DLOD(s, uv, l) textureLod(s, uv, l)\n" : "#define TEX2DLOD(s, uv, l) texture2D(s, uv)\n";
    // Shadow maps: ES 3 programs compare through a shadow sampler (the
    // device turns comparison on for depth textures there); ES 2 programs
    // read the depth and compare it themselves. SHADOW2D (map, (u, v, depth))
    // is 1 where the map's depth is not nearer than the given one, else 0.
    if (Names(pass.fragmentBody, "SHADOW2D"))
        text += es3 ? "#define SHADOWMAP sampler2DShadow\n#define SHADOW2D(s, c) texture(s, c)\n"
                    : "#define SHADOWMAP sampler2D\n#define SHADOW2D(s, c) (texture2D(s, (c).xy).r < (c).z ? 0.0 : 1.0)\n";
    // Point lights' cube shadow maps hold the light-to-caster distance over
    // the range: CUBE_SHADOW_WRITE(d) is the colour a caster writes for it,
    // CUBE_SHADOW_DISTANCE(cube, direction) the distance a receiver reads
    // back. ES 3 programs keep it in a float channel; ES 2 programs (whose
    // cube maps are 8-bit colour) pack it into the four channels.
    if (Names(pass.fragmentBody, "CUBE_SHADOW_WRITE"))
        text += es3 ? "#define CUBE_SHADOW_WRITE(d) vec4(d)\n"
                    : "highp vec4 QuarnPackDistance(highp float d)\n{\n"
                      "    highp vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(d, 0.99999));\n"
                      "    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);\n}\n"
                      "#define CUBE_SHADOW_WRITE(d) QuarnPackDistance(d)\n";
    // The weights undo the packing. For d = 0.5 each fract gives 0.5; the first three channels
    // then lose 0.5 / 255, the share that the next channel carries, and the weighted sum adds
    // those shares back to reach 0.5. The min in the packing keeps a distance of 1.0 from wrapping
    // round to 0 in fract.
    if (Names(pass.fragmentBody, "CUBE_SHADOW_DISTANCE"))
        text += es3 ? "#define CUBE_SHADOW_DISTANCE(s, d) texture(s, d).r\n"
                    : "#define CUBE_SHADOW_DISTANCE(s, d) "
                      "dot(textureCube(s, d), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0))\n";
    // The uniforms come after the macros because a declaration may use SHADOWMAP as its type, and
    // a macro only applies to text below its definition.
    text += pass.fragmentUniforms;
    for (const GlslVarying& varying : pass.varyings)
        text += std::string(es3 ? "in " : "varying ") + varying.type + " " + varying.name + ";\n";
    if (es3)
        text += "layout(location = 0) out mediump vec4 SV_Target0;\n#define FRAG_COLOR SV_Target0\n";
    else
        text += "#define FRAG_COLOR gl_FragData[0]\n";
    // More colour targets (FRAG_COLOR1 to FRAG_COLOR3, the deferred
    // G-buffer): ES 3 outputs at their locations; an ES 2 program has one
    // target and writes the others nowhere (deferred shading never runs on
    // such a device).
    for (int target = 1; target < 4; ++target)
    {
        const std::string name = "FRAG_COLOR" + std::to_string(target);
        if (!Names(pass.fragmentBody, name.c_str()))
            continue;
        if (es3)
            text += "layout(location = " + std::to_string(target) + ") out mediump vec4 SV_Target" +
                    std::to_string(target) + ";\n#define " + name + " SV_Target" + std::to_string(target) + "\n";
        else
            text += "mediump vec4 " + name + ";\n";
    }
    // The closing brace is added directly after the body, so a body that ends in a line comment
    // needs its own line break.
    text += "void main()\n{\n" + pass.fragmentBody + "}\n#endif\n";
    return text;
}

// Writes the script only; the entry numbers in it hold for the entry list that MakeGlslShaderAsset
// builds from the same source.
std::string MakeGlslShaderText(const GlslShaderSource& source)
{
    std::string text = "Shader \"" + source.name + "\" {\n";
    if (!source.properties.empty())
        text += "  Properties {\n" + source.properties + "  }\n";
    const std::vector<PassEntries> layout = LayOutEntries(source);
    // Counts passes across all subshaders and is captured by reference, so it keeps running from
    // one call of the lambda to the next.
    size_t index = 0;
    auto subShader = [&](const std::string& state, const std::vector<GlslPassSource>& passes) {
        text += "  SubShader {\n" + state;
        for (const GlslPassSource& pass : passes)
        {
            const PassEntries& e = layout[index++];
            std::vector<int> metalVertices, metalFragments;
            // The layout stores only each variant's vertex entry; its fragment entry is the one
            // after it.
            for (int m : e.metalVariants)
            {
                metalVertices.push_back(m);
                metalFragments.push_back(m + 1);
            }
            text += "    Pass {\n" + pass.state;
            // Both blocks list the same OpenGL ES variant entries, since those texts hold both
            // stages, but different Metal ones, since each Metal entry holds a single stage.
            text += ProgramBlock("vp", e.vertex, e.metalVertex, e.variants, metalVertices);
            text += ProgramBlock("fp", e.fragment, e.metalFragment, e.variants, metalFragments);
            text += "    }\n";
        }
        text += "  }\n";
    };
    // The main subshader goes first and the others follow in list order, matching AllPasses;
    // another order would give passes the entry numbers of other passes.
    subShader(source.subShaderState, source.passes);
    for (const GlslSubShaderSource& more : source.moreSubShaders)
        subShader(more.state, more.passes);
    text += "  Fallback Off\n}\n";
    return text;
}

// For a single plain pass the entries are 0 for ES 2, 1 for ES 3, 2 for the Metal vertex program
// and 3 for the Metal fragment program. The script then names 0, 1, 2 under "vp" and 0, 1, 3 under
// "fp".
ShaderAssetDesc MakeGlslShaderAsset(const GlslShaderSource& source, const std::string& assetName)
{
    ShaderAssetDesc out;
    out.name = assetName;
    out.script = MakeGlslShaderText(source);
    out.baked = true;
    const std::vector<const GlslPassSource*> passes = AllPasses(source);
    // Appends exactly two entries, ES 2 before ES 3, which is what the steps of two in
    // LayOutEntries count on. The keywords go into the record and also into the text as defines.
    auto addGles = [&](const GlslPassSource& program, const std::vector<std::string>& keywords) {
        for (int level = 0; level < 2; ++level)
        {
            BinarySubProgramDesc desc;
            desc.programType = level == 0 ? kProgramTypeES2 : kProgramTypeES3;
            desc.keywords = keywords;
            desc.code = MakeGlslProgram(program, level == 1, keywords);
            // The loose uniforms' pseudo-buffer; the device reflects the
            // rest.
            desc.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
            out.entries.push_back(WriteBinarySubProgram(desc));
        }
    };
    // For each pass the order is the plain program, the separate fragment program if there is one,
    // then the variants. Moving one of these steps shifts every entry number after it.
    for (const GlslPassSource* pass : passes)
    {
        addGles(*pass, {});
        if (!pass->separateFragmentBody.empty())
        {
            GlslPassSource fragment = *pass;
            fragment.fragmentBody = pass->separateFragmentBody;
            fragment.separateFragmentBody.clear();
            addGles(fragment, {});
        }
        for (const GlslKeywordVariant& variant : GetGlslPassVariants(*pass))
        {
            // The variant's body replaces the pass's fragment body in a copy, so the source stays
            // unchanged and the vertex side, uniforms and varyings are carried over.
            GlslPassSource program = *pass;
            program.fragmentBody = variant.fragmentBody;
            addGles(program, variant.keywords);
        }
    }
    // The Metal entries, in the order LayOutEntries numbers them.
    for (const GlslPassSource* pass : passes)
    {
        out.entries.push_back(WriteBinarySubProgram(MakeMetalVertex(*pass)));
        const std::string& fragmentBody =
            pass->separateFragmentBody.empty() ? pass->fragmentBody : pass->separateFragmentBody;
        out.entries.push_back(WriteBinarySubProgram(MakeMetalFragment(*pass, fragmentBody)));
        // The Metal programs have no keyword defines in their text. A variant's vertex program is
        // the plain one again and differs only in the keywords of its record.
        for (const GlslKeywordVariant& variant : GetGlslPassVariants(*pass))
        {
            BinarySubProgramDesc vertex = MakeMetalVertex(*pass);
            vertex.keywords = variant.keywords;
            out.entries.push_back(WriteBinarySubProgram(vertex));
            BinarySubProgramDesc fragment = MakeMetalFragment(*pass, variant.fragmentBody);
            fragment.keywords = variant.keywords;
            out.entries.push_back(WriteBinarySubProgram(fragment));
        }
    }
    return out;
}
