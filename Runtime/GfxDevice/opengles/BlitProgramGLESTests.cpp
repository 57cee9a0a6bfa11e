// The blit program on the GL fake: its exact sources, the first creation
// winning, and region draws restoring viewport and scissor.

#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using glesfake::Args;
using glesfake::Call;

// Compares two sources in full, then samples the other levels and variants by how they begin and
// one fragment they must contain. The full comparisons pin every line break, so any edit to the
// shader text has to be repeated here.
TEST(GfxDeviceGLES_Blit, SourcesByLevelVariantAndConversion)
{
    const std::string es3Defines = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
                                   "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
                                   "#define SAMPLE_TEXTURE_2D texture\n";
    EXPECT_EQ("#version 300 es\n" + es3Defines +
                  "\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                  "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                  "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n",
              BlitProgramGLES::BuildVertexSource(2));
    // Level 13 lies outside 2 to 4 and therefore takes the desktop version line. Variant 1 without
    // conversion writes the sampled colour unchanged.
    EXPECT_EQ("#version 150\n" + es3Defines +
                  "\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                  "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\nvoid main()\n{\n"
                  "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = c;\n}\n",
              BlitProgramGLES::BuildFragmentSource(13, 1, false));

    struct Case
    {
        int level;
        int variant;
        bool sRGB;
        const char* begins;
        const char* contains;
    };
    // Level 1 sources begin with a line break because their version line is empty. The level 6
    // case also proves that the conversion function stands between the sampler and main.
    const Case cases[] = {
        {1, 0, false, "\n#define ATTRIBUTE_IN attribute\n", "FRAG_COLOR = vec4(c.rgb, 1.0);"},
        {1, 1, false, "\n#define ATTRIBUTE_IN attribute\n", "#define FRAG_COLOR gl_FragColor\n"},
        {3, 0, true, "#version 300 es\n", "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);"},
        {4, 1, true, "#version 300 es\n", "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);"},
        {6, 1, true, "#version 150\n",
         "uniform sampler2D tex;\nvec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * "
         "1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\nvoid main()"},
        {5, 0, false, "#version 150\n", "#define SAMPLE_TEXTURE_2D texture\n"},
    };
    for (const Case& c : cases)
    {
        const std::string source = BlitProgramGLES::BuildFragmentSource(c.level, c.variant, c.sRGB);
        // A find result of 0 means the text starts with the expected string, not merely that it
        // occurs somewhere.
        EXPECT_EQ(0u, source.find(c.begins)) << c.level << source;
        EXPECT_NE(std::string::npos, source.find(c.contains)) << c.level << source;
    }
    EXPECT_EQ(0u, BlitProgramGLES::BuildVertexSource(1).find("\n#define ATTRIBUTE_IN attribute\n"));
}

// Checks that a second creation with other choices reports success but makes nothing, and that one
// draw issues one triangle.
TEST(GfxDeviceGLES_Blit, TheFirstCreationWinsAndDrawsTheTriangle)
{
    glestest::FakeDeviceGLES device(2);
    device->SetDisplaySurfaces(64, 64, 1);
    BlitProgramGLES blit;
    // Drops the calls made by the device set-up, so the counts below belong to the blit program
    // alone.
    device.fake.ClearCalls();
    ASSERT_TRUE(blit.Create(*device, 1, false));
    EXPECT_TRUE(blit.Create(*device, 0, true));
    EXPECT_EQ(1, device.fake.Count("glCreateProgram"));
    // One vertex and one fragment shader; the second creation would have raised this to four.
    EXPECT_EQ(2, device.fake.Count("glCompileShader"));
    ASSERT_EQ(1, device.fake.Count("glBindAttribLocation"));
    EXPECT_EQ(blit.GetProgram(), device.fake.Named("glBindAttribLocation")[0].args[0]);
    // Location 0 must agree with the attribute index that Draw feeds from the vertex buffer.
    EXPECT_EQ(0, device.fake.Named("glBindAttribLocation")[0].args[1]);
    // Two static buffers: 48 bytes of vertices, 6 of indices.
    const std::vector<Call> data = device.fake.Named("glBufferData");
    ASSERT_EQ(2u, data.size());
    // Twelve floats of 4 bytes, then three 16-bit indices further down.
    EXPECT_EQ(48, data[0].args[1]);
    EXPECT_EQ(GL_STATIC_DRAW, data[0].args[3]);
    EXPECT_EQ(6, data[1].args[1]);

    device.fake.ClearCalls();
    const float uv[4] = {0.25f, 0.5f, 0.5f, 0.5f};
    blit.Draw(*device, 0, uv);
    EXPECT_EQ(1, device.fake.Count("glUniform4fv"));
    EXPECT_EQ(1, device.fake.Count("glUseProgram"));
    ASSERT_EQ(1, device.fake.Count("glDrawElements"));
    EXPECT_EQ(GL_TRIANGLES, device.fake.Named("glDrawElements")[0].args[0]);
    // Three indices make the single triangle; a quad would need six.
    EXPECT_EQ(3, device.fake.Named("glDrawElements")[0].args[1]);
    blit.Destroy();
    // Destroy resets the name, so the object could be created again.
    EXPECT_EQ(0u, blit.GetProgram());
}

// Runs a region draw with the scissor on and then off, and expects the device to report its
// earlier state each time.
TEST(GfxDeviceGLES_Blit, RegionDrawsRestoreViewportAndScissor)
{
    glestest::FakeDeviceGLES device(2);
    device->SetDisplaySurfaces(64, 64, 1);
    BlitProgramGLES blit;
    ASSERT_TRUE(blit.Create(*device, 0, false));
    for (bool scissorOn : {true, false})
    {
        device->SetViewportRect(1, 2, 30, 40);
        // Both branches set the state explicitly, because the first pass leaves the scissor on for
        // the second.
        if (scissorOn)
            device->SetScissorBox(RectInt(5, 6, 7, 8));
        else
            device->TurnOffScissor();
        // Flushes the set-up before the log is cleared, so that the first viewport call recorded
        // afterwards is the one made by the region draw.
        device->GetRenderTargetManager()->ApplyPending();
        device.fake.ClearCalls();
        blit.DrawRegion(*device, 64, 64, 0, 16, 32, 32, 32, 10, 10, 20, 20);
        // The first call is the destination rectangle and the last one, checked below, is the
        // restored viewport. The device's own record is compared as well, so the cached and the
        // issued state must agree.
        EXPECT_EQ((Call{"glViewport", Args(10, 10, 20, 20)}), device.fake.Named("glViewport").front());
        EXPECT_EQ(device->GetViewportRect(), RectInt(1, 2, 30, 40));
        EXPECT_EQ(scissorOn, device->IsScissorOn());
        if (scissorOn)
        {
            EXPECT_EQ(device->GetScissorBox(), RectInt(5, 6, 7, 8));
        }
        EXPECT_EQ((Call{"glViewport", Args(1, 2, 30, 40)}), device.fake.Named("glViewport").back());
    }
    blit.Destroy();
}
