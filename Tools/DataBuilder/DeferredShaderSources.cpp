/*
 * Builds the text of the deferred and pre-pass shaders by joining GLSL snippets into pass
 * descriptions that are returned by value. The shared vertex body gives a pixel its clip position
 * and a camera ray; a fragment start turns these and the depth texture into a world position and a
 * normal, a body computes the light c, and an end line writes it. The pieces share GLSL locals
 * such as uv, world, n and c, so they must be joined in that order. A pass's number is its place
 * in the order of pushing.
 */
#include "Tools/DataBuilder/DeferredShaderSources.h"

// Constants at namespace scope have internal linkage by default; the extern declarations in the
// header, included above, are what lets other source files link to these.
const char* const kDeferredShadingShaderName = "Hidden/Internal-DeferredShading";
const char* const kStencilWriteShaderName = "Hidden/Internal-StencilWrite";
const char* const kCombineDepthNormalsShaderName = "Hidden/Internal-CombineDepthNormals";
const char* const kLegacyDeferredShaderName = "Hidden/Internal-PrePassLighting";
const char* const kDeferredReflectionsShaderName = "Hidden/Internal-DeferredReflections";

namespace
{
// The world position of the pixel: the camera-space ray at the pixel (a
// quad's normal, else the volume's view position with z towards the
// camera's front) scaled to the depth texture's distance.
const char* const kLightVertexUniforms = "uniform highp mat4 glstate_matrix_modelview0;\n"
                                         "uniform highp float _LightAsQuad;\n";
// The clip position is passed on undivided, because dividing by w before interpolation would bend
// it across a triangle; the fragment code divides instead. _LightAsQuad picks the ray: at 0 a view
// position (2, 1, -4) becomes the ray (2, 1, 4), at 1 the quad's normal is taken as it is.
const char* const kLightVertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                                     "v_screen = gl_Position;\n"
                                     "highp vec3 view = (glstate_matrix_modelview0 * a_position).xyz;\n"
                                     "v_ray = mix(vec3(view.xy, -view.z), a_normal, _LightAsQuad);\n";
// With SHADOWS_SCREEN the shadow texture is a plain sampler and SHADOW_LIT is not defined, so a
// body for that keyword has to read the mask itself. _SrcBlend is a uniform here as well as a
// blend factor, since the end line reads it to choose its encoding.
const char* const kLightFragmentUniforms = "uniform highp sampler2D _CameraDepthTexture;\n"
                                           "uniform lowp sampler2D _CameraGBufferTexture0;\n"
                                           "uniform mediump sampler2D _CameraGBufferTexture2;\n"
                                           // Shadow maps are depth textures compared on
                                           // sampling where the device has shadow samplers
                                           // (OpenGL ES 3), else their depth is read.
                                           // Or the screen-space mask of a directional
                                           // light's cascades (SHADOWS_SCREEN).
                                           "#if defined(SHADOWS_SCREEN)\n"
                                           "uniform mediump sampler2D _ShadowMapTexture;\n"
                                           "#elif __VERSION__ >= 300\n"
                                           "uniform highp sampler2DShadow _ShadowMapTexture;\n"
                                           "#define SHADOW_LIT(p) texture(_ShadowMapTexture, p)\n"
                                           "#else\n"
                                           "uniform highp sampler2D _ShadowMapTexture;\n"
                                           "#define SHADOW_LIT(p) (TEX2D(_ShadowMapTexture, p.xy).r < p.z ? 0.0 : 1.0)\n"
                                           "#endif\n"
                                           "uniform highp vec4 _ZBufferParams;\n"
                                           "uniform highp mat4 quarn_CameraToWorld;\n"
                                           "uniform highp mat4 quarn_WorldToShadow0;\n"
                                           "uniform highp vec4 _LightPos;\n"
                                           "uniform mediump vec4 _LightDir;\n"
                                           "uniform mediump vec4 _LightColor;\n"
                                           "uniform mediump vec4 _LightShadowData;\n"
                                           "uniform mediump float _SrcBlend;\n";
// Dividing the ray by its z before scaling means its length does not matter, so quads and volumes
// share this code. A ray (2, 1, 4) at eye depth 8 gives local (4, 2, 8), with z positive in front
// of the camera, as quarn_CameraToWorld has to expect. The normal is stored in 0-1 and is
// stretched back, so 0.5 reads as 0. The bodies that follow use uv, world, albedo and n.
const char* const kLightFragmentStart =
    "highp vec2 uv = v_screen.xy / v_screen.w * 0.5 + 0.5;\n"
    "highp float depth = TEX2D(_CameraDepthTexture, uv).r;\n"
    "highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);\n"
    "highp vec3 local = vec3(v_ray.xy / v_ray.z * eye, eye);\n"
    "highp vec3 world = (quarn_CameraToWorld * vec4(local, 1.0)).xyz;\n"
    "mediump vec3 albedo = TEX2D(_CameraGBufferTexture0, uv).rgb;\n"
    "mediump vec3 n = normalize(TEX2D(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);\n";
// The light pre-pass: the pixel's world position as above, its normal from
// the normals pass.
const char* const kPrepassLightFragmentUniforms = "uniform highp sampler2D _CameraDepthTexture;\n"
                                                  "uniform mediump sampler2D _CameraNormalsTexture;\n"
                                                  "#if defined(SHADOWS_SCREEN)\n"
                                                  "uniform mediump sampler2D _ShadowMapTexture;\n"
                                                  "#elif __VERSION__ >= 300\n"
                                                  "uniform highp sampler2DShadow _ShadowMapTexture;\n"
                                                  "#define SHADOW_LIT(p) texture(_ShadowMapTexture, p)\n"
                                                  "#else\n"
                                                  "uniform highp sampler2D _ShadowMapTexture;\n"
                                                  "#define SHADOW_LIT(p) (TEX2D(_ShadowMapTexture, p.xy).r < p.z ? 0.0 : 1.0)\n"
                                                  "#endif\n"
                                                  "uniform highp vec4 _ZBufferParams;\n"
                                                  "uniform highp mat4 quarn_CameraToWorld;\n"
                                                  "uniform highp mat4 quarn_WorldToShadow0;\n"
                                                  "uniform highp vec4 _LightPos;\n"
                                                  "uniform mediump vec4 _LightDir;\n"
                                                  "uniform mediump vec4 _LightColor;\n"
                                                  "uniform mediump vec4 _LightShadowData;\n";
// Declares no albedo: the bodies joined to it yield light alone, and the PrePassFinal pass
// multiplies the surface's colour in later. The position arithmetic repeats kLightFragmentStart,
// so a change to the depth or ray convention belongs in both.
const char* const kPrepassLightFragmentStart =
    "highp vec2 uv = v_screen.xy / v_screen.w * 0.5 + 0.5;\n"
    "highp float depth = TEX2D(_CameraDepthTexture, uv).r;\n"
    "highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);\n"
    "highp vec3 local = vec3(v_ray.xy / v_ray.z * eye, eye);\n"
    "highp vec3 world = (quarn_CameraToWorld * vec4(local, 1.0)).xyz;\n"
    "mediump vec3 n = normalize(TEX2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);\n";
// Low dynamic range (DstColor blending) keeps exp2(-light).
const char* const kLightFragmentEnd = "FRAG_COLOR = _SrcBlend > 1.5 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);\n";
}  // namespace

