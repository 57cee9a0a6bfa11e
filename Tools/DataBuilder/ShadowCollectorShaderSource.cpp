/*
 * Assembles the collector's GLSL as strings; nothing is compiled or drawn here. Both subshaders
 * get their pass from CollectorPass and differ only in their tag and the filter snippet between
 * the shared start and end. The start leaves `p`, `reference` and `covered` for the snippet, which
 * must declare `lit`, and the end turns `lit` and `covered` into the output colour.
 */
#include "Tools/DataBuilder/ShadowCollectorShaderSource.h"

#include <string>

// The header's extern declaration gives this constant external linkage; without it a const pointer
// at namespace scope would be local to this source file.
const char* const kShadowCollectorShaderName = "Hidden/Internal-ScreenSpaceShadows";

namespace
{
// Both branches define SHADOW_LIT to take a vec3 of map position and reference depth, so filters
// need no version test. In the fallback a stored depth of 0.4 gives 0 for reference 0.5 and 1 for
// reference 0.3. The fallback's zero SHADOW_TEXEL puts all samples of a filter at the same place.
const char* const kCollectorFragmentUniforms =
    "uniform highp sampler2D _CameraDepthTexture;\n"
    // Shadow maps are compared on sampling where the device has shadow
    // samplers (OpenGL ES 3), else their depth is read and compared here.
    "#if __VERSION__ >= 300\n"
    "uniform highp sampler2DShadow _ShadowMapTexture;\n"
    "#define SHADOW_LIT(p) texture(_ShadowMapTexture, p)\n"
    "#define SHADOW_TEXEL (1.0 / vec2(textureSize(_ShadowMapTexture, 0)))\n"
    "#else\n"
    "uniform highp sampler2D _ShadowMapTexture;\n"
    "#define SHADOW_LIT(p) (TEX2D(_ShadowMapTexture, p.xy).r < p.z ? 0.0 : 1.0)\n"
    "#define SHADOW_TEXEL vec2(0.0)\n"
    "#endif\n"
    "uniform highp vec4 _ZBufferParams;\n"
    "uniform highp vec4 _ProjectionParams;\n"
    "uniform highp vec4 quarn_OrthoParams;\n"
    "uniform highp mat4 quarn_CameraToWorld;\n"
    "uniform highp mat4 quarn_WorldToShadow0;\n"
    "uniform highp mat4 quarn_WorldToShadow1;\n"
    "uniform highp mat4 quarn_WorldToShadow2;\n"
    "uniform highp mat4 quarn_WorldToShadow3;\n"
    "uniform highp vec4 quarn_ShadowSplitSpheres0;\n"
    "uniform highp vec4 quarn_ShadowSplitSpheres1;\n"
    "uniform highp vec4 quarn_ShadowSplitSpheres2;\n"
    "uniform highp vec4 quarn_ShadowSplitSpheres3;\n"
    "uniform highp vec4 quarn_ShadowSplitSqRadii;\n"
    "uniform mediump vec4 _LightShadowData;\n";

// Up to `p` (the pixel's position in the chosen cascade, `covered` false
// where no cascade holds it); the filters follow.
const char* const kCollectorStart =
    "highp float depth = TEX2D(_CameraDepthTexture, v_uv).r;\n"
    "highp vec3 local;\n"
    "if (quarn_OrthoParams.w > 0.5)\n"
    "    local = vec3(v_ray.xy, mix(_ProjectionParams.y, _ProjectionParams.z, depth));\n"
    "else\n"
    "{\n"
    "    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);\n"
    "    local = vec3(v_ray.xy / v_ray.z * eye, eye);\n"
    "}\n"
    "highp vec4 world = quarn_CameraToWorld * vec4(local, 1.0);\n"
    "highp vec3 w = world.xyz / world.w;\n"
    "highp vec3 d0 = w - quarn_ShadowSplitSpheres0.xyz;\n"
    "highp vec3 d1 = w - quarn_ShadowSplitSpheres1.xyz;\n"
    "highp vec3 d2 = w - quarn_ShadowSplitSpheres2.xyz;\n"
    "highp vec3 d3 = w - quarn_ShadowSplitSpheres3.xyz;\n"
    "bvec4 inside = lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), quarn_ShadowSplitSqRadii);\n"
    "bool covered = true;\n"
    "highp vec4 s;\n"
    "if (inside.x || quarn_ShadowSplitSqRadii.y <= 0.0)\n"
    "    s = quarn_WorldToShadow0 * vec4(w, 1.0);\n"
    "else if (inside.y)\n"
    "    s = quarn_WorldToShadow1 * vec4(w, 1.0);\n"
    "else if (inside.z)\n"
    "    s = quarn_WorldToShadow2 * vec4(w, 1.0);\n"
    "else if (inside.w)\n"
    "    s = quarn_WorldToShadow3 * vec4(w, 1.0);\n"
    "else\n"
    "{\n"
    "    s = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "    covered = false;\n"
    "}\n"
    "highp vec3 p = s.xyz / s.w;\n"
    "covered = covered && all(greaterThanEqual(p.xy, vec2(0.0))) && all(lessThanEqual(p.xy, vec2(1.0)));\n"
    // A pixel beyond the map's far plane is behind whatever the map holds.
    "highp float reference = min(p.z - 0.005, 0.9999);\n";

// `covered` is tested only here, so the filter also runs for uncovered pixels and its result is
// dropped. With _LightShadowData.x at 0.3, `lit` 0 gives 0.3, `lit` 0.4 gives 0.3 + 0.7 * 0.4 =
// 0.58, and `lit` 1 gives 1.
const char* const kCollectorEnd = "mediump float shadow = covered ? mix(_LightShadowData.x, 1.0, lit) : 1.0;\n"
                                  "FRAG_COLOR = vec4(shadow);\n";

// The filter is pasted into the same scope as the start, so it can use that text's locals but must
// not declare their names again, such as `s`, `w` or `d0`.
GlslPassSource CollectorPass(const std::string& filter)
{
    GlslPassSource pass;
    // The quad has to reach every pixel whatever depth is already there, and must leave that depth
    // unchanged.
    pass.state = "      ZWrite Off ZTest Always Cull Off\n";
    // These names must match the ones kCollectorStart reads.
    pass.varyings = {{"highp vec2", "v_uv"}, {"highp vec3", "v_ray"}};
    // The ray is passed on without normalizing: the perspective path divides by its z, so a ray of
    // (2, 1, 4) at eye depth 10 gives (5, 2.5, 10), while the orthographic path needs x and y at
    // full length.
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                      "v_uv = a_uv;\n"
                      "v_ray = a_normal;\n";
    pass.fragmentUniforms = kCollectorFragmentUniforms;
    pass.fragmentBody = std::string(kCollectorStart) + filter + kCollectorEnd;
    return pass;
}
}  // namespace

