/*
 * Writes the sample shaders as GLSL pass descriptions and turns them into assets, live shaders or
 * plain program texts. Each source function fills a fresh GlslShaderSource with properties,
 * subshader state and passes, and the passes keep the order in which they are pushed. The Make
 * functions hand such a source to MakeGlslShaderAsset, and LoadShaderAsset writes a finished asset
 * to bytes and reads it back into a Shader. GetSampleShaderPrograms starts from the same source
 * functions, so an edit to a body reaches both the stored asset and the texts returned there. No
 * state is kept between calls.
 */
#include "Tools/SampleData/SampleShaders.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/DeferredShaderSources.h"
#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

const char* const kSampleSpriteShaderName = "Sample/Sprite";
const char* const kSampleDiffuseShaderName = "Sample/Diffuse";
const char* const kSampleBrokenShaderName = "Sample/Broken";
const char* const kSampleWaterShaderName = "Sample/Water";
const char* const kSampleDepthNormalsShaderName = "Hidden/Internal-DepthNormalsTexture";

namespace
{
GlslShaderSource SpriteSource()
{
    GlslShaderSource s;
    s.name = kSampleSpriteShaderName;
    s.properties = "    _MainTex (\"Sprite Texture\", 2D) = \"white\" {}\n";
    // ZWrite is off because a blended pixel must not hide what is drawn behind it later. Cull Off
    // keeps a sprite visible when a negative scale turns its winding round.
    s.subShaderState = "    Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
                       "\"CanUseSpriteAtlas\"=\"True\" }\n"
                       "    Cull Off\n    Lighting Off\n    ZWrite Off\n    Blend SrcAlpha OneMinusSrcAlpha\n";
    GlslPassSource pass;
    pass.varyings = {{"lowp vec4", "v_color"}, {"highp vec2", "v_uv"}};
    pass.vertexUniforms = "uniform highp vec4 _MainTex_ST;\n";
    // _MainTex_ST holds the tiling in xy and the offset in zw: with (2, 1, 0.5, 0) the coordinate
    // (0.25, 0.5) becomes (1.0, 0.5).
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                      "v_color = a_color;\n"
                      "v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\n";
    pass.fragmentBody = "FRAG_COLOR = TEX2D(_MainTex, v_uv) * v_color;\n";
    s.passes.push_back(pass);
    return s;
}

// The camera's depth-normals texture: opaque objects write their view-space
// normal (stereographic, in x and y) and their linear depth over the far
// plane (two bytes, in z and w).
GlslShaderSource DepthNormalsSource()
{
    GlslShaderSource s;
    s.name = kSampleDepthNormalsShaderName;
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec4", "v_normalDepth"}};
    pass.vertexUniforms = "uniform highp mat4 glstate_matrix_modelview0;\n"
                          "uniform highp vec4 _ProjectionParams;\n";
    // View space looks down negative z, so the minus makes the depth in front of the camera
    // positive. With _ProjectionParams.w as one over the far plane, a point 25 units ahead under a
    // far plane of 100 gets 0.25.
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                      "v_normalDepth.xyz = mat3(glstate_matrix_modelview0) * a_normal;\n"
                      "v_normalDepth.w = -(glstate_matrix_modelview0 * a_position).z * _ProjectionParams.w;\n";
    // The normal is normalised per fragment, as interpolation changes its length; one facing the
    // camera, (0, 0, 1), is stored as (0.5, 0.5). Depth is split so that x + y / 255 gives it
    // back: 0.25 gives fract(0.25) = 0.25 and fract(63.75) = 0.75, then x drops to 0.25 - 0.75 /
    // 255, exactly 63 / 255, which a byte holds without rounding. The clamp to 0.999 matters
    // because fract would turn a depth of 1.0 into 0, the nearest value.
    pass.fragmentBody = "highp vec3 n = normalize(v_normalDepth.xyz);\n"
                        "highp vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;\n"
                        "highp vec2 depth = fract(vec2(1.0, 255.0) * clamp(v_normalDepth.w, 0.0, 0.999));\n"
                        "depth.x -= depth.y / 255.0;\n"
                        "FRAG_COLOR = vec4(normal, depth);\n";
    s.passes.push_back(pass);
    return s;
}

// The forward pass comes first and the shadow caster last, with the deferred passes between them.
// GetSampleShaderPrograms returns its texts in this order, so moving a pass moves its texts too.
GlslShaderSource DiffuseSource()
{
    GlslShaderSource s;
    s.name = kSampleDiffuseShaderName;
    s.properties = "    _Color (\"Color\", Color) = (1,1,1,1)\n"
                   "    _SpecColor (\"Specular\", Color) = (0,0,0,0)\n";
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n";
    GlslPassSource pass;
    pass.state = "      Name \"FORWARD\"\n      Tags { \"LightMode\"=\"ForwardBase\" }\n";
    pass.varyings = {{"mediump vec3", "v_color"}};
    pass.vertexUniforms = "uniform highp mat4 quarn_ObjectToWorld;\n"
                          "uniform lowp vec4 _Color;\n"
                          "uniform mediump vec4 _LightColor0;\n"
                          "uniform highp vec4 _WorldSpaceLightPos0;\n"
                          "uniform mediump vec4 quarn_SHAr;\nuniform mediump vec4 quarn_SHAg;\n"
                          "uniform mediump vec4 quarn_SHAb;\nuniform mediump vec4 quarn_SHBr;\n"
                          "uniform mediump vec4 quarn_SHBg;\nuniform mediump vec4 quarn_SHBb;\n"
                          "uniform mediump vec4 quarn_SHC;\n";
    // Lighting is worked out per vertex. The light's xyz is used as a direction, so the main light
    // is taken as directional: a normal of (0, 1, 0) under a light towards (0, 0.6, 0.8) gives a
    // facing of 0.6, and a face turned away gives 0. The ambient adds the harmonics' constant and
    // linear part (n1), four products of the normal (nB: xy, yz, zz, zx) and the x² - y² term.
    // That sum can fall below zero, hence the last max, which keeps it from darkening the direct
    // light.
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
    // The G-buffer of deferred shading: its colour, normal and ambient.
    s.passes.push_back(MakeDiffuseDeferredPassSource());
    // Legacy deferred lighting: its normal, then its colour lit by the
    // light buffer.
    s.passes.push_back(MakeDiffusePrepassBasePassSource());
    s.passes.push_back(MakeDiffusePrepassFinalPassSource());
    // What the light's shadow map holds of the object: the depth of its
    // faces turned from the light, so that the faces a light sees never
    // shadow themselves; for a point light's cube, their distance from the
    // light over its range, pushed away by the light's bias.
    GlslPassSource caster;
    caster.state = "      Name \"SHADOWCASTER\"\n      Tags { \"LightMode\"=\"ShadowCaster\" }\n      Cull Front\n";
    caster.varyings = {{"highp vec3", "v_fromLight"}};
    caster.vertexUniforms = "uniform highp mat4 quarn_ObjectToWorld;\nuniform highp vec4 _LightPositionRange;\n";
    caster.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                        "v_fromLight = (quarn_ObjectToWorld * a_position).xyz - _LightPositionRange.xyz;\n";
    caster.fragmentUniforms = "uniform highp vec4 _LightPositionRange;\nuniform highp vec4 quarn_LightShadowBias;\n";
    // Without the cube keyword the colour means nothing: the shadow map takes the rasterised
    // depth. The variant below has to write a distance instead; 1.5 units from a light of range 2
    // with a bias of 0.1 is stored as (1.5 + 0.1) * 0.5 = 0.8.
    caster.fragmentBody = "FRAG_COLOR = vec4(0.0);\n";
    caster.variants.push_back(
        {{"SHADOWS_CUBE"},
         "FRAG_COLOR = CUBE_SHADOW_WRITE((length(v_fromLight) + quarn_LightShadowBias.x) * _LightPositionRange.w);\n"});
    s.passes.push_back(caster);
    return s;
}

GlslShaderSource BrokenSource()
{
    GlslShaderSource s;
    s.name = kSampleBrokenShaderName;
    s.subShaderState = "    Tags { \"RenderType\"=\"Opaque\" }\n";
    GlslPassSource pass;
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    // This body uses no undeclared name, so the failure lies in the separate fragment text alone.
    pass.fragmentBody = "FRAG_COLOR = vec4(0.0, 0.0, 0.0, 1.0);\n";
    // The fragment program is one of its own, and "missingColour" is
    // declared nowhere in it: it does not compile.
    pass.separateFragmentBody = "FRAG_COLOR = vec4(missingColour, 1.0);\n";
    s.passes.push_back(pass);
    return s;
}

GlslShaderSource WaterSource()
{
    GlslShaderSource s;
    s.name = kSampleWaterShaderName;
    s.properties = "    _MainTex (\"Texture\", 2D) = \"white\" {}\n    _Color (\"Color\", Color) = (1,1,1,1)\n";
    s.subShaderState = "    Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"
                       "    Cull Off\n    Lighting Off\n    ZWrite Off\n    Blend SrcAlpha OneMinusSrcAlpha\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec2", "v_uv"}};
    pass.vertexUniforms = "uniform highp vec4 _MainTex_ST;\n";
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                      "v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\nuniform lowp vec4 _Color;\n";
    // The tint is one _Color for the whole material, where SpriteSource multiplies by a colour per
    // vertex.
    pass.fragmentBody = "FRAG_COLOR = TEX2D(_MainTex, v_uv) * _Color;\n";
    s.passes.push_back(pass);
    return s;
}

}  // namespace