// Pass 0 has three fragment bodies, chosen by keyword: none for point and spot lights, DIRECTIONAL
// with a shadow map, and DIRECTIONAL with SHADOWS_SCREEN. All three end in the same line, so they
// write the same encoding. Pass 1 reads the accumulated result back through _LightBuffer.
GlslShaderSource MakeDeferredShadingShaderSource()
{
    GlslShaderSource s;
    s.name = kDeferredShadingShaderName;
    // The blend factors are properties so that one pass serves both ranges. At the default
    // _SrcBlend of 1 the end line writes the light itself; above 1.5 it writes exp2(-light), so
    // the factors and the encoding have to change together.
    s.properties = "    _LightTextureB0 (\"\", 2D) = \"\" {}\n"
                   "    _SrcBlend (\"\", Float) = 1\n"
                   "    _DstBlend (\"\", Float) = 1\n";
    // The fall-off reaches 0 where distanceSq * _LightPos.w is 1, so w acts as one over the
    // squared range. With range 10, w is 0.01: a pixel 5 away gets 1 - 25 * 0.01 = 0.75, and one
    // 10 or more away gets 0. The max under inversesqrt avoids a division by zero for a pixel at
    // the light's own position.
    GlslPassSource light;
    light.state = "      ZWrite Off\n      Blend [_SrcBlend] [_DstBlend]\n";
    light.varyings = {{"highp vec4", "v_screen"}, {"highp vec3", "v_ray"}};
    light.vertexUniforms = kLightVertexUniforms;
    light.vertexBody = kLightVertexBody;
    light.fragmentUniforms = kLightFragmentUniforms;
    // Point and spot lights: the light's direction from the pixel, fading
    // to 0 at the range.
    light.fragmentBody = std::string(kLightFragmentStart) +
                         "highp vec3 toLight = _LightPos.xyz - world;\n"
                         "highp float distanceSq = dot(toLight, toLight);\n"
                         "mediump float fade = clamp(1.0 - distanceSq * _LightPos.w, 0.0, 1.0);\n"
                         "mediump vec3 l = toLight * inversesqrt(max(distanceSq, 0.000001));\n"
                         "mediump vec3 c = albedo * _LightColor.rgb * max(0.0, dot(n, l)) * fade;\n" +
                         kLightFragmentEnd;
    // Directional lights: towards the light, darkened by its strength where
    // the shadow map holds something nearer the light (a light drawn without
    // a shadow map has _LightShadowData.x 1: nothing is darkened).
    light.keyword = "DIRECTIONAL";
    // The 0.005 taken off the depth keeps a surface from shadowing itself through rounding. At p.z
    // 0.6 the reference is 0.595: a stored 0.597 is the surface itself and stays lit, a stored 0.4
    // is an occluder and gives _LightShadowData.x, say 0.3. The cap of 0.9999 keeps the reference
    // below a stored depth of 1, so texels where nothing was drawn count as lit. The || binds
    // tighter than the ?:, so either condition alone yields 1.
    light.keywordFragmentBody = std::string(kLightFragmentStart) +
                                "highp vec4 shadowPosition = quarn_WorldToShadow0 * vec4(world, 1.0);\n"
                                "highp vec3 p = shadowPosition.xyz / shadowPosition.w;\n"
                                // Outside the map nothing casts; a pixel beyond the
                                // map's far plane is behind whatever the map holds.
                                "bool outside = any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0)));\n"
                                "highp float reference = min(p.z - 0.005, 0.9999);\n"
                                "mediump float shadow = _LightShadowData.x > 0.999 || outside ? 1.0 : "
                                "mix(_LightShadowData.x, 1.0, SHADOW_LIT(vec3(p.xy, reference)));\n"
                                "mediump vec3 c = albedo * _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz)) * shadow;\n" +
                                kLightFragmentEnd;
    // Cascaded directional shadows: the screen-space mask holds the shadow
    // term at the pixel.
    light.variants.push_back({{"DIRECTIONAL", "SHADOWS_SCREEN"},
                              std::string(kLightFragmentStart) +
                                  "mediump float shadow = TEX2D(_ShadowMapTexture, uv).r;\n"
                                  "mediump vec3 c = albedo * _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz)) * "
                                  "shadow;\n" +
                                  kLightFragmentEnd});
    // Pushing copies the pass, so later changes to light would not reach the shader. It has to
    // come before compose to be pass 0.
    s.passes.push_back(light);

    // Low dynamic range lights multiply, so their exponents add up: lights of 1 and 2 leave 0.5 *
    // 0.25 = 0.125 in the buffer, and -log2 gives 3 back. The floor of 0.0002 keeps log2 away from
    // 0 and limits the result to about 12.3.
    GlslPassSource compose;
    // Coverage is written as the alpha, so where it is 0 this blend leaves the camera's target as
    // it was, background included.
    compose.state = "      ZTest Always Cull Off ZWrite Off\n      Blend SrcAlpha OneMinusSrcAlpha\n";
    compose.varyings = {{"highp vec2", "v_uv"}};
    compose.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_uv = a_uv;\n";
    compose.fragmentUniforms = "uniform mediump sampler2D _LightBuffer;\n"
                             "uniform lowp sampler2D _CameraGBufferTexture0;\n";
    // Only covered pixels (coverage in target 0's alpha) take the light.
    compose.fragmentBody = "mediump vec3 light = TEX2D(_LightBuffer, v_uv).rgb;\n"
                         "lowp float covered = TEX2D(_CameraGBufferTexture0, v_uv).a;\n"
                         "FRAG_COLOR = vec4(-log2(max(light, vec3(0.0002))), covered);\n";
    s.passes.push_back(compose);
    return s;
}

