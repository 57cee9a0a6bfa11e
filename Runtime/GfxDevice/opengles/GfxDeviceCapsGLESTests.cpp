// Capability detection on the GL fake: driver profiles scripted as strings,
// extension lists and limits, checked against the rules of each field.

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceCapsGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// A driver on the fake; Detect runs detection as the interface's start-up
// does (the requested level stored first) and keeps what it printed.
struct DetectionFixtureGLES
{
    // Puts the fake's entry points into the interface and scripts the driver. The limits replace
    // the fake's whole integer table, so a test has to pass every value it relies on, the version
    // numbers included.
    DetectionFixtureGLES(const std::string& renderer, const std::string& version,
                         std::vector<std::string> extensionList, std::map<GLenum, GLint> limits = {})
    {
        glesfake::FakeGLES::Install(gl.gl);
        fake.strings[GL_RENDERER] = renderer;
        fake.strings[GL_VENDOR] = "Test vendor";
        fake.strings[GL_VERSION] = version;
        fake.extensions = std::move(extensionList);
        fake.integers = std::move(limits);
    }

    // Returns the level reached, which may be lower than the request; the filled record stays in
    // caps and the console text in printed.
    int Detect(int requested)
    {
        caps.gles.contextLevel = requested;
        // Has to come before detection, because rules such as HasTextureStorage and
        // HasDisjointTimerQuery read the version and the vendor flags through the interface's
        // capabilities, which must be the record being filled.
        gl.SetCapabilities(&caps);
        int level = requested;
        // Created before detection starts, so that the first printed line is captured too, and
        // read while it still exists.
        glestest::ConsoleCaptureGLES console;
        InitGfxDeviceCapsGLES(gl, caps, level);
        printed = console.Get();
        return level;
    }

    // Members are destroyed in reverse order, so the fake and the record both outlive the
    // interface that was given them.
    glesfake::FakeGLES fake;
    GfxDeviceCaps caps;
    GLInterfaceGLES gl;
    std::string printed;
};

// The limits of an ordinary driver of the given version. The 48 texture units lie above the cap of
// 32 that detection applies, while 4 samples and 4 colour attachments are within range.
std::map<GLenum, GLint> VersionLimits(int major, int minor)
{
    return {{GL_MAJOR_VERSION, major}, {GL_MINOR_VERSION, minor}, {GL_MAX_SAMPLES, 4},
            {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 48}, {GL_MAX_COLOR_ATTACHMENTS, 4}};
}

// Looks through the recorded glGetIntegerv calls for one that asked for this name.
bool AskedFor(const glesfake::FakeGLES& fake, GLenum name)
{
    for (const glesfake::Call& call : fake.Named("glGetIntegerv"))
    {
        // Recorded arguments are compared as doubles, which hold every 32-bit GL enum exactly.
        if (call.args[0] == static_cast<double>(name))
            return true;
    }
    return false;
}
}

TEST(GfxDeviceGLES_Detection, TheLevelReachedFollowsTheRequestAndTheVersion)
{
    struct Case
    {
        int requested;
        int major, minor;
        int reached;
    };
    // The level reached is the smaller of the request and what the version allows. Request 13 on
    // 4.1 allows 8 + 1 and gives 9; request 7 on 3.2 allows 6 and gives 6. Request 5 on 4.6 falls
    // under the rules for requests up to 5, where major 4 allows 13, so 5 stands.
    const Case cases[] = {
        {1, 3, 2, 1},    // taken as OpenGL ES 2.0 without asking
        {2, 2, 0, 1},    {2, 3, 0, 2},   {4, 3, 0, 2},   {4, 3, 1, 4},  {3, 3, 2, 3},
        {5, 4, 6, 5},    {13, 4, 5, 13}, {13, 4, 1, 9},  {13, 3, 3, 7}, {7, 3, 2, 6},
        {13, 2, 1, 13},  // an unexpected desktop major allows every level
    };
    for (const Case& c : cases)
    {
        // The version string is the same in every case, so the level can only come from the
        // integers in VersionLimits.
        DetectionFixtureGLES f("llvmpipe", "OpenGL ES 3.2 Mesa", {}, VersionLimits(c.major, c.minor));
        EXPECT_EQ(c.reached, f.Detect(c.requested)) << c.requested << " on " << c.major << "." << c.minor;
        EXPECT_EQ(c.reached, f.caps.gles.contextLevel);
        // GL_MAJOR_VERSION is not a valid query in OpenGL ES 2.0 and would raise an error there,
        // so a request of 1 must not ask for it.
        EXPECT_EQ(c.requested == 1, !AskedFor(f.fake, GL_MAJOR_VERSION)) << c.requested;
        if (c.requested == 1)
        {
            // The fake would answer 3.2 in this case; 2.0 shows that its answer was not used.
            EXPECT_EQ(2, f.caps.gles.glMajorVersion);
            EXPECT_EQ(0, f.caps.gles.glMinorVersion);
        }
        // The getter has to follow the record filled last. Each pass has its own fixture, so the
        // address is compared while that fixture is alive.
        EXPECT_EQ(&f.caps.gles, &GetGraphicsCapsGLES());
    }
}

