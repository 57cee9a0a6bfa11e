/*
 * Builds one table of shader descriptions, each with names, property text, state text and passes
 * made of GLSL fragments, and turns its entries into shader assets, program texts or a resource
 * file. MakeSources fills the table on the first call to Sources, and the lookups then read that
 * shared constant data. A request finds its entry with FindSource; MakeGlslProgram then assembles
 * a pass's text, or ToGlsl repacks the entry for MakeGlslShaderAsset. Entries with a file name
 * also go into the resource file, at the identifiers the table gives them.
 */
#include "Tools/DataBuilder/BuiltinShaders.h"

#include <cstring>

#include "Tools/DataBuilder/GlslShaderSource.h"
#include "Tools/DataBuilder/LightVolumeMeshWriter.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
using Varying = GlslVarying;
using PassSource = GlslPassSource;

// One table entry. A null info.fileName keeps the shader out of the resource file and leaves the
// shader name as the one way to find it. The names in info point at string literals, so copies of
// info stay valid on their own.
struct ShaderSource
{
    BuiltinShaderInfo info;
    std::string properties;
    std::string subShaderState;
    std::vector<PassSource> passes;
};

// Ends with a newline because the helpers append further statements directly behind it.
const char* const kStandardVertex = "gl_Position = glstate_matrix_mvp * a_position;\n";

// Fills GlslShaderSource by position, so the four values must follow the order of its members. The
// file name and identifier are left behind; callers that need them read source.info.
GlslShaderSource ToGlsl(const ShaderSource& source)
{
    return GlslShaderSource{source.info.shaderName, source.properties, source.subShaderState, source.passes};
}

// --- The shaders ---------------------------------------------------------

PassSource SolidColorPass(const std::string& state, const char* colorExpression, const char* fragmentUniforms)
{
    PassSource pass;
    pass.state = state;
    pass.vertexBody = kStandardVertex;
    pass.fragmentUniforms = fragmentUniforms;
    // The expression is pasted in as it stands, so a uniform it reads has to be declared in
    // fragmentUniforms. The magenta shader passes a constant and no uniforms; Unlit/Color passes
    // _Color together with its declaration.
    pass.fragmentBody = std::string("FRAG_COLOR = ") + colorExpression + ";\n";
    return pass;
}

// Evaluates the colour expression per vertex and lets interpolation carry it, so the fragment body
// only copies v_color. Uniforms of the expression belong in vertexUniforms: "a_color * _Color"
// needs _Color declared there, plain a_color needs nothing.
PassSource VertexColorPass(const std::string& state, const std::string& vertexUniforms, const char* colorExpression)
{
    PassSource pass;
    pass.state = state;
    pass.varyings = {{"lowp vec4", "v_color"}};
    pass.vertexUniforms = vertexUniforms;
    pass.vertexBody = std::string(kStandardVertex) + "v_color = " + colorExpression + ";\n";
    pass.fragmentBody = "FRAG_COLOR = v_color;\n";
    return pass;
}

// A textured pass: uv from a_uv with the texture's tiling, colour from the
// vertex colour (times the vertex uniforms' expression).
PassSource TexturedPass(const std::string& state, const std::string& vertexUniforms, const char* vertexColor,
                        const std::string& fragmentUniforms, const std::string& fragmentBody, bool withPosition)
{
    // The caller's fragmentBody may read v_color, v_uv and _MainTex, but v_position only with
    // withPosition set. That flag adds both the varying and its assignment, so neither appears
    // without the other.
    PassSource pass;
    pass.state = state;
    pass.varyings = {{"lowp vec4", "v_color"}, {"highp vec2", "v_uv"}};
    if (withPosition)
        pass.varyings.push_back({"highp vec4", "v_position"});
    // _MainTex_ST here and _MainTex below are declared for the caller, who passes only additional
    // uniforms and must not declare these two again.
    pass.vertexUniforms = "uniform highp vec4 _MainTex_ST;\n" + vertexUniforms;
    // In _MainTex_ST, xy scales and zw shifts: with (2, 2, 0.5, 0) the uv (0.25, 0.5) becomes (1,
    // 1). v_position is the vertex position before any transform, so a fragment body that compares
    // it with a rectangle works in the mesh's own coordinates.
    pass.vertexBody = std::string(kStandardVertex) + "v_color = " + vertexColor + ";\n" +
                      "v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;\n" + (withPosition ? "v_position = a_position;\n" : "");
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\n" + fragmentUniforms;
    pass.fragmentBody = fragmentBody;
    return pass;
}

