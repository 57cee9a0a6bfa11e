#include "Tools/SampleData/SampleShaders.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"

const char* const kSampleSpriteShaderName = "Sample/Sprite";
const char* const kSampleDiffuseShaderName = "Sample/Diffuse";

namespace
{
enum : int32_t
{
    kProgramTypeES3 = 4,  // "gles3 "
    kProgramTypeES2 = 5,  // "gles "
};

// The attributes a pass reads; the vertex body names them a_position,
// a_normal, a_color and a_uv.
enum : unsigned
{
    kAttributeNormal = 1 << 0,
    kAttributeColor = 1 << 1,
    kAttributeUV = 1 << 2,
};

struct PassSource
{
    std::string state;
    unsigned attributes;
    std::string varyings;  // "type name;" lines without the storage word
    std::string vertexUniforms;
    std::string vertexBody;
    std::string fragmentUniforms;
    std::string fragmentBody;  // writes FRAG_COLOR, samples with TEX2D
};

struct ShaderSource
{
    const char* name;
    std::string properties;
    std::string subShaderState;
    std::vector<PassSource> passes;
};

std::string Varyings(const std::string& lines, const char* storage)
{
    std::string text;
    size_t start = 0;
    while (start < lines.size())
    {
        const size_t end = lines.find('\n', start);
        text += std::string(storage) + " " + lines.substr(start, end - start) + "\n";
        start = end == std::string::npos ? lines.size() : end + 1;
    }
    return text;
}

std::string MakeGlsl(const PassSource& pass, bool es3)
{
    std::string text = es3 ? "#version 300 es\n" : "";
    text += "#ifdef VERTEX\n";
    if (es3)
    {
        text += "#define a_position in_POSITION0\n#define a_normal in_NORMAL0\n"
                "#define a_color in_COLOR0\n#define a_uv in_TEXCOORD0\n"
                "in highp vec4 in_POSITION0;\n";
        if ((pass.attributes & kAttributeNormal) != 0)
            text += "in highp vec3 in_NORMAL0;\n";
        if ((pass.attributes & kAttributeColor) != 0)
            text += "in lowp vec4 in_COLOR0;\n";
        if ((pass.attributes & kAttributeUV) != 0)
            text += "in highp vec2 in_TEXCOORD0;\n";
    }
    else
    {
        text += "#define a_position _glesVertex\n#define a_normal _glesNormal\n"
                "#define a_color _glesColor\n#define a_uv _glesMultiTexCoord0.xy\n"
                "attribute highp vec4 _glesVertex;\n";
        if ((pass.attributes & kAttributeNormal) != 0)
            text += "attribute highp vec3 _glesNormal;\n";
        if ((pass.attributes & kAttributeColor) != 0)
            text += "attribute lowp vec4 _glesColor;\n";
        if ((pass.attributes & kAttributeUV) != 0)
            text += "attribute highp vec4 _glesMultiTexCoord0;\n";
    }
    text += "uniform highp mat4 glstate_matrix_mvp;\n" + pass.vertexUniforms;
    text += Varyings(pass.varyings, es3 ? "out" : "varying");
    text += "void main()\n{\n" + pass.vertexBody + "}\n#endif\n";

    text += "#ifdef FRAGMENT\nprecision mediump float;\n";
    text += es3 ? "#define TEX2D texture\n" : "#define TEX2D texture2D\n";
    text += pass.fragmentUniforms;
    text += Varyings(pass.varyings, es3 ? "in" : "varying");
    text += es3 ? "layout(location = 0) out mediump vec4 SV_Target0;\n#define FRAG_COLOR SV_Target0\n"
                : "#define FRAG_COLOR gl_FragData[0]\n";
    text += "void main()\n{\n" + pass.fragmentBody + "}\n#endif\n";
    return text;
}

std::string ProgramBlock(const char* kind, int firstEntry)
{
    return std::string("    Program \"") + kind + "\" {\n" + "      SubProgram \"gles \" { GpuProgramIndex " +
           std::to_string(firstEntry) + " }\n" + "      SubProgram \"gles3 \" { GpuProgramIndex " +
           std::to_string(firstEntry + 1) + " }\n    }\n";
}

std::string MakeText(const ShaderSource& source)
{
    std::string text = std::string("Shader \"") + source.name + "\" {\n";
    if (!source.properties.empty())
        text += "  Properties {\n" + source.properties + "  }\n";
    text += "  SubShader {\n" + source.subShaderState;
    for (size_t i = 0; i < source.passes.size(); ++i)
    {
        text += "    Pass {\n" + source.passes[i].state;
        text += ProgramBlock("vp", static_cast<int>(2 * i));
        text += ProgramBlock("fp", static_cast<int>(2 * i));
        text += "    }\n";
    }
    text += "  }\n  Fallback Off\n}\n";
    return text;
}

ShaderSource SpriteSource()
{
    ShaderSource s;
    s.name = kSampleSpriteShaderName;
    s.properties = "    _MainTex (\"Sprite Texture\", 2D) = \"white\" {}\n";
    s.subShaderState = "    Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
                       "\"CanUseSpriteAtlas\"=\"True\" }\n"
                       "    Cull Off\n    Lighting Off\n    ZWrite Off\n    Blend SrcAlpha OneMinusSrcAlpha\n";
    PassSource pass;
    pass.attributes = kAttributeColor | kAttributeUV;
    pass.varyings = "lowp vec4 v_color;\nhighp vec2 v_uv;";
    pass.vertexUniforms = "uniform highp vec4 _MainTex_ST;\n";
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                      "v_color = a_color;\n"
                      "v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\n";
    pass.fragmentBody = "FRAG_COLOR = TEX2D(_MainTex, v_uv) * v_color;\n";
    s.passes.push_back(pass);
    return s;
}

ShaderSource DiffuseSource()
{
    ShaderSource s;
    s.name = kSampleDiffuseShaderName;
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n";
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n";
    PassSource pass;
    pass.state = "      Name \"FORWARD\"\n      Tags { \"LightMode\"=\"ForwardBase\" }\n";
    pass.attributes = kAttributeNormal;
    pass.varyings = "mediump vec3 v_color;";
    pass.vertexUniforms = "uniform highp mat4 quarn_ObjectToWorld;\n"
                          "uniform lowp vec4 _Color;\n"
                          "uniform mediump vec4 _LightColor0;\n"
                          "uniform highp vec4 _WorldSpaceLightPos0;\n"
                          "uniform mediump vec4 quarn_SHAr;\nuniform mediump vec4 quarn_SHAg;\n"
                          "uniform mediump vec4 quarn_SHAb;\nuniform mediump vec4 quarn_SHBr;\n"
                          "uniform mediump vec4 quarn_SHBg;\nuniform mediump vec4 quarn_SHBb;\n"
                          "uniform mediump vec4 quarn_SHC;\n";
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                      "highp vec3 n = normalize(mat3(quarn_ObjectToWorld) * a_normal);\n"
                      "mediump float facing = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));\n"
                      "highp vec4 n1 = vec4(n, 1.0);\n"
                      "highp vec4 nB = n.xyzz * n.yzzx;\n"
                      "mediump vec3 ambient = vec3(dot(quarn_SHAr, n1), dot(quarn_SHAg, n1), dot(quarn_SHAb, n1));\n"
                      "ambient += vec3(dot(quarn_SHBr, nB), dot(quarn_SHBg, nB), dot(quarn_SHBb, nB));\n"
                      "ambient += quarn_SHC.rgb * (n.x * n.x - n.y * n.y);\n"
                      "v_color = _Color.rgb * _LightColor0.rgb * facing + max(ambient, vec3(0.0));\n";
    pass.fragmentBody = "FRAG_COLOR = vec4(v_color, 1.0);\n";
    s.passes.push_back(pass);
    return s;
}

ShaderAssetDesc MakeAsset(const ShaderSource& source)
{
    ShaderAssetDesc out;
    out.name = source.name;
    out.script = MakeText(source);
    out.baked = true;
    for (const PassSource& pass : source.passes)
    {
        for (int level = 0; level < 2; ++level)
        {
            BinarySubProgramDesc desc;
            desc.programType = level == 0 ? kProgramTypeES2 : kProgramTypeES3;
            desc.code = MakeGlsl(pass, level == 1);
            // The loose uniforms' pseudo-buffer; the device reflects the rest.
            desc.constantBuffers.push_back(BinarySubProgramDesc::ConstantBuffer{});
            out.entries.push_back(WriteBinarySubProgram(desc));
        }
    }
    return out;
}
}  // namespace

