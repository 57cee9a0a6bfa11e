/*
 * Checks the OpenGL ES backend against a fake driver: how the entry point table is filled from
 * core and alternative names, how extension names are matched, how flush and label calls reach the
 * driver, and how context levels map to numbers and renderer suffixes. The loading tests build a
 * FakeLoad, which prepares the fake and loads the table in its constructor, and then compare slots
 * with the fake's addresses or search the names it was asked for. The other interface tests make
 * calls through a fixture and read back what the fake recorded. Command line options are installed
 * for a scope before the code that depends on them runs.
 */
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using glesfake::Call;
using glesfake::FakeGLES;

namespace
{
// Loads a table through the fake's look-up at a level, with the context
// listing `extensions`, the look-up offering `added` names and missing
// `removed` core names.
struct FakeLoad
{
    // The whole load happens here, so a test has to pass everything that should influence it;
    // changing the fake afterwards does not fill the table again.
    FakeLoad(int level, std::vector<std::string> extensions, std::vector<const char*> added,
             std::vector<const char*> removed = {})
        : caps(glestest::MakeCapsForLevel(level))
    {
        fake.extensions = std::move(extensions);
        for (const char* name : added)
            fake.AddEntryPoint(name);
        for (const char* name : removed)
            fake.RemoveEntryPoint(name);
        // The interface gets the address of caps, not of the caller's data, so one FakeLoad is
        // self-contained.
        gl.SetCapabilities(&caps);
        gl.LoadEntryPoints(level, FakeGLES::Resolve);
    }
    // Tells a name that was never requested from one that was requested and not found. A null slot
    // looks the same in both cases.
    bool Asked(const char* name) const
    {
        return std::find(fake.resolved.begin(), fake.resolved.end(), name) != fake.resolved.end();
    }

    // The order matters on destruction: members go in reverse, so gl is destroyed while caps,
    // whose address it was given, and the fake still exist.
    FakeGLES fake;
    GfxDeviceCaps caps;
    GLInterfaceGLES gl;
};

// Brings entry points of different signatures to one type, so that a single table of cases can
// compare them all.
template <typename Slot>
void* AddressOf(Slot slot)
{
    return reinterpret_cast<void*>(slot);
}
}

TEST(GfxDeviceGLES_EntryPoints, CoreNamesComeFirstInTableOrderWithMissingOnesLeftNull)
{
    // Level 2 with two core names taken away: they must still be requested at their place in the
    // order, and only their slots stay null.
    FakeLoad load(2, {}, {}, {"glPolygonMode", "glClearDepth"});
    ASSERT_EQ(195, kGLCoreEntryPointCount);
    // At least 195 and not exactly 195, because alternative names are requested after the core
    // ones. It is an ASSERT because the loop below indexes resolved up to 194.
    ASSERT_GE(load.fake.resolved.size(), 195u);
    for (int i = 0; i < kGLCoreEntryPointCount; ++i)
        EXPECT_EQ(kGLCoreEntryPointNames[i], load.fake.resolved[i]) << i;
    // The first and last names pin the ends of the table, so a name inserted or dropped is noticed
    // even when the loop above agrees with itself.
    EXPECT_STREQ("glActiveTexture", kGLCoreEntryPointNames[0]);
    EXPECT_STREQ("glClearBufferSubData", kGLCoreEntryPointNames[194]);
    EXPECT_EQ(nullptr, load.gl.gl.glPolygonMode);
    EXPECT_EQ(nullptr, load.gl.gl.glClearDepth);
    EXPECT_NE(nullptr, load.gl.gl.glBindTexture);
    // Slots only alternative names fill stay empty when none resolves.
    EXPECT_EQ(nullptr, load.gl.gl.glBufferStorage);
    EXPECT_EQ(nullptr, load.gl.gl.glLabelObjectEXT);
    EXPECT_EQ(nullptr, load.gl.gl.glMapBuffer);
}