// The three light bodies are built once without an output line; the loop then makes two passes
// from them that differ only in blend state and encoding.
GlslShaderSource MakeLegacyDeferredShaderSource()
{
    GlslShaderSource s;
    s.name = kLegacyDeferredShaderName;
    s.properties = "    _LightTextureB0 (\"\", 2D) = \"\" {}\n";
    // The light of one light at the pixel, without the surface's colour:
    // point and spot lights fade to 0 at their range; directional lights
    // are darkened by their strength where the shadow map holds something
    // nearer the light.
    const std::string point = std::string(kPrepassLightFragmentStart) +
                              "highp vec3 toLight = _LightPos.xyz - world;\n"
                              "highp float distanceSq = dot(toLight, toLight);\n"
                              "mediump float fade = clamp(1.0 - distanceSq * _LightPos.w, 0.0, 1.0);\n"
                              "mediump vec3 l = toLight * inversesqrt(max(distanceSq, 0.000001));\n"
                              "mediump vec3 c = _LightColor.rgb * max(0.0, dot(n, l)) * fade;\n";
    // Same bias, cap and strength rules as the directional body of the deferred shading shader,
    // but without albedo. The two texts are separate copies and have to be kept in step.
    const std::string directional =
        std::string(kPrepassLightFragmentStart) +
        "highp vec4 shadowPosition = quarn_WorldToShadow0 * vec4(world, 1.0);\n"
        "highp vec3 p = shadowPosition.xyz / shadowPosition.w;\n"
        "bool outside = any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0)));\n"
        "highp float reference = min(p.z - 0.005, 0.9999);\n"
        "mediump float shadow = _LightShadowData.x > 0.999 || outside ? 1.0 : "
        "mix(_LightShadowData.x, 1.0, SHADOW_LIT(vec3(p.xy, reference)));\n"
        "mediump vec3 c = _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz)) * shadow;\n";
    // With cascaded shadows, the screen-space mask's shadow term.
    const std::string masked = std::string(kPrepassLightFragmentStart) +
                               "mediump float shadow = TEX2D(_ShadowMapTexture, uv).r;\n"
                               "mediump vec3 c = _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz)) * shadow;\n";
    // Pass 0, low dynamic range: the buffer (cleared to 1) multiplies
    // exp2(-light) in. Pass 1, high dynamic range: the light is added.
    const char* const states[2] = {"      ZWrite Off\n      Blend DstColor Zero\n", "      ZWrite Off\n      Blend One One\n"};
    // Each entry pairs with the blend state of the same index. Two lights of 1 write 0.5 each in
    // pass 0 and leave 0.25, which is exp2(-2); in pass 1 they add up to 2. The range is fixed by
    // the pass, so no _SrcBlend uniform is needed here.
    const char* const ends[2] = {"FRAG_COLOR = vec4(exp2(-c), 1.0);\n", "FRAG_COLOR = vec4(c, 1.0);\n"};
    for (int i = 0; i < 2; ++i)
    {
        // Declared inside the loop so that variants starts empty; a pass kept across iterations
        // would carry the first pass's masked variant into the second.
        GlslPassSource light;
        light.state = states[i];
        light.varyings = {{"highp vec4", "v_screen"}, {"highp vec3", "v_ray"}};
        light.vertexUniforms = kLightVertexUniforms;
        light.vertexBody = kLightVertexBody;
        light.fragmentUniforms = kPrepassLightFragmentUniforms;
        light.fragmentBody = point + ends[i];
        light.keyword = "DIRECTIONAL";
        light.keywordFragmentBody = directional + ends[i];
        // Both keywords are listed because the mask variant is still a directional light;
        // SHADOWS_SCREEN also switches the uniform block to the plain sampler that this body
        // reads.
        light.variants.push_back({{"DIRECTIONAL", "SHADOWS_SCREEN"}, masked + ends[i]});
        s.passes.push_back(light);
    }
    return s;
}