// The bracketed names in kUIState, such as [_Stencil], refer to these properties, so a rename has
// to be made in both texts. The final newline matters too, since UI/DefaultETC1 appends another
// property line.
const char* const kUIProperties =
    "    _MainTex (\"Sprite Texture\", 2D) = \"white\" {}\n"
    "    _Color (\"Tint\", Color) = (1,1,1,1)\n"
    "    _StencilComp (\"Stencil Comparison\", Float) = 8\n"
    "    _Stencil (\"Stencil ID\", Float) = 0\n"
    "    _StencilOp (\"Stencil Operation\", Float) = 0\n"
    "    _StencilWriteMask (\"Stencil Write Mask\", Float) = 255\n"
    "    _StencilReadMask (\"Stencil Read Mask\", Float) = 255\n"
    "    _ColorMask (\"Color Mask\", Float) = 15\n"
    "    _UseClipRect (\"Use Clip Rect\", Float) = 0\n"
    "    _UseUIAlphaClip (\"Use Alpha Clip\", Float) = 0\n";

// With this blending a fragment of alpha 0 leaves the target's colour as it was, which is how the
// clip rectangle hides fragments. Such a fragment can still write stencil, hence the separate
// discarding variant.
const char* const kUIState =
    "    Stencil {\n"
    "      Ref [_Stencil]\n      Comp [_StencilComp]\n      Pass [_StencilOp]\n"
    "      ReadMask [_StencilReadMask]\n      WriteMask [_StencilWriteMask]\n"
    "    }\n"
    "    Cull Off\n    Lighting Off\n    ZWrite Off\n    ZTest [quarn_GUIZTestMode]\n"
    "    Blend SrcAlpha OneMinusSrcAlpha\n    ColorMask [_ColorMask]\n";

const char* const kUITags =
    "    Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
    "\"PreviewType\"=\"Plane\" \"CanUseSpriteAtlas\"=\"True\" }\n";

// alphaSource is pasted between the computation of color and the clipping, so it is either empty
// or whole statements that may change color. The two step calls give 1 on each axis where the
// position lies within the rectangle, edges included. For _ClipRect (0, 0, 100, 50) and position
// (120, 20), inside is (0, 1), the product is 0, and alpha becomes 0 when _UseClipRect is 1; when
// it is 0, alpha is kept.
std::string UIFragment(const char* alphaSource)
{
    return std::string("lowp vec4 color = (TEX2D(_MainTex, v_uv) + _TextureSampleAdd) * v_color;\n") + alphaSource +
           "highp vec2 inside = step(_ClipRect.xy, v_position.xy) * step(v_position.xy, _ClipRect.zw);\n"
           "color.a *= mix(1.0, inside.x * inside.y, _UseClipRect);\n"
           "FRAG_COLOR = color;\n";
}

// The alpha-clip variant of a UI fragment body: fragments whose alpha ends
// below 0.001 are discarded (so a mask's transparent parts write no
// stencil).
const char* const kUIAlphaClipKeyword = "QUARN_UI_ALPHACLIP";
std::string WithAlphaClip(const std::string& fragmentBody)
{
    std::string body = fragmentBody;
    const std::string write = "FRAG_COLOR = color;\n";
    // The test goes directly before the final write, after the rectangle has been applied, so
    // clipped fragments are discarded as well. The body must hold a variable named color and
    // exactly the line in write: without that line rfind returns npos and insert throws
    // std::out_of_range.
    body.insert(body.rfind(write), "if (color.a < 0.001) discard;\n");
    return body;
}

// Declares what the UI bodies read beyond the names TexturedPass already provides. A uniform added
// to UIFragment needs its declaration here.
const char* const kUIFragmentUniforms =
    "uniform lowp vec4 _TextureSampleAdd;\nuniform highp vec4 _ClipRect;\nuniform mediump float _UseClipRect;\n";

