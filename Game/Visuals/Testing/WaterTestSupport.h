// Test support of the water's tests and benchmarks: the shader they draw
// with (the main texture times the material's main colour, unlit, both
// faces, alpha blended) and a material of it, as scripts see it. Included by
// tests and benchmarks only, after the harness.
#pragma once

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "Tools/DataBuilder/GlslShaderSource.h"

namespace watertest
{
inline ShaderAssetDesc WaterShaderAsset()
{
    GlslShaderSource s;
    s.name = "Test/Water";
    s.properties = "    _MainTex (\"Texture\", 2D) = \"white\" {}\n    _Color (\"Color\", Color) = (1,1,1,1)\n";
    s.subShaderState = "    Cull Off\n    Lighting Off\n    ZWrite Off\n    ZTest Always\n"
                       "    Blend SrcAlpha OneMinusSrcAlpha\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\nuniform lowp vec4 _Color;\n";
    pass.fragmentBody = "FRAG_COLOR = TEX2D(_MainTex, v_uv) * _Color;\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name);
}

// A new material of a new water shader, parsed for the device of the
// moment (the shader stays until the program ends).
inline QuarnEngine::Material* NewWaterMaterial()
{
    Shader* shader = shadertest::NewShaderFromAsset(WaterShaderAsset());
    return quarnapi::NewMaterial(static_cast<QuarnEngine::Shader*>(ManagedWrapperForObject(shader)));
}
}  // namespace watertest