// Pass 0 gathers reflections and pass 1 applies them to the lighting target, reading them from
// _CameraReflectionsTexture. Both take their blend factors from the same two properties, so these
// have to be set for the pass being drawn.
GlslShaderSource MakeDeferredReflectionsShaderSource()
{
    GlslShaderSource s;
    s.name = kDeferredReflectionsShaderName;
    // One and Zero by default: a draw that sets nothing replaces the target's contents.
    s.properties = "    _SrcBlend (\"\", Float) = 1\n"
                   "    _DstBlend (\"\", Float) = 0\n";
    s.subShaderState = "    ZTest Always Cull Off ZWrite Off\n";
    // Pass 0: the reflection of one cube at each pixel, the view ray from the
    // camera mirrored about the G-buffer's normal at the world position the
    // depth gives (box-projected when the probe's position has w 1); alpha
    // is the cube's weight (the box's min w) inside its box, 0 outside.
    GlslPassSource reflection;
    reflection.state = "      Blend [_SrcBlend] [_DstBlend]\n";
    reflection.varyings = {{"highp vec4", "v_screen"}, {"highp vec3", "v_ray"}};
    reflection.vertexUniforms = kLightVertexUniforms;
    reflection.vertexBody = kLightVertexBody;
    reflection.fragmentUniforms = "uniform highp sampler2D _CameraDepthTexture;\n"
                                  "uniform mediump sampler2D _CameraGBufferTexture2;\n"
                                  "uniform mediump samplerCube quarn_SpecCube0;\n"
                                  "uniform mediump vec4 quarn_SpecCube0_HDR;\n"
                                  "uniform highp vec4 quarn_SpecCube0_BoxMin;\n"
                                  "uniform highp vec4 quarn_SpecCube0_BoxMax;\n"
                                  "uniform highp vec4 quarn_SpecCube0_ProbePosition;\n"
                                  "uniform highp vec4 _ZBufferParams;\n"
                                  "uniform highp mat4 quarn_CameraToWorld;\n";
    // Box projection finds where the reflected ray leaves the box and looks the cube up from the
    // probe towards that point. step picks the wall ahead on each axis and the smallest reach is
    // the first one hit. In a box from -5 to 5, from (1, 0, 0) along (0.6, 0.8, 0), the reaches
    // are 6.67, 6.25 and 500000, so the hit is (4.75, 5, 0). The last reach comes from safe, which
    // replaces components near 0 by a tiny value of matching sign to avoid dividing by zero.
    // Column 3 of quarn_CameraToWorld is the camera's position.
    reflection.fragmentBody =
        "highp vec2 uv = v_screen.xy / v_screen.w * 0.5 + 0.5;\n"
        "highp float depth = TEX2D(_CameraDepthTexture, uv).r;\n"
        "highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);\n"
        "highp vec3 local = vec3(v_ray.xy / v_ray.z * eye, eye);\n"
        "highp vec3 world = (quarn_CameraToWorld * vec4(local, 1.0)).xyz;\n"
        "mediump vec3 n = normalize(TEX2D(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);\n"
        "highp vec3 r = reflect(normalize(world - quarn_CameraToWorld[3].xyz), n);\n"
        "if (quarn_SpecCube0_ProbePosition.w > 0.0)\n"
        "{\n"
        "    highp vec3 side = mix(quarn_SpecCube0_BoxMin.xyz, quarn_SpecCube0_BoxMax.xyz, step(0.0, r));\n"
        "    highp vec3 safe = mix(vec3(-0.00001), vec3(0.00001), step(0.0, r));\n"
        "    highp vec3 reach = (side - world) / mix(safe, r, vec3(greaterThan(abs(r), vec3(0.00001))));\n"
        "    r = world + r * min(min(reach.x, reach.y), reach.z) - quarn_SpecCube0_ProbePosition.xyz;\n"
        "}\n"
        "mediump vec3 c = TEXCUBELOD(quarn_SpecCube0, r, 0.0).rgb * quarn_SpecCube0_HDR.x;\n"
        "bool inside = all(greaterThanEqual(world, quarn_SpecCube0_BoxMin.xyz)) &&\n"
        "              all(lessThanEqual(world, quarn_SpecCube0_BoxMax.xyz));\n"
        "FRAG_COLOR = vec4(c, inside ? quarn_SpecCube0_BoxMin.w : 0.0);\n";
    s.passes.push_back(reflection);
    // Pass 1: the reflection times the surface's specular colour (target 1)
    // into the lighting target, as exp2(-reflection) under the low dynamic
    // range's (DstColor, Zero).
    GlslPassSource combine;
    combine.state = "      Blend [_SrcBlend] [_DstBlend]\n";
    // v_ray stays in the list although this fragment body does not read it, because the shared
    // vertex body assigns it.
    combine.varyings = {{"highp vec4", "v_screen"}, {"highp vec3", "v_ray"}};
    combine.vertexUniforms = kLightVertexUniforms;
    combine.vertexBody = kLightVertexBody;
    combine.fragmentUniforms = "uniform mediump sampler2D _CameraReflectionsTexture;\n"
                               "uniform lowp sampler2D _CameraGBufferTexture1;\n"
                               "uniform mediump float _SrcBlend;\n";
    // Needs just the screen position, so it computes uv itself instead of using a fragment start.
    // The std::string around the end line is required: C++ cannot add a literal and a const char
    // pointer.
    combine.fragmentBody = "highp vec2 uv = v_screen.xy / v_screen.w * 0.5 + 0.5;\n"
                           "mediump vec3 c = TEX2D(_CameraReflectionsTexture, uv).rgb * "
                           "TEX2D(_CameraGBufferTexture1, uv).rgb;\n" +
                           std::string(kLightFragmentEnd);
    s.passes.push_back(combine);
    return s;
}