TEST(GfxDeviceGLES_Detection, TheVersionStringIsReadInAtMostFourWords)
{
    struct Case
    {
        const char* version;
        int esVersion;
        const char* driver;
        const char* fixed;
    };
    // The first two words must be "OpenGL" and "ES", the third gives the version and the rest is
    // the driver text, kept whole with its double spaces. Runs of spaces between the leading words
    // are skipped, so "OpenGL  ES   2.0 build" gives 2 and "build". "ES-CM" does not count as
    // "ES". A string that does not begin with "OpenGL" gets that word put in front, and an empty
    // one becomes "OpenGL ".
    const Case cases[] = {
        {"OpenGL ES 3.0 V@415.0 (GIT@abc,  Id1) Date:09/04/19", 3, "V@415.0 (GIT@abc,  Id1) Date:09/04/19",
         "OpenGL ES 3.0 V@415.0 (GIT@abc,  Id1) Date:09/04/19"},
        {"OpenGL  ES   2.0 build", 2, "build", "OpenGL  ES   2.0 build"},
        {"OpenGL ES 3.1", 3, "n/a", "OpenGL ES 3.1"},
        {"OpenGL ES", 0, "n/a", "OpenGL ES"},
        {"OpenGL ES-CM 1.1 driver", 0, "n/a", "OpenGL ES-CM 1.1 driver"},
        {"4.6 (Core Profile) Mesa 23.2.1", 0, "n/a", "OpenGL 4.6 (Core Profile) Mesa 23.2.1"},
        {"", 0, "n/a", "OpenGL "},
    };
    for (const Case& c : cases)
    {
        DetectionFixtureGLES f("Renderer", c.version, {"GL_EXT_debug_label"}, VersionLimits(3, 0));
        // The level comes from the integers, 3.0 throughout, so a string that yields version 0
        // does not disturb it.
        f.Detect(2);
        EXPECT_EQ(c.esVersion, f.caps.gles.esVersionFromString) << c.version;
        EXPECT_EQ(c.driver, f.caps.driverVersionString) << c.version;
        EXPECT_EQ(c.fixed, f.caps.fixedVersionString) << c.version;
        EXPECT_EQ(c.version, f.caps.versionString);
    }
}

TEST(GfxDeviceGLES_Detection, PrintsTheDriverDescriptionAndItsExtensions)
{
    DetectionFixtureGLES f("Adreno (TM) 640", "OpenGL ES 3.2 V@415.0", {"GL_OES_texture_3D", "GL_EXT_debug_label"},
                           VersionLimits(3, 2));
    f.fake.strings[GL_VENDOR] = "Qualcomm";
    f.Detect(3);
    // The GLES line holds only the major number read from the string, so 3.2 prints as 3.
    const std::string head = "Renderer: Adreno (TM) 640\nVendor:   Qualcomm\nVersion:  OpenGL ES 3.2 V@415.0\n"
                             "GLES:     3\n";
    EXPECT_EQ(head, f.printed.substr(0, head.size()));
    const std::string rest = f.printed.substr(head.size());
    // The names are searched for one by one, which leaves the layout of the list open.
    EXPECT_NE(std::string::npos, rest.find("GL_OES_texture_3D"));
    EXPECT_NE(std::string::npos, rest.find("GL_EXT_debug_label"));
    EXPECT_EQ(std::string::npos, rest.find("failure"));

    // With no extensions the failure text takes the place of the list. Nothing variable is left,
    // so the whole output is compared, including that it ends without a line break.
    DetectionFixtureGLES bare("Renderer", "OpenGL ES 3.0", {}, VersionLimits(3, 0));
    bare.Detect(2);
    EXPECT_EQ("Renderer: Renderer\nVendor:   Test vendor\nVersion:  OpenGL ES 3.0\nGLES:     3\n"
              "glGetString(GL_EXTENSIONS) - failure",
              bare.printed);
}

