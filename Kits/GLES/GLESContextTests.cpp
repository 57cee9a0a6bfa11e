#include "Kits/GLES/GLESContext.h"
#include "Kits/GLES/GLESExtensionProcs.h"
#include "Kits/GLES/Testing/GLESTestSupport.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(GLES_Context, MakesCurrentSharesObjectsAndDrawsIntoThePbuffer)
{
    glestest::ScopedGLESContext scope(8, 8);
    ASSERT_TRUE(scope.IsCurrent());
    EXPECT_EQ(scope.GetContext(), GLESGetCurrentContext());

    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(0u, version.rfind("OpenGL ES 3.", 0)) << version;
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    EXPECT_NE(std::string::npos, renderer.find("llvmpipe")) << "LIBGL_ALWAYS_SOFTWARE must select llvmpipe: " << renderer;

    // Framebuffer 0 is the pbuffer: a clear reads back.
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(0, framebuffer);
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
    EXPECT_EQ(255, pixel[2]);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    // A sharing context sees the texture, a separate one does not; both may
    // be current without a surface.
    GLESContextHandle shared = GLESCreateContext(3, scope.GetContext());
    GLESContextHandle separate = GLESCreateContext(3, nullptr);
    ASSERT_NE(nullptr, shared);
    ASSERT_NE(nullptr, separate);
    ASSERT_TRUE(GLESMakeCurrent(shared, nullptr));
    EXPECT_EQ(shared, GLESGetCurrentContext());
    EXPECT_EQ(GL_TRUE, glIsTexture(texture));
    ASSERT_TRUE(GLESMakeCurrent(separate, nullptr));
    EXPECT_EQ(GL_FALSE, glIsTexture(texture));

    GLESClearCurrent();
    EXPECT_EQ(nullptr, GLESGetCurrentContext());
    // Destroying a context that is current releases it first.
    ASSERT_TRUE(GLESMakeCurrent(separate, nullptr));
    GLESDestroyContext(separate);
    EXPECT_EQ(nullptr, GLESGetCurrentContext());
    GLESDestroyContext(shared);

    EXPECT_FALSE(GLESMakeCurrent(nullptr, nullptr));
}

TEST(GLES_ExtensionProcs, AnswersOnlyNamesWhoseExtensionTheContextLists)
{
    glestest::UseSoftwareRasterizer();
    // No current context: nothing, not even for a listed name.
    EXPECT_EQ(nullptr, GLESGetExtensionProcAddress("glDrawElementsBaseVertexOES"));
    EXPECT_FALSE(GLESCurrentContextHasExtension("GL_OES_draw_elements_base_vertex"));

    glestest::ScopedGLESContext scope;
    ASSERT_TRUE(scope.IsCurrent());

    // The loader's stubs: eglGetProcAddress answers any "gl" name.
    EXPECT_NE(nullptr, reinterpret_cast<void*>(eglGetProcAddress("glNoSuchEntryPointQUARN")));
    EXPECT_EQ(nullptr, GLESGetExtensionProcAddress("glNoSuchEntryPointQUARN"));
    EXPECT_EQ(nullptr, GLESGetProvidingExtensions("glNoSuchEntryPointQUARN"));

    // A name is answered exactly when one of its extensions is listed.
    const char* names[] = {"glDrawElementsBaseVertexOES", "glRenderbufferStorageMultisampleEXT",
                           "glDebugMessageControlKHR",   "glLabelObjectEXT",
                           "glRenderbufferStorageMultisampleIMG", "glBufferStorage",
                           "glDrawBuffersNV",            "glMapBufferOES"};
    int answered = 0;
    for (const char* name : names)
    {
        std::string extensions = GLESGetProvidingExtensions(name);
        bool listed = false;
        for (size_t start = 0; start <= extensions.size();)
        {
            size_t end = extensions.find(' ', start);
            if (end == std::string::npos)
                end = extensions.size();
            listed = listed || GLESCurrentContextHasExtension(extensions.substr(start, end - start).c_str());
            start = end + 1;
        }
        EXPECT_EQ(listed, GLESGetExtensionProcAddress(name) != nullptr) << name;
        answered += listed ? 1 : 0;
    }
    // Mesa's OpenGL ES lists the base-vertex, debug and label extensions but
    // no desktop-only name.
    EXPECT_TRUE(GLESCurrentContextHasExtension("GL_OES_draw_elements_base_vertex"));
    EXPECT_EQ(nullptr, GLESGetExtensionProcAddress("glBufferStorage"));
    EXPECT_GE(answered, 3);
    EXPECT_FALSE(GLESCurrentContextHasExtension("GL_OES_draw_elements_base"));
    EXPECT_FALSE(GLESCurrentContextHasExtension(""));

    // Every name the driver lists is answered, also for the next context
    // made current on the thread.
    std::vector<std::string> listed;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        listed.emplace_back(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
    ASSERT_FALSE(listed.empty());
    for (const std::string& name : listed)
        EXPECT_TRUE(GLESCurrentContextHasExtension(name.c_str())) << name;
    glestest::ScopedGLESContext other;
    ASSERT_TRUE(other.IsCurrent());
    for (const std::string& name : listed)
        EXPECT_TRUE(GLESCurrentContextHasExtension(name.c_str())) << name;
    EXPECT_FALSE(GLESCurrentContextHasExtension("GL_OES_draw_elements_base"));
}