// With colour masked and depth writes off, a draw can change nothing but the stencil. Cull Off
// rasterises back faces too, so a volume still covers pixels when the camera is inside it. The
// fragment colour is a placeholder that the mask discards.
GlslShaderSource MakeStencilWriteShaderSource()
{
    GlslShaderSource s;
    s.name = kStencilWriteShaderName;
    s.subShaderState = "    ZWrite Off ColorMask 0 Cull Off\n";
    GlslPassSource pass;
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n";
    pass.fragmentBody = "FRAG_COLOR = vec4(0.0);\n";
    s.passes.push_back(pass);
    return s;
}

// Repacks the G-buffer's world normal and the depth texture into one four-channel target. z is
// negated after the move to camera space, so a normal facing the camera has z 1; the projection
// then gives (0, 0), stored as (0.5, 0.5).
GlslShaderSource MakeCombineDepthNormalsShaderSource()
{
    GlslShaderSource s;
    s.name = kCombineDepthNormalsShaderName;
    s.subShaderState = "    ZTest Always Cull Off ZWrite Off\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_uv = a_uv;\n";
    // _ZBufferParams.x and y give depth as a fraction of the far plane, where the light passes use
    // z and w for eye distance. A depth of 0.5 becomes fract(0.5, 127.5) = (0.5, 0.5); taking 0.5
    // / 255 off the first leaves 127 / 255, which a byte holds exactly, and x + y / 255 restores
    // 0.5. The clamp to 0.999 matters because fract(1.0) is 0, which would turn the far plane into
    // the nearest depth.
    pass.fragmentUniforms = "uniform highp sampler2D _CameraDepthTexture;\n"
                            "uniform mediump sampler2D _CameraGBufferTexture2;\n"
                            "uniform highp vec4 _ZBufferParams;\n"
                            "uniform highp mat4 quarn_WorldToCamera;\n";
    // The view-space normal (stereographic, in x and y) and the linear depth
    // over the far plane (two bytes, in z and w); nothing covered: far.
    pass.fragmentBody = "highp vec3 world = TEX2D(_CameraGBufferTexture2, v_uv).rgb * 2.0 - 1.0;\n"
                        "highp vec3 local = mat3(quarn_WorldToCamera) * world;\n"
                        "highp vec3 n = normalize(vec3(local.xy, -local.z));\n"
                        "highp float depth = 1.0 / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, v_uv).r + "
                        "_ZBufferParams.y);\n"
                        "highp vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;\n"
                        "highp vec2 encoded = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.999));\n"
                        "encoded.x -= encoded.y / 255.0;\n"
                        "FRAG_COLOR = vec4(normal, encoded);\n";
    s.passes.push_back(pass);
    return s;
}