TEST(GfxDeviceGLES_EntryPoints, AlternativeNamesFillEmptySlotsStepByStep)
{
    // One row is one load: the level, what the context lists, what the look-up offers and lacks,
    // and which address the chosen slot must then hold.
    struct Case
    {
        const char* what;
        int level;
        std::vector<std::string> extensions;
        std::vector<const char*> added;
        std::vector<const char*> removed;
        // An empty string is the third form: the slot must end up null.
        const char* expectedName;           // null: the slot keeps the core entry point
        // A plain function pointer, so the lambdas below can only be used here as long as they
        // capture nothing.
        void* (*slot)(const GLEntryPointsGLES&);
    };
    auto drawBuffers = [](const GLEntryPointsGLES& t) { return AddressOf(t.glDrawBuffers); };
    auto bufferStorage = [](const GLEntryPointsGLES& t) { return AddressOf(t.glBufferStorage); };
    auto multisample = [](const GLEntryPointsGLES& t) { return AddressOf(t.glRenderbufferStorageMultisample); };
    auto debugControl = [](const GLEntryPointsGLES& t) { return AddressOf(t.glDebugMessageControl); };
    auto genQueries = [](const GLEntryPointsGLES& t) { return AddressOf(t.glGenQueries); };
    auto queryCounter = [](const GLEntryPointsGLES& t) { return AddressOf(t.glQueryCounter); };
    auto invalidate = [](const GLEntryPointsGLES& t) { return AddressOf(t.glInvalidateFramebuffer); };
    auto unmap = [](const GLEntryPointsGLES& t) { return AddressOf(t.glUnmapBuffer); };
    auto mapBuffer = [](const GLEntryPointsGLES& t) { return AddressOf(t.glMapBuffer); };
    auto copyImage = [](const GLEntryPointsGLES& t) { return AddressOf(t.glCopyImageSubData); };
    auto baseVertex = [](const GLEntryPointsGLES& t) { return AddressOf(t.glDrawElementsBaseVertex); };
    auto blendBarrier = [](const GLEntryPointsGLES& t) { return AddressOf(t.glBlendBarrier); };
    auto texStorage = [](const GLEntryPointsGLES& t) { return AddressOf(t.glTexStorage2D); };
    auto pageCommitment = [](const GLEntryPointsGLES& t) { return AddressOf(t.glTexPageCommitment); };

    // Step 2 overwrites a filled slot when its EXT name resolves, whereas step 8 fills only an
    // empty one: glGenQueriesEXT is taken at level 1 with the core name removed, but ignored at
    // level 2 with it present. Rows offering two names test precedence. With both draw buffer
    // extensions listed, EXT wins although NV is listed first; with only NV listed, the offered
    // EXT name is passed over.
    const Case cases[] = {
        {"step 1: EXT storage", 2, {}, {"glBufferStorageEXT"}, {}, "glBufferStorageEXT", bufferStorage},
        {"step 2: EXT multisample replaces the core slot", 2, {}, {"glRenderbufferStorageMultisampleEXT"}, {},
         "glRenderbufferStorageMultisampleEXT", multisample},
        {"step 2: absent EXT keeps the core slot", 2, {}, {}, {}, nullptr, multisample},
        {"step 4: KHR debug at ES levels", 2, {}, {"glDebugMessageControlKHR", "glDebugMessageControlARB"}, {},
         "glDebugMessageControlKHR", debugControl},
        {"step 6: ARB debug after KHR is missing", 2, {}, {"glDebugMessageControlARB"}, {},
         "glDebugMessageControlARB", debugControl},
        {"step 5: no KHR names at desktop levels", 13, {}, {"glDebugMessageControlKHR", "glDebugMessageControlARB"}, {}, "glDebugMessageControlARB", debugControl},
        {"step 8: EXT queries where the core is missing", 1, {}, {"glGenQueriesEXT"}, {"glGenQueries"},
         "glGenQueriesEXT", genQueries},
        {"step 8: NV counter after EXT", 1, {}, {"glQueryCounterNV"}, {"glQueryCounter"}, "glQueryCounterNV",
         queryCounter},
        {"step 8: a present core entry stays", 2, {}, {"glGenQueriesEXT"}, {}, nullptr, genQueries},
        {"step 11: EXT draw buffers", 1, {"GL_NV_draw_buffers", "GL_EXT_draw_buffers"},
         {"glDrawBuffersEXT", "glDrawBuffersNV"}, {"glDrawBuffers"}, "glDrawBuffersEXT", drawBuffers},
        {"step 11: else NV draw buffers", 1, {"GL_NV_draw_buffers"}, {"glDrawBuffersEXT", "glDrawBuffersNV"},
         {"glDrawBuffers"}, "glDrawBuffersNV", drawBuffers},
        {"step 11: not listed", 1, {}, {"glDrawBuffersEXT"}, {"glDrawBuffers"}, "", drawBuffers},
        {"step 14: discard fills invalidate", 1, {"GL_EXT_discard_framebuffer"}, {"glDiscardFramebufferEXT"},
         {"glInvalidateFramebuffer"}, "glDiscardFramebufferEXT", invalidate},
        {"step 15: OES unmap", 1, {"GL_EXT_map_buffer_range"}, {"glUnmapBufferOES"}, {"glUnmapBuffer"},
         "glUnmapBufferOES", unmap},
        {"step 16: the registered name", 1, {"GL_OES_mapbuffer"}, {"glMapBufferOES"}, {}, "glMapBufferOES",
         mapBuffer},
        {"step 16: the other spelling", 1, {"GL_OES_map_buffer"}, {"glMapBufferOES"}, {}, "glMapBufferOES",
         mapBuffer},
        {"step 18: OES before EXT copy image", 1, {"GL_EXT_copy_image", "GL_OES_copy_image"},
         {"glCopyImageSubDataOES", "glCopyImageSubDataEXT"}, {"glCopyImageSubData"}, "glCopyImageSubDataOES",
         copyImage},
        {"step 20: EXT base vertex", 1, {"GL_EXT_draw_elements_base_vertex"}, {"glDrawElementsBaseVertexEXT"},
         {"glDrawElementsBaseVertex"}, "glDrawElementsBaseVertexEXT", baseVertex},
        {"step 21: ARB sparse", 9, {"GL_ARB_sparse_texture"}, {"glTexPageCommitmentARB"}, {},
         "glTexPageCommitmentARB", pageCommitment},
        {"step 22: EXT storage", 1, {"GL_EXT_texture_storage"}, {"glTexStorage2DEXT"}, {"glTexStorage2D"},
         "glTexStorage2DEXT", texStorage},
        {"step 23: NV barrier", 2, {"GL_NV_blend_equation_advanced"}, {"glBlendBarrierNV"}, {"glBlendBarrier"},
         "glBlendBarrierNV", blendBarrier},
    };
    for (const Case& c : cases)
    {
        // A fresh load for each row, so no slot filled by an earlier row can satisfy a later one.
        FakeLoad load(c.level, c.extensions, c.added, c.removed);
        void* actual = c.slot(load.gl.gl);
        if (c.expectedName == nullptr)
        {
            // A table filled by the fake itself supplies the core address to compare with, which
            // also rules out that an alternative took the slot.
            GLEntryPointsGLES fakeTable;
            FakeGLES::Install(fakeTable);
            EXPECT_EQ(c.slot(fakeTable), actual) << c.what;
        }
        else if (*c.expectedName == '\0')
            EXPECT_EQ(nullptr, actual) << c.what;
        else
            EXPECT_EQ(FakeGLES::AddressOfAlternative(c.expectedName), actual) << c.what;
    }
}

