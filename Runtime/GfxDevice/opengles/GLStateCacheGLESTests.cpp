/*
 * Checks which GL calls the state cache of GLInterfaceGLES lets through, by running its setters
 * against a fake that records calls instead of a real context. A fixture builds the interface at a
 * context level, optionally resets it so the cache becomes valid, then empties the record, so a
 * test sees just what its own steps issue. One large table covers the skip rules setter by setter,
 * and separate tests cover deletion, the full reset, the translation of blend and stencil
 * descriptions, and setters on a cache that is not valid. Expected calls are compared in order
 * with their arguments, so reordering GL calls in the interface fails these tests even when the
 * resulting state is the same.
 */
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using glesfake::Args;
using glesfake::Call;

namespace
{
// A state-cache fixture: the interface on the fake, reset (cache valid)
// unless asked otherwise, with the device's dirty bits wired.
struct StateCacheFixture : glestest::FakeGLInterface
{
    // With reset set to false the cache stays not valid, which is how tests reach the paths where
    // a setter may not trust its stored values.
    explicit StateCacheFixture(int level, bool reset = true) : glestest::FakeGLInterface(level)
    {
        // The interface writes its transform dirty bits through this pointer into the fixture's
        // own member, so a test can read them after the call.
        gl.SetDeviceTransformDirtyBits(&dirtyBits);
        if (reset)
            gl.ResetState();
        // The reset issues dozens of calls and may mark bits; both are wiped here so that they
        // don't count against the test.
        fake.ClearCalls();
        dirtyBits = 0;
    }
    uint32_t dirtyBits = 0;
};

// Arguments are held as doubles, so enums, integers and float clear values all compare in one
// vector. A call without arguments, such as glEndTransformFeedback, leaves the vector empty.
Call C(const char* name, std::vector<double> args = {})
{
    return Call{name, std::move(args)};
}

// Front and back get different functions and operations, and the read and write masks differ, so
// swapped faces or masks show up in the expected calls. The parameter changes the enable flag
// alone; the rest of the description is the same in both variants.
StencilStateGLES MakeStencilForCacheTests(bool enabled)
{
    GfxStencilStateDesc desc{};
    desc.stencilEnable = enabled ? 1 : 0;
    desc.readMask = 0x0F;
    desc.writeMask = 0xF0;
    desc.stencilFuncFront = 3;     // GL_EQUAL
    desc.stencilPassOpFront = 2;   // GL_REPLACE
    desc.stencilFailOpFront = 0;   // GL_KEEP
    desc.stencilZFailOpFront = 3;  // GL_INCR
    desc.stencilFuncBack = 8;      // GL_ALWAYS
    desc.stencilPassOpBack = 5;    // GL_INVERT
    desc.stencilFailOpBack = 1;    // GL_ZERO
    desc.stencilZFailOpBack = 7;   // GL_DECR_WRAP
    return BuildStencilStateGLES(desc);
}
}