// Returns a single pass, not a shader, for a lit shader to add to its own. It fills all four
// G-buffer targets in one draw, and the light passes later read its normal and albedo.
GlslPassSource MakeDiffuseDeferredPassSource()
{
    GlslPassSource pass;
    pass.state = "      Name \"DEFERRED\"\n      Tags { \"LightMode\"=\"Deferred\" }\n";
    pass.varyings = {{"highp vec3", "v_normal"}, {"mediump vec3", "v_ambient"}};
    // The inverse transpose keeps normals perpendicular to the surface under uneven scaling;
    // quarn_MatrixInvV then turns them from view space to world space.
    pass.vertexUniforms = "uniform highp mat4 glstate_matrix_invtrans_modelview0;\n"
                          "uniform highp mat4 quarn_MatrixInvV;\n"
                          "uniform mediump vec4 quarn_SHAr;\nuniform mediump vec4 quarn_SHAg;\n"
                          "uniform mediump vec4 quarn_SHAb;\nuniform mediump vec4 quarn_SHBr;\n"
                          "uniform mediump vec4 quarn_SHBg;\nuniform mediump vec4 quarn_SHBb;\n"
                          "uniform mediump vec4 quarn_SHC;\n";
    // The ambient light is evaluated per vertex and interpolated. n1 has w 1 so that the dot
    // product adds the constant term; nB holds xy, yz, zz and zx for the quadratic terms. For n =
    // (0, 1, 0), nB is all 0 and the last factor is -1, so red is quarn_SHAr.y + quarn_SHAr.w -
    // quarn_SHC.r. Such a sum can fall below 0, hence the final max.
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\n"
                      "highp vec3 n = normalize(mat3(quarn_MatrixInvV) * (mat3(glstate_matrix_invtrans_modelview0) * a_normal));\n"
                      "v_normal = n;\n"
                      "highp vec4 n1 = vec4(n, 1.0);\n"
                      "highp vec4 nB = n.xyzz * n.yzzx;\n"
                      "mediump vec3 ambient = vec3(dot(quarn_SHAr, n1), dot(quarn_SHAg, n1), dot(quarn_SHAb, n1));\n"
                      "ambient += vec3(dot(quarn_SHBr, nB), dot(quarn_SHBg, nB), dot(quarn_SHBb, nB));\n"
                      "ambient += quarn_SHC.rgb * (n.x * n.x - n.y * n.y);\n"
                      "v_ambient = max(ambient, vec3(0.0));\n";
    pass.fragmentUniforms = "uniform lowp vec4 _Color;\nuniform lowp vec4 _SpecColor;\n";
    // Alpha 1 in target 0 marks the pixel as covered for the composition. The normal is normalized
    // again because interpolation shortens it. Ambient light of 1 is stored as 0.5, and none as 1,
    // which leaves later multiplying lights unchanged.
    pass.fragmentBody = "FRAG_COLOR = vec4(_Color.rgb, 1.0);\n"
                        "FRAG_COLOR1 = _SpecColor;\n"
                        "FRAG_COLOR2 = vec4(normalize(v_normal) * 0.5 + 0.5, 1.0);\n"
                        "FRAG_COLOR3 = vec4(exp2(-v_ambient), 1.0);\n";
    return pass;
}