TEST(GfxDeviceGLES_EntryPoints, NoExtensionsLoadsNoExtensionStepAndAnswersFalse)
{
    // The same three lists feed both loads below, so the option is the only difference between
    // them.
    const std::vector<std::string> listed = {"GL_OES_texture_3D", "GL_OES_vertex_array_object", "GL_EXT_draw_buffers",
                                             "GL_EXT_debug_label", "GL_OES_draw_elements_base_vertex"};
    const std::vector<const char*> offered = {"glTexImage3DOES", "glBindVertexArrayOES", "glDrawBuffersEXT",
                                              "glDrawElementsBaseVertexOES", "glLabelObjectEXT"};
    // With the core names gone, a filled slot can only come from an alternative name.
    const std::vector<const char*> missing = {"glTexImage3D", "glBindVertexArray", "glDrawBuffers",
                                              "glDrawElementsBaseVertex"};
    {
        // The control run: it shows that these inputs do fill the slots. Without it, the null
        // slots further down could have another cause. The block also destroys this load before
        // the second one starts.
        FakeLoad load(1, listed, offered, missing);
        EXPECT_TRUE(load.gl.HasExtension("GL_OES_texture_3D"));
        EXPECT_NE(nullptr, load.gl.gl.glTexImage3D);
        EXPECT_NE(nullptr, load.gl.gl.glDrawElementsBaseVertex);
    }
    // Has to be in place before the next FakeLoad, since its constructor does all the loading.
    glestest::ScopedCommandLineOptions options({"-no-extensions"});
    FakeLoad load(1, listed, offered, missing);
    // The fake still lists these names; the answer is false because of the option alone.
    for (const std::string& extension : listed)
        EXPECT_FALSE(load.gl.HasExtension(extension.c_str())) << extension;
    // Stricter than checking for null slots: the extension steps must be skipped, not merely fail.
    for (const char* name : {"glTexImage3DOES", "glBindVertexArrayOES", "glDrawBuffersEXT", "glDrawElementsBaseVertexOES"})
        EXPECT_FALSE(load.Asked(name)) << name;
    EXPECT_EQ(nullptr, load.gl.gl.glTexImage3D);
    EXPECT_EQ(nullptr, load.gl.gl.glBindVertexArray);
    EXPECT_EQ(nullptr, load.gl.gl.glDrawBuffers);
    // Steps 1-8 do not ask the extension list.
    EXPECT_TRUE(load.Asked("glLabelObjectEXT"));
    EXPECT_NE(nullptr, load.gl.gl.glLabelObjectEXT);
}