// The push order is the order GetBuiltinShaders reports, which is why the entries with a file name
// come first. push_back stores a copy, so a shader has to be complete, passes and keyword variants
// included, before it is pushed.
std::vector<ShaderSource> MakeSources()
{
    std::vector<ShaderSource> sources;

    // Drawn in place of what cannot be drawn: plain magenta.
    {
        ShaderSource s{{"Hidden/InternalErrorShader", "Internal-ErrorShader.shader", 17}, "", "", {}};
        s.passes.push_back(SolidColorPass("", "vec4(1.0, 0.0, 1.0, 1.0)", ""));
        sources.push_back(s);
    }
    // Clears by drawing: pass i writes colour (bit 0), depth (bit 1) and
    // stencil (bit 2) of i.
    {
        ShaderSource s{{"Hidden/InternalClear", "Internal-Clear.shader", 68},
                       "    _Stencil (\"Stencil\", Float) = 0\n", "    ZTest Always Cull Off\n", {}};
        for (int i = 0; i < 8; ++i)
        {
            // The pass index is itself the mask, so passes cannot be reordered or dropped. Pass 5,
            // binary 101, gets ColorMask RGBA, ZWrite Off and the stencil block: colour and
            // stencil are written, depth is kept. Pass 0 writes none of the three.
            std::string state = (i & 1) != 0 ? "      ColorMask RGBA\n" : "      ColorMask 0\n";
            state += (i & 2) != 0 ? "      ZWrite On\n" : "      ZWrite Off\n";
            if ((i & 4) != 0)
                state += "      Stencil { Ref [_Stencil] Comp Always Pass Replace }\n";
            s.passes.push_back(VertexColorPass(state, "", "a_color"));
        }
        sources.push_back(s);
    }
    // Lines and handles: vertex colour times _Color with settable blending,
    // depth and culling.
    {
        ShaderSource s{{"Hidden/Internal-Colored", "Internal-Colored.shader", 69},
                       "    _Color (\"Color\", Color) = (1,1,1,1)\n"
                       "    _SrcBlend (\"SrcBlend\", Float) = 5\n"
                       "    _DstBlend (\"DstBlend\", Float) = 10\n"
                       "    _ZWrite (\"ZWrite\", Float) = 1\n"
                       "    _ZTest (\"ZTest\", Float) = 4\n"
                       "    _Cull (\"Cull\", Float) = 0\n"
                       "    _ZBias (\"ZBias\", Float) = 0\n",
                       "    Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n",
                       {}};
        // Each bracketed name picks up a property declared above, so a material can change the
        // render state without another pass. _ZBias feeds both values of Offset, and its default
        // of 0 leaves depth unshifted.
        s.passes.push_back(VertexColorPass("      Blend [_SrcBlend] [_DstBlend]\n      ZWrite [_ZWrite]\n"
                                           "      ZTest [_ZTest]\n      Cull [_Cull]\n      Offset [_ZBias], [_ZBias]\n",
                                           "uniform lowp vec4 _Color;\n", "a_color * _Color"));
        sources.push_back(s);
    }
    // Text: the alpha-8 font texture times the vertex colour and _Color.
    {
        ShaderSource s{{"GUI/Text Shader", "Font.shader", 10101},
                       "    _MainTex (\"Font Texture\", 2D) = \"white\" {}\n"
                       "    _Color (\"Text Color\", Color) = (1,1,1,1)\n",
                       "    Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
                       "\"PreviewType\"=\"Plane\" }\n"
                       "    Lighting Off Cull Off ZTest [quarn_GUIZTestMode] ZWrite Off\n"
                       "    Blend SrcAlpha OneMinusSrcAlpha\n",
                       {}};
        // The texture contributes alpha alone and the colour comes from v_color: a texel of 0.5
        // under an interpolated alpha of 0.8 gives 0.4.
        s.passes.push_back(TexturedPass("", "uniform lowp vec4 _Color;\n", "a_color * _Color", "",
                                        "lowp vec4 color = v_color;\ncolor.a *= TEX2D(_MainTex, v_uv).a;\n"
                                        "FRAG_COLOR = color;\n",
                                        false));
        sources.push_back(s);
    }
    // The UI's sprites and images.
    {
        ShaderSource s{{"UI/Default", nullptr, 0}, kUIProperties, kUITags, {}};
        s.passes.push_back(TexturedPass(kUIState, "uniform lowp vec4 _Color;\n", "a_color * _Color",
                                        kUIFragmentUniforms, UIFragment(""), true));
        // Assigning state replaces the text handed to TexturedPass, so kUIState is repeated behind
        // the pass name.
        s.passes.back().state = std::string("      Name \"Default\"\n") + kUIState;
        s.passes.back().keyword = kUIAlphaClipKeyword;
        // Derived from the finished plain body, so the variant differs by the discard alone and
        // shares the vertex body and uniforms.
        s.passes.back().keywordFragmentBody = WithAlphaClip(s.passes.back().fragmentBody);
        sources.push_back(s);
    }
    {
        ShaderSource s{{"UI/DefaultETC1", nullptr, 0},
                       std::string(kUIProperties) + "    _AlphaTex (\"Sprite Alpha Texture\", 2D) = \"white\" {}\n",
                       kUITags,
                       {}};
        s.passes.push_back(TexturedPass(kUIState, "uniform lowp vec4 _Color;\n", "a_color * _Color",
                                        std::string(kUIFragmentUniforms) + "uniform lowp sampler2D _AlphaTex;\n",
                                        UIFragment(""), true));
        // The alpha comes from the separate alpha texture.
        PassSource& pass = s.passes.back();
        // pass refers to an element of s.passes, so no pass may be added to s while it is in use;
        // a push_back could move the elements.
        pass.state = std::string("      Name \"Default\"\n") + kUIState;
        // Replaces the body from UIFragment: rgb is read from _MainTex and alpha from the red
        // channel of _AlphaTex. The clipping lines repeat those of UIFragment, so a change to the
        // clipping has to be made in both places.
        pass.fragmentBody =
            "lowp vec4 color = (vec4(TEX2D(_MainTex, v_uv).rgb, TEX2D(_AlphaTex, v_uv).r) + _TextureSampleAdd) * v_color;\n"
            "highp vec2 inside = step(_ClipRect.xy, v_position.xy) * step(v_position.xy, _ClipRect.zw);\n"
            "color.a *= mix(1.0, inside.x * inside.y, _UseClipRect);\n"
            "FRAG_COLOR = color;\n";
        pass.keyword = kUIAlphaClipKeyword;
        // Has to come after the new fragmentBody is assigned. Taken earlier, the variant would
        // still use the alpha of _MainTex.
        pass.keywordFragmentBody = WithAlphaClip(pass.fragmentBody);
        sources.push_back(s);
    }
    // A plain lit-less standard material: albedo texture times _Color.
    {
        ShaderSource s{{"Standard", nullptr, 0},
                       "    _Color (\"Color\", Color) = (1,1,1,1)\n"
                       "    _MainTex (\"Albedo\", 2D) = \"white\" {}\n"
                       "    _Cutoff (\"Alpha Cutoff\", Range(0.0, 1.0)) = 0.5\n"
                       "    _Glossiness (\"Smoothness\", Range(0.0, 1.0)) = 0.5\n"
                       "    [Gamma] _Metallic (\"Metallic\", Range(0.0, 1.0)) = 0.0\n"
                       "    _EmissionColor (\"Color\", Color) = (0,0,0,1)\n",
                       "    Tags { \"RenderType\"=\"Opaque\" \"PerformanceChecks\"=\"False\" }\n    LOD 300\n",
                       {}};
        // The constant vec4(1.0) keeps mesh vertex colours out of the result. Emission is added
        // with an alpha of 0, so the output alpha stays the texture's alpha times that of _Color.
        s.passes.push_back(TexturedPass("      Name \"FORWARD\"\n      Tags { \"LightMode\"=\"ForwardBase\" }\n", "",
                                        "vec4(1.0)", "uniform lowp vec4 _Color;\nuniform lowp vec4 _EmissionColor;\n",
                                        "FRAG_COLOR = TEX2D(_MainTex, v_uv) * _Color + vec4(_EmissionColor.rgb, 0.0);\n",
                                        false));
        sources.push_back(s);
    }
    // Straight copies of a texture.
    {
        ShaderSource s{{"Hidden/BlitCopy", nullptr, 0}, "    _MainTex (\"Texture\", any) = \"\" {}\n",
                       "    ZTest Always Cull Off ZWrite Off\n", {}};
        // The uv still goes through _MainTex_ST, so the copy is one to one only with a scale of 1
        // and an offset of 0.
        s.passes.push_back(TexturedPass("", "", "vec4(1.0)", "", "FRAG_COLOR = TEX2D(_MainTex, v_uv);\n", false));
        sources.push_back(s);
    }
    // Whole-cube passes of reflection probes: a full-target quad whose
    // texture coordinate is the face's corner direction. The blend mixes two
    // cubes at _Level, the copy samples _MainTex at _Level (a level of detail
    // for the resample), the blur averages a 5 x 5 grid of directions around
    // the texel, _Radius texels of the target level wide, from level _Level.
    {
        const char* const cubeState = "    ZTest Always Cull Off ZWrite Off\n";
        // The direction is interpolated across the quad without being normalised, which is enough
        // for a plain cube lookup because only the direction counts there. The blur normalises it
        // first, since it adds offsets of a definite length.
        auto cubePass = [](const std::string& uniforms, const std::string& body) {
            PassSource pass;
            pass.varyings = {{"highp vec3", "v_dir"}};
            pass.vertexBody = std::string(kStandardVertex) + "v_dir = a_uv3;\n";
            pass.fragmentUniforms = uniforms;
            pass.fragmentBody = body;
            return pass;
        };
        ShaderSource blend{{"Hidden/CubeBlend", nullptr, 0},
                           "    _TexA (\"Cubemap\", Cube) = \"grey\" {}\n    _TexB (\"Cubemap\", Cube) = \"grey\" {}\n"
                           "    _value (\"Value\", Range(0, 1)) = 0.5\n",
                           cubeState,
                           {}};
        // Both cubes are read at the same level. A _value of 0 gives _TexA, 1 gives _TexB, and
        // 0.25 gives three quarters of the first and one quarter of the second.
        blend.passes.push_back(cubePass("uniform lowp samplerCube _TexA;\nuniform lowp samplerCube _TexB;\n"
                                        "uniform highp float _value;\nuniform highp float _Level;\n",
                                        "FRAG_COLOR = mix(TEXCUBELOD(_TexA, v_dir, _Level), TEXCUBELOD(_TexB, v_dir, _Level), "
                                        "_value);\n"));
        sources.push_back(blend);
        ShaderSource copy{{"Hidden/CubeCopy", nullptr, 0}, "    _MainTex (\"Main\", Cube) = \"\" {}\n", cubeState, {}};
        copy.passes.push_back(cubePass("uniform lowp samplerCube _MainTex;\nuniform highp float _Level;\n",
                                       "FRAG_COLOR = TEXCUBELOD(_MainTex, v_dir, _Level);\n"));
        sources.push_back(copy);
        ShaderSource blur{{"Hidden/CubeBlur", nullptr, 0}, "    _MainTex (\"Main\", Cube) = \"\" {}\n", cubeState, {}};
        // t and b are unit vectors perpendicular to n and to each other. The helper axis a changes
        // from y to x when n lies almost along y, because the cross product of parallel vectors is
        // zero and cannot be normalised. With _Texel 0.01, _Radius 2 and _Scale 1 the spread is
        // 0.02, so the outermost samples sit 0.04 away along t and b. The sum is mediump because
        // 25 samples can add up to 25, beyond the range lowp guarantees.
        blur.passes.push_back(cubePass(
            "uniform lowp samplerCube _MainTex;\nuniform highp float _Texel;\nuniform highp float _Scale;\n"
            "uniform highp float _Radius;\nuniform highp float _Level;\n",
            "highp vec3 n = normalize(v_dir);\n"
            "highp vec3 a = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);\n"
            "highp vec3 t = normalize(cross(a, n));\nhighp vec3 b = cross(n, t);\n"
            "highp float spread = _Texel * _Radius * _Scale;\n"
            "mediump vec4 sum = vec4(0.0);\n"
            "for (int i = -2; i <= 2; ++i)\n"
            "  for (int j = -2; j <= 2; ++j)\n"
            "    sum += TEXCUBELOD(_MainTex, n + (float(i) * t + float(j) * b) * spread, _Level);\n"
            "FRAG_COLOR = sum / 25.0;\n"));
        sources.push_back(blur);
        // The same for the flat textures of card probes: the texture
        // coordinate is the target's own, the blur's grid lies in its plane.
        auto cardPass = [](const std::string& uniforms, const std::string& body) {
            // Unlike TexturedPass this takes a_uv as it is, with no tiling and no vertex colour,
            // so _MainTex_ST has no effect on the card passes.
            PassSource pass;
            pass.varyings = {{"highp vec2", "v_uv"}};
            pass.vertexBody = std::string(kStandardVertex) + "v_uv = a_uv;\n";
            pass.fragmentUniforms = uniforms;
            pass.fragmentBody = body;
            return pass;
        };
        ShaderSource cardCopy{{"Hidden/CardCopy", nullptr, 0}, "    _MainTex (\"Main\", 2D) = \"\" {}\n", cubeState, {}};
        cardCopy.passes.push_back(cardPass("uniform lowp sampler2D _MainTex;\nuniform highp float _Level;\n",
                                           "FRAG_COLOR = TEX2DLOD(_MainTex, v_uv, _Level);\n"));
        sources.push_back(cardCopy);
        ShaderSource cardBlur{{"Hidden/CardBlur", nullptr, 0}, "    _MainTex (\"Main\", 2D) = \"\" {}\n", cubeState, {}};
        // The factor 0.5 accounts for the coordinates: a cube face spans -1 to 1, a texture only 0
        // to 1. With _Texel 0.01, _Radius 2 and _Scale 1 the spread is 0.01, half that of the cube
        // blur, and the outermost samples are 0.02 away on each axis.
        cardBlur.passes.push_back(cardPass(
            "uniform lowp sampler2D _MainTex;\nuniform highp float _Texel;\nuniform highp float _Scale;\n"
            "uniform highp float _Radius;\nuniform highp float _Level;\n",
            "highp float spread = _Texel * _Radius * _Scale * 0.5;\n"
            "mediump vec4 sum = vec4(0.0);\n"
            "for (int i = -2; i <= 2; ++i)\n"
            "  for (int j = -2; j <= 2; ++j)\n"
            "    sum += TEX2DLOD(_MainTex, v_uv + vec2(float(i), float(j)) * spread, _Level);\n"
            "FRAG_COLOR = sum / 25.0;\n"));
        sources.push_back(cardBlur);
    }
    // The GI debug overlays' materials, drawn over everything: a flat
    // colour; a texture shown decoded by its kind (RGBM times
    // _Decode_HDR.x, raised to _Decode_HDR.y, when x is positive; then to
    // gamma when _ConvertToLinearSpace is 1); a mesh's lightmap UVs placed
    // by the real-time lightmap scale and offset, as outlines.
    {
        const char* const overlayState = "    ZTest Always ZWrite Off Cull Off\n";
        ShaderSource color{{"Unlit/Color", nullptr, 0}, "    _Color (\"Main Color\", Color) = (1,1,1,1)\n", overlayState, {}};
        color.passes.push_back(SolidColorPass("", "_Color", "uniform lowp vec4 _Color;\n"));
        sources.push_back(color);
        ShaderSource view{{"Hidden/GIDebug/TextureUV", nullptr, 0},
                          "    _MainTex (\"Texture\", 2D) = \"white\" {}\n    _StaticUV1 (\"Static UV1\", Float) = 0\n"
                          "    _Decode_HDR (\"Decode HDR\", Vector) = (-1,1,0,0)\n"
                          "    _ConvertToLinearSpace (\"Convert\", Float) = 0\n",
                          overlayState,
                          {}};
        PassSource texture;
        texture.varyings = {{"highp vec2", "v_uv"}};
        texture.vertexBody = std::string(kStandardVertex) + "v_uv = a_uv;\n";
        texture.fragmentUniforms = "uniform lowp sampler2D _MainTex;\nuniform highp vec4 _Decode_HDR;\n"
                                   "uniform highp float _ConvertToLinearSpace;\n";
        // With _Decode_HDR (4, 2, 0, 0), a channel of 0.25 and an alpha of 0.5, the product is 0.5
        // and the decoded value 0.25. The property's default x of -1 shows the texel undecoded.
        // Both max calls are there because pow is undefined for a negative base. The exponent
        // 0.45454547 is 1 / 2.2, and output alpha is fixed at 1 so the texture's own alpha does
        // not show.
        texture.fragmentBody = "highp vec4 c = TEX2D(_MainTex, v_uv);\n"
                               "highp vec3 rgb = _Decode_HDR.x > 0.0 ? pow(max(_Decode_HDR.x * c.a * c.rgb, vec3(0.0)), "
                               "vec3(_Decode_HDR.y)) : c.rgb;\n"
                               "rgb = mix(rgb, pow(max(rgb, vec3(0.0)), vec3(0.45454547)), _ConvertToLinearSpace);\n"
                               "FRAG_COLOR = vec4(rgb, 1.0);\n";
        view.passes.push_back(texture);
        sources.push_back(view);
        ShaderSource charts{{"Hidden/GIDebug/UV1sAsPositions", nullptr, 0},
                            "    _Color (\"Color\", Color) = (1,1,1,1)\n    _StaticUV1 (\"Static UV1\", Float) = 0\n",
                            overlayState + std::string("    Blend SrcAlpha OneMinusSrcAlpha\n"),
                            {}};
        PassSource outline;
        outline.vertexUniforms = "uniform highp vec4 quarn_LightmapST;\nuniform highp vec4 quarn_DynamicLightmapST;\n"
                                 "uniform highp float _StaticUV1;\n";
        // Leaves out kStandardVertex because the position is made from the uv, not from
        // a_position. _StaticUV1 selects the transform: 0 takes quarn_DynamicLightmapST, 1 takes
        // quarn_LightmapST. With st (0.5, 0.5, 0.25, 0) the uv (1, 1) lands at (0.75, 0.5, 0)
        // before the matrix is applied.
        outline.vertexBody = "highp vec4 st = mix(quarn_DynamicLightmapST, quarn_LightmapST, _StaticUV1);\n"
                             "gl_Position = glstate_matrix_mvp * vec4(a_uv * st.xy + st.zw, 0.0, 1.0);\n";
        outline.fragmentUniforms = "uniform lowp vec4 _Color;\n";
        outline.fragmentBody = "FRAG_COLOR = _Color;\n";
        charts.passes.push_back(outline);
        sources.push_back(charts);
    }
    // Immediate-mode GUI textures: plain, clipped by the GUI clip texture,
    // blitted, and clipped text (the texture's alpha only).
    const char* const guiState = "    Tags { \"ForceSupported\"=\"True\" \"RenderType\"=\"Overlay\" }\n"
                                 "    Lighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off "
                                 "ZTest [quarn_GUIZTestMode]\n";
    const char* const guiProperties = "    _MainTex (\"Texture\", 2D) = \"white\" {}\n";
    const char* const clipUniforms = "uniform lowp sampler2D _GUIClipTexture;\nuniform highp mat4 quarn_GUIClipTextureMatrix;\n";
    // An expression without a semicolon, to be pasted into a larger statement. A pass that uses it
    // needs clipUniforms among its fragment uniforms and withPosition set, since it reads
    // v_position.
    const char* const clipAlpha = "TEX2D(_GUIClipTexture, (quarn_GUIClipTextureMatrix * v_position).xy).a";
    // The clip is looked up at the model-view position: text meshes are drawn
    // under a view translation and must be cut like the backgrounds.
    auto clipAtModelView = [](PassSource pass) {
        // The pass arrives by value, so the edits touch only this copy, which is returned.
        pass.vertexUniforms += "uniform highp mat4 glstate_matrix_modelview0;\n";
        const std::string local = "v_position = a_position;\n";
        // This text must match the line TexturedPass writes, character for character. If it is not
        // found, the vertex body stays as it was and v_position keeps the untransformed position.
        const size_t at = pass.vertexBody.find(local);
        if (at != std::string::npos)
            pass.vertexBody.replace(at, local.size(), "v_position = glstate_matrix_modelview0 * a_position;\n");
        return pass;
    };
    {
        ShaderSource s{{"Hidden/Internal-GUITexture", nullptr, 0}, guiProperties, guiState, {}};
        s.passes.push_back(TexturedPass("", "", "a_color", "", "FRAG_COLOR = TEX2D(_MainTex, v_uv) * v_color;\n", false));
        sources.push_back(s);
    }
    {
        ShaderSource s{{"Hidden/Internal-GUITextureClip", nullptr, 0}, guiProperties, guiState, {}};
        // The clip texture scales alpha only: where its alpha is 0 the blending in guiState leaves
        // the target unchanged, where it is 1 the image appears in full.
        s.passes.push_back(clipAtModelView(TexturedPass("", "", "a_color", clipUniforms,
                                                        std::string("lowp vec4 color = TEX2D(_MainTex, v_uv) * v_color;\ncolor.a *= ") +
                                                            clipAlpha + ";\nFRAG_COLOR = color;\n",
                                                        true)));
        sources.push_back(s);
    }
    {
        ShaderSource s{{"Hidden/Internal-GUITextureBlit", nullptr, 0}, guiProperties, guiState, {}};
        s.passes.push_back(TexturedPass("", "uniform lowp vec4 _Color;\n", "a_color * _Color", "",
                                        "FRAG_COLOR = TEX2D(_MainTex, v_uv) * v_color;\n", false));
        sources.push_back(s);
    }
    {
        ShaderSource s{{"Hidden/Internal-GUITextureClipText", nullptr, 0}, guiProperties, guiState, {}};
        // Three alphas are multiplied: a vertex alpha of 1, a glyph texel of 0.8 and a clip alpha
        // of 0.5 give 0.4. The colour of the font texture is not used.
        s.passes.push_back(clipAtModelView(TexturedPass("", "", "a_color", clipUniforms,
                                                        std::string("lowp vec4 color = v_color;\ncolor.a *= TEX2D(_MainTex, v_uv).a * ") +
                                                            clipAlpha + ";\nFRAG_COLOR = color;\n",
                                                        true)));
        sources.push_back(s);
    }
    return sources;
}