TEST(GfxDeviceGLES_Detection, DriverProfilesGetTheirWorkarounds)
{
    // The timer query extension is listed for Adreno as well as Mali, so its absence on Adreno
    // must come from the renderer and not from the list.
    const std::vector<std::string> es3Extensions = {"GL_EXT_disjoint_timer_query", "GL_EXT_texture_filter_anisotropic",
                                                    "GL_KHR_texture_compression_astc_ldr"};
    // The desktop profiles share one list, so a feature that differs between them depends on the
    // renderer or the GL version.
    const std::vector<std::string> desktopExtensions = {"GL_ARB_ES2_compatibility", "GL_ARB_ES3_compatibility",
                                                        "GL_EXT_texture_compression_s3tc", "GL_EXT_disjoint_timer_query"};
    struct Case
    {
        const char* what;
        const char* renderer;
        const char* version;
        std::vector<std::string> extensions;
        int major, minor;
        int requested;
        // Holds the expectations peculiar to one driver; those common to all drivers are checked
        // in the loop below.
        std::function<void(const GfxDeviceCaps&)> check;
    };
    const Case cases[] = {
        {"Adreno", "Adreno (TM) 530", "OpenGL ES 3.2 V@269.0", es3Extensions, 3, 2, 3,
         [](const GfxDeviceCaps& c) {
             EXPECT_TRUE(c.gles.isAdreno);
             EXPECT_TRUE(c.gles.adrenoWorkarounds);
             EXPECT_FALSE(c.gles.hasDisjointTimerQuery) << "Adreno's timer queries are not used";
             EXPECT_FALSE(c.gles.maliBufferWorkaround);
             EXPECT_TRUE(c.has2DArrayTextures);
             EXPECT_TRUE(c.supportsTextureFormat[48]) << "ASTC";
             EXPECT_FALSE(c.gles.isLowEndES2Renderer) << "not at an ES 3 level";
         }},
        {"Mali", "Mali-G76", "OpenGL ES 3.2 v1.r26p0", es3Extensions, 3, 2, 3,
         [](const GfxDeviceCaps& c) {
             EXPECT_TRUE(c.gles.isMali);
             // The Mali and Adreno workarounds exclude each other in these two cases: each flag is
             // set for its own renderer and clear for the other.
             EXPECT_TRUE(c.gles.maliBufferWorkaround);
             EXPECT_TRUE(c.gles.hasDisjointTimerQuery);
             // At an ES level the general timer flag follows the disjoint timer extension; the
             // NVIDIA case below has it from the core instead.
             EXPECT_TRUE(c.hasTimerQuery);
             EXPECT_FALSE(c.gles.adrenoWorkarounds);
         }},
        {"Vivante", "Vivante GC7000UL", "OpenGL ES 3.0 V6.2.4", {}, 3, 0, 2,
         [](const GfxDeviceCaps& c) {
             EXPECT_TRUE(c.gles.isVivante);
             // Array textures are core in OpenGL ES 3.0, yet they are switched off for this
             // renderer. The slice limit then drops to 1, and layered render textures, which need
             // array textures, go as well.
             EXPECT_FALSE(c.has2DArrayTextures);
             EXPECT_EQ(1, c.maxTextureArraySlices);
             EXPECT_EQ(GL_DRAW_FRAMEBUFFER, c.gles.drawFramebufferTarget);
             EXPECT_TRUE(c.gles.vivanteFormatWorkaround);
             EXPECT_FALSE(c.hasLayeredRenderTextures);
         }},
        {"Intel, core", "Mesa Intel(R) UHD Graphics 620", "4.6 (Core Profile) Mesa 23.2.1", desktopExtensions, 4, 6,
         13,
         [](const GfxDeviceCaps& c) {
             // GL 4.6 would allow 8 + 6 = 14, so the request of 13 is the smaller value and
             // stands.
             EXPECT_EQ(13, c.gles.contextLevel);
             EXPECT_TRUE(c.gles.isIntel);
             // Expected for Intel and AMD but not for NVIDIA; useImplementationReadFormat is the
             // other way round for Intel and NVIDIA.
             EXPECT_TRUE(c.gles.needsDrawBufferNoneForDepthOnly);
             EXPECT_FALSE(c.gles.useImplementationReadFormat);
             EXPECT_TRUE(c.gles.canRunES3Programs);
             EXPECT_EQ(2, c.gles.textureSwizzleMode);
             EXPECT_TRUE(c.supportsTextureFormat[8]) << "3-byte pixels on core levels";
             EXPECT_TRUE(c.supportsTextureFormat[45]) << "ETC2";
             EXPECT_EQ(std::string("glcore "), c.gles.shaderPlatformNames[0]);
         }},
        {"Radeon HD 4", "ATI Radeon HD 4850", "3.3.11672 Compatibility Profile Context", desktopExtensions, 3, 3, 7,
         [](const GfxDeviceCaps& c) {
             EXPECT_TRUE(c.gles.isAMD);
             // The RX 580 case below is AMD too but gets mode 2, so the vendor flag alone does not
             // decide the swizzle mode.
             EXPECT_EQ(0, c.gles.textureSwizzleMode);
             EXPECT_FALSE(c.supportsTextureFormat[14]) << "no BGRA textures";
             EXPECT_FALSE(c.supportsTextureFormat[9]) << "no R16";
             // GL_ARB_ES3_compatibility is listed here as in the Intel case, where format 45 is
             // on, so the extension by itself does not grant ETC2.
             EXPECT_FALSE(c.supportsTextureFormat[45]) << "no ETC2 on AMD";
             EXPECT_FALSE(c.supportsTextureFormat[41]) << "no EAC on AMD";
             EXPECT_TRUE(c.gles.needsDrawBufferNoneForDepthOnly);
             EXPECT_FALSE(c.gles.rebindFramebuffersBeforeBlit) << "only from GL 4.5";
             EXPECT_TRUE(c.supportsTextureFormat[10]) << "S3TC";
         }},
        {"AMD at GL 4.5", "AMD Radeon RX 580", "4.5.13399 Core Profile Context", desktopExtensions, 4, 5, 13,
         [](const GfxDeviceCaps& c) {
             // Version 4.5 is the first that turns this on; the 3.3 driver above, also AMD, leaves
             // it off.
             EXPECT_TRUE(c.gles.rebindFramebuffersBeforeBlit);
             EXPECT_EQ(2, c.gles.textureSwizzleMode);
         }},
        {"NVIDIA", "NVIDIA GeForce GTX 1060/PCIe/SSE2", "4.6.0 NVIDIA 470.57", desktopExtensions, 4, 6, 13,
         [](const GfxDeviceCaps& c) {
             EXPECT_TRUE(c.gles.isNVIDIA);
             // The extension is in the list but is not used on this renderer, while hasTimerQuery
             // remains true through the core queries.
             EXPECT_FALSE(c.gles.hasDisjointTimerQuery);
             EXPECT_TRUE(c.hasTimerQuery) << "core timer queries";
             EXPECT_FALSE(c.gles.needsDrawBufferNoneForDepthOnly);
             EXPECT_TRUE(c.gles.useImplementationReadFormat);
         }},
        {"an OpenGL ES 2.0 driver", "PowerVR SGX 540", "OpenGL ES 2.0 build 1.8@905891",
         {"GL_OES_depth_texture", "GL_OES_packed_depth_stencil", "GL_IMG_texture_compression_pvrtc",
          "GL_EXT_texture_format_BGRA8888", "GL_OES_texture_3D", "GL_APPLE_texture_max_level", "GL_EXT_texture_storage",
          "GL_IMG_multisampled_render_to_texture", "GL_EXT_shadow_samplers"},
         2, 0, 1,
         [](const GfxDeviceCaps& c) {
             EXPECT_TRUE(c.gles.isLowEndES2Renderer);
             EXPECT_TRUE(c.isES2);
             EXPECT_FALSE(c.gles.isNotES2);
             EXPECT_EQ(1, c.gles.textureSwizzleMode) << "BGRA textures without swizzle";
             EXPECT_TRUE(c.supportsTextureFormat[14]);
             EXPECT_TRUE(c.supportsTextureFormat[30]) << "PVRTC";
             EXPECT_FALSE(c.supportsTextureFormat[45]) << "no ETC2";
             EXPECT_FALSE(c.supportsTextureFormat[17]) << "no half float";
             // At this level texture storage comes from GL_EXT_texture_storage, and both flags are
             // set; without the extension both are clear.
             EXPECT_TRUE(c.gles.hasTextureStorage);
             EXPECT_TRUE(c.gles.hasTextureStorageES2);
             EXPECT_TRUE(c.gles.hasTextureMaxLevel);
             // GL_OES_texture_3D brings 3D textures but says nothing about arrays, so the two
             // flags part ways here.
             EXPECT_TRUE(c.has3DTextures);
             EXPECT_FALSE(c.has2DArrayTextures);
             EXPECT_TRUE(c.hasDepthStencilTextures);
             EXPECT_TRUE(c.hasNativeShadowMaps);
             // The IMG extension is enough for render to texture, and the general multisample flag
             // is then set along with it.
             EXPECT_TRUE(c.hasMultisampledRenderToTexture);
             EXPECT_TRUE(c.hasMultisampleRenderTargets) << "it equals render-to-texture then";
             // The fake answers 4 for GL_MAX_SAMPLES and 2 for GL_MAX_SAMPLES_IMG, so 2 shows
             // which limit was read.
             EXPECT_EQ(2, c.gles.maxSamples) << "the IMG sample count";
             EXPECT_FALSE(c.gles.hasFenceSync);
             EXPECT_FALSE(c.gles.hasSamplerObjects);
             EXPECT_FALSE(c.gles.hasMapBufferRange);
             EXPECT_FALSE(c.hasInstancing);
             EXPECT_EQ(0, c.gles.maxTransformFeedbackBuffers);
             EXPECT_EQ(1, c.npotSupport);
             EXPECT_EQ(1, c.maxMRTs);
             EXPECT_EQ(1, c.gles.shaderPlatformNameCount);
             EXPECT_EQ(std::string("gles "), c.gles.shaderPlatformNames[0]);
             EXPECT_EQ(30, c.shaderCapsLevel);
             EXPECT_TRUE(c.gles.hasHighpFragmentFloat) << "the precision query answers a range";
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::map<GLenum, GLint> limits = VersionLimits(c.major, c.minor);
        // Differs on purpose from the 4 of GL_MAX_SAMPLES, so that the two limits cannot be
        // confused.
        limits[GL_MAX_SAMPLES_IMG] = 2;
        DetectionFixtureGLES f(c.renderer, c.version, c.extensions, limits);
        // A driver without highp in fragment shaders answers zeros to the precision query, so the
        // fake needs a range and a precision other than zero to count as having it.
        f.fake.precisionRange[0] = 62;
        f.fake.precisionRange[1] = 62;
        f.fake.precisionBits = 16;
        // Each profile's version allows the level it asks for, so the request comes back
        // unchanged.
        EXPECT_EQ(c.requested, f.Detect(c.requested));
        // Every renderer takes the PowerVR paths.
        EXPECT_TRUE(f.caps.gles.isPowerVR);
        EXPECT_TRUE(f.caps.gles.powerVROrMaliWorkarounds);
        EXPECT_TRUE(f.caps.gles.hasRenderToMipLevels);
        EXPECT_EQ(134, f.caps.vertexChannelMask);
        EXPECT_TRUE(f.caps.usesOpenGLTextureCoords);
        EXPECT_TRUE(f.caps.skipsDepthBucketSort) << "opaque lists are not bucketed by depth";
        c.check(f.caps);
    }
}

TEST(GfxDeviceGLES_Detection, ForceClampedKeepsWhatTheLevelGuarantees)
{
    // Every optional texture format checked below has its extension here, so one missing in the
    // clamped pass was dropped by the option and not by the driver.
    const std::vector<std::string> extensions = {
        "GL_KHR_texture_compression_astc_ldr", "GL_IMG_texture_compression_pvrtc", "GL_AMD_compressed_ATC_texture",
        "GL_EXT_texture_compression_s3tc",     "GL_OES_compressed_ETC1_RGB8_texture", "GL_EXT_texture_filter_anisotropic",
        "GL_EXT_debug_label",                  "GL_EXT_shadow_samplers",             "GL_EXT_geometry_shader"};
    for (bool clamped : {false, true})
    {
        SCOPED_TRACE(clamped ? "clamped" : "not clamped");
        // Stays empty in the pass without clamping, so both passes run the same code and differ in
        // this one option.
        std::vector<const char*> options;
        if (clamped)
            options.push_back("-force-clamped");
        // Declared before the fixture and alive until the end of the pass, so the option is in
        // force while detection runs.
        glestest::ScopedCommandLineOptions scope(options);
        std::map<GLenum, GLint> limits = VersionLimits(3, 0);
        // A value other than 1, so that a clamped result of 1 can be told from the driver's limit.
        limits[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 16;
        DetectionFixtureGLES f("Mali-T760", "OpenGL ES 3.0", extensions, limits);
        EXPECT_EQ(2, f.Detect(2));
        EXPECT_EQ(clamped, f.caps.gles.forceClamped);
        const bool* formats = f.caps.supportsTextureFormat;
        // Core at this level: ETC2 and EAC, half and full float, two channels.
        for (int format : {34, 41, 45, 47, 15, 16, 17, 18, 19, 20})
            EXPECT_TRUE(formats[format]) << format;
        // Extensions: gone when clamped.
        for (int format : {48, 59, 30, 33, 35, 36, 10, 11, 12})
            EXPECT_EQ(!clamped, formats[format]) << format;
        // The general S3TC flag goes together with formats 10, 11 and 12.
        EXPECT_EQ(!clamped, f.caps.hasS3TC);
        EXPECT_EQ(clamped ? 1 : 16, f.caps.maxAnisotropy);
        EXPECT_EQ(!clamped, f.caps.hasAnisotropicFiltering);
        // The extension is listed and counts even at level 2, but only when not clamped.
        EXPECT_EQ(!clamped, f.caps.gles.hasGeometryShaders);
        // Probed even when clamped.
        EXPECT_TRUE(f.caps.gles.hasDebugLabel);
        EXPECT_TRUE(f.caps.hasShadowSamplers);
    }

    // "no-extensions" removes every one of them, whatever the list says.
    glestest::ScopedCommandLineOptions scope({"-no-extensions"});
    // The scopes of the loop have ended by now, so only "no-extensions" is in force, over the same
    // extension list.
    DetectionFixtureGLES f("Mali-T760", "OpenGL ES 3.0", extensions, VersionLimits(3, 0));
    f.Detect(2);
    EXPECT_FALSE(f.caps.supportsTextureFormat[48]);
    // This is where the two options differ: the label extension survives clamping but not
    // "no-extensions".
    EXPECT_FALSE(f.caps.gles.hasDebugLabel);
    // ETC2 belongs to the level and does not depend on the list.
    EXPECT_TRUE(f.caps.supportsTextureFormat[45]);
}

TEST(GfxDeviceGLES_Detection, MultisamplingOffWhenTheDriverReportsNoSamples)
{
    struct Case
    {
        const char* what;
        int level;
        std::vector<std::string> extensions;
        GLint maxSamples;
        bool targets, renderToTexture;
        int samples;
    };
    // Targets need both a source of multisampling and a driver that reports samples. The NV route
    // takes the multisample and the blit extension together, so one alone gives nothing. A report
    // of 0 turns the feature off even where it is core, render to texture included, and the count
    // becomes 1.
    const Case cases[] = {
        {"ES 3 with samples", 2, {}, 4, true, false, 4},
        {"ES 3 reporting 0", 2, {}, 0, false, false, 1},
        {"ES 2 with APPLE multisampling", 1, {"GL_APPLE_framebuffer_multisample"}, 8, true, false, 8},
        {"ES 2 with both NV extensions", 1, {"GL_NV_framebuffer_multisample", "GL_NV_framebuffer_blit"}, 4, true, false,
         4},
        {"ES 2 with one NV extension", 1, {"GL_NV_framebuffer_multisample"}, 4, false, false, 1},
        {"ES 2 with EXT render to texture", 1, {"GL_EXT_multisampled_render_to_texture"}, 4, true, true, 4},
        {"ES 2 with EXT render to texture reporting 0", 1, {"GL_EXT_multisampled_render_to_texture"}, 0, false, false,
         1},
    };
    for (const Case& c : cases)
    {
        std::map<GLenum, GLint> limits = VersionLimits(3, 0);
        // The APPLE, NV and EXT names for this limit share the value of GL_MAX_SAMPLES, so this
        // single entry answers for all the cases.
        limits[GL_MAX_SAMPLES] = c.maxSamples;
        DetectionFixtureGLES f("Renderer", "OpenGL ES 3.0", c.extensions, limits);
        f.Detect(c.level);
        EXPECT_EQ(c.targets, f.caps.hasMultisampleRenderTargets) << c.what;
        EXPECT_EQ(c.renderToTexture, f.caps.hasMultisampledRenderToTexture) << c.what;
        EXPECT_EQ(c.samples, f.caps.gles.maxSamples) << c.what;
    }
}

TEST(GfxDeviceGLES_Detection, BackBufferFormatMemoryTierAndPlatformNames)
{
    struct Case
    {
        int level;
        int major, minor;
        int backBufferFormat;  // with 5-6-5 colour bits
        const char* platformName;
        int shaderCapsLevel;
    };
    // The 5-6-5 bits give format 4 at the ES levels only; the desktop levels 9 and 13 keep 0.
    // Level 5 has no platform name and falls back to 30 for the shader level, although level 4
    // below it has 50.
    const Case cases[] = {
        {1, 2, 0, 4, "gles ", 30}, {2, 3, 0, 4, "gles3 ", 40}, {4, 3, 1, 4, "gles3 ", 50},
        {5, 3, 2, 4, nullptr, 30}, {9, 4, 1, 0, "glcore ", 41}, {13, 4, 5, 0, "glcore ", 50},
    };
    for (const Case& c : cases)
    {
        std::map<GLenum, GLint> limits = VersionLimits(c.major, c.minor);
        limits[GL_RED_BITS] = 5;
        limits[GL_GREEN_BITS] = 6;
        limits[GL_BLUE_BITS] = 5;
        DetectionFixtureGLES f("Renderer", "OpenGL ES 3.0", {}, limits);
        EXPECT_EQ(c.level, f.Detect(c.level));
        EXPECT_EQ(c.backBufferFormat, f.caps.gles.backBufferFormat) << c.level;
        // A level without a platform name must report a count of 0, and the name is then not read.
        EXPECT_EQ(c.platformName != nullptr ? 1 : 0, f.caps.gles.shaderPlatformNameCount) << c.level;
        if (c.platformName != nullptr)
        {
            EXPECT_EQ(std::string(c.platformName), f.caps.gles.shaderPlatformNames[0]) << c.level;
        }
        EXPECT_EQ(c.shaderCapsLevel, f.caps.shaderCapsLevel) << c.level;
        // Worked out from the memory of the machine running the test, so no fixed amount is
        // assumed; the rule itself is checked with fixed numbers at the end.
        EXPECT_EQ(VideoMemoryMBForPhysicalMemoryGLES(GetPhysicalMemoryMB()), f.caps.videoMemoryMB);
        // Only desktop levels enable program point size; ES always has it.
        EXPECT_EQ(c.level >= 6, f.caps.gles.usesProgramPointSize) << c.level;
    }
    // 8-bit channels keep format 0.
    DetectionFixtureGLES rgba("Renderer", "OpenGL ES 3.0", {},
                              {{GL_MAJOR_VERSION, 3}, {GL_RED_BITS, 8}, {GL_GREEN_BITS, 8}, {GL_BLUE_BITS, 8}});
    rgba.Detect(2);
    EXPECT_EQ(0, rgba.caps.gles.backBufferFormat);

    // A quarter of the next power of two of the memory.
    struct Memory
    {
        int megabytes;
        float video;
    };
    // 1000 rounds up to 1024 and gives 256, while 1025 goes to 2048 and gives 512. An exact power
    // of two is not raised further. 3 becomes 4 and gives 1; 1 stays 1, and integer division by 4
    // makes it 0.
    const Memory memories[] = {{1000, 256.0f}, {1024, 256.0f}, {1025, 512.0f}, {2048, 512.0f}, {3, 1.0f}, {1, 0.0f}};
    for (const Memory& m : memories)
        EXPECT_EQ(m.video, VideoMemoryMBForPhysicalMemoryGLES(m.megabytes)) << m.megabytes;
}

TEST(GfxDeviceGLES_Detection, RenderTextureProbesAreSilentSixteenPixelTextures)
{
    // Running once with complete and once with incomplete framebuffers separates the formats that
    // are probed, whose result follows the status, from those decided without a probe.
    for (GLenum status : {GLenum(GL_FRAMEBUFFER_COMPLETE), GLenum(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT)})
    {
        SCOPED_TRACE(status);
        DetectionFixtureGLES f("Renderer", "OpenGL ES 3.0", {}, VersionLimits(3, 0));
        EXPECT_EQ(2, f.Detect(2));
        // The probes create textures and need the translation tables, which are filled from the
        // capabilities, so detection has to run first.
        f.gl.GetTranslation().Fill(f.caps, 2);
        f.gl.ResetState();
        // Set after detection, so that it affects the probes alone.
        f.fake.framebufferStatus = status;
        // Drops the calls made so far; the counts below then cover the probes only.
        f.fake.ClearCalls();
        // An incomplete framebuffer is an ordinary answer for a probe and must not reach the log.
        LogCapture log;
        InitRenderTextureFormatCapsGLES(f.gl, f.caps);
        EXPECT_EQ(0u, log.Size()) << "probes report nothing";

        const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
        const bool* formats = f.caps.supportsRenderTextureFormat;
        // True even when every framebuffer is incomplete, so format 0 is taken as given; format 10
        // is false even when they are complete.
        EXPECT_TRUE(formats[0]);
        EXPECT_FALSE(formats[10]);
        EXPECT_TRUE(formats[16]) << "two channels at this level, not probed";
        // These are the 14 probed formats, the number that the call counts below expect.
        for (int format : {2, 4, 5, 6, 8, 11, 12, 13, 14, 15, 17, 18, 19, 22})
            EXPECT_EQ(complete, formats[format]) << format;

        // Each probe: one 16 x 16 level, one framebuffer, both deleted, the
        // default framebuffer bound again.
        const std::vector<glesfake::Call> storage = f.fake.Named("glTexStorage2D");
        // One storage call for each probe; the texture never gets a second allocation.
        ASSERT_EQ(14u, storage.size());
        for (const glesfake::Call& call : storage)
        {
            // The arguments of glTexStorage2D are target, levels, internal format, width and
            // height, hence the indices 1, 3 and 4.
            EXPECT_EQ(1, call.args[1]);
            EXPECT_EQ(16, call.args[3]);
            EXPECT_EQ(16, call.args[4]);
        }
        EXPECT_EQ(14, f.fake.Count("glGenFramebuffers"));
        // As many deletions as creations under either status: a failed probe cleans up like a
        // successful one.
        EXPECT_EQ(14, f.fake.Count("glDeleteFramebuffers"));
        EXPECT_EQ(14, f.fake.Count("glDeleteTextures"));
        EXPECT_EQ(14, f.fake.Count("glFramebufferTexture2D"));
        // These read the interface's own record of the bindings, which has to be back at 0 after
        // the last probe.
        EXPECT_EQ(0u, f.gl.GetBoundFramebuffer(0));
        EXPECT_EQ(0u, f.gl.GetBoundTexture(0));
    }

    // OpenGL ES 2.0 without extensions probes only the 16-bit formats.
    DetectionFixtureGLES es2("Renderer", "OpenGL ES 2.0", {}, {});
    // No limits are scripted at all: a request of 1 takes version 2.0 without asking.
    EXPECT_EQ(1, es2.Detect(1));
    es2.gl.GetTranslation().Fill(es2.caps, 1);
    es2.gl.ResetState();
    es2.fake.ClearCalls();
    InitRenderTextureFormatCapsGLES(es2.gl, es2.caps);
    // One framebuffer per probe, so 3 means that three formats were tried instead of the 14 at
    // level 2.
    EXPECT_EQ(3, es2.fake.Count("glGenFramebuffers"));
    // Level 2 grants this format without a probe; at level 1 with no extensions it is simply
    // absent.
    EXPECT_FALSE(es2.caps.supportsRenderTextureFormat[16]);
    EXPECT_FALSE(es2.caps.supportsRenderTextureFormat[17]);
    EXPECT_FALSE(es2.caps.supportsRenderTextureFormat[1]) << "no depth textures";
}
