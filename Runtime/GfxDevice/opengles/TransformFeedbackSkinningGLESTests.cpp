// The skinning programs' keys and generated texts, against the texts
// written out in full.

#include "Runtime/GfxDevice/opengles/SkinPoseBufferGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include <gtest/gtest.h>

// Pins the bit layout of the program key: the channel mask in the low bits, bones per vertex from
// bit 16, the method from bit 19 and the capacity from bit 25. The fields must not run into each
// other, or two different programs would share one key.
TEST(TransformFeedbackSkinningGLES, KeysCombineBonesChannelsMethodAndCapacity)
{
    // Two bones give 0x20000, positions with normals 3, the uniform buffer method 0x80000 and 16
    // bones 0x20000000. The ull factor makes the sum 64 bits wide; a capacity of 128 would already
    // need bit 32.
    EXPECT_EQ(0x10000u * 2 + 3 + 0x80000u * 1 + 0x2000000ull * 16,
              SkinningProgramKeyGLES(2, kSkinWritePositions | kSkinWriteNormals, kTFMethodUniformBuffer, 16));
    // Here 0x40081 is four bones (0x40000) plus positions (1) and tangents (0x80), and 0x100000 is
    // the texture method, two steps of 0x80000.
    EXPECT_EQ(0x40081u + 0x100000u + 0x2000000ull * 8,
              SkinningProgramKeyGLES(4, kSkinWritePositions | kSkinWriteTangents, kTFMethodTexture, 8));
    // Equal in all but the channels. The keys have to differ because the program with normals
    // declares one more output.
    EXPECT_NE(SkinningProgramKeyGLES(1, kSkinWritePositions, kTFMethodUniform, 8),
              SkinningProgramKeyGLES(1, kSkinWritePositions | kSkinWriteNormals, kTFMethodUniform, 8));
}

// This shader does no skinning work and writes a constant colour. What matters is that it suits
// each version line, so both texts are compared to the last character.
TEST(TransformFeedbackSkinningGLES, TheFragmentShaderOnESAndOnDesktop)
{
    // GLSL ES gives fragment shaders no default precision for float, so the text has to state one
    // before outcol is declared.
    EXPECT_EQ("#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\n"
              "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n",
              SkinningFragmentShaderSourceGLES(true));
    // Desktop GLSL needs no precision statement, so the output follows the version line directly.
    EXPECT_EQ("#version 150\n\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n",
              SkinningFragmentShaderSourceGLES(false));
}

// Whole texts are compared, stray spaces included, so an edit to the generator has to be repeated
// here. Each bone is three vec4 rows: bone 2 uses bones[6] to bones[8]. GET_MATRIX puts those rows
// into the columns of a mat4, which is why vectors stand on the left of the product. In the
// texture form a bone is one line of texels, sampled at its centre: bone 2 of 8 at 2 / 8 + 0.5 / 8
// = 0.3125. Further bones are added only when their weight is above zero.
TEST(TransformFeedbackSkinningGLES, VertexShadersForEachMethodBoneCountAndChannelSet)
{
    // Two bones, positions and normals, uniform vectors, 8 bones, on ES.
    EXPECT_EQ("#version 300 es\n"
              "\n"
              "const int max_bone_count = 8;\n"
              "const highp float max_bone_count_inv = 1.0 / float(max_bone_count); \n"
              "const highp float half_texel = 0.5 * max_bone_count_inv; \n"
              "layout(location=0) in vec3 in_vertex;\n"
              "layout(location=2) in vec3 in_normal;\n"
              "layout(location=4) in ivec2 in_boneIndices;\n"
              "layout(location=5) in vec2  in_boneWeights;\n"
              "out vec3 out_pos;\n"
              "out vec3 out_normal;\n"
              "\n"
              "uniform vec4 bones[max_bone_count*3];\n"
              "#define GET_MATRIX(idx) mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2], "
              "vec4(0.0, 0.0, 0.0, 1.0))\n"
              "\n"
              "void main(void)\n"
              "{\n"
              "\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n"
              " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n"
              "\tif(in_boneWeights[1] > 0.0)\n"
              "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n"
              " \tout_pos = (inpos * localToWorldMatrix).xyz;\n"
              "\tgl_Position = vec4(out_pos.xyz, 1.0);\n"
              "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n"
              "}\n",
              SkinningVertexShaderSourceGLES(true, 8, kTFMethodUniform, 2, kSkinWritePositions | kSkinWriteNormals));

    // One bone, positions and tangents, a uniform buffer, 16 bones, on a
    // desktop level.
    EXPECT_EQ("#version 150\n"
              "\n"
              "#extension GL_ARB_explicit_attrib_location : enable\n"
              "const int max_bone_count = 16;\n"
              "const float max_bone_count_inv = 1.0 / float(max_bone_count); \n"
              "const float half_texel = 0.5 * max_bone_count_inv; \n"
              "layout(location=0) in vec3 in_vertex;\n"
              "layout(location=3) in vec4 in_tangent;\n"
              "layout(location=4) in int in_boneIndices;\n"
              "out vec3 out_pos;\n"
              "out vec4 out_tangent;\n"
              "\n"
              "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n"
              "#define GET_MATRIX(idx) mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], "
              "Matrices.bones[int(idx)*3 + 2], vec4(0.0, 0.0, 0.0, 1.0))\n"
              "\n"
              "void main(void)\n"
              "{\n"
              "\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n"
              " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n"
              "\tout_pos = (inpos * localToWorldMatrix).xyz;\n"
              "\tgl_Position = vec4(out_pos.xyz, 1.0);\n"
              "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, "
              "in_tangent.w);\n"
              "}\n",
              SkinningVertexShaderSourceGLES(false, 16, kTFMethodUniformBuffer, 1,
                                             kSkinWritePositions | kSkinWriteTangents));

    // Four bones, positions only, textures, 8 bones, on ES: the sampler
    // declared highp (the default lowp would lose the matrices' precision).
    EXPECT_EQ("#version 300 es\n"
              "\n"
              "const int max_bone_count = 8;\n"
              "const highp float max_bone_count_inv = 1.0 / float(max_bone_count); \n"
              "const highp float half_texel = 0.5 * max_bone_count_inv; \n"
              "layout(location=0) in vec3 in_vertex;\n"
              "layout(location=4) in ivec4 in_boneIndices;\n"
              "layout(location=5) in vec4  in_boneWeights;\n"
              "out vec3 out_pos;\n"
              "\n"
              "uniform highp sampler2D bones;\n"
              "#define GET_MATRIX(idx) mat4("
              "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
              "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
              "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) "
              ", vec4(0.0, 0.0, 0.0, 1.0))\n"
              "\n"
              "void main(void)\n"
              "{\n"
              "\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n"
              " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n"
              "\tif(in_boneWeights[1] > 0.0)\n"
              "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n"
              " \tif(in_boneWeights[2] > 0.0)\n"
              "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n"
              " \tif(in_boneWeights[3] > 0.0)\n"
              "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n"
              " \tout_pos = (inpos * localToWorldMatrix).xyz;\n"
              "\tgl_Position = vec4(out_pos.xyz, 1.0);\n"
              "}\n",
              SkinningVertexShaderSourceGLES(true, 8, kTFMethodTexture, 4, kSkinWritePositions));
}
