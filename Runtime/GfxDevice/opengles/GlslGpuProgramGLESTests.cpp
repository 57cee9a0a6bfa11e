// GLSL program creation without a context: the source patches, the uniform
// name remapping and the attribute locations recorded on the GL fake.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using glesfake::Args;

// Runs the GLSL program helpers on literal shader text and compares what they return or bind with
// expected tables. The text tests pass strings straight in and need no GL object. The attribute
// tests hand a fake GL interface to the binder, then read back both the recorded calls and the
// filled channel bindings. No state passes from one test to another.
TEST(GfxDeviceGLES_ProgramText, FragmentStagesGetOnePrecisionLineAfterTheirHeaderOnESLevels)
{
    struct Case
    {
        // In the table, levels 1 and 2 can gain a precision line while 13 gains none, even with
        // highp set.
        int level;
        bool highp;
        bool adreno;
        const char* input;
        const char* expected;
    };
    // A precision statement already in the source wins over the caps, whichever way they differ:
    // row four keeps mediump although highp is available, row five keeps highp although it is not.
    // The Adreno define does not depend on the level, and goes after the extension lines and
    // before the precision line, because GLSL wants #version first.
    const Case cases[] = {
        {2, true, false, "#version 300 es\n#extension GL_EXT_x : enable\nvoid main() {}",
         "#version 300 es\n#extension GL_EXT_x : enable\nprecision highp float;\nvoid main() {}"},
        {1, false, false, "void main() {}", "precision mediump float;\nvoid main() {}"},
        {1, true, false, "  #version 100\r\nvoid main() {}", "  #version 100\r\nprecision highp float;\nvoid main() {}"},
        {2, true, false, "#version 300 es\nprecision mediump float;\nvoid main() {}",
         "#version 300 es\nprecision mediump float;\nvoid main() {}"},
        {2, false, false, "precision highp float;\nvoid main() {}", "precision highp float;\nvoid main() {}"},
        {13, true, false, "#version 150\nvoid main() {}", "#version 150\nvoid main() {}"},
        {2, true, true, "#version 300 es\n#extension GL_EXT_x : enable\nvoid main() {}",
         "#version 300 es\n#extension GL_EXT_x : enable\n#define QUARN_ADRENO_ES3 1\nprecision highp float;\nvoid main() {}"},
        {13, true, true, "#version 150\nvoid main() {}", "#version 150\n#define QUARN_ADRENO_ES3 1\nvoid main() {}"},
    };
    for (const Case& c : cases)
    {
        GraphicsCapsGLES gles;
        gles.hasHighpFragmentFloat = c.highp;
        gles.isAdreno = c.adreno;
        EXPECT_EQ(c.expected, PrepareFragmentSourceGLES(gles, c.level, c.input)) << c.input;
    }
}

TEST(GfxDeviceGLES_ProgramText, TheHeaderIsTheVersionAndExtensionLinesOnly)
{
    std::string_view header, rest;
    SplitShaderHeader("#version 310 es\n#extension A : enable\n  #define X 1\nvoid main() {}", header, rest);
    // The split falls right before the first other directive, so its indentation stays with the
    // header, and header plus rest gives back the input.
    EXPECT_EQ("#version 310 es\n#extension A : enable\n  ", header);
    EXPECT_EQ("#define X 1\nvoid main() {}", rest);
    // A header without a closing newline takes the whole text; reusing both views also shows that
    // rest is overwritten with an empty one.
    SplitShaderHeader("#version 100", header, rest);
    EXPECT_EQ("#version 100", header);
    EXPECT_EQ("", rest);
    EXPECT_EQ("#define QUARN_ADRENO_ES3 1\nuniform float a;", InsertAdrenoDefine("uniform float a;"));
}

