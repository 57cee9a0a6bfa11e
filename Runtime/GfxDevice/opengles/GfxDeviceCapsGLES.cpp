/*
 * Works out what the current OpenGL or OpenGL ES context can do and records it in a GfxDeviceCaps
 * and the GraphicsCapsGLES inside it. Detection runs in two passes, handed over as a pair of
 * function pointers. The first settles the context level, then derives features and limits from
 * that level, the extension list, the driver strings and integer queries. The second creates small
 * render textures to learn which formats can be drawn into, and it reads the level and flags the
 * first pass stored. Within the first pass the order of steps matters, because later answers are
 * built from earlier ones.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceCapsGLES.h"

#include "Kits/Shell/ShellDevice.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// Does not own its target: it points into the GfxDeviceCaps last given to InitGfxDeviceCapsGLES,
// so that object has to outlive every reader of GetGraphicsCapsGLES.
const GraphicsCapsGLES* s_GraphicsCapsGLES = nullptr;

// Levels are one integer scale shared by both API families. 1 is ES 2.0 and 2 to 4 are ES 3
// levels. 6 is desktop 3.2, 7 is 3.3, and 8 to 13 are 4.0 to 4.5. Level 5 belongs to neither
// family, so IsES and IsCore both reject it and "not core" does not imply ES.
bool IsES(int level)
{
    return level >= 1 && level <= 4;
}

bool IsES3(int level)
{
    return level >= 2 && level <= 4;
}

bool IsCore(int level)
{
    return level >= 6 && level <= 13;
}

bool InRange(int level, int low, int high)
{
    return level >= low && level <= high;
}

// Any of the extensions.
bool HasAny(GLInterfaceGLES& gl, std::initializer_list<const char*> names)
{
    // Returns at the first hit; an empty list gives false.
    for (const char* name : names)
    {
        if (gl.HasExtension(name))
            return true;
    }
    return false;
}

// Any of the extensions, unless clamped.
bool HasAnyUnlessClamped(GLInterfaceGLES& gl, bool clamped, std::initializer_list<const char*> names)
{
    // The clamp is tested first, so a clamped run does not look at the extensions at all. Features
    // that a level brings by itself are combined with this result by "or" and so survive the
    // clamp.
    return !clamped && HasAny(gl, names);
}

GLint GetInteger(GLInterfaceGLES& gl, GLenum name)
{
    // glGetIntegerv writes nothing when it rejects the name, so the zero here is what callers get
    // for an unsupported query. DetectMultisampling and the render target count rely on that.
    GLint value = 0;
    gl.gl.glGetIntegerv(name, &value);
    return value;
}

bool Contains(const std::string& text, const char* part)
{
    // Case-sensitive, and matches anywhere in the text.
    return text.find(part) != std::string::npos;
}

// The names the GL vendors' renderers go by on the low-end OpenGL ES 2.0
// GPUs, searched in this order.
const char* const kLowEndES2Renderers[] = {
    "Mali-200",      "Mali-300", "Mali-400", "Mali-450",       "PowerVR SGX",  "Adreno (TM) 2",
    "Tegra 3",       "Tegra 4",  "Vivante GC1000", "VideoCore IV", "Bluestacks",
};

// Sets the vendor flags from the renderer string, so caps.rendererString must be filled first. The
// texture format, timer query and framebuffer decisions read these flags later.
void DetectVendor(GfxDeviceCaps& caps, int level)
{
    GraphicsCapsGLES& gles = caps.gles;
    const std::string& renderer = caps.rendererString;
    gles.isPowerVR = Contains(renderer, "PowerVR");
    gles.isMali = Contains(renderer, "Mali");
    gles.isAdreno = Contains(renderer, "Adreno");
    gles.isTegra = Contains(renderer, "Tegra");
    gles.isIntel = Contains(renderer, "Intel");
    gles.isNVIDIA = Contains(renderer, "NVIDIA");
    gles.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    gles.isVivante = Contains(renderer, "Vivante");
    gles.isLowEndES2Renderer = false;
    if (level == 1)
    {
        // The entries match as substrings, so a shortened one covers a series: "Adreno (TM) 2" is
        // found in "Adreno (TM) 225". The list is consulted at level 1 only; the flag stays false
        // at other levels.
        for (const char* name : kLowEndES2Renderers)
        {
            if (Contains(renderer, name))
            {
                gles.isLowEndES2Renderer = true;
                break;
            }
        }
    }
    // The PowerVR paths (pre-clearing unneeded contents among them) serve
    // every renderer of this platform.
    gles.isPowerVR = true;
    gles.adrenoWorkarounds = gles.isAdreno;
    // Has to follow the assignment that sets isPowerVR, and therefore comes out true whatever the
    // renderer string says.
    gles.powerVROrMaliWorkarounds = gles.isPowerVR || gles.isMali;
    gles.hasRenderToMipLevels = true;
}

// The version string's words: at most four, the fourth the rest of the text.
void ReadVersionString(GfxDeviceCaps& caps)
{
    GraphicsCapsGLES& gles = caps.gles;
    std::vector<std::string> words;
    // For "OpenGL ES 3.2 build 7 x" the words are "OpenGL", "ES", "3.2" and "build 7 x".
    SplitString(caps.versionString, ' ', words, 4);
    if (words.size() >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        // atoi stops at the dot, so "3.2" is stored as 3; only the major version is kept.
        gles.esVersionFromString = std::atoi(words[2].c_str());
        if (words.size() >= 4)
            caps.driverVersionString = words[3];
    }
    // Makes the text start with "OpenGL" for either family: an ES string already does and is
    // copied, while a desktop string such as "4.1 xyz" becomes "OpenGL 4.1 xyz". An empty version
    // string gives just "OpenGL ".
    const bool startsWithOpenGL = !words.empty() && words[0] == "OpenGL";
    caps.fixedVersionString = startsWithOpenGL ? caps.versionString : "OpenGL " + caps.versionString;
}

// Decides between separate multisampled render targets and rendering multisampled straight into a
// texture, then reads the sample limit. On return maxSamples is 1 whenever neither way is
// available.
void DetectMultisampling(GLInterfaceGLES& gl, GfxDeviceCaps& caps, int level, bool clamped)
{
    GraphicsCapsGLES& gles = caps.gles;
    // Read before the choice below, because at level 1 or 5 the extension for rendering into a
    // texture settles the answer alone and the framebuffer extensions are asked only in its
    // absence.
    caps.hasMultisampledRenderToTexture = HasMultisampledRenderToTexture(gl, clamped);
    if (IsES3(level) || IsCore(level))
        caps.hasMultisampleRenderTargets = true;
    else if (!clamped && !caps.hasMultisampledRenderToTexture)
        caps.hasMultisampleRenderTargets =
            HasAny(gl, {"GL_ARB_framebuffer_object", "GL_APPLE_framebuffer_multisample"}) ||
            (gl.HasExtension("GL_NV_framebuffer_multisample") && gl.HasExtension("GL_NV_framebuffer_blit"));
    else
        caps.hasMultisampleRenderTargets = caps.hasMultisampledRenderToTexture;

    if (!caps.hasMultisampleRenderTargets && !caps.hasMultisampledRenderToTexture)
    {
        gles.maxSamples = 1;
        return;
    }
    // The IMG extension defines its own enum for the sample limit, so the query has to match the
    // extension that is present.
    gles.maxSamples = gl.HasExtension("GL_IMG_multisampled_render_to_texture") ? GetInteger(gl, GL_MAX_SAMPLES_IMG)
                                                                               : GetInteger(gl, GL_MAX_SAMPLES);
    // Zero means that the limit query failed or that the driver offers no samples. Both flags are
    // withdrawn then, so that no caller asks for a multisampled surface, and 1 stands for plain
    // rendering.
    if (gles.maxSamples == 0)
    {
        caps.hasMultisampleRenderTargets = false;
        caps.hasMultisampledRenderToTexture = false;
        gles.maxSamples = 1;
    }
}

// Returns 2 where textures can be swizzled, 1 where at best BGRA textures are at hand, and 0 for
// neither. DetectTextureFormats accepts format 14 for any non-zero mode but format 9 only for mode
// 2.
int DetectTextureSwizzleMode(GLInterfaceGLES& gl, const GfxDeviceCaps& caps, int level, bool clamped)
{
    const std::string& renderer = caps.rendererString;
    // These Radeons cannot swizzle and mishandle BGRA textures.
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        return 0;
    // Texture swizzling became core in desktop 3.3 and ES 3.0, which is why level 6 (3.2) is left
    // out here and gets mode 1 below.
    if (IsES3(level) || InRange(level, 7, 13))
        return 2;
    if (level == 6)
        return 1;
    // From here on the answer rests on extensions alone, so a clamped run ends with 0.
    if (clamped)
        return 0;
    if (HasAny(gl, {"GL_ARB_texture_swizzle", "GL_EXT_texture_swizzle"}))
        return 2;
    if (HasAny(gl, {"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888",
                    "GL_IMG_texture_format_BGRA8888"}))
        return 1;
    return 0;
}

// Fills the sampling table by format index. It reads textureSwizzleMode and isAMD, so it must run
// after both are set. Indices that are not assigned here, such as 13, keep the value they had on
// entry.
void DetectTextureFormats(GLInterfaceGLES& gl, GfxDeviceCaps& caps, int level, bool clamped)
{
    const GraphicsCapsGLES& gles = caps.gles;
    bool* supported = caps.supportsTextureFormat;
    const bool es3OrCore = IsES3(level) || IsCore(level);
    const bool textureRG = HasTextureRG(gl, level, clamped);
    // Half and full floats are judged apart because the ES 2.0 extensions for them are separate;
    // the ARB extension covers both.
    const bool halfFloat = es3OrCore || HasAnyUnlessClamped(gl, clamped, {"GL_OES_texture_half_float", "GL_ARB_texture_float"});
    const bool fullFloat = es3OrCore || HasAnyUnlessClamped(gl, clamped, {"GL_OES_texture_float", "GL_ARB_texture_float"});
    // Desktop GL has 16-bit normalised textures built in, while ES needs the extension at every
    // level. The clamp does not affect this test.
    const bool norm16 = IsES(level) ? gl.HasExtension("GL_EXT_texture_norm16") : true;
    const bool s3tc = HasS3TC(gl, clamped);

    supported[2] = false;
    supported[5] = false;
    supported[6] = false;
    supported[7] = true;
    supported[8] = IsCore(level);
    supported[9] = gles.textureSwizzleMode == 2 && norm16;
    // The S3TC extensions cover the whole family. Failing those, each of the three formats can
    // still come from an extension of its own, so they may differ from one another.
    supported[10] = !clamped && (s3tc || HasAny(gl, {"GL_EXT_texture_compression_dxt1", "GL_ANGLE_texture_compression_dxt1"}));
    supported[11] = !clamped && (s3tc || HasAny(gl, {"GL_CHROMIUM_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt3"}));
    supported[12] = !clamped && (s3tc || HasAny(gl, {"GL_CHROMIUM_texture_compression_dxt5", "GL_ANGLE_texture_compression_dxt5"}));
    supported[14] = gles.textureSwizzleMode != 0;
    // A two-channel float format needs both halves: the red-green layout and the component type.
    // The one-channel checks on the neighbouring lines ask for the type alone.
    supported[15] = supported[16] = textureRG && halfFloat;
    supported[17] = halfFloat;
    supported[18] = supported[19] = textureRG && fullFloat;
    supported[20] = fullFloat;

    const bool pvrtc = HasAnyUnlessClamped(gl, clamped, {"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc"});
    for (int format = 30; format <= 33; ++format)
        supported[format] = pvrtc;

    // ETC2 and EAC: AMD's drivers list them but decode them wrongly.
    const bool etc2 = !gles.isAMD &&
                      (InRange(level, 11, 13) || IsES3(level) ||
                       HasAnyUnlessClamped(gl, clamped, {"GL_ARB_ES3_compatibility", "WEBGL_compressed_texture_es3"}));
    const bool etc1 = HasAnyUnlessClamped(gl, clamped, {"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1"});
    // ETC2 decoders also read ETC1 data, so either one is enough for format 34. Formats 41 to 47
    // need ETC2 itself.
    supported[34] = etc1 || etc2;
    const bool atc = HasAnyUnlessClamped(gl, clamped, {"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc",
                                                       "WEBGL_compressed_texture_atc"});
    supported[35] = supported[36] = atc;
    for (int format = 41; format <= 47; ++format)
        supported[format] = etc2;
    // Level 4 keeps this check even when clamped, but the extension must still be listed; the
    // level alone does not grant the formats.
    const bool astc = (!clamped || level == 4) &&
                      HasAny(gl, {"GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr"});
    for (int format = 48; format <= 59; ++format)
        supported[format] = astc;
}

// Depends on caps.hasComputeShaders having been decided. A core level adds six formats to the
// basic six.
void DetectRandomWriteFormats(GfxDeviceCaps& caps, int level)
{
    bool* supported = caps.supportsRandomWriteFormat;
    // Every entry is cleared first, so the early return without compute shaders leaves a table
    // that is false throughout.
    std::fill(supported, supported + kGfxRenderTextureFormatCount, false);
    if (!caps.hasComputeShaders)
        return;
    for (int format : {0, 2, 11, 14, 17, 19})
        supported[format] = true;
    if (IsCore(level))
    {
        for (int format : {8, 12, 13, 15, 16, 18})
            supported[format] = true;
    }
}

// Called after the strings and esVersionFromString are stored, since it prints them from the caps
// instead of asking the driver again.
void PrintDriverDescription(GLInterfaceGLES& gl, const GfxDeviceCaps& caps)
{
    PrintConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintConsole("Version:  %s\n", caps.versionString.c_str());
    PrintConsole("GLES:     %d\n", caps.gles.esVersionFromString);
    const std::string extensions = gl.GetExtensionString();
    if (extensions.empty())
        PrintConsole("glGetString(GL_EXTENSIONS) - failure");
    else
        PrintLongText(extensions.c_str());
}

// The detection entry points as one constant table. It has static storage, so the address passed
// on by InstallCapabilityDetectionGLES stays valid for the whole run.
const GLCapabilityDetectionGLES kDetection = {&InitGfxDeviceCapsGLES, &InitRenderTextureFormatCapsGLES};
}

void InstallCapabilityDetectionGLES()
{
    SetGLCapabilityDetectionGLES(&kDetection);
}

// Before the first InitGfxDeviceCapsGLES call the pointer is null and the global capabilities
// answer instead, so callers always get a usable reference.
const GraphicsCapsGLES& GetGraphicsCapsGLES()
{
    return s_GraphicsCapsGLES != nullptr ? *s_GraphicsCapsGLES : GetGraphicsCapabilities().gles;
}

// Returns the highest level the reported version allows; the caller takes the smaller of this and
// its request. Desktop 4.1 gives 9, so a request for 13 drops to 9, while a request for 7 stays at
// 7. The result 13 is the top of the scale and therefore lowers nothing.
int MaxContextLevelForVersionGLES(int requestedLevel, int major, int minor)
{
    if (requestedLevel > 5)
    {
        // 4.0 maps to 8 and 4.5 to 13. A 4.6 context yields 14, beyond the scale, which does no
        // harm because the caller's minimum with the request removes it.
        if (major == 4)
            return 8 + minor;
        if (major == 3)
            return minor > 2 ? 7 : 6;
        return 13;
    }
    // From here the request is an ES one or level 5. A 2.x context allows level 1 and 3.0 allows
    // level 2; other versions leave the request as it is.
    if (major == 2)
        return 1;
    if (major == 3 && minor == 0)
        return 2;
    return 13;
}

// Estimates video memory as a quarter of physical memory, rounded up to a power of two first. 3000
// MB rounds to 4096 and gives 1024; exactly 2048 stays and gives 512. The division is on integers,
// so 2 MB or less gives 0.
float VideoMemoryMBForPhysicalMemoryGLES(int physicalMemoryMB)
{
    // 64 bits wide because the largest int needs 2 to the power 31, which a 32-bit int cannot
    // hold.
    int64_t power = 1;
    while (power < physicalMemoryMB)
        power <<= 1;
    return static_cast<float>(power / 4);
}

// Levels 1 and 5 fall through to 30. Level 2 shares 40 with desktop 3.2 to 4.0, and levels 3 and 4
// share 50 with desktop 4.3 and up.
int ShaderCapsLevelForContextLevelGLES(int level)
{
    if (InRange(level, 11, 13) || InRange(level, 3, 4))
        return 50;
    if (InRange(level, 9, 10))
        return 41;
    if (InRange(level, 6, 8) || level == 2)
        return 40;
    return 30;
}

// The clamp hides the extensions but not what the level includes: a clamped ES 3 level still
// answers true, a clamped level 1 false.
bool HasTextureRG(GLInterfaceGLES& gl, int level, bool clamped)
{
    if (IsCore(level))
        return true;
    if (IsES3(level) || clamped)
        return IsES3(level);
    return HasAny(gl, {"GL_EXT_texture_rg", "GL_ARB_texture_rg"});
}

bool HasMultisampledRenderToTexture(GLInterfaceGLES& gl, bool clamped)
{
    return !clamped &&
           HasAny(gl, {"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture"});
}

bool HasS3TC(GLInterfaceGLES& gl, bool clamped)
{
    return !clamped && HasAny(gl, {"GL_EXT_texture_compression_s3tc", "WEBGL_compressed_texture_s3tc",
                                   "WEBKIT_WEBGL_compressed_texture_s3tc"});
}

// Immutable texture storage is core from desktop 4.2 (level 10) and ES 3.0. Below that the
// extensions decide, so a clamped level 6 to 9 answers false.
bool HasTextureStorage(GLInterfaceGLES& gl, int level, bool clamped)
{
    if (InRange(level, 10, 13))
        return true;
    if (IsES3(level) || clamped)
        return IsES3(level);
    if (gl.HasExtension("GL_ARB_texture_storage"))
        return true;
    if (!gl.HasExtension("GL_EXT_texture_storage"))
        return false;
    // Reads esVersionFromString through gl.GetCaps(), so the version string has to be parsed
    // before this call. At level 1 without the max-level extension, only a driver whose string
    // names an ES version above 2 passes.
    if (level == 1 && !gl.HasExtension("GL_APPLE_texture_max_level"))
        return gl.GetCaps().gles.esVersionFromString > 2;
    return true;
}

// At level 1 the NV route takes two extensions, one for choosing draw buffers and one for the
// extra colour attachments; either alone is not enough. Level 5 answers false.
bool HasDrawBuffers(GLInterfaceGLES& gl, int level)
{
    if (InRange(level, 2, 13) && level != 5)
        return true;
    if (level == 1)
        return gl.HasExtension("WEBGL_draw_buffers") ||
               (gl.HasExtension("GL_NV_draw_buffers") && gl.HasExtension("GL_NV_fbo_color_attachments"));
    return false;
}

// Needs the vendor flags, so DetectVendor must have run on the caps that gl.GetCaps() returns.
bool HasDisjointTimerQuery(GLInterfaceGLES& gl, bool clamped)
{
    // These drivers' disjoint timer queries are unreliable.
    const GraphicsCapsGLES& gles = gl.GetCaps().gles;
    if (gles.isNVIDIA || gles.isTegra || gles.isAdreno || clamped)
        return false;
    return gl.HasExtension("GL_EXT_disjoint_timer_query");
}

// The caller passes the level it wants in inOutLevel and gets back the level reached, which is
// never higher. The context must be current, since nearly every step asks the driver. When adding
// a step, place it after each field it reads: a field read too early holds its former value, and
// nothing reports it.
void InitGfxDeviceCapsGLES(GLInterfaceGLES& gl, GfxDeviceCaps& caps, int& inOutLevel)
{
    GraphicsCapsGLES& gles = caps.gles;
    // Comes first because HasTextureStorage and HasDisjointTimerQuery read the caps back through
    // gl while they are still being filled.
    gl.SetCapabilities(&caps);

    // 1.
    s_GraphicsCapsGLES = &gles;
    gles.glMajorVersion = 0;
    gles.glMinorVersion = 0;

    // 2. The level reached.
    int maxLevel;
    // ES 2.0 has no queries for the major and minor version, so level 1 writes 2.0 itself and
    // skips them.
    if (inOutLevel == 1)
    {
        gles.glMajorVersion = 2;
        gles.glMinorVersion = 0;
        maxLevel = 1;
    }
    else
    {
        gles.glMajorVersion = GetInteger(gl, GL_MAJOR_VERSION);
        gles.glMinorVersion = GetInteger(gl, GL_MINOR_VERSION);
        maxLevel = MaxContextLevelForVersionGLES(inOutLevel, gles.glMajorVersion, gles.glMinorVersion);
    }
    // All tests below use this lowered level, not the request. A request for 13 on a 4.1 context
    // continues as 9, and compute shaders then depend on extensions.
    const int level = std::min(inOutLevel, maxLevel);
    inOutLevel = level;
    gles.contextLevel = level;
    caps.deviceLevel = level;
    const bool es = IsES(level);
    const bool es3 = IsES3(level);
    const bool core = IsCore(level);

    // 3.
    caps.vertexChannelMask = 134;
    caps.shaderCapsLevel = ShaderCapsLevelForContextLevelGLES(level);
    caps.vendorID = 0;
    caps.rendererID = 0;

    // 4.
    caps.vendorString = gl.GetString(0);
    caps.rendererString = gl.GetString(1);
    caps.versionString = gl.GetString(2);
    gles.forceClamped = HasCommandLineArgument("force-clamped");
    const bool clamped = gles.forceClamped;
    // ReadVersionString overwrites these defaults only when the text begins with "OpenGL ES" and
    // has enough words, so they have to be set before it runs. Desktop contexts keep "n/a" and 0.
    caps.driverVersionString = "n/a";
    gles.esVersionFromString = 0;

    // 5.
    ReadVersionString(caps);

    // 6. GL clips depth from -1 to 1.
    caps.usesOpenGLTextureCoords = true;
    caps.clipDepthMinusOneToOne = true;
    // Opaque lists are sorted by state alone on this back end.
    caps.skipsDepthBucketSort = true;
    gles.backBufferFormat = 0;

    // 7.
    DetectVendor(caps, level);

    // 8.
    caps.videoMemoryMB = VideoMemoryMBForPhysicalMemoryGLES(GetPhysicalMemoryMB());

    // 9.
    caps.hasStereo = core && GetInteger(gl, GL_STEREO) == 1;
    gles.hasKHRDebug = false;
    gles.hasDebugOutput = false;
    gles.hasDebugMarkers = false;
    gles.hasDebugLabel = gl.HasExtension("GL_EXT_debug_label");
    gles.hasDepthNonlinear = HasAnyUnlessClamped(gl, clamped, {"GL_NV_depth_nonlinear"});
    gles.hasCoverageSample = HasAnyUnlessClamped(gl, clamped, {"GL_NV_coverage_sample"});

    // 10.
    caps.hasComputeShaders = InRange(level, 11, 13) || InRange(level, 3, 4) ||
                             (!clamped && gl.HasExtension("GL_ARB_compute_shader") &&
                              gl.HasExtension("GL_ARB_shader_image_load_store") &&
                              gl.HasExtension("GL_ARB_shader_storage_buffer_object"));
    // Without compute shaders neither limit is written. With them, larger driver answers are cut,
    // for example 96 storage bindings to 24.
    if (caps.hasComputeShaders)
    {
        gles.maxStorageBufferBindings = std::min(GetInteger(gl, GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min(GetInteger(gl, GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
    }

    // 11.
    gles.hasDrawIndirect = InRange(level, 8, 13) || InRange(level, 3, 4) ||
                           HasAnyUnlessClamped(gl, clamped, {"GL_ARB_draw_indirect"});
    caps.hasIndirectDraw = gles.hasDrawIndirect;
    gles.hasDrawBaseVertex =
        core || HasAnyUnlessClamped(gl, clamped, {"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex",
                                                  "GL_ARB_draw_elements_base_vertex"});
    gles.hasMultiDrawIndirect = InRange(level, 11, 13) ||
                                HasAnyUnlessClamped(gl, clamped, {"GL_EXT_multi_draw_indirect", "GL_ARB_multi_draw_indirect"});

    // 12.
    PrintDriverDescription(gl, caps);

    // 13.
    gles.hasDirectStateAccess = level == 13 || HasAnyUnlessClamped(gl, clamped, {"GL_ARB_direct_state_access"});
    // Turns the version into one number, so 4.5 is 45 and 4.4 is 44; the workaround starts at 45
    // and only on AMD.
    gles.rebindFramebuffersBeforeBlit = gles.glMajorVersion * 10 + gles.glMinorVersion >= 45 && gles.isAMD;
    // Kept in a local because hasCopyBuffer further down reports the same answer.
    const bool copyBuffers = core || es3 || HasAnyUnlessClamped(gl, clamped, {"GL_ARB_copy_buffer"});
    gles.copyBufferMode = copyBuffers ? 2 : 1;

    // 14.
    DetectMultisampling(gl, caps, level, clamped);

    // 15. This back end never renders through sRGB framebuffers by itself.
    gles.hasSRGB = core || es3 || HasAnyUnlessClamped(gl, clamped, {"GL_EXT_sRGB", "GL_EXT_texture_sRGB"});
    gles.hasSRGBDecode = HasAnyUnlessClamped(gl, clamped, {"GL_EXT_texture_sRGB_decode"});
    // Core levels take this from S3TC, which a clamped run loses. The other levels ask for the NV
    // extension whether clamped or not.
    gles.hasSRGBCompressed = core ? HasS3TC(gl, clamped) : gl.HasExtension("GL_NV_sRGB_formats");
    gles.hasPVRTCSRGB = es && gl.HasExtension("GL_EXT_pvrtc_sRGB");
    caps.hasSRGBReadWrite = false;

    // 16.
    caps.hasTextureLodBias = core;
    caps.hasMipMaxLevel = level == 1 ? gl.HasExtension("GL_APPLE_texture_max_level") : true;
    gles.isNotES2 = level != 1;
    // Plain ES 2.0 allows non-power-of-two textures only without mipmaps and with clamped edges,
    // hence the lower value 1 when neither the level nor an extension lifts that.
    caps.npotSupport = core || es3 || HasAnyUnlessClamped(gl, clamped, {"GL_OES_texture_npot", "GL_ARB_texture_non_power_of_two"})
                           ? 2
                           : 1;
    gles.hasTextureStorage = HasTextureStorage(gl, level, clamped);
    gles.hasMultisampleTextures =
        core || InRange(level, 3, 4) || HasAnyUnlessClamped(gl, clamped, {"GL_ARB_texture_multisample"});
    caps.hasSparseTextures = HasAnyUnlessClamped(gl, clamped, {"GL_ARB_sparse_texture", "GL_EXT_sparse_texture"});
    // Asks the same question as hasTextureStorage but is true at level 1 only.
    gles.hasTextureStorageES2 = level == 1 ? HasTextureStorage(gl, 1, clamped) : false;

    // 17.
    gles.textureSwizzleMode = DetectTextureSwizzleMode(gl, caps, level, clamped);

    // 18.
    gles.isNonCoreLevel = !core;
    caps.has3DTextures = level == 1 ? gl.HasExtension("GL_OES_texture_3D") : true;
    // Vivante's 2D array textures do not work.
    caps.has2DArrayTextures = level != 1 && !gles.isVivante;
    gles.hasCopyImage = InRange(level, 11, 13) || level == 4 ||
                        HasAnyUnlessClamped(gl, clamped, {"GL_ARB_copy_image", "GL_OES_copy_image", "GL_EXT_copy_image"});
    caps.hasHalfFloatFiltering =
        level != 1 || gl.HasExtension("GL_OES_texture_half_float_linear") || gl.HasExtension("GL_ARB_texture_float");
    // Unlike half floats, 32-bit float textures are not filterable in ES 3 by default, so those
    // levels need the extension too.
    caps.hasFloatFiltering = core || gl.HasExtension("GL_OES_texture_float_linear") || gl.HasExtension("GL_ARB_texture_float");
    caps.isDesktopLevel = !es;
    gles.useDesktopContext = core || HasCommandLineArgument("force-desktop-glcontext");
    gles.hasStencilTexturing =
        InRange(level, 11, 13) || InRange(level, 3, 4) || HasAnyUnlessClamped(gl, clamped, {"GL_ARB_stencil_texturing"});
    gles.hasSamplerObjects = InRange(level, 7, 13) || es3 || HasAnyUnlessClamped(gl, clamped, {"GL_ARB_sampler_objects"});
    gles.hasInternalFormatQuery2 =
        InRange(level, 11, 13) || HasAnyUnlessClamped(gl, clamped, {"GL_ARB_internalformat_query2"});

    // 19. Limits.
    caps.maxTextureImageUnits = std::min(GetInteger(gl, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    // All three limits share one figure, which counts the units of all shader stages together and
    // is cut to 32.
    caps.maxTexUnits = caps.maxTextureImageUnits;
    caps.maxTexCoords = caps.maxTextureImageUnits;
    gles.hasVertexTextures = GetInteger(gl, GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0 ? 1 : 0;
    caps.maxTextureSize = GetInteger(gl, GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = GetInteger(gl, GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // The layer query exists only where array textures do. Where has2DArrayTextures is false, one
    // slice is reported without asking.
    caps.maxTextureArraySlices = caps.has2DArrayTextures ? GetInteger(gl, GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    // The anisotropy enum belongs to the extension, so it is queried only when the extension was
    // found. The value 1 means no anisotropy and turns hasAnisotropicFiltering off.
    caps.maxAnisotropy = HasAnyUnlessClamped(gl, clamped, {"GL_EXT_texture_filter_anisotropic",
                                                           "WEBKIT_EXT_texture_filter_anisotropic"})
                             ? GetInteger(gl, GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT)
                             : 1;
    caps.hasAnisotropicFiltering = caps.maxAnisotropy > 1;
    caps.copyTextureSupport = gles.hasCopyImage ? 31 : 0;

    // 20. The default framebuffer's format.
    gles.backBufferFormat = 0;
    // The core profile dropped the colour bit queries, so a core level keeps 0. Elsewhere only an
    // exact 5-6-5 layout changes the format; the queries answer for the framebuffer bound at this
    // moment.
    if (!core)
    {
        const int red = GetInteger(gl, GL_RED_BITS);
        const int green = GetInteger(gl, GL_GREEN_BITS);
        const int blue = GetInteger(gl, GL_BLUE_BITS);
        if (red == 5 && green == 6 && blue == 5)
            gles.backBufferFormat = 4;
    }

    // 21. Framebuffer objects are part of every level this back end runs (OpenGL ES 2.0 and
    // desktop GL 3 and later), so render textures are always there.
    caps.hasRenderTextures = true;
    // A framebuffer's rows run from the bottom as a texture's do, so a
    // picture drawn into a render texture is upright without flipping the
    // projection, and reads back upright.
    caps.renderTexturesNeedNoFlip = true;
    // False at level 1 even with 3D textures, because array textures are ruled out there.
    caps.hasLayeredRenderTextures = caps.hasRenderTextures && caps.has3DTextures && caps.has2DArrayTextures;
    // Cube faces attach to a framebuffer at every level; a mip level other
    // than 0 needs OpenGL ES 3, desktop GL or GL_OES_fbo_render_mipmap.
    caps.hasCubeRenderTextures = true;
    // OpenGL ES 2 programs pack a point light's shadow distance into 8-bit
    // colour (the data builder's ES 2 programs do): its cube maps are ARGB32.
    caps.cubeShadowMapsInARGB32 = level == 1;
    caps.hasMipMappedRenderTextures = !IsES(level) || IsES3(level) || gl.HasExtension("GL_OES_fbo_render_mipmap");

    // 22. Depth and stencil. Adreno's OpenGL ES 2.0 drivers attach stencil
    // to depth textures only with cube-map depth textures.
    if (level == 1)
        caps.hasRenderTargetStencil = gles.isAdreno ? gl.HasExtension("GL_OES_depth_texture_cube_map") : true;
    else
        caps.hasRenderTargetStencil = level != 5;
    caps.hasDepthTextures = level != 1 || HasAny(gl, {"GL_OES_depth_texture", "GL_GOOGLE_depth_texture",
                                                      "WEBGL_depth_texture", "GL_WEBGL_depth_texture",
                                                      "GL_ARB_depth_texture"});
    // A depth render texture is a depth texture (its depth surface sampled),
    // not a colour target with a depth buffer.
    caps.hasNativeDepthRenderTexture = caps.hasDepthTextures;
    if (level == 1)
        gles.hasPackedDepthStencil = HasAny(gl, {"GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"});
    else
        gles.hasPackedDepthStencil = level != 5;
    // One texture holding both needs all three: sampled depth, a stencil attachment and a packed
    // format. The fields it reads must be set above.
    caps.hasDepthStencilTextures = caps.hasDepthTextures && caps.hasRenderTargetStencil && gles.hasPackedDepthStencil;

    // 23. Framebuffers.
    gles.hasInvalidateFramebuffer =
        InRange(level, 11, 13) || es3 ||
        HasAnyUnlessClamped(gl, clamped, {"GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer"});
    // The NV route needs blitting and read-buffer selection together, while the ARB extension is
    // enough alone.
    gles.hasBlitFramebuffer = core || es3 ||
                              (!clamped && ((gl.HasExtension("GL_NV_framebuffer_blit") && gl.HasExtension("GL_NV_read_buffer")) ||
                                            gl.HasExtension("GL_ARB_framebuffer_blit")));
    // The APPLE extension brings separate read and draw bindings without general blitting, so this
    // can be true while hasBlitFramebuffer is false.
    gles.hasSeparateReadDrawFramebuffers = gles.hasBlitFramebuffer || gl.HasExtension("GL_APPLE_framebuffer_multisample");
    gles.hasMultisampleBlitScaled = HasAnyUnlessClamped(gl, clamped, {"GL_EXT_framebuffer_multisample_blit_scaled"});
    // Intel's and AMD's core drivers want GL_NONE as draw buffer for
    // depth-only framebuffers.
    gles.needsDrawBufferNoneForDepthOnly =
        core && (!gl.HasExtension("GL_ARB_ES2_compatibility") || gles.isIntel || gles.isAMD);
    gles.hasDrawBuffers = HasDrawBuffers(gl, level);
    gles.hasDepth24 = level == 1 ? gl.HasExtension("GL_OES_depth24") : true;
    caps.isAboveES2 = level != 1;
    // The lower bound of 1 matters when the query fails and returns 0: one colour target always
    // remains. A driver answer of 16 is cut to 8.
    caps.maxMRTs = gles.hasDrawBuffers ? std::clamp(GetInteger(gl, GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    // Deferred shading draws four colour targets and reads the scene's depth.
    caps.hasDeferredShading = caps.maxMRTs >= 4 && caps.hasDepthTextures && caps.hasRenderTextures;
    // Legacy deferred lighting draws one target at a time and reads the
    // scene's depth.
    caps.hasDeferredLighting = caps.hasDepthTextures && caps.hasRenderTextures;
    caps.npotRenderTextureSupport = caps.npotSupport;
    caps.isES2 = level == 1;
    caps.isCoreProfile = core;
    // Intel's desktop drivers answer a read format they cannot read in.
    gles.useImplementationReadFormat =
        es || ((InRange(level, 9, 13) || HasAnyUnlessClamped(gl, clamped, {"GL_ARB_ES2_compatibility"})) && !gles.isIntel);
    gles.hasSRGBWriteControl =
        core || HasAnyUnlessClamped(gl, clamped, {"GL_EXT_sRGB_write_control", "GL_ARB_framebuffer_sRGB"});
    // Vivante needs the draw target named apart from the read target.
    gles.drawFramebufferTarget =
        gles.hasSeparateReadDrawFramebuffers && gles.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gles.hasES2Compatibility =
        InRange(level, 9, 13) || es || HasAnyUnlessClamped(gl, clamped, {"GL_ARB_ES2_compatibility"});

    // 24.
    if (caps.hasRenderTextures)
        caps.maxRenderTextureSize = GetInteger(gl, GL_MAX_RENDERBUFFER_SIZE);
    // Depth-comparison samplers are core from OpenGL ES 3.0 (and in every
    // desktop core profile); OpenGL ES 2.0 needs the extension.
    caps.hasShadowSamplers = es3 || core || gl.HasExtension("GL_EXT_shadow_samplers");
    caps.hasNativeShadowMaps = caps.hasShadowSamplers;
    // ES 3 offers only the ranged mapping call, so es3 is missing here on purpose and appears in
    // hasMapBufferRange below.
    gles.hasMapBuffer = core || HasAnyUnlessClamped(gl, clamped, {"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"});
    gles.hasMapBufferRange =
        core || es3 || HasAnyUnlessClamped(gl, clamped, {"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"});
    gles.hasCopyBuffer = copyBuffers;
    caps.hasHalfFloatVertexData = core || es3 || HasAnyUnlessClamped(gl, clamped, {"GL_OES_vertex_half_float"});
    // Byte channels are normalised values; the attribute set-up normalises
    // by input slot only, so meshes hand them over as floats.
    caps.hasByteVertexData = false;
    // A core profile cannot draw without a bound vertex array object. Level 2 is left out although
    // ES 3.0 has them.
    gles.useVertexArrayObjects = core || InRange(level, 3, 4);
    gles.hasIndirectParameters = HasAnyUnlessClamped(gl, clamped, {"GL_ARB_indirect_parameters"});
    gles.hasQueryBufferObject = InRange(level, 12, 13) ||
                                HasAnyUnlessClamped(gl, clamped, {"GL_ARB_query_buffer_object", "GL_AMD_query_buffer_object"});
    gles.hasClearBufferObject = InRange(level, 12, 13) || HasAnyUnlessClamped(gl, clamped, {"GL_ARB_clear_buffer_object"});

    // 25.
    caps.graphicsTier = ShellGetDeviceGeneration() > 17 ? 1 : 0;

    // 26.
    gles.canRunES2Programs = false;
    gles.canRunES3Programs = core && gl.HasExtension("GL_ARB_ES3_compatibility");
    gles.canRunES31Programs = core && gl.HasExtension("GL_ARB_ES3_1_compatibility");
    caps.hasES2Compatibility = gles.canRunES2Programs;
    caps.hasES3Compatibility = gles.canRunES3Programs;
    caps.hasES31Compatibility = gles.canRunES31Programs;
    if (level == 1)
    {
        // Zeroes are what a driver reports when ES 2.0 fragment shaders have no high precision,
        // which is optional there. Starting from zero makes a call that writes nothing read the
        // same way.
        GLint range[2] = {0, 0};
        GLint precision = 0;
        gl.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gles.hasHighpFragmentFloat = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
        gles.hasHighpFragmentFloat = true;
    caps.isESLevel = es;
    gles.hasShaderTextureLod = level == 1 ? gl.HasExtension("GL_EXT_shader_texture_lod") : true;
    gles.hasFenceSync = core || es3;
    gles.vivanteFormatWorkaround = gles.isVivante;
    gles.hasTextureMaxLevel = level == 1 ? gl.HasExtension("GL_APPLE_texture_max_level") : true;

    // 27.
    gles.shaderPlatformNameCount = 0;
    // The three tests exclude one another, so at most one name is stored, and none at level 5. The
    // count is reset above, so a repeated initialisation does not append. The trailing blank is
    // part of each name.
    if (core)
        gles.shaderPlatformNames[gles.shaderPlatformNameCount++] = "glcore ";
    if (level == 1)
        gles.shaderPlatformNames[gles.shaderPlatformNameCount++] = "gles ";
    if (es3)
        gles.shaderPlatformNames[gles.shaderPlatformNameCount++] = "gles3 ";

    // 28.
    gles.hasProgramBinary = false;
    gles.hasProgramBinaryRetrievableHint = false;
    gles.hasGeometryShaders =
        core || ((level == 4 || !clamped) &&
                 HasAny(gl, {"GL_ARB_geometry_shader4", "GL_OES_geometry_shader", "GL_EXT_geometry_shader"}));
    // OpenGL ES always takes the point size from the vertex program; only
    // desktop core levels have to enable it (GL_PROGRAM_POINT_SIZE is an
    // invalid enum on ES).
    gles.usesProgramPointSize = core;
    // Built in from desktop 4.0. Level 4 may use its extensions even when clamped, as for geometry
    // shaders above.
    gles.hasTessellationShaders =
        InRange(level, 8, 13) ||
        ((level == 4 || !clamped) &&
         HasAny(gl, {"GL_ARB_tessellation_shader", "GL_OES_tessellation_shader", "GL_EXT_tessellation_shader"}));

    // 29.
    if (level == 1)
        gles.maxTransformFeedbackBuffers = 0;
    else if (InRange(level, 8, 13) || (!clamped && gl.HasExtension("GL_ARB_transform_feedback3")))
        gles.maxTransformFeedbackBuffers = std::min(GetInteger(gl, GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    else
        gles.maxTransformFeedbackBuffers = core || es3 ? 1 : 0;
    // The buffer count behind this is 0 at level 1, up to 4 from desktop 4.0 or with the ARB
    // extension, and 1 on the remaining core and ES 3 levels. GPU skinning follows this flag.
    caps.hasTransformFeedback = gles.maxTransformFeedbackBuffers > 0;
    // Skinned meshes skin through transform feedback where it exists.
    caps.hasGPUSkinning = caps.hasTransformFeedback;

    // 30.
    gles.maxVertexUniformComponents = level == 1 ? GetInteger(gl, GL_MAX_VERTEX_UNIFORM_VECTORS) * 4
                                                 : GetInteger(gl, GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    gles.hasBufferStorage = InRange(level, 12, 13) ||
                            HasAnyUnlessClamped(gl, clamped, {"GL_ARB_buffer_storage", "GL_EXT_buffer_storage"});
    // Must be known before instancing is decided, since every path that allows instancing also
    // requires uniform buffers.
    gles.hasUniformBuffers = core || es3 || HasAnyUnlessClamped(gl, clamped, {"GL_ARB_uniform_buffer_object"});
    // Both limits stay unwritten when uniform buffers are absent, so test hasUniformBuffers before
    // reading them.
    if (gles.hasUniformBuffers)
    {
        gles.maxUniformBlockSize = GetInteger(gl, GL_MAX_UNIFORM_BLOCK_SIZE);
        gles.maxUniformBufferBindings = std::min(GetInteger(gl, GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }

    // 31.
    if (InRange(level, 9, 13) || es3)
        caps.hasInstancing = gles.hasUniformBuffers;
    else if (InRange(level, 6, 8) || clamped)
        caps.hasInstancing = false;
    else
        caps.hasInstancing = gles.hasUniformBuffers &&
                             HasAny(gl, {"GL_NV_draw_instanced", "GL_EXT_draw_instanced", "GL_ARB_draw_instanced",
                                         "ANGLE_instanced_arrays"});

    // 32.
    gles.maxVertexAttributes = std::min(GetInteger(gl, GL_MAX_VERTEX_ATTRIBS), 11);
    gles.maliBufferWorkaround = gles.isMali;
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSubtract = true;
    caps.hasBlendMinMax = level == 1 ? gl.HasExtension("GL_EXT_blend_minmax") : true;
    caps.hasExtendedBlendEquations =
        (level == 4 || !clamped) && HasAny(gl, {"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"});
    caps.hasExtendedBlendEquationsCoherent = HasAnyUnlessClamped(
        gl, clamped, {"GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent"});
    gles.isCoreLevel = core;
    gles.hasDisjointTimerQuery = HasDisjointTimerQuery(gl, clamped);
    // The last term reads the line above, so the order counts: a disjoint timer query is enough
    // for general timing support.
    caps.hasTimerQuery = InRange(level, 7, 13) ||
                         HasAnyUnlessClamped(gl, clamped, {"GL_ARB_timer_query", "GL_NV_timer_query"}) ||
                         gles.hasDisjointTimerQuery;

    // 33.
    caps.hasS3TC = HasS3TC(gl, clamped);
    // Placed at the end because the tables read results from far above: the swizzle mode, the AMD
    // flag and compute support.
    DetectTextureFormats(gl, caps, level, clamped);
    DetectRandomWriteFormats(caps, level);
}

// Finds out by trial whether a format can be a colour target: attaches a 16 by 16 texture of that
// format to a temporary framebuffer and asks the driver whether it is complete. Both objects are
// deleted again and the earlier binding is restored.
bool ProbeRenderTextureFormat(GLInterfaceGLES& gl, int renderTextureFormat)
{
    const FormatIndexGLES row = gl.GetTranslation().GetRenderTextureFormatRow(renderTextureFormat, false);
    // A negative row means the translation has no entry for the format, so nothing is created and
    // nothing needs deleting.
    if (row < 0)
        return false;
    GLuint texture = gl.GenAndCreateTexture(kGLTexDim2D, row, 1, 16, 16, 1);
    const GLuint previous = gl.GetBoundFramebuffer(0);
    GLuint framebuffer = gl.GenFramebuffer();
    gl.BindFramebuffer(0, framebuffer);
    gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Has to be read while the texture is still attached; the answer is kept because the deletions
    // below come before the return.
    const bool complete = gl.IsFramebufferComplete(framebuffer);
    // The binding goes back before the temporary framebuffer is deleted. If no earlier binding was
    // known, nothing is rebound here and framebuffer 0 is named in the delete call instead.
    if (previous != kInvalidGLName)
        gl.BindFramebuffer(0, previous);
    gl.DeleteTexture(texture);
    gl.DeleteFramebuffer(framebuffer, previous != kInvalidGLName ? previous : 0);
    return complete;
}

// Second pass. It needs contextLevel, forceClamped, the depth texture flag and the shadow map flag
// from InitGfxDeviceCapsGLES, and a context in which textures and framebuffers can be created.
void InitRenderTextureFormatCapsGLES(GLInterfaceGLES& gl, GfxDeviceCaps& caps)
{
    const GraphicsCapsGLES& gles = caps.gles;
    const int level = gles.contextLevel;
    const bool clamped = gles.forceClamped;
    const bool es3OrCore = IsES3(level) || IsCore(level);

    // 1. What the level allows at all.
    const bool floatBuffers = es3OrCore || HasAnyUnlessClamped(gl, clamped, {"GL_EXT_color_buffer_float", "GL_ARB_texture_float",
                                                                            "WEBGL_color_buffer_float"});
    const bool halfBuffers =
        es3OrCore || HasAnyUnlessClamped(gl, clamped, {"GL_EXT_color_buffer_half_float", "GL_ARB_texture_float"});
    // The APPLE route needs two extensions, one for sampling the packed format and one for
    // rendering to it. The EXT one covers both.
    const bool packedFloat =
        es3OrCore ||
        (!clamped && ((gl.HasExtension("GL_APPLE_color_buffer_packed_float") && gl.HasExtension("GL_APPLE_texture_packed_float")) ||
                      gl.HasExtension("GL_EXT_packed_float")));
    const bool rgb10a2 = level == 1 ? gl.HasExtension("GL_EXT_texture_type_2_10_10_10_REV") : true;
    const bool twoChannel = HasTextureRG(gl, level, clamped);

    // 2. The formats.
    bool* supported = caps.supportsRenderTextureFormat;
    // The "&&" stops at a false permission, so a format the level rules out costs no GL objects
    // and raises no GL errors.
    auto probeIf = [&gl](bool allowed, int format) { return allowed && ProbeRenderTextureFormat(gl, format); };
    supported[0] = true;
    // Formats 1 and 3 copy earlier flags instead of being probed, since the probe attaches its
    // texture as colour, which does not suit depth.
    supported[1] = caps.hasDepthTextures;
    supported[3] = caps.hasNativeShadowMaps;
    // Formats 4 to 6 have no level or extension gate; the probe alone decides them.
    supported[4] = ProbeRenderTextureFormat(gl, 4);
    supported[5] = ProbeRenderTextureFormat(gl, 5);
    supported[6] = ProbeRenderTextureFormat(gl, 6);
    supported[11] = probeIf(floatBuffers, 11);
    // A permission is only the first half: even with two-channel and float support granted, an
    // incomplete framebuffer in the probe still turns the format off.
    supported[14] = probeIf(twoChannel && floatBuffers, 14);
    supported[12] = probeIf(twoChannel && floatBuffers, 12);
    supported[15] = probeIf(twoChannel && halfBuffers, 15);
    supported[13] = probeIf(twoChannel && halfBuffers, 13);
    supported[2] = probeIf(halfBuffers, 2);
    supported[8] = probeIf(rgb10a2, 8);
    // Taken from the two-channel check alone, without a probe.
    supported[16] = twoChannel;
    supported[10] = false;
    supported[17] = probeIf(level != 1, 17);
    supported[18] = probeIf(level != 1, 18);
    supported[19] = probeIf(level != 1, 19);
    supported[22] = probeIf(packedFloat, 22);
}
