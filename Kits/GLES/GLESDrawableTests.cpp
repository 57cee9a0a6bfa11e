/*
 * Checks the drawable layer against a real context, and context sharing on its own. The first test
 * draws two colours, presents, and inspects the frame that KeepFrame copied out, then detaches the
 * layer and expects presenting to fail. The second creates contexts that share with a live, a
 * foreign and a destroyed handle.
 */
#include "Kits/GLES/GLESDrawable.h"

#include "Kits/GLES/Testing/GLESTestSupport.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
struct PresentedFrame
{
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
};

// Copies the pixels, since the pointer is valid during the call only and the test looks at them
// after presenting.
void KeepFrame(void* user, const uint8_t* rgba, int width, int height)
{
    PresentedFrame& frame = *static_cast<PresentedFrame*>(user);
    frame.pixels.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    frame.width = width;
    frame.height = height;
}
}

TEST(GLES_Drawable, APresentedRenderbufferReachesThePresenterRowsFromTheTop)
{
    glestest::ScopedGLESContext context;
    ASSERT_TRUE(context.IsCurrent());
    GLESDrawableLayer* layer = GLESCreateDrawableLayer();
    // Width and height differ so that mixing them up would show in the checks below.
    GLESSetDrawableSize(layer, 8, 4);
    PresentedFrame frame;
    GLESSetDrawablePresenter(layer, KeepFrame, &frame);

    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    EXPECT_FALSE(GLESPresentRenderbuffer(context.GetContext(), GL_RENDERBUFFER)) << "no layer backs it yet";
    ASSERT_TRUE(GLESRenderbufferStorageFromDrawable(context.GetContext(), GL_RENDERBUFFER, layer));
    GLint width = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(width, 8);

    // Red in the bottom row, blue above.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts y from the bottom, so this limits the second clear to the lowest of the four rows
    // and leaves three blue.
    glScissor(0, 0, 8, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    ASSERT_TRUE(GLESPresentRenderbuffer(context.GetContext(), GL_RENDERBUFFER));
    EXPECT_EQ(GLESGetDrawablePresentCount(layer), 1);
    ASSERT_EQ(frame.width, 8);
    ASSERT_EQ(frame.height, 4);
    EXPECT_EQ(frame.pixels[0], 0) << "the top row is blue";
    EXPECT_EQ(frame.pixels[2], 255);
    // Skips three rows of 8 pixels at 4 bytes each, 96 bytes, to reach the last row handed over.
    const uint8_t* bottom = frame.pixels.data() + 3 * 8 * 4;
    EXPECT_EQ(bottom[0], 255) << "the bottom row is red";
    EXPECT_EQ(bottom[2], 0);
    GLint readBinding = -1;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    // Binding GL_FRAMEBUFFER above set the read binding too, so the present call had this name to
    // restore.
    EXPECT_EQ(static_cast<GLuint>(readBinding), framebuffer) << "the caller's read framebuffer is put back";

    // Without a drawable the renderbuffer is no longer the layer's.
    ASSERT_TRUE(GLESRenderbufferStorageFromDrawable(context.GetContext(), GL_RENDERBUFFER, nullptr));
    EXPECT_FALSE(GLESPresentRenderbuffer(context.GetContext(), GL_RENDERBUFFER));
    EXPECT_FALSE(GLESRenderbufferStorageFromDrawable(nullptr, GL_RENDERBUFFER, layer)) << "no context";

    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    GLESDestroyDrawableLayer(layer);
}

TEST(GLES_Drawable, ASharedContextMustBeOneOfTheKits)
{
    glestest::UseSoftwareRasterizer();
    GLESContextHandle first = GLESCreateContext(3, nullptr);
    ASSERT_NE(first, nullptr);
    GLESContextHandle shared = GLESCreateContext(2, first);
    EXPECT_NE(shared, nullptr);
    // An address that is certainly no context. It can be passed because the kit compares it with
    // its list before EGL gets it.
    int notAContext = 0;
    EXPECT_EQ(GLESCreateContext(3, reinterpret_cast<GLESContextHandle>(&notAContext)), nullptr);
    GLESDestroyContext(shared);
    GLESDestroyContext(first);
    // The old handle value is no longer in the live list, so creation fails before EGL is asked.
    EXPECT_EQ(GLESCreateContext(3, first), nullptr) << "a destroyed context is not shared with";
}