namespace
{
// The world normal and the ambient light of the object's SH, as the
// Deferred pass computes them.
const char* const kDiffuseNormalVertexUniforms = "uniform highp mat4 glstate_matrix_invtrans_modelview0;\n"
                                                 "uniform highp mat4 quarn_MatrixInvV;\n";
// Leaves the world normal in n for the lines each pass appends. The Deferred pass holds its own
// copy of this calculation, so a change here is needed there too.
const char* const kDiffuseNormalVertexBody =
    "gl_Position = glstate_matrix_mvp * a_position;\n"
    "highp vec3 n = normalize(mat3(quarn_MatrixInvV) * (mat3(glstate_matrix_invtrans_modelview0) * a_normal));\n";
}  // namespace

// First of the two pre-pass draws of an object. Its output is the normal that the legacy light
// shader reads as _CameraNormalsTexture, so the 0-1 scaling has to match the decoding there.
GlslPassSource MakeDiffusePrepassBasePassSource()
{
    GlslPassSource pass;
    pass.state = "      Name \"PREPASS\"\n      Tags { \"LightMode\"=\"PrePassBase\" }\n";
    pass.varyings = {{"highp vec3", "v_normal"}};
    pass.vertexUniforms = kDiffuseNormalVertexUniforms;
    pass.vertexBody = std::string(kDiffuseNormalVertexBody) + "v_normal = n;\n";
    // No specular: alpha 0.
    pass.fragmentBody = "FRAG_COLOR = vec4(normalize(v_normal) * 0.5 + 0.5, 0.0);\n";
    return pass;
}

