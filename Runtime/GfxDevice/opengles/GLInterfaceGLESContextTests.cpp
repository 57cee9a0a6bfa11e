// The interface object on a real OpenGL ES context (Mesa's llvmpipe through
// the GLES kit). Each test is a process of its own: they are few and each
// checks much.

#include "Kits/GLES/GLESExtensionProcs.h"
#include "Kits/GLES/Testing/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Every extension the driver lists, through GL directly.
std::vector<std::string> ListedExtensionsOfContext(const GLInterfaceGLES& gl)
{
    // Goes through the entry-point table of the given interface, so LoadEntryPoints must have run
    // on it. HasExtension and its kept names are bypassed, which makes the list an independent
    // reference.
    std::vector<std::string> names;
    // If GL rejects the query the count stays 0 and the list comes back empty.
    GLint count = 0;
    gl.gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        names.push_back(reinterpret_cast<const char*>(gl.gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
    return names;
}

// Reads through the linked GL function, not the interface, so a cached value cannot stand in for
// the real one. The value starts at -1 because a rejected query writes nothing; a check against 0
// or an enum then fails instead of passing by luck.
GLint ReadInteger(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}
}

// Runs the full Initialise at level 2, then compares the table with two independent sources: dlsym
// for core names and the kit's extension query for extension-only slots.
TEST(GfxDeviceGLES_Context, LoadsCoreSlotsAndOnlyTheExtensionSlotsTheContextLists)
{
    glestest::ScopedGLESContext context;
    ASSERT_TRUE(context.IsCurrent());
    GfxDeviceCaps caps = glestest::MakeCapsForLevel(2);
    GLInterfaceGLES gl;
    // The level is passed by reference and the detection may lower it, so the next checks
    // establish that the context really reached 2 before anything else is judged.
    int level = 2;
    gl.Initialise(caps, level);
    EXPECT_EQ(2, level);
    EXPECT_EQ(2, caps.gles.contextLevel);
    EXPECT_EQ(2, caps.deviceLevel);
    EXPECT_EQ(&gl, GetCurrentGLInterfaceGLES());
    EXPECT_EQ(static_cast<void*>(context.GetContext()), gl.GetContextHandle());

    // Every core slot resolves except the desktop-only names.
    const char* desktopOnly[] = {"glQueryCounter", "glGetQueryObjectui64v", "glDrawBuffer", "glPolygonMode",
                                 "glClearDepth",   "glClearBufferData",     "glClearBufferSubData", "glPatchParameterfv"};
    // The null path names the program itself and the libraries loaded with it, the same symbols
    // ResolveGLEntryPointGLES searches first.
    void* handle = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL);
    for (int i = 0; i < kGLCoreEntryPointCount; ++i)
    {
        const char* name = kGLCoreEntryPointNames[i];
        // Desktop names are only exempted from the symbol check here; three of them are checked as
        // empty slots below.
        bool desktop = false;
        for (const char* other : desktopOnly)
            desktop = desktop || std::strcmp(other, name) == 0;
        if (!desktop)
            EXPECT_NE(nullptr, dlsym(handle, name)) << name;
    }
    // The loop above asked dlsym alone; from here on the loaded slots themselves are examined.
    EXPECT_NE(nullptr, gl.gl.glBindTexture);
    EXPECT_NE(nullptr, gl.gl.glDrawElementsBaseVertex);
    EXPECT_EQ(nullptr, gl.gl.glPolygonMode);
    EXPECT_EQ(nullptr, gl.gl.glClearDepth);
    EXPECT_EQ(nullptr, gl.gl.glDrawBuffer);
    // Step 1 stores what the symbols give: the core multisample entry point
    // stays unless GL_EXT_multisampled_render_to_texture is listed.
    if (!gl.HasExtension("GL_EXT_multisampled_render_to_texture"))
        EXPECT_EQ(dlsym(handle, "glRenderbufferStorageMultisample"), reinterpret_cast<void*>(gl.gl.glRenderbufferStorageMultisample));

    // Extension-only slots are filled exactly where their extension is
    // listed.
    struct ExtensionSlot
    {
        const char* extension;
        // The slot's value as a plain pointer, so that entry points with different signatures fit
        // in one array.
        void* address;
    };
    const ExtensionSlot slots[] = {
        {"GL_EXT_debug_label", reinterpret_cast<void*>(gl.gl.glLabelObjectEXT)},
        {"GL_EXT_debug_marker", reinterpret_cast<void*>(gl.gl.glPushGroupMarkerEXT)},
        {"GL_EXT_buffer_storage", reinterpret_cast<void*>(gl.gl.glBufferStorage)},
        {"GL_EXT_multisampled_render_to_texture", reinterpret_cast<void*>(gl.gl.glFramebufferTexture2DMultisampleEXT)},
        {"GL_IMG_multisampled_render_to_texture", reinterpret_cast<void*>(gl.gl.glRenderbufferStorageMultisampleIMG)},
        {"GL_APPLE_framebuffer_multisample", reinterpret_cast<void*>(gl.gl.glResolveMultisampleFramebufferAPPLE)},
        {"GL_KHR_debug", reinterpret_cast<void*>(gl.gl.glDebugMessageControl)},
        {"GL_OES_mapbuffer", reinterpret_cast<void*>(gl.gl.glMapBuffer)},
    };
    for (const ExtensionSlot& slot : slots)
        EXPECT_EQ(GLESCurrentContextHasExtension(slot.extension), slot.address != nullptr) << slot.extension;
    // A name nobody provides stays empty although the loader has a stub.
    EXPECT_EQ(nullptr, ResolveGLEntryPointGLES("glTexPageCommitmentARB"));

    // The entry points work: a texture label round-trips where labels exist.
    caps.gles.hasDebugLabel = gl.HasExtension("GL_EXT_debug_label");
    if (caps.gles.hasDebugLabel)
    {
        GLuint texture = 0;
        // This only reserves a name. The bind that follows creates the texture object, and without
        // it there would be nothing to label.
        gl.gl.glGenTextures(1, &texture);
        gl.gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.LabelObject(kGLObjectTexture, texture, "Atlas");
        EXPECT_EQ("Atlas", gl.GetObjectLabel(kGLObjectTexture, texture));
        gl.gl.glDeleteTextures(1, &texture);
    }
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), gl.gl.glGetError());
    // The interface is a local object and Initialise stored its address globally, so the pointer
    // is cleared before the object goes away.
    SetCurrentGLInterfaceGLES(nullptr);
}