const std::vector<ShaderSource>& Sources()
{
    // Built once, on first use, and constant afterwards, so the pointers FindSource hands out stay
    // valid between calls.
    static const std::vector<ShaderSource> sources = MakeSources();
    return sources;
}

// Accepts either name, so "Hidden/InternalClear" and "Internal-Clear.shader" give the same entry.
// The comparison is exact and case-sensitive, the first match wins, and an unknown name gives
// null. fileName is tested for null first because comparing a string with a null pointer is
// undefined.
const ShaderSource* FindSource(const std::string& name)
{
    for (const ShaderSource& source : Sources())
    {
        if (name == source.info.shaderName || (source.info.fileName != nullptr && name == source.info.fileName))
            return &source;
    }
    return nullptr;
}
}  // namespace

const std::vector<BuiltinShaderInfo>& GetBuiltinShaders()
{
    // Copied out of the table once, in table order, so callers can hold on to the returned
    // reference.
    static const std::vector<BuiltinShaderInfo> infos = [] {
        std::vector<BuiltinShaderInfo> list;
        for (const ShaderSource& source : Sources())
            list.push_back(source.info);
        return list;
    }();
    return infos;
}

std::vector<std::string> GetBuiltinShaderPrograms(const std::string& name, bool es3)
{
    // Stays empty for an unknown name. Hidden/InternalClear yields eight texts, one per pass;
    // UI/Default yields two, the plain program and then its alpha-clip variant.
    std::vector<std::string> programs;
    if (const ShaderSource* source = FindSource(name))
    {
        for (const PassSource& pass : source->passes)
        {
            programs.push_back(MakeGlslProgram(pass, es3));
            if (pass.keyword.empty())
                continue;
            // The variant is a copy of the pass with another fragment body; varyings, uniforms and
            // vertex body are the same, so the keyword body can only use what the pass already
            // declares.
            PassSource variant = pass;
            variant.fragmentBody = pass.keywordFragmentBody;
            programs.push_back(MakeGlslProgram(variant, es3));
        }
    }
    return programs;
}

