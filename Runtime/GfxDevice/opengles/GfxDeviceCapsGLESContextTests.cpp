// Capability detection on a real OpenGL ES context (Mesa's llvmpipe): what
// it reports is checked by the rules against what the driver itself says,
// not against fixed strings. OpenGL ES 2.0 runs on the same ES 3 context,
// with "no-extensions" stripping everything Mesa offers beyond the core.

#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace
{
// Splits the driver's extension text at whitespace into whole names, so that a name which is only
// the beginning of a longer one does not count as listed. The text goes into the stream unchecked,
// so a context has to be current.
std::set<std::string> MesaExtensions()
{
    std::set<std::string> names;
    std::istringstream words(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    std::string word;
    while (words >> word)
        names.insert(word);
    return names;
}

// The value starts at 0 because glGetIntegerv writes nothing for a name the context rejects; such
// a name reads as 0 and leaves a GL error pending.
GLint MesaInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// A null answer becomes an empty string, since a std::string must not be built from a null
// pointer.
std::string MesaString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}
}

TEST(GfxDeviceGLES_RealDetection, OpenGLES30OnMesaByTheRules)
{
    glestest::DetectedContextGLES d(2);
    ASSERT_TRUE(d.ready);
    const GfxDeviceCaps& caps = d.caps;
    const GraphicsCapsGLES& gles = caps.gles;
    const std::set<std::string> listed = MesaExtensions();
    // Matches whole names only, as the set holds one entry per extension.
    auto has = [&listed](const char* name) { return listed.count(name) != 0; };

    // Level and version.
    EXPECT_EQ(2, d.reached);
    // Compared with the driver's own answer because Mesa may hand out a newer version than the
    // request: on 3.2 the level still stays at the requested 2.
    EXPECT_EQ(MesaInteger(GL_MAJOR_VERSION), gles.glMajorVersion);
    EXPECT_EQ(MesaInteger(GL_MINOR_VERSION), gles.glMinorVersion);
    EXPECT_GE(gles.glMajorVersion, 3);
    const std::string version = MesaString(GL_VERSION);
    EXPECT_EQ(version, caps.versionString);
    // The prefix is ten characters long and the offset 10 below relies on it, so the test stops
    // here if it is missing.
    ASSERT_EQ(0u, version.rfind("OpenGL ES ", 0)) << version;
    // atoi stops at the dot: "3.2 Mesa" gives 3.
    EXPECT_EQ(std::atoi(version.c_str() + 10), gles.esVersionFromString);
    // Finds the space after the version number. In "OpenGL ES 3.2 Mesa 23" that is index 13, which
    // makes "Mesa 23" the driver version; with no such space the field must read "n/a".
    const size_t third = version.find(' ', 10);
    EXPECT_EQ(third == std::string::npos ? "n/a" : version.substr(third + 1), caps.driverVersionString);
    EXPECT_EQ(version, caps.fixedVersionString);
    EXPECT_EQ(MesaString(GL_RENDERER), caps.rendererString);

    // The printed description.
    const std::string head = "Renderer: " + caps.rendererString + "\nVendor:   " + MesaString(GL_VENDOR) +
                             "\nVersion:  " + version + "\nGLES:     " + std::to_string(gles.esVersionFromString) + "\n";
    // Only the start is compared, since the driver's extension list follows the four description
    // lines.
    EXPECT_EQ(head, d.printed.substr(0, head.size()));
    EXPECT_NE(std::string::npos, d.printed.find("GL_EXT_color_buffer_float"));

    // What the level guarantees.
    EXPECT_TRUE(gles.isPowerVR);
    EXPECT_TRUE(gles.hasTextureStorage);
    EXPECT_TRUE(gles.hasFenceSync);
    EXPECT_TRUE(gles.hasSamplerObjects);
    EXPECT_TRUE(gles.hasMapBufferRange);
    EXPECT_TRUE(gles.hasUniformBuffers);
    EXPECT_TRUE(gles.hasBlitFramebuffer);
    EXPECT_FALSE(gles.useVertexArrayObjects) << "only from level 3";
    EXPECT_TRUE(caps.hasInstancing);
    EXPECT_TRUE(caps.hasMultisampleRenderTargets);
    EXPECT_EQ(MesaInteger(GL_MAX_SAMPLES), gles.maxSamples);
    EXPECT_EQ(1, gles.maxTransformFeedbackBuffers);
    EXPECT_EQ(2, gles.textureSwizzleMode);
    EXPECT_EQ(1, gles.shaderPlatformNameCount);
    EXPECT_EQ(std::string("gles3 "), gles.shaderPlatformNames[0]);
    EXPECT_EQ(40, caps.shaderCapsLevel);
    EXPECT_FALSE(caps.hasComputeShaders) << "compute needs level 3";

    // Limits as GL reports them.
    EXPECT_EQ(MesaInteger(GL_MAX_TEXTURE_SIZE), caps.maxTextureSize);
    EXPECT_TRUE(caps.hasRenderTextures) << "framebuffer objects are core";
    EXPECT_EQ(MesaInteger(GL_MAX_RENDERBUFFER_SIZE), caps.maxRenderTextureSize);
    // Layered render textures need both kinds of layered texture; losing either one turns them
    // off.
    EXPECT_EQ(caps.has3DTextures && caps.has2DArrayTextures, caps.hasLayeredRenderTextures);
    // Detection caps the units at 32: a driver reporting 192 gives 32, one reporting 16 keeps 16.
    EXPECT_EQ(std::min(MesaInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32), caps.maxTextureImageUnits);
    EXPECT_EQ(MesaInteger(GL_MAX_ARRAY_TEXTURE_LAYERS), caps.maxTextureArraySlices);
    EXPECT_EQ(std::min(MesaInteger(GL_MAX_VERTEX_ATTRIBS), 11), gles.maxVertexAttributes);
    // Held between 1 and 8: a report of 0 gives 1, 4 stays 4 and 16 gives 8.
    EXPECT_EQ(std::min(std::max(MesaInteger(GL_MAX_COLOR_ATTACHMENTS), 1), 8), caps.maxMRTs);
    // The amount depends on the machine, so only a lower bound is checked; by the quarter rule any
    // memory from 3 MB up gives more than 0.
    EXPECT_GT(caps.videoMemoryMB, 0.0f);

    // Extension-driven fields follow Mesa's list.
    EXPECT_EQ(has("GL_EXT_texture_filter_anisotropic"), caps.hasAnisotropicFiltering);
    // Compared in both directions, so the test holds whether or not the installed Mesa lists the
    // extension.
    EXPECT_EQ(has("GL_EXT_texture_sRGB_decode"), gles.hasSRGBDecode);
    // Either the EXT or the OES name is enough.
    EXPECT_EQ(has("GL_EXT_copy_image") || has("GL_OES_copy_image"), gles.hasCopyImage);
    EXPECT_EQ(has("GL_EXT_debug_label"), gles.hasDebugLabel);
    EXPECT_TRUE(caps.hasShadowSamplers) << "core in OpenGL ES 3.0";
    EXPECT_EQ(has("GL_EXT_texture_compression_s3tc"), caps.hasS3TC);
    EXPECT_EQ(has("GL_KHR_texture_compression_astc_ldr"), caps.supportsTextureFormat[48]);
    EXPECT_TRUE(caps.supportsTextureFormat[45]) << "ETC2 is core";
    EXPECT_TRUE(caps.supportsTextureFormat[20]) << "float textures are core";

    // Render-texture probes on a real driver: 8-bit and half-float colour
    // render; no probe left an error or a binding behind.
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[2]);
    // Format 16 is granted by the level and not by a probe.
    EXPECT_TRUE(caps.supportsRenderTextureFormat[16]);
    // This also covers the queries made by the test itself: a name unknown to the context would
    // show up here as an error.
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    EXPECT_EQ(0, MesaInteger(GL_FRAMEBUFFER_BINDING));
}