TEST(GfxDeviceGLES_Extensions, WholeWordsAtLevelOneExactNamesAtOtherLevels)
{
    glestest::FakeGLInterface level1(1);
    // The shorter half float name first occurs inside the longer one, where "_linear" follows it,
    // and only later as a word of its own. A search that gave up after the first hit would answer
    // false.
    level1.fake.strings[GL_EXTENSIONS] =
        "GL_OES_texture_half_float_linear GL_EXT_texture_storage GL_OES_texture_half_float GL_EXT_sRGB";
    EXPECT_TRUE(level1.gl.HasExtension("GL_OES_texture_half_float"));
    EXPECT_TRUE(level1.gl.HasExtension("GL_OES_texture_half_float_linear"));
    // The last word has no space after it, so the end of the string must count as a word boundary.
    EXPECT_TRUE(level1.gl.HasExtension("GL_EXT_sRGB"));
    // This name is the beginning of a listed word and "texture_storage" below is the end of one,
    // so both boundaries are tested.
    EXPECT_FALSE(level1.gl.HasExtension("GL_EXT_texture"));
    EXPECT_FALSE(level1.gl.HasExtension("GL_OES_texture_half"));
    EXPECT_FALSE(level1.gl.HasExtension("texture_storage"));
    EXPECT_FALSE(level1.gl.HasExtension(""));
    EXPECT_EQ(level1.fake.strings[GL_EXTENSIONS], level1.gl.GetExtensionString());
    level1.fake.strings.erase(GL_EXTENSIONS);
    level1.fake.strings[GL_VENDOR] = "Quarn";
    // Level 1 answers from the single string and makes no indexed query.
    EXPECT_EQ(0, level1.fake.Count("glGetStringi"));

    glestest::FakeGLInterface level2(2);
    level2.fake.extensions = {"GL_EXT_texture_storage", "GL_OES_texture_half_float_linear"};
    EXPECT_TRUE(level2.gl.HasExtension("GL_EXT_texture_storage"));
    EXPECT_FALSE(level2.gl.HasExtension("GL_EXT_texture"));
    EXPECT_FALSE(level2.gl.HasExtension("GL_OES_texture_half_float"));
    EXPECT_FALSE(level2.gl.HasExtension(""));
    // Four questions cost two calls, one for each listed name, so the answers come from a list
    // kept after the first question.
    EXPECT_EQ(2, level2.fake.Count("glGetStringi")) << "the names are asked once for all the questions";
    // Each name is preceded by a space, hence the leading one.
    EXPECT_EQ(" GL_EXT_texture_storage GL_OES_texture_half_float_linear", level2.gl.GetExtensionString());
    EXPECT_EQ(0, level2.fake.Count("glGetString"));
    // A list of another length is asked again.
    level2.fake.extensions.push_back("GL_OES_texture_half_float");
    // The list grows from 2 names to 3 here and shrinks back to 2 below. Both changes must be
    // noticed, and the second must also drop the erased name.
    EXPECT_TRUE(level2.gl.HasExtension("GL_OES_texture_half_float"));
    EXPECT_TRUE(level2.gl.HasExtension("GL_EXT_texture_storage"));
    level2.fake.extensions.erase(level2.fake.extensions.begin());
    EXPECT_FALSE(level2.gl.HasExtension("GL_EXT_texture_storage"));
    EXPECT_TRUE(level2.gl.HasExtension("GL_OES_texture_half_float"));

    level2.fake.strings[GL_RENDERER] = "Fake Renderer";
    EXPECT_STREQ("Fake Renderer", level2.gl.GetString(1));
    // EXPECT_STREQ tells an empty string from null, so this also requires a non-null result.
    EXPECT_STREQ("", level2.gl.GetString(0));
    // Index 1 was translated to GL_RENDERER before it reached the driver.
    EXPECT_EQ((std::vector<double>{GL_RENDERER}), level2.fake.Named("glGetString")[0].args);
}