ShaderAssetDesc MakeSampleSpriteShaderAsset() { return MakeGlslShaderAsset(SpriteSource(), kSampleSpriteShaderName); }

ShaderAssetDesc MakeSampleDiffuseShaderAsset() { return MakeGlslShaderAsset(DiffuseSource(), kSampleDiffuseShaderName); }

ShaderAssetDesc MakeSampleBrokenShaderAsset() { return MakeGlslShaderAsset(BrokenSource(), kSampleBrokenShaderName); }

ShaderAssetDesc MakeSampleWaterShaderAsset() { return MakeGlslShaderAsset(WaterSource(), kSampleWaterShaderName); }

ShaderAssetDesc MakeSampleDepthNormalsShaderAsset()
{
    return MakeGlslShaderAsset(DepthNormalsSource(), kSampleDepthNormalsShaderName);
}

// Rebuilds the named source and turns its passes into text for ES 3 or ES 2, as es3 chooses. The
// names are compared as whole strings, case included.
std::vector<std::string> GetSampleShaderPrograms(const std::string& shaderName, bool es3)
{
    std::vector<std::string> programs;
    GlslShaderSource source;
    if (shaderName == kSampleSpriteShaderName)
        source = SpriteSource();
    else if (shaderName == kSampleDiffuseShaderName)
        source = DiffuseSource();
    else if (shaderName == kSampleBrokenShaderName)
        source = BrokenSource();
    else if (shaderName == kSampleWaterShaderName)
        source = WaterSource();
    else
        return programs;
    for (const GlslPassSource& pass : source.passes)
    {
        programs.push_back(MakeGlslProgram(pass, es3));
        for (const GlslKeywordVariant& variant : GetGlslPassVariants(pass))
        {
            // A copy of the pass keeps its varyings, uniforms and vertex body; the variant
            // replaces only the fragment body, and its keywords go along so that blocks under
            // #ifdef can follow them.
            GlslPassSource program = pass;
            program.fragmentBody = variant.fragmentBody;
            programs.push_back(MakeGlslProgram(program, es3, variant.keywords));
        }
        if (pass.separateFragmentBody.empty())
            continue;
        // The separate text is built like the pass's own, with the other body put in. For
        // Sample/Broken the text naming missingColour therefore comes last.
        GlslPassSource fragment = pass;
        fragment.fragmentBody = pass.separateFragmentBody;
        programs.push_back(MakeGlslProgram(fragment, es3));
    }
    return programs;
}

// Goes through the stored form on purpose, so a shader made here has passed the same writing and
// reading as one from a data file. Null stands for a failed creation. The caller owns the result
// and ends it with DeleteObject, as DestroyShadowCornerAssets does.
Shader* LoadShaderAsset(const ShaderAssetDesc& desc)
{
    Shader* shader = static_cast<Shader*>(
        ClassRegistry::CreateObject(CLASS_Shader, kInstanceIDNone, kMemShader, ObjectCreationMode::CreateDefault));
    if (shader == nullptr)
        return nullptr;
    // The reader gets a bare pointer into these bytes, so they must live until the transfer is
    // done; declared first, they are also destroyed last.
    const std::vector<uint8_t> bytes = WriteShaderAsset(desc);
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    shader->Transfer_BinaryRead(transfer);
    // The cached reader is closed before the shader goes on. PostReadData and then AwakeFromLoad
    // work on the fields just read, so neither may move above the transfer.
    transfer.GetCachedReader().End();
    shader->PostReadData();
    shader->AwakeFromLoad(kAwakeFromLoadFromFile);
    return shader;
}