GlslShaderSource MakeShadowCollectorShaderSource()
{
    GlslShaderSource s;
    s.name = kShadowCollectorShaderName;
    // The first subshader lives in the source object itself; further ones go into moreSubShaders.
    s.subShaderState = "    Tags { \"ShadowmapFilter\"=\"HardShadow\" }\n";
    s.passes.push_back(CollectorPass("mediump float lit = SHADOW_LIT(vec3(p.xy, reference));\n"));
    GlslSubShaderSource soft;
    soft.state = "    Tags { \"ShadowmapFilter\"=\"PCF_5x5\" }\n";
    // Both loops run from -2 to 2, giving 25 samples, so the divisor must change with the bounds.
    // The bounds are constants, the loop form GLSL ES 1.00 guarantees. With a zero texel size the
    // 25 equal results average to a single comparison.
    soft.passes.push_back(CollectorPass("highp vec2 texel = SHADOW_TEXEL;\n"
                                        "mediump float lit = 0.0;\n"
                                        "for (int y = -2; y <= 2; ++y)\n"
                                        "    for (int x = -2; x <= 2; ++x)\n"
                                        "        lit += SHADOW_LIT(vec3(p.xy + vec2(float(x), float(y)) * texel, reference));\n"
                                        "lit /= 25.0;\n"));
    // push_back stores a copy, so `soft` must be complete by now.
    s.moreSubShaders.push_back(soft);
    return s;
}