TEST(GfxDeviceGLES_Interface, FlushFinishAndLabels)
{
    glestest::FakeGLInterface fixture(2);
    GLInterfaceGLES& gl = fixture.gl;
    // Four kinds leave two recorded calls: 0 flushes, 1 finishes, and 2 and -1 reach the driver
    // with nothing.
    for (int kind : {0, 1, 2, -1})
        gl.FlushOrFinish(kind);
    EXPECT_EQ((std::vector<Call>{{"glFlush", {}}, {"glFinish", {}}}), fixture.fake.calls);

    fixture.fake.ClearCalls();
    // While hasDebugLabel is off, setting a label is silently dropped and reading one gives an
    // empty string, both without a driver call.
    gl.LabelObject(kGLObjectProgram, 7, "Blit");
    EXPECT_EQ("", gl.GetObjectLabel(kGLObjectProgram, 7));
    EXPECT_TRUE(fixture.fake.calls.empty());

    // Switched on after the fixture was built: the flag is looked at when a label is set, not once
    // at start.
    fixture.caps.gles.hasDebugLabel = true;
    const char* label = "Blit";
    gl.LabelObject(kGLObjectTexture, 7, label);
    ASSERT_EQ(1, fixture.fake.Count("glLabelObjectEXT"));
    // The object kind becomes GL_TEXTURE, and length 0 tells the driver that the label is
    // zero-terminated. Index 0 is this call because the list was empty just before.
    EXPECT_EQ(glesfake::Args(GLenum(GL_TEXTURE), GLuint(7), GLsizei(0), label), fixture.fake.calls[0].args);
}