// On false, out is left untouched.
bool MakeBuiltinShader(const std::string& name, ShaderAssetDesc& out)
{
    const ShaderSource* source = FindSource(name);
    if (source == nullptr)
        return false;
    // The second argument is the file name where there is one, otherwise the shader name:
    // "Internal-Clear.shader" for Hidden/InternalClear, "Standard" for Standard.
    out = MakeGlslShaderAsset(ToGlsl(*source),
                              source->info.fileName != nullptr ? source->info.fileName : source->info.shaderName);
    return true;
}

void AddDefaultResourceShaders(SerializedFileBuilder& builder)
{
    for (const ShaderSource& source : Sources())
    {
        // Shaders without a file name all carry identifier 0, so they have no place of their own
        // in this file.
        if (source.info.fileName == nullptr)
            continue;
        ShaderAssetDesc desc;
        // The result needs no check, because the name comes from the very table that is searched.
        MakeBuiltinShader(source.info.fileName, desc);
        AddShaderAsset(builder, source.info.localIdentifier, desc);
    }
}

bool WriteDefaultResourcesFile(const std::string& path)
{
    // Everything is gathered in the builder first and written by the last call, whose result is
    // returned. Shaders are added before meshes.
    SerializedFileBuilder builder;
    AddDefaultResourceShaders(builder);
    AddLightVolumeMeshes(builder);
    return builder.WriteToFile(path);
}