// Two interfaces share one context and differ only in level, so both look-up methods must agree
// about the same driver. Neither runs Initialise, so no global pointer needs clearing at the end.
TEST(GfxDeviceGLES_Context, ExtensionQueriesAtLevelsOneAndTwoWithAndWithoutNoExtensions)
{
    glestest::ScopedGLESContext context;
    ASSERT_TRUE(context.IsCurrent());
    GfxDeviceCaps caps2 = glestest::MakeCapsForLevel(2);
    GLInterfaceGLES level2;
    // The interface keeps this pointer rather than a copy, so the record is declared first and
    // outlives it.
    level2.SetCapabilities(&caps2);
    level2.LoadEntryPoints(2);
    // The same context answers through GL_EXTENSIONS at level 1.
    GfxDeviceCaps caps1 = glestest::MakeCapsForLevel(1);
    GLInterfaceGLES level1;
    level1.SetCapabilities(&caps1);
    level1.LoadEntryPoints(1);

    const std::vector<std::string> listed = ListedExtensionsOfContext(level2);
    // With an empty list the loops over it would pass without checking anything, so the test stops
    // here instead.
    ASSERT_GT(listed.size(), 20u);
    std::string joined;
    for (const std::string& name : listed)
    {
        EXPECT_TRUE(level2.HasExtension(name.c_str())) << name;
        EXPECT_TRUE(level1.HasExtension(name.c_str())) << name;
        // The blank goes before each name, so A and B give " A B" with a leading blank, the form
        // GetExtensionString builds at level 2. Level 1 is compared with the driver's own text
        // instead.
        joined += " " + name;
    }
    EXPECT_EQ(joined, level2.GetExtensionString());
    EXPECT_EQ(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), level1.GetExtensionString());

    // Prefixes of listed names are not names.
    for (const char* prefix : {"GL_OES_texture_half", "GL_EXT_texture", "GL_OES", "GL_KHR_debu"})
    {
        // A plain substring search would accept these, since "GL_KHR_debu" occurs inside
        // "GL_KHR_debug". Level 2 must compare whole names and level 1 must check the word's end.
        EXPECT_FALSE(level2.HasExtension(prefix)) << prefix;
        EXPECT_FALSE(level1.HasExtension(prefix)) << prefix;
    }
    EXPECT_FALSE(level1.HasExtension("GL_QUARN_not_an_extension"));

    // Stays in force until the end of the test. Both interfaces have just answered true for these
    // names, so the option must also win over names already kept.
    glestest::ScopedCommandLineOptions options({"-no-extensions"});
    for (const std::string& name : listed)
    {
        EXPECT_FALSE(level2.HasExtension(name.c_str())) << name;
        EXPECT_FALSE(level1.HasExtension(name.c_str())) << name;
    }
    // Loading under the option fills no slot of the extension steps.
    GLInterfaceGLES clamped;
    clamped.SetCapabilities(&caps1);
    clamped.LoadEntryPoints(1);
    EXPECT_EQ(nullptr, clamped.gl.glMapBuffer);
    EXPECT_EQ(nullptr, clamped.gl.glTexPageCommitment);
    // A slot that does not depend on the extension query must match the one in level1, which was
    // loaded before the option was set.
    EXPECT_EQ(reinterpret_cast<void*>(level1.gl.glTexImage3D), reinterpret_cast<void*>(clamped.gl.glTexImage3D));
}