// Each row runs on a fixture of its own: prepare sets up capabilities or earlier state, act makes
// the calls under test, and the recorded calls and dirty bits must then match exactly. An empty
// expected list means the setter had to skip.
TEST(GfxDeviceGLES_StateCache, SettersIssueOnlyTheCallsTheirSkipRulesAllow)
{
    // Static, so the captureless lambdas in the table can name them, and so their addresses stay
    // the same between the calls that pass them.
    static const StencilStateGLES s_Stencil = MakeStencilForCacheTests(true);
    static const StencilStateGLES s_OtherStencil = MakeStencilForCacheTests(false);
    struct Case
    {
        const char* what;
        int level;
        bool reset;  // false: the cache is not valid
        // May be null, when the state left by the fixture is already the starting point.
        std::function<void(StateCacheFixture&)> prepare;
        std::function<void(StateCacheFixture&)> act;
        std::vector<Call> expected;
        // Exact value of the transform bits after act. In these rows it is 7 when a program is
        // made current for the device or the element array buffer changes, and 0 otherwise.
        uint32_t expectedDirtyBits;
    };
    // The clear rows capture this array by value, so their lambdas carry their own copy.
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const Case cases[] = {
        {"same program skipped", 2, true, [](auto& f) { f.gl.UseProgram(4, false); },
         [](auto& f) { f.gl.UseProgram(4, false); }, {}, 0},
        {"new program used", 2, true, [](auto& f) { f.gl.UseProgram(4, false); },
         [](auto& f) { f.gl.UseProgram(5, false); }, {C("glUseProgram", {5})}, 0},
        {"same program issued while the cache is not valid", 2, false, [](auto& f) { f.gl.UseProgram(4, false); },
         [](auto& f) { f.gl.UseProgram(4, false); }, {C("glUseProgram", {4})}, 0},
        {"program made current for the device marks transforms", 3, true, [](auto& f) { f.gl.UseProgram(4, false); },
         [](auto& f) { f.gl.MakeProgramCurrent(4, false, 3); }, {}, 7},
        {"patches only where tessellation exists", 3, true,
         [](auto& f) { f.caps.gles.hasTessellationShaders = true; },
         [](auto& f) { f.gl.MakeProgramCurrent(6, true, 3); },
         {C("glUseProgram", {6}), C("glPatchParameteri", {GL_PATCH_VERTICES, 3})}, 7},
        {"draw framebuffer on one target updates both", 1, true, nullptr,
         [](auto& f) {
             // Level 1 has the single target GL_FRAMEBUFFER, so binding 9 as the draw framebuffer
             // must also record 9 for reading. The second bind then finds its value in place and
             // issues nothing.
             f.gl.BindFramebuffer(0, 9);
             f.gl.BindFramebuffer(1, 9);
         },
         {C("glBindFramebuffer", {GL_FRAMEBUFFER, 9})}, 0},
        {"separate read and draw targets", 2, true, nullptr,
         [](auto& f) {
             // From the same two binds level 2 must issue two calls, because index 0 maps to the
             // draw target and index 1 to the read target, and each is remembered by itself.
             f.gl.BindFramebuffer(0, 9);
             f.gl.BindFramebuffer(1, 9);
         },
         {C("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 9}), C("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 9})}, 0},
        {"equal framebuffer skipped even while the cache is not valid", 2, false,
         [](auto& f) { f.gl.BindFramebuffer(0, 3); }, [](auto& f) { f.gl.BindFramebuffer(0, 3); }, {}, 0},
        {"texture 5 as cube over 5 as 2D", 2, true, [](auto& f) { f.gl.BindTextureAtUnit(1, 5, kGLTexDim2D); },
         [](auto& f) { f.gl.BindTextureAtUnit(1, 5, kGLTexDimCube); }, {}, 0},
        {"texture at another unit", 2, true, [](auto& f) { f.gl.BindTextureAtUnit(1, 5, kGLTexDim2D); },
         [](auto& f) { f.gl.BindTextureAtUnit(2, 5, kGLTexDimCube); },
         {C("glActiveTexture", {GL_TEXTURE0 + 2}), C("glBindTexture", {GL_TEXTURE_CUBE_MAP, 5})}, 0},
        {"sampler per unit", 2, true, [](auto& f) { f.gl.BindSampler(3, 8); },
         [](auto& f) {
             // Unit 3 already holds sampler 8 from prepare and is skipped. Unit 4 still holds 0
             // from the reset, so the same sampler name has to be bound there.
             f.gl.BindSampler(3, 8);
             f.gl.BindSampler(4, 8);
         },
         {C("glBindSampler", {4, 8})}, 0},
        {"capability set once", 2, true, nullptr,
         [](auto& f) {
             // The reset left blending disabled, so the first enable is a real change, the repeat
             // is not, and the same holds for the two disables.
             f.gl.Enable(kGLCapBlend);
             f.gl.Enable(kGLCapBlend);
             f.gl.Disable(kGLCapBlend);
             f.gl.Disable(kGLCapBlend);
         },
         {C("glEnable", {GL_BLEND}), C("glDisable", {GL_BLEND})}, 0},
        {"cull 3 is only stored", 2, true, nullptr, [](auto& f) { f.gl.SetCullMode(3); }, {}, 0},
        {"cull front", 2, true, nullptr, [](auto& f) { f.gl.SetCullMode(1); },
         {C("glCullFace", {GL_FRONT})}, 0},  // culling stays enabled from the reset
        {"cull off then back", 2, true, nullptr,
         [](auto& f) {
             // The reset leaves mode 2 with culling enabled. Mode 0 therefore needs just the
             // disable, and returning to 2 sets the face again before enabling, although GL_BACK
             // was the last face set.
             f.gl.SetCullMode(0);
             f.gl.SetCullMode(2);
         },
         {C("glDisable", {GL_CULL_FACE}), C("glCullFace", {GL_BACK}), C("glEnable", {GL_CULL_FACE})}, 0},
        {"element array bind marks the vertex input", 2, true, nullptr,
         [](auto& f) {
             // The element array binding is part of the vertex input, so a real change sets the
             // bits to 7. The repeat with the same name issues no second call.
             f.gl.BindElementArrayBuffer(12);
             f.gl.BindElementArrayBuffer(12);
         },
         {C("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 12})}, 7},
        {"buffers bind at the common copy-write target", 2, true, nullptr,
         [](auto& f) {
             // BindBuffer returns the GL target it really used, which callers need for the calls
             // that follow. Here the array and element array targets both resolve to
             // GL_COPY_WRITE_BUFFER, so the second bind of 12 is redundant, and no dirty bit is
             // set because the real element array binding was not touched.
             EXPECT_EQ(static_cast<GLenum>(GL_COPY_WRITE_BUFFER), f.gl.BindBuffer(kGLBufferArray, 12));
             f.gl.BindBuffer(kGLBufferElementArray, 12);
         },
         {C("glBindBuffer", {GL_COPY_WRITE_BUFFER, 12})}, 0},
        {"buffers bind at the array target without copies", 1, true, nullptr,
         [](auto& f) { EXPECT_EQ(static_cast<GLenum>(GL_ARRAY_BUFFER), f.gl.BindBuffer(kGLBufferPixelUnpack, 12)); },
         {C("glBindBuffer", {GL_ARRAY_BUFFER, 12})}, 0},
        {"Mali buffers keep their targets", 2, true, [](auto& f) { f.caps.gles.maliBufferWorkaround = true; },
         [](auto& f) { EXPECT_EQ(static_cast<GLenum>(GL_PIXEL_UNPACK_BUFFER), f.gl.BindBuffer(kGLBufferPixelUnpack, 12)); },
         {C("glBindBuffer", {GL_PIXEL_UNPACK_BUFFER, 12})}, 0},
        {"indexed buffer slots", 3, true, [](auto& f) { f.gl.BindUniformBufferBase(2, 7); },
         [](auto& f) {
             // Uniform slot 2 already holds buffer 7 and is skipped. Shader storage slot 2 is
             // remembered apart from it, so equal index and name there still issue a call.
             f.gl.BindUniformBufferBase(2, 7);
             f.gl.BindShaderStorageBufferBase(2, 7);
         },
         {C("glBindBufferBase", {GL_SHADER_STORAGE_BUFFER, 2, 7})}, 0},
        {"vertex attribute enabled, bound and pointed once", 2, true, nullptr,
         [](auto& f) {
             // Attribute 3 reads buffer 11 as four normalised unsigned bytes, stride 20, offset 8.
             // The buffer goes to GL_ARRAY_BUFFER and not to the common copy-write target, because
             // glVertexAttribPointer takes its buffer from that binding. The third argument picks
             // the form: 1 gives the normalised pointer here, while the 2 in the next row gives
             // glVertexAttribIPointer.
             f.gl.SetVertexAttribute(3, 11, 1, 4, 2, 20, 8);
             f.gl.SetVertexAttribute(3, 11, 1, 4, 2, 20, 8);
         },
         {C("glEnableVertexAttribArray", {3}), C("glBindBuffer", {GL_ARRAY_BUFFER, 11}),
          C("glVertexAttribPointer", {3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 20, 8})},
         0},
        {"integer attribute after a change of offset", 2, true,
         [](auto& f) { f.gl.SetVertexAttribute(0, 11, 2, 1, 4, 4, 0); },
         [](auto& f) { f.gl.SetVertexAttribute(0, 11, 2, 1, 4, 4, 16); },
         {C("glVertexAttribIPointer", {0, 1, GL_UNSIGNED_INT, 4, 16})}, 0},
        {"stencil state and reference", 2, true, nullptr,
         [](auto& f) {
             // Reference 1 must reach both faces together with read mask 0x0F. GL takes the
             // operations as stencil fail, depth fail, pass, which is why the front reads KEEP,
             // INCR, REPLACE. The second call passes the same state and reference and adds
             // nothing.
             f.gl.SetStencil(&s_Stencil, 1);
             f.gl.SetStencil(&s_Stencil, 1);
         },
         {C("glEnable", {GL_STENCIL_TEST}), C("glStencilFuncSeparate", {GL_FRONT, GL_EQUAL, 1, 0x0F}),
          C("glStencilOpSeparate", {GL_FRONT, GL_KEEP, GL_INCR, GL_REPLACE}),
          C("glStencilFuncSeparate", {GL_BACK, GL_ALWAYS, 1, 0x0F}),
          C("glStencilOpSeparate", {GL_BACK, GL_ZERO, GL_DECR_WRAP, GL_INVERT}), C("glStencilMask", {0xF0})},
         0},
        {"same stencil skipped even while the cache is not valid", 2, false,
         [](auto& f) { f.gl.SetStencil(&s_OtherStencil, 2); }, [](auto& f) { f.gl.SetStencil(&s_OtherStencil, 2); }, {},
         0},
        {"wireframe needs polygon modes", 2, true, nullptr, [](auto& f) { f.gl.SetWireframe(true); }, {}, 0},
        {"wireframe on a desktop level", 9, true, nullptr, [](auto& f) { f.gl.SetWireframe(true); },
         {C("glEnable", {GL_POLYGON_OFFSET_LINE}), C("glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE})}, 0},
        {"draw arrays instanced", 2, true, nullptr,
         [](auto& f) {
             // Three instances need the instanced entry point, while a count of 1 falls back to
             // plain glDrawArrays.
             f.gl.DrawArrays(kPrimitiveTriangleStrip, 2, 6, 3);
             f.gl.DrawArrays(kPrimitiveLines, 0, 4, 1);
         },
         {C("glDrawArraysInstanced", {GL_TRIANGLE_STRIP, 2, 6, 3}), C("glDrawArrays", {GL_LINES, 0, 4})}, 0},
        {"patches replace the topology", 3, true, [](auto& f) { f.gl.UseProgram(6, true); },
         [](auto& f) { f.gl.DrawArrays(kPrimitiveTriangles, 0, 3, 1); }, {C("glDrawArrays", {GL_PATCHES, 0, 3})}, 0},
        {"base vertex dropped without base-vertex draws", 2, true, nullptr,
         [](auto& f) { f.gl.DrawElements(kPrimitiveTriangles, 12, 6, 40, 1); },
         {C("glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 12})}, 0},
        {"base-vertex draws", 2, true, [](auto& f) { f.caps.gles.hasDrawBaseVertex = true; },
         [](auto& f) {
             // The three draws cover the choices: base 40 with one instance, base 40 with two, and
             // base 0 with two. The last must avoid the base-vertex entry point even though it
             // exists, since a base of 0 changes nothing.
             f.gl.DrawElements(kPrimitiveTriangles, 12, 6, 40, 1);
             f.gl.DrawElements(kPrimitiveTriangles, 12, 6, 40, 2);
             f.gl.DrawElements(kPrimitiveTriangles, 0, 6, 0, 2);
         },
         {C("glDrawElementsBaseVertex", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 12, 40}),
          C("glDrawElementsInstancedBaseVertex", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 12, 2, 40}),
          C("glDrawElementsInstanced", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0, 2})},
         0},
        {"transform feedback draw", 2, true, nullptr,
         [](auto& f) { f.gl.DrawWithTransformFeedback(kPrimitivePoints, 9); },
         {C("glBeginTransformFeedback", {GL_POINTS}), C("glDrawArrays", {GL_POINTS, 0, 9}), C("glEndTransformFeedback")},
         0},
        {"mask 0 clears nothing", 2, true, nullptr,
         [red](auto& f) { f.gl.Clear(0, red, true, 1.0f, 0); }, {}, 0},
        {"alpha-only clear brackets the colour mask", 2, true, nullptr,
         [red](auto& f) { f.gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, red, true, 1.0f, 5); },
         {C("glColorMask", {0, 0, 0, 1}), C("glClearColor", {1, 0, 0, 1}), C("glClearStencil", {5}),
          C("glClear", {GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}), C("glColorMask", {1, 1, 1, 1})},
         0},
        {"depth clear on a desktop level without glClearDepthf", 6, true, nullptr,
         [red](auto& f) { f.gl.Clear(GL_DEPTH_BUFFER_BIT, red, false, 0.5f, 0); },
         {C("glClearDepth", {0.5}), C("glClear", {GL_DEPTH_BUFFER_BIT})}, 0},
        {"depth clear on ES", 2, true, nullptr, [red](auto& f) { f.gl.Clear(GL_DEPTH_BUFFER_BIT, red, false, 0.5f, 0); },
         {C("glClearDepthf", {0.5}), C("glClear", {GL_DEPTH_BUFFER_BIT})}, 0},
        {"one draw buffer on a desktop level", 9, true, nullptr,
         [](auto& f) {
             // With a single buffer this level uses glDrawBuffer, which takes the attachment
             // itself and no array.
             const GLenum one[1] = {GL_COLOR_ATTACHMENT0};
             f.gl.DrawBuffers(1, one);
         },
         {C("glDrawBuffer", {GL_COLOR_ATTACHMENT0})}, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh fixture per row keeps state and changed capabilities from leaking into the next
        // one.
        StateCacheFixture f(c.level, c.reset);
        if (c.prepare)
            c.prepare(f);
        // Has to follow prepare, which may have switched capabilities on. The cached state
        // survives it: the first row expects the program used in prepare to be still known
        // afterwards.
        f.Refill();
        // Calls and bits caused by the preparation are dropped, so what remains comes from act
        // alone.
        f.fake.ClearCalls();
        f.dirtyBits = 0;
        c.act(f);
        EXPECT_EQ(c.expected, f.fake.StateCalls()) << c.what;
        EXPECT_EQ(c.expectedDirtyBits, f.dirtyBits) << c.what;
    }
}

// A deleted object must first leave the bindings the cache tracks. Otherwise the cache would keep
// a name that GL can hand out again, and binding the new object would be skipped as redundant.
// Each delete also turns the caller's variable into kInvalidGLName.
TEST(GfxDeviceGLES_StateCache, DeletionUnbindsFirst)
{
    {
        StateCacheFixture f(2);
        GLuint program = 4;
        f.gl.UseProgram(4, true);
        f.fake.ClearCalls();
        f.gl.DeleteProgram(program);
        // Order matters here: GL merely flags a program for deletion while it is current, so
        // program 0 has to be made current before the delete.
        EXPECT_EQ((std::vector<Call>{C("glUseProgram", {0}), C("glDeleteProgram", {4})}), f.fake.calls);
        EXPECT_EQ(kInvalidGLName, program);
        EXPECT_EQ(0u, f.gl.GetCurrentProgram());
        f.fake.ClearCalls();
        // Program 9 is not current, so the delete alone is expected, without a change of program.
        GLuint other = 9;
        f.gl.DeleteProgram(other);
        EXPECT_EQ((std::vector<Call>{C("glDeleteProgram", {9})}), f.fake.calls);
        f.fake.ClearCalls();
        // Neither the invalid name nor 0 may reach GL, so deleting twice or deleting something
        // never created issues no calls.
        f.gl.DeleteProgram(program);  // already invalid
        GLuint none = 0;
        f.gl.DeleteProgram(none);
        f.gl.DeleteShader(none);
        EXPECT_TRUE(f.fake.calls.empty());
    }
    {
        StateCacheFixture f(2);
        GLuint framebuffer = 6;
        // Bound for both drawing and reading, so that deletion has two bindings to replace.
        f.gl.BindFramebuffer(0, 6);
        f.gl.BindFramebuffer(1, 6);
        f.fake.ClearCalls();
        // The second argument names the framebuffer to bind in place of the deleted one; both
        // targets move to 2 before 6 is deleted.
        f.gl.DeleteFramebuffer(framebuffer, 2);
        EXPECT_EQ((std::vector<Call>{C("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 2}),
                                     C("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 2}), C("glDeleteFramebuffers", {1, 6})}),
                  f.fake.StateCalls());
        EXPECT_EQ(kInvalidGLName, framebuffer);
        // A fallback equal to the name falls back to 0.
        GLuint second = 2;
        f.fake.ClearCalls();
        // Both targets hold 2 since the previous deletion, so 2 is at once the name to delete and
        // the fallback.
        f.gl.DeleteFramebuffer(second, 2);
        EXPECT_EQ((std::vector<Call>{C("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 0}),
                                     C("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 0}), C("glDeleteFramebuffers", {1, 2})}),
                  f.fake.StateCalls());
    }
    {
        // A buffer bound everywhere the cache knows.
        StateCacheFixture f(3);
        // These flags are set before Refill and give the targets bindings of their own. Without
        // the Mali flag, several cached targets would resolve to the common copy-write target, as
        // the table above shows, and the list of unbinds would shrink.
        f.caps.gles.hasQueryBufferObject = true;
        f.caps.gles.hasIndirectParameters = true;
        f.caps.gles.maliBufferWorkaround = true;
        f.Refill();
        const GLuint name = 21;
        // Puts the same buffer into each target slot the cache has, so a slot forgotten by the
        // deletion stands out.
        for (int target = 0; target < GLInterfaceGLES::kCachedBufferTargets; ++target)
            f.gl.BindBuffer(target, name);
        // The indexed bindings use a different slot for each kind, so the expected list also
        // proves that the slot index is carried through and not assumed to be 0.
        f.gl.BindUniformBufferBase(63, name);
        f.gl.BindTransformFeedbackBufferBase(3, name);
        f.gl.BindShaderStorageBufferBase(0, name);
        f.gl.BindAtomicCounterBufferBase(7, name);
        // Another buffer in another uniform slot: deleting 21 must leave it alone, so slot 1 does
        // not appear among the expected calls.
        f.gl.BindUniformBufferBase(1, 22);
        f.fake.ClearCalls();
        f.dirtyBits = 0;
        GLuint buffer = name;
        f.gl.DeleteBuffer(buffer);
        // Plain targets come first, then indexed slots, and the delete itself last.
        const std::vector<Call> expected = {
            C("glBindBuffer", {GL_ARRAY_BUFFER, 0}),
            C("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}),
            C("glBindBuffer", {GL_QUERY_BUFFER, 0}),
            C("glBindBuffer", {GL_PARAMETER_BUFFER_ARB, 0}),
            C("glBindBuffer", {GL_COPY_READ_BUFFER, 0}),
            C("glBindBuffer", {GL_COPY_WRITE_BUFFER, 0}),
            C("glBindBuffer", {GL_DISPATCH_INDIRECT_BUFFER, 0}),
            C("glBindBuffer", {GL_DRAW_INDIRECT_BUFFER, 0}),
            C("glBindBufferBase", {GL_UNIFORM_BUFFER, 63, 0}),
            C("glBindBufferBase", {GL_TRANSFORM_FEEDBACK_BUFFER, 3, 0}),
            C("glBindBufferBase", {GL_SHADER_STORAGE_BUFFER, 0, 0}),
            C("glBindBufferBase", {GL_ATOMIC_COUNTER_BUFFER, 7, 0}),
            C("glDeleteBuffers", {1, name}),
        };
        EXPECT_EQ(expected, f.fake.StateCalls());
        // Taking the buffer out of the element array binding changes the vertex input, so the bits
        // are marked just as for an ordinary bind.
        EXPECT_EQ(7u, f.dirtyBits);
        EXPECT_EQ(kInvalidGLName, buffer);
        // The pixel targets are not among the places a deleted buffer leaves.
        EXPECT_EQ(name, f.gl.GetBoundBuffer(kGLBufferPixelPack));
        EXPECT_EQ(0u, f.gl.GetBoundBuffer(kGLBufferArray));
    }
}

// The reset may not rely on anything known before, so it must issue the whole default state. The
// expected list fixes both the calls and their order; the numbers in it are the steps, and steps 1
// and 15 have no entry because they add no call to the record.
TEST(GfxDeviceGLES_StateCache, ResetRunsItsFifteenStepsInOrder)
{
    StateCacheFixture f(3, false);
    // Small limits keep the per-slot loops short: two attributes give two
    // glDisableVertexAttribArray calls, and two texture units give two unbinds.
    f.caps.gles.maxVertexAttributes = 2;
    f.caps.gles.maxUniformBufferBindings = 2;
    f.caps.gles.maxTransformFeedbackBuffers = 1;
    f.caps.gles.maxStorageBufferBindings = 1;
    f.caps.gles.maxAtomicCounterBufferBindings = 1;
    f.caps.maxTextureImageUnits = 2;
    // Adds GL_FRAMEBUFFER_SRGB to the capabilities that step 2 disables.
    f.caps.gles.hasSRGBWriteControl = true;
    f.Refill();
    // The callbacks stand for a context whose defaults are not 0. Framebuffer 3 must come back in
    // step 12 for drawing and vertex array 7 in step 13, while the read framebuffer becomes 0.
    GLContextQueriesGLES queries{[](void*) -> GLuint { return 3; }, [](void*) -> GLuint { return 7; }, nullptr};
    f.gl.SetContextQueries(&queries);
    f.gl.ResetState();

    // Step 10 walks the texture units downwards, so unit 0 is the active one when it ends and no
    // further glActiveTexture is needed.
    const std::vector<Call> expected = {
        // 2.
        C("glDisable", {GL_DEPTH_TEST}), C("glDisable", {GL_BLEND}), C("glDisable", {GL_SAMPLE_ALPHA_TO_COVERAGE}),
        C("glDisable", {GL_STENCIL_TEST}), C("glDisable", {GL_POLYGON_OFFSET_FILL}), C("glDisable", {GL_SCISSOR_TEST}),
        C("glDisable", {GL_FRAMEBUFFER_SRGB}),
        // 3.
        C("glEnable", {GL_DITHER}),
        // 4.
        C("glDepthFunc", {GL_NEVER}), C("glDepthMask", {0}), C("glColorMask", {1, 1, 1, 1}),
        C("glBlendFuncSeparate", {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}),
        C("glBlendEquationSeparate", {GL_FUNC_ADD, GL_FUNC_ADD}),
        C("glStencilFuncSeparate", {GL_FRONT, GL_ALWAYS, 0, 255}),
        C("glStencilOpSeparate", {GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP}),
        C("glStencilFuncSeparate", {GL_BACK, GL_ALWAYS, 0, 255}),
        C("glStencilOpSeparate", {GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP}), C("glStencilMask", {255}),
        // 5.
        C("glCullFace", {GL_BACK}), C("glEnable", {GL_CULL_FACE}), C("glFrontFace", {GL_CW}),
        // 6.
        C("glBindSampler", {0, 0}), C("glBindSampler", {1, 0}),
        // 7.
        C("glBindBuffer", {GL_ARRAY_BUFFER, 0}), C("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}),
        C("glBindBuffer", {GL_DRAW_INDIRECT_BUFFER, 0}), C("glBindBuffer", {GL_COPY_READ_BUFFER, 0}),
        C("glBindBuffer", {GL_COPY_WRITE_BUFFER, 0}),
        // 8.
        C("glBindBufferBase", {GL_UNIFORM_BUFFER, 0, 0}), C("glBindBufferBase", {GL_UNIFORM_BUFFER, 1, 0}),
        C("glBindBufferBase", {GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0}),
        C("glBindBufferBase", {GL_SHADER_STORAGE_BUFFER, 0, 0}), C("glBindBufferBase", {GL_ATOMIC_COUNTER_BUFFER, 0, 0}),
        C("glBindBuffer", {GL_DISPATCH_INDIRECT_BUFFER, 0}),
        // 9.
        C("glUseProgram", {0}),
        // 10.
        C("glActiveTexture", {GL_TEXTURE0 + 1}), C("glBindTexture", {GL_TEXTURE_2D, 0}),
        C("glActiveTexture", {GL_TEXTURE0}), C("glBindTexture", {GL_TEXTURE_2D, 0}),
        // 11.
        C("glPixelStorei", {GL_UNPACK_ROW_LENGTH, 0}), C("glPixelStorei", {GL_PACK_ALIGNMENT, 1}),
        C("glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}),
        // 12.
        C("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 3}), C("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 0}),
        // 13.
        C("glBindVertexArray", {7}),
        // 14.
        C("glDisableVertexAttribArray", {0}), C("glDisableVertexAttribArray", {1}),
    };
    EXPECT_EQ(expected, f.fake.StateCalls());
    // The cached values must agree with the calls just issued, since from here on setters skip on
    // the strength of them.
    EXPECT_TRUE(f.gl.IsCacheValid());
    EXPECT_EQ(2, f.gl.GetCullMode());
    EXPECT_EQ(0, f.gl.GetActiveTextureUnit());
    EXPECT_EQ(3u, f.gl.GetBoundFramebuffer(0));
    EXPECT_EQ(0u, f.gl.GetBoundFramebuffer(1));
    EXPECT_EQ(7u, f.gl.GetBoundVertexArray());
    EXPECT_TRUE(f.gl.IsEnabled(kGLCapDither));
    EXPECT_FALSE(f.gl.IsEnabled(kGLCapBlend));

    // A second reset issues the same calls: nothing is trusted from before.
    f.fake.ClearCalls();
    f.gl.ResetState();
    EXPECT_EQ(expected, f.fake.StateCalls());

    // ES 2.0 without the optional features, and a desktop level with them.
    StateCacheFixture es2(1, false);
    es2.gl.ResetState();
    // Level 1 has no sampler objects, indexed buffer bindings or vertex arrays here, so the reset
    // must leave those entry points alone.
    EXPECT_EQ(0, es2.fake.Count("glBindSampler"));
    EXPECT_EQ(0, es2.fake.Count("glBindBufferBase"));
    EXPECT_EQ(0, es2.fake.Count("glBindVertexArray"));
    // Row length is missing from this level's list, leaving the two alignments.
    EXPECT_EQ((std::vector<Call>{C("glPixelStorei", {GL_PACK_ALIGNMENT, 1}), C("glPixelStorei", {GL_UNPACK_ALIGNMENT, 1})}),
              es2.fake.Named("glPixelStorei"));
    // No context queries are set on this fixture, so the default framebuffer is 0, and the single
    // target needs one call instead of two.
    EXPECT_EQ((std::vector<Call>{C("glBindFramebuffer", {GL_FRAMEBUFFER, 0})}), es2.fake.Named("glBindFramebuffer"));
    EXPECT_EQ(8, es2.fake.Count("glActiveTexture"));

    StateCacheFixture desktop(13, false);
    desktop.gl.ResetState();
    // Multisampling and seamless cube maps are enabled in addition to what the ES levels above
    // enable, and the polygon mode is put back to fill.
    EXPECT_EQ((std::vector<Call>{C("glEnable", {GL_DITHER}), C("glEnable", {GL_MULTISAMPLE}),
                                 C("glEnable", {GL_TEXTURE_CUBE_MAP_SEAMLESS}), C("glEnable", {GL_CULL_FACE})}),
              desktop.fake.Named("glEnable"));
    EXPECT_EQ((std::vector<Call>{C("glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL})}), desktop.fake.Named("glPolygonMode"));
}

// Checks the translation of descriptions without any GL calls: the kind derived from the two blend
// operations, and the GL enums stored for factors, functions and operations.
TEST(GfxDeviceGLES_StateCache, BlendKindsAndStencilForms)
{
    struct Case
    {
        uint8_t colorOperation;
        uint8_t alphaOperation;
        uint16_t kind;
    };
    // In these rows an operation of 3 or 4 on either channel contributes 1 to the kind and an
    // operation of 21 or 35 contributes 2, so {4, 22} gives 3. The row {2, 20} holds the values
    // just below both groups and must give 0.
    const Case cases[] = {{0, 0, 0}, {3, 0, 1}, {0, 4, 1}, {21, 0, 2}, {1, 35, 2}, {4, 22, 3}, {2, 20, 0}};
    for (const Case& c : cases)
    {
        GfxBlendStateDesc desc{};
        desc.renderTargetWriteMask = 15;
        // Colour and alpha get different factors, so a mix-up between the two pairs cannot pass.
        desc.srcBlend = 5;
        desc.dstBlend = 10;
        desc.srcBlendAlpha = 1;
        desc.dstBlendAlpha = 0;
        desc.blendOp = c.colorOperation;
        desc.blendOpAlpha = c.alphaOperation;
        const BlendStateGLES state = BuildBlendStateGLES(desc);
        EXPECT_EQ(c.kind, state.kind) << int(c.colorOperation) << " " << int(c.alphaOperation);
        EXPECT_EQ(GL_SRC_ALPHA, state.srcColor);
        EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, state.dstColor);
        EXPECT_EQ(GL_ONE, state.srcAlpha);
        EXPECT_EQ(GL_ZERO, state.dstAlpha);
        EXPECT_EQ(static_cast<uint16_t>(EnumTranslationGLES::GetBlendOperation(c.colorOperation)), state.colorOperation);
        // The built state keeps the source description beside the GL values.
        EXPECT_EQ(15u, state.sourceState.renderTargetWriteMask);
    }
    // Checks the same description as in the table, read from the built state instead of from
    // recorded calls.
    const StencilStateGLES stencil = MakeStencilForCacheTests(true);
    EXPECT_EQ(GL_EQUAL, stencil.frontFunction);
    EXPECT_EQ(GL_REPLACE, stencil.frontPass);
    EXPECT_EQ(GL_INCR, stencil.frontDepthFail);
    EXPECT_EQ(GL_ALWAYS, stencil.backFunction);
    EXPECT_EQ(GL_DECR_WRAP, stencil.backDepthFail);
    EXPECT_EQ(0xF0, stencil.sourceState.writeMask);
}

// The values are repeated in the second round, yet each call must be issued again because nothing
// here makes the cache valid. Framebuffer and stencil setters are absent on purpose of the rule
// itself: the table expects those to skip equal values even in this state.
TEST(GfxDeviceGLES_StateCache, EveryCachedSetterIssuesWhileTheCacheIsNotValid)
{
    StateCacheFixture f(3, false);
    for (int i = 0; i < 2; ++i)
    {
        f.gl.ActiveTexture(0);
        f.gl.BindTexture(0, kGLTexDim2D);
        f.gl.BindSampler(0, 0);
        f.gl.BindVertexArray(0);
        f.gl.BindElementArrayBuffer(0);
        f.gl.Disable(kGLCapBlend);
        f.gl.SetCullMode(0);
        f.gl.SetPatchVertices(3);
    }
    EXPECT_EQ(2, f.fake.Count("glActiveTexture"));
    EXPECT_EQ(2, f.fake.Count("glBindTexture"));
    EXPECT_EQ(2, f.fake.Count("glBindSampler"));
    EXPECT_EQ(2, f.fake.Count("glBindVertexArray"));
    EXPECT_EQ(2, f.fake.Count("glBindBuffer"));
    // Two per round: one from disabling blending and one from cull mode 0, which turns off
    // GL_CULL_FACE.
    EXPECT_EQ(4, f.fake.Count("glDisable"));
    EXPECT_EQ(2, f.fake.Count("glPatchParameteri"));
}