// Second draw of the object, made once the light buffer is complete. It looks up the light
// gathered at its own pixel, so it must be drawn with the same camera and transform as the base
// pass.
GlslPassSource MakeDiffusePrepassFinalPassSource()
{
    GlslPassSource pass;
    pass.state = "      Name \"PREPASSFINAL\"\n      Tags { \"LightMode\"=\"PrePassFinal\" }\n";
    pass.varyings = {{"highp vec4", "v_screen"}, {"mediump vec3", "v_ambient"}};
    pass.vertexUniforms = std::string(kDiffuseNormalVertexUniforms) +
                          "uniform mediump vec4 quarn_SHAr;\nuniform mediump vec4 quarn_SHAg;\n"
                          "uniform mediump vec4 quarn_SHAb;\nuniform mediump vec4 quarn_SHBr;\n"
                          "uniform mediump vec4 quarn_SHBg;\nuniform mediump vec4 quarn_SHBb;\n"
                          "uniform mediump vec4 quarn_SHC;\n";
    // v_screen copies gl_Position and so has to follow the shared body that sets it; the ambient
    // lines match the Deferred pass and rely on n from the same body.
    pass.vertexBody = std::string(kDiffuseNormalVertexBody) +
                      "v_screen = gl_Position;\n"
                      "highp vec4 n1 = vec4(n, 1.0);\n"
                      "highp vec4 nB = n.xyzz * n.yzzx;\n"
                      "mediump vec3 ambient = vec3(dot(quarn_SHAr, n1), dot(quarn_SHAg, n1), dot(quarn_SHAb, n1));\n"
                      "ambient += vec3(dot(quarn_SHBr, nB), dot(quarn_SHBg, nB), dot(quarn_SHBb, nB));\n"
                      "ambient += quarn_SHC.rgb * (n.x * n.x - n.y * n.y);\n"
                      "v_ambient = max(ambient, vec3(0.0));\n";
    pass.fragmentUniforms = "uniform lowp vec4 _Color;\n"
                            "uniform mediump sampler2D _LightBuffer;\n"
                            "uniform mediump float _LightBufferHDR;\n";
    // A stored 0.25 means a light of 2 in a low dynamic range buffer, but is used as 0.25 when
    // _LightBufferHDR is 1. An untouched low range buffer holds 1, which decodes to no light.
    pass.fragmentBody = "highp vec2 uv = v_screen.xy / v_screen.w * 0.5 + 0.5;\n"
                        "mediump vec3 stored = TEX2D(_LightBuffer, uv).rgb;\n"
                        "mediump vec3 light = _LightBufferHDR > 0.5 ? stored : -log2(max(stored, vec3(0.0002)));\n"
                        "FRAG_COLOR = vec4(_Color.rgb * light + v_ambient, 1.0);\n";
    return pass;
}