TEST(GfxDeviceGLES_Interface, RequestedContextLevelsAndRendererSuffixes)
{
    struct LevelCase
    {
        GfxRendererType renderer;
        int api;
        int level;
    };
    // For kGfxRendererOpenGLES3x, values 2 to 5 give levels 1 to 4, and the others tried, 6 and 0,
    // give 4 as well. The remaining renderers keep a fixed level here whatever is asked:
    // kGfxRendererOpenGLES20 stays at 1 even for 3.
    const LevelCase levels[] = {
        {kGfxRendererOpenGLES3x, 2, 1}, {kGfxRendererOpenGLES3x, 3, 2}, {kGfxRendererOpenGLES3x, 4, 3},
        {kGfxRendererOpenGLES3x, 5, 4}, {kGfxRendererOpenGLES3x, 6, 4}, {kGfxRendererOpenGLES3x, 0, 4},
        {kGfxRendererOpenGLCore, 3, 13}, {kGfxRendererOpenGLES20, 3, 1}, {kGfxRendererMetal, 4, 0},
        {kGfxRendererNull, 3, 0},
    };
    for (const LevelCase& c : levels)
        EXPECT_EQ(c.level, GetRequestedContextLevelGLES(c.renderer, c.api)) << c.renderer << " " << c.api;

    // The position in this array is the level, so the order of the entries is part of the test.
    const char* plain[] = {" <OpenGL>",      " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>",
                           " <OpenGL ES 3.1 AEP>", " <OpenGL 2.1 (deprecated)>", " <OpenGL 3.2>", " <OpenGL 3.3>",
                           " <OpenGL 4.0>", " <OpenGL 4.1>",    " <OpenGL 4.2>",    " <OpenGL 4.3>",
                           " <OpenGL 4.4>", " <OpenGL 4.5>"};
    for (int level = 0; level <= 13; ++level)
        EXPECT_EQ(plain[level], GetContextLevelSuffixGLES(level));
    // One past the last level falls back to the text of level 0.
    EXPECT_EQ(" <OpenGL>", GetContextLevelSuffixGLES(14));

    // Installed only after the plain suffixes were checked. From here the note appears inside the
    // angle brackets, except at levels 0 and 5, which keep their plain text.
    glestest::ScopedCommandLineOptions options({"-force-clamped"});
    EXPECT_EQ(" <OpenGL>", GetContextLevelSuffixGLES(0));
    EXPECT_EQ(" <OpenGL ES 2.0 (no extensions)>", GetContextLevelSuffixGLES(1));
    EXPECT_EQ(" <OpenGL ES 3.1 AEP (no extensions)>", GetContextLevelSuffixGLES(4));
    EXPECT_EQ(" <OpenGL 2.1 (deprecated)>", GetContextLevelSuffixGLES(5));
    EXPECT_EQ(" <OpenGL 3.2 (no extensions)>", GetContextLevelSuffixGLES(6));
    EXPECT_EQ(" <OpenGL 4.5 (no extensions)>", GetContextLevelSuffixGLES(13));
}

TEST(GfxDeviceGLES_Interface, DeviceCreationFailsCleanlyWithoutAContext)
{
    // The query is global state, so the old one is kept and put back. The check in between is an
    // EXPECT, which lets the test go on to restore it after a failure.
    SelectedRenderingAPIQuery previous = SetSelectedRenderingAPIQuery([] { return 3; });
    LogCapture log;
    EXPECT_EQ(nullptr, CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    SetSelectedRenderingAPIQuery(previous);
    // No shell is installed and no context is current on this thread.
    EXPECT_TRUE(log.Contains("OpenGL ES device: no GL context is current; the device cannot start"));
}