ShaderAssetDesc MakeSampleSpriteShaderAsset() { return MakeAsset(SpriteSource()); }

ShaderAssetDesc MakeSampleDiffuseShaderAsset() { return MakeAsset(DiffuseSource()); }

std::vector<std::string> GetSampleShaderPrograms(const std::string& shaderName, bool es3)
{
    std::vector<std::string> programs;
    ShaderSource source;
    if (shaderName == kSampleSpriteShaderName)
        source = SpriteSource();
    else if (shaderName == kSampleDiffuseShaderName)
        source = DiffuseSource();
    else
        return programs;
    for (const PassSource& pass : source.passes)
        programs.push_back(MakeGlsl(pass, es3));
    return programs;
}

Shader* LoadShaderAsset(const ShaderAssetDesc& desc)
{
    Shader* shader = static_cast<Shader*>(
        ClassRegistry::CreateObject(CLASS_Shader, kInstanceIDNone, kMemShader, ObjectCreationMode::CreateDefault));
    if (shader == nullptr)
        return nullptr;
    const std::vector<uint8_t> bytes = WriteShaderAsset(desc);
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    shader->Transfer_BinaryRead(transfer);
    transfer.GetCachedReader().End();
    shader->PostReadData();
    shader->AwakeFromLoad(kAwakeFromLoadFromFile);
    return shader;
}