TEST(GfxDeviceGLES_ProgramText, GLMatrixNamesAndComparisonSamplersAreRemapped)
{
    // Names match whole, not by prefix: gl_ModelViewMatrix also begins its Transpose form and
    // gl_ModelViewMatrixX, which has no mapping. For comparison samplers hlslcc_zcmp is cut and
    // the next underscore kept, giving _ShadowMap.
    const std::pair<const char*, const char*> cases[] = {
        {"gl_ProjectionMatrix", "glstate_matrix_projection"},
        {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
        {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
        {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
        {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
        {"hlslcc_zcmp_ShadowMap", "_ShadowMap"},
        {"gl_ModelViewMatrixX", nullptr},
        {"_Color", nullptr},
    };
    for (const auto& c : cases)
    {
        const char* remapped = RemapUniformName(c.first);
        // Null means the name is left alone. Other results are compared as text, since EXPECT_EQ
        // on two char pointers compares addresses.
        if (c.second == nullptr)
            EXPECT_EQ(nullptr, remapped) << c.first;
        else
            EXPECT_STREQ(c.second, remapped) << c.first;
    }
}

namespace
{
// The locations glBindAttribLocation was called with for the program.
std::vector<int> BoundLocationsOnFake(const glesfake::FakeGLES& fake)
{
    std::vector<int> locations;
    // Argument 1 is the index in glBindAttribLocation(program, index, name).
    for (const glesfake::Call& call : fake.Named("glBindAttribLocation"))
        locations.push_back(static_cast<int>(call.args[1]));
    return locations;
}
}  // namespace

TEST(GfxDeviceGLES_ProgramAttributes, RowsTessellationPositionAndTangentBindByName)
{
    struct Case
    {
        const char* vertex;
        // Compared as a vector, so the order of the bind calls counts too.
        std::vector<int> locations;
        std::vector<std::pair<int, int>> slotChannels;  // slot, channel
    };
    // Locations and slots part ways after the normal: texture coordinate 0 has location 3 but slot
    // 4. A tangent counts only when its name occurs at least twice, as in a declaration and a use.
    const Case cases[] = {
        // Legacy and current names; texture coordinates 4+ bind without a
        // channel.
        {"_glesVertex _glesColor in_NORMAL0 in_TEXCOORD4", {0, 1, 2, 7}, {{0, 0}, {1, 2}, {2, 1}}},
        // The tangent after three texture coordinates: slot 7, location 6.
        {"in_POSITION0 in_TEXCOORD0 in_TEXCOORD1 in_TEXCOORD2 in vec4 in_TANGENT0; x = in_TANGENT0;",
         {0, 3, 4, 5, 6},
         {{0, 0}, {4, 3}, {5, 4}, {6, 5}, {7, 7}}},
        // Named once only: no tangent.
        {"in_POSITION0 in_TANGENT0", {0}, {{0, 0}}},
        // The legacy tangent name at the first free slot from 6.
        {"_glesVertex _glesTANGENT _glesTANGENT", {0, 5}, {{0, 0}, {6, 7}}},
        {"INTERNALTESSPOS INTERNALTESSPOS", {0}, {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        // A new fake and new bindings for each row keep earlier calls and mask bits out of the
        // comparison.
        glestest::FakeGLInterface gl(2);
        ShaderChannelBindings bindings;
        EXPECT_TRUE(BindVertexAttributeLocationsGLES(gl.gl, c.vertex, bindings, 9)) << c.vertex;
        EXPECT_EQ(c.locations, BoundLocationsOnFake(gl.fake)) << c.vertex;
        uint32_t mask = 0;
        for (const auto& slotChannel : c.slotChannels)
        {
            EXPECT_EQ(slotChannel.second, bindings.slotChannels[slotChannel.first]) << c.vertex;
            mask |= 1u << slotChannel.first;
        }
        // The whole mask is compared, so an extra slot fails as well as a missing one. Slots 0 and
        // 6 give 1 + 64 = 65.
        EXPECT_EQ(mask, bindings.inputSlotMask) << c.vertex;
    }
}

TEST(GfxDeviceGLES_ProgramAttributes, ALocationBeyondTheDevicesAttributesRefusesTheProgram)
{
    glestest::FakeGLInterface gl(1);
    // The limit is a count, so 4 allows locations 0 to 3; texture coordinate 1 needs location 4
    // and is refused.
    gl.caps.gles.maxVertexAttributes = 4;
    ShaderChannelBindings bindings;
    LogCapture log;
    EXPECT_FALSE(BindVertexAttributeLocationsGLES(gl.gl, "_glesVertex _glesMultiTexCoord1", bindings, 9));
    EXPECT_TRUE(log.Contains("Shader uses too many vertex attributes for this platform"));
    // Four attributes take locations 0-3: the first texture coordinates fit.
    glestest::FakeGLInterface fits(1);
    fits.caps.gles.maxVertexAttributes = 4;
    EXPECT_TRUE(BindVertexAttributeLocationsGLES(fits.gl, "_glesVertex _glesMultiTexCoord0", bindings, 9));
}
