#include "Tools/DataBuilder/GlslShaderSource.h"

#include "Tools/DataBuilder/BinarySubProgramWriter.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

namespace
{
enum : int32_t
{
    kProgramTypeES3 = 4,  // "gles3 "
    kProgramTypeES2 = 5,  // "gles "
};

bool Names(const std::string& body, const char* attribute) { return body.find(attribute) != std::string::npos; }

std::string SubPrograms(int firstEntry)
{
    return "      SubProgram \"gles \" { GpuProgramIndex " + std::to_string(firstEntry) + " }\n" +
           "      SubProgram \"gles3 \" { GpuProgramIndex " + std::to_string(firstEntry + 1) + " }\n";
}

// The program's variants: the plain one and, when keywordEntry is not -1,
// the keyword's (its records carry the keyword).
std::string ProgramBlock(const char* kind, int firstEntry, int keywordEntry)
{
    return std::string("    Program \"") + kind + "\" {\n" + SubPrograms(firstEntry) +
           (keywordEntry >= 0 ? SubPrograms(keywordEntry) : std::string()) + "    }\n";
}
}  // namespace

std::string MakeGlslProgram(const GlslPassSource& pass, bool es3)
{
    const bool normal = Names(pass.vertexBody, "a_normal");
    std::string text;
    if (es3)
        text += "#version 300 es\n";
    text += "#ifdef VERTEX\n";
    if (es3)
    {
        text += "#define a_position in_POSITION0\n";
        if (normal)
            text += "#define a_normal in_NORMAL0\n";
        text += "#define a_color in_COLOR0\n#define a_uv in_TEXCOORD0\n";
        text += "in highp vec4 in_POSITION0;\n";
        if (normal)
            text += "in highp vec3 in_NORMAL0;\n";
        if (Names(pass.vertexBody, "a_color"))
            text += "in lowp vec4 in_COLOR0;\n";
        if (Names(pass.vertexBody, "a_uv"))
            text += "in highp vec2 in_TEXCOORD0;\n";
    }
    else
    {
        text += "#define a_position _glesVertex\n";
        if (normal)
            text += "#define a_normal _glesNormal\n";
        text += "#define a_color _glesColor\n#define a_uv _glesMultiTexCoord0.xy\n";
        text += "attribute highp vec4 _glesVertex;\n";
        if (normal)
            text += "attribute highp vec3 _glesNormal;\n";
        if (Names(pass.vertexBody, "a_color"))
            text += "attribute lowp vec4 _glesColor;\n";
        if (Names(pass.vertexBody, "a_uv"))
            text += "attribute highp vec4 _glesMultiTexCoord0;\n";
    }
    text += "uniform highp mat4 glstate_matrix_mvp;\n";
    text += pass.vertexUniforms;
    for (const GlslVarying& varying : pass.varyings)
        text += std::string(es3 ? "out " : "varying ") + varying.type + " " + varying.name + ";\n";
    text += "void main()\n{\n" + pass.vertexBody + "}\n#endif\n";

    text += "#ifdef FRAGMENT\nprecision mediump float;\n";
    text += es3 ? "#define TEX2D texture\n" : "#define TEX2D texture2D\n";
    text += pass.fragmentUniforms;
    for (const GlslVarying& varying : pass.varyings)
        text += std::string(es3 ? "in " : "varying ") + varying.type + " " + varying.name + ";\n";
    if (es3)
        text += "layout(location = 0) out mediump vec4 SV_Target0;\n#define FRAG_COLOR SV_Target0\n";
    else
        text += "#define FRAG_COLOR gl_FragData[0]\n";
    text += "void main()\n{\n" + pass.fragmentBody + "}\n#endif\n";
    return text;
}

std::string MakeGlslShaderText(const GlslShaderSource& source)
{
    std::string text = "Shader \"" + source.name + "\" {\n";
    if (!source.properties.empty())
        text += "  Properties {\n" + source.properties + "  }\n";
    text += "  SubShader {\n" + source.subShaderState;
    int entry = 0;
    for (const GlslPassSource& pass : source.passes)
    {
        text += "    Pass {\n" + pass.state;
        const int vertex = entry;
        entry += 2;
        int fragment = vertex;
        if (!pass.separateFragmentBody.empty())
        {
            fragment = entry;
            entry += 2;
        }
        int variant = -1;
        if (!pass.keyword.empty())
        {
            variant = entry;
            entry += 2;
        }
        text += ProgramBlock("vp", vertex, variant);
        text += ProgramBlock("fp", fragment, variant);
        text += "    }\n";
    }
    text += "  }\n  Fallback Off\n}\n";
    return text;
}

ShaderAssetDesc MakeGlslShaderAsset(const GlslShaderSource& source, const std::string& assetName)
{
    ShaderAssetDesc out;
    out.name = assetName;
    out.script = MakeGlslShaderText(source);
    out.baked = true;
    for (const GlslPassSource& pass : source.passes)
    {
        GlslPassSource fragment = pass;
        fragment.fragmentBody = pass.separateFragmentBody;
        fragment.separateFragmentBody.clear();
        for (const GlslPassSource* program : {&pass, static_cast<const GlslPassSource*>(&fragment)})
        {
            if (program == &fragment && pass.separateFragmentBody.empty())
                break;
            for (int level = 0; level < 2; ++level)
            {
                BinarySubProgramDesc desc;
                desc.programType = level == 0 ? kProgramTypeES2 : kProgramTypeES3;
                desc.code = MakeGlslProgram(*program, level == 1);
                // The loose uniforms' pseudo-buffer; the device reflects the
                // rest.
                desc.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
                out.entries.push_back(WriteBinarySubProgram(desc));
            }
        }
        if (pass.keyword.empty())
            continue;
        GlslPassSource variant = pass;
        variant.fragmentBody = pass.keywordFragmentBody;
        for (int level = 0; level < 2; ++level)
        {
            BinarySubProgramDesc desc;
            desc.programType = level == 0 ? kProgramTypeES2 : kProgramTypeES3;
            desc.keywords.push_back(pass.keyword);
            desc.code = MakeGlslProgram(variant, level == 1);
            desc.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
            out.entries.push_back(WriteBinarySubProgram(desc));
        }
    }
    return out;
}