// Works in three phases: spoil the state with direct GL calls, reset, then read everything back
// from GL. The last part checks that cached setters and deletes work from the state the reset
// left.
TEST(GfxDeviceGLES_Context, ResetLeavesTheContextInTheKnownState)
{
    glestest::ScopedGLESContext context;
    ASSERT_TRUE(context.IsCurrent());
    GfxDeviceCaps caps = glestest::MakeCapsForLevel(3);
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // The cache has room for 32 units, so a context that reports 96 is used as 32, while one that
    // reports 16 keeps 16.
    caps.maxTextureImageUnits = units < 32 ? units : 32;
    GLInterfaceGLES gl;
    int level = 3;
    gl.Initialise(caps, level);
    GLuint defaultVertexArray = gl.GenVertexArray();
    // The interface stores only the address of this record, and the hook reads the array name
    // through the user pointer, so both must stay alive across the reset.
    GLContextQueriesGLES queries{nullptr, [](void* user) { return *static_cast<GLuint*>(user); }, &defaultVertexArray};
    gl.SetContextQueries(&queries);

    // Disturb everything the reset sets, directly in GL.
    GLuint objects[3] = {};
    glGenBuffers(3, objects);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    // LESS, depth writes on, counter-clockwise front faces and an unpack alignment of 4 are GL's
    // own defaults, yet the known state differs from each. The reset therefore has to set them and
    // cannot rely on a fresh context.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_EQUAL, 3, 7);
    glStencilOp(GL_ZERO, GL_INCR, GL_REPLACE);
    glStencilMask(1);
    glCullFace(GL_FRONT);
    glFrontFace(GL_CCW);
    glBindBuffer(GL_ARRAY_BUFFER, objects[0]);
    glBindBuffer(GL_COPY_READ_BUFFER, objects[1]);
    // This binds the buffer both to slot 1 and to the general uniform target, so the reset has two
    // bindings to clear and both are read back.
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, objects[2]);
    // Texture bindings belong to a unit. Leaving unit 3 active with a texture obliges the reset to
    // clear that unit and then return to unit 0.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 16);
    // This target sets the draw and read bindings together, without the cache learning of it.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glEnableVertexAttribArray(1);

    gl.ResetState();
    EXPECT_TRUE(gl.IsCacheValid());
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_FALSE(glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE));
    EXPECT_TRUE(glIsEnabled(GL_DITHER));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GL_BACK, ReadInteger(GL_CULL_FACE_MODE));
    EXPECT_EQ(GL_CW, ReadInteger(GL_FRONT_FACE));
    EXPECT_EQ(GL_NEVER, ReadInteger(GL_DEPTH_FUNC));
    EXPECT_EQ(GL_FALSE, ReadInteger(GL_DEPTH_WRITEMASK));
    GLboolean colorMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    EXPECT_TRUE(colorMask[0] && colorMask[1] && colorMask[2] && colorMask[3]);
    EXPECT_EQ(GL_ONE, ReadInteger(GL_BLEND_SRC_RGB));
    EXPECT_EQ(GL_ZERO, ReadInteger(GL_BLEND_DST_RGB));
    EXPECT_EQ(GL_ONE, ReadInteger(GL_BLEND_SRC_ALPHA));
    EXPECT_EQ(GL_ZERO, ReadInteger(GL_BLEND_DST_ALPHA));
    EXPECT_EQ(GL_FUNC_ADD, ReadInteger(GL_BLEND_EQUATION_RGB));
    EXPECT_EQ(GL_FUNC_ADD, ReadInteger(GL_BLEND_EQUATION_ALPHA));
    for (GLenum name : {GL_STENCIL_FUNC, GL_STENCIL_BACK_FUNC})
        EXPECT_EQ(GL_ALWAYS, ReadInteger(name));
    for (GLenum name : {GL_STENCIL_REF, GL_STENCIL_BACK_REF})
        EXPECT_EQ(0, ReadInteger(name));
    // Only the low eight bits are compared, so a full mask passes whether GL reports it as 255 or
    // as -1. The spoiled masks, 7 and 1, would fail.
    for (GLenum name : {GL_STENCIL_VALUE_MASK, GL_STENCIL_BACK_VALUE_MASK, GL_STENCIL_WRITEMASK, GL_STENCIL_BACK_WRITEMASK})
        EXPECT_EQ(255, ReadInteger(name) & 255);
    for (GLenum name : {GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_BACK_FAIL,
                        GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS})
        EXPECT_EQ(GL_KEEP, ReadInteger(name));
    EXPECT_EQ(0, ReadInteger(GL_ARRAY_BUFFER_BINDING));
    EXPECT_EQ(0, ReadInteger(GL_COPY_READ_BUFFER_BINDING));
    EXPECT_EQ(0, ReadInteger(GL_UNIFORM_BUFFER_BINDING));
    GLint uniformSlot = -1;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 1, &uniformSlot);
    EXPECT_EQ(0, uniformSlot);
    EXPECT_EQ(0, ReadInteger(GL_CURRENT_PROGRAM));
    EXPECT_EQ(GL_TEXTURE0, ReadInteger(GL_ACTIVE_TEXTURE));
    // The binding query answers for the active unit, so unit 3 is selected for it. Unit 0 is
    // restored afterwards because the cache believes it is active.
    glActiveTexture(GL_TEXTURE3);
    EXPECT_EQ(0, ReadInteger(GL_TEXTURE_BINDING_2D));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(1, ReadInteger(GL_UNPACK_ALIGNMENT));
    EXPECT_EQ(1, ReadInteger(GL_PACK_ALIGNMENT));
    EXPECT_EQ(0, ReadInteger(GL_UNPACK_ROW_LENGTH));
    EXPECT_EQ(0, ReadInteger(GL_DRAW_FRAMEBUFFER_BINDING));
    EXPECT_EQ(0, ReadInteger(GL_READ_FRAMEBUFFER_BINDING));
    // The generated name is not 0, so this shows that the reset asked the hook rather than binding
    // vertex array 0.
    EXPECT_EQ(static_cast<GLint>(defaultVertexArray), ReadInteger(GL_VERTEX_ARRAY_BINDING));
    GLint attributeEnabled = -1;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attributeEnabled);
    EXPECT_EQ(GL_FALSE, attributeEnabled);
    GLint sampler = -1;
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    EXPECT_EQ(0, sampler);

    // The cache now matches GL: a redundant bind is skipped, a new one lands.
    gl.BindFramebuffer(0, framebuffer);
    EXPECT_EQ(static_cast<GLint>(framebuffer), ReadInteger(GL_DRAW_FRAMEBUFFER_BINDING));
    // The framebuffer is still bound for drawing, so the delete must first switch to the fallback,
    // here 0, and then invalidate the handle.
    gl.DeleteFramebuffer(framebuffer, 0);
    EXPECT_EQ(0, ReadInteger(GL_DRAW_FRAMEBUFFER_BINDING));
    EXPECT_EQ(kInvalidGLName, framebuffer);
    gl.BindElementArrayBuffer(objects[1]);
    // DeleteBuffer overwrites the handle it is given, so it gets a copy and the array keeps its
    // original names.
    GLuint buffer = objects[1];
    gl.DeleteBuffer(buffer);
    EXPECT_EQ(0, ReadInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    // The second name is already deleted; GL silently ignores names that no longer belong to a
    // buffer.
    glDeleteBuffers(3, objects);
    glDeleteTextures(1, &texture);
    SetCurrentGLInterfaceGLES(nullptr);
}