TEST(GfxDeviceGLES_RealDetection, OpenGLES20WithoutExtensionsTakesTheBareBranches)
{
    glestest::DetectedContextGLES d(1, {"-no-extensions"});
    ASSERT_TRUE(d.ready);
    const GfxDeviceCaps& caps = d.caps;
    const GraphicsCapsGLES& gles = caps.gles;

    EXPECT_EQ(1, d.reached);
    // The context underneath is OpenGL ES 3, so a version read from the driver would have a major
    // of 3.
    EXPECT_EQ(2, gles.glMajorVersion) << "taken without asking";
    EXPECT_EQ(0, gles.glMinorVersion);
    EXPECT_TRUE(caps.isES2);
    EXPECT_FALSE(gles.isNotES2);
    EXPECT_EQ(1, gles.shaderPlatformNameCount);
    EXPECT_EQ(std::string("gles "), gles.shaderPlatformNames[0]);
    EXPECT_EQ(30, caps.shaderCapsLevel);
    // The whole GL_EXTENSIONS text is still printed (as long text, in
    // lines): its first and last names are there.
    const std::string extensions = MesaString(GL_EXTENSIONS);
    const std::string first = extensions.substr(0, extensions.find(' '));
    // The list may end in a space. Without trimming, the last name would come out empty, and
    // searching for an empty string succeeds in any text.
    const std::string trimmed = extensions.substr(0, extensions.find_last_not_of(' ') + 1);
    const std::string last = trimmed.substr(trimmed.rfind(' ') + 1);
    EXPECT_NE(std::string::npos, d.printed.find(first)) << first;
    EXPECT_NE(std::string::npos, d.printed.find(last)) << last;

    // None of the ES 3 features.
    EXPECT_FALSE(gles.hasTextureStorage);
    EXPECT_FALSE(gles.hasTextureStorageES2);
    EXPECT_FALSE(gles.hasFenceSync);
    EXPECT_FALSE(gles.hasMapBufferRange);
    EXPECT_FALSE(gles.hasMapBuffer);
    EXPECT_FALSE(gles.useVertexArrayObjects);
    EXPECT_FALSE(gles.hasSamplerObjects);
    EXPECT_FALSE(gles.hasUniformBuffers);
    EXPECT_FALSE(gles.hasBlitFramebuffer);
    EXPECT_FALSE(gles.hasCopyBuffer);
    EXPECT_EQ(1, gles.copyBufferMode);
    EXPECT_FALSE(gles.hasTextureMaxLevel);
    EXPECT_FALSE(caps.hasMipMaxLevel);
    EXPECT_FALSE(caps.hasInstancing);
    EXPECT_FALSE(caps.has3DTextures);
    EXPECT_FALSE(caps.has2DArrayTextures);
    EXPECT_FALSE(caps.hasDepthTextures);
    EXPECT_FALSE(caps.hasMultisampleRenderTargets);
    // No multisampling is recorded as 1 sample, not 0.
    EXPECT_EQ(1, gles.maxSamples);
    EXPECT_EQ(0, gles.textureSwizzleMode);
    EXPECT_EQ(1, caps.npotSupport);
    EXPECT_EQ(1, caps.maxMRTs);
    // Highp support comes from a precision query and not from an extension, so "no-extensions"
    // does not remove it.
    EXPECT_TRUE(gles.hasHighpFragmentFloat) << "llvmpipe has highp in fragment shaders";
    // Each of these needs an ES 3 level or an extension, for instance 10 for S3TC, 14 for BGRA, 30
    // for PVRTC, 45 for ETC2 and 48 for ASTC.
    for (int format : {10, 14, 17, 20, 30, 34, 35, 45, 48})
        EXPECT_FALSE(caps.supportsTextureFormat[format]) << format;
    EXPECT_TRUE(caps.supportsTextureFormat[7]);

    // Only the 16-bit formats are probed; RGB 5-6-5 renders on any ES 2.0.
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]);
    // Formats 2 and 16 are supported at level 2 in the test above, so false here follows from the
    // level and the stripped extensions, not from what the driver can render.
    for (int format : {2, 8, 11, 12, 16, 17, 22})
        EXPECT_FALSE(caps.supportsRenderTextureFormat[format]) << format;
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}
