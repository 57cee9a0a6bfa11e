// The OpenGL ES device on the GL fake: initialisation (its log, renderer
// types, plug-in events and the failures), render-state objects and their
// binding, winding, clears with forced write masks and the reset state.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/PluginDeviceEvents.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

using glesfake::Args;
using glesfake::Call;

namespace
{
// Colour and alpha share the factors and the operation, so a test varies one number at a time.
// Members not named here stay zero.
GfxBlendStateDesc DeviceBlendDesc(uint32_t mask, uint8_t src, uint8_t dst, uint8_t op = 0)
{
    GfxBlendStateDesc desc = {};
    desc.renderTargetWriteMask = mask;
    desc.srcBlend = src;
    desc.dstBlend = dst;
    desc.srcBlendAlpha = src;
    desc.dstBlendAlpha = dst;
    desc.blendOp = op;
    desc.blendOpAlpha = op;
    return desc;
}

// In the tests below a cull mode of 2 means back faces and 1 means front faces.
GfxRasterStateDesc DeviceRasterDesc(int cull, int bias, float slope)
{
    GfxRasterStateDesc desc = {};
    desc.cullMode = cull;
    desc.depthBias = bias;
    desc.slopeScaledDepthBias = slope;
    return desc;
}

// A colour or depth surface record of the device, flagged as asked.
GfxRenderSurfaceGLES* NewDeviceSurface(GfxDeviceGLES& device, bool color, uint32_t flags, int size = 32)
{
    // The record has no renderbuffer or texture yet; a test that needs storage sets the
    // renderbuffer itself. The caller gives the record back with FreeSurfaceRecord.
    GfxRenderSurfaceGLES* surface = static_cast<GfxRenderSurfaceGLES*>(device.NewSurfaceRecord(color));
    surface->width = size;
    surface->height = size;
    surface->flags = flags;
    surface->dimension = 2;
    return surface;
}

// The notifier is installed as a plain function with no context of its own, so the events are
// collected in a variable at file level. A test must clear it before it starts.
std::vector<std::pair<int, int>> s_PluginEvents;
void RecordPluginEvent(void*, GfxRendererType renderer, int event) { s_PluginEvents.emplace_back(renderer, event); }
}

TEST(GfxDeviceGLES_Device, InitLogsTheLevelAndPicksTheRendererTypeFromTheRequest)
{
    struct Case
    {
        int level;
        int renderer;  // the base's renderer stays 0 where the level names none
        const char* log;
    };
    // The first name in the log is coarser than the second. Levels 2 and 4 both create an "OpenGL
    // ES 3.0" device, and levels 5, 13 and 0 an "OpenGL 3.0" one, while the context level is named
    // exactly.
    const Case cases[] = {
        {1, 8, "OPENGL LOG: Creating OpenGL ES 2.0 graphics device ; Context level  <OpenGL ES 2.0> ; Context handle 20816\n"},
        {2, 11, "OPENGL LOG: Creating OpenGL ES 3.0 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle 20816\n"},
        {4, 11, "OPENGL LOG: Creating OpenGL ES 3.0 graphics device ; Context level  <OpenGL ES 3.1 AEP> ; Context handle 20816\n"},
        {5, 0, "OPENGL LOG: Creating OpenGL 3.0 graphics device ; Context level  <OpenGL 2.1 (deprecated)> ; Context handle 20816\n"},
        {13, 17, "OPENGL LOG: Creating OpenGL 3.0 graphics device ; Context level  <OpenGL 4.5> ; Context handle 20816\n"},
        {0, 0, "OPENGL LOG: Creating OpenGL 3.0 graphics device ; Context level  <OpenGL> ; Context handle 20816\n"},
    };
    for (const Case& c : cases)
    {
        glestest::FakeDeviceGLES device(c.level);
        ASSERT_TRUE(device.initialised) << c.level;
        EXPECT_EQ(c.renderer, device->GetRenderer()) << c.level;
        // The text is searched for and not compared as a whole, because start-up may print other
        // lines around it.
        EXPECT_NE(std::string::npos, device.printed.find(c.log)) << device.printed;
        EXPECT_EQ(c.level, device->GetDeviceLevel());
        // The level is also readable without a device, through the free function, and both must
        // agree.
        EXPECT_EQ(c.level, GetContextLevelGLES());
    }
}

TEST(GfxDeviceGLES_Device, ForceClampedLogsTheNoExtensionsLevelNames)
{
    // The option has to be in place before the device is built, since the level name is logged
    // during initialisation. Being declared first, it also outlives the device.
    glestest::ScopedCommandLineOptions options({"-force-clamped"});
    glestest::FakeDeviceGLES device(2);
    ASSERT_TRUE(device.initialised);
    EXPECT_NE(std::string::npos, device.printed.find("; Context level  <OpenGL ES 3.0 (no extensions)> ;"))
        << device.printed;
}

TEST(GfxDeviceGLES_Device, PluginsHearInitialiseThenShutdown)
{
    s_PluginEvents.clear();
    // The notifier goes in before the device exists, because the first event is sent while the
    // device initialises.
    PluginDeviceEventNotifier previous = SetPluginDeviceEventNotifier(RecordPluginEvent);
    {
        glestest::FakeDeviceGLES device(2);
        ASSERT_TRUE(device.initialised);
        EXPECT_EQ((std::vector<std::pair<int, int>>{{11, 0}}), s_PluginEvents);
    }
    // Leaving the inner scope destroys the device, which sends the second event. In each pair 11
    // is the renderer type of a level 2 device, and the event is 0 for initialise and 1 for
    // shutdown.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{11, 0}, {11, 1}}), s_PluginEvents);
    // The notifier is shared by the whole process, so the one found at the start is put back for
    // the tests that follow.
    SetPluginDeviceEventNotifier(previous);
}

TEST(GfxDeviceGLES_Device, InitFailsWhenACoreEntryPointIsMissing)
{
    // Each name is withheld on its own, which proves that one missing function is enough to stop
    // the start. The capture is created before the device because the message is logged during
    // construction.
    for (const char* missing : {"glPolygonOffset", "glBindFramebuffer", "glColorMask"})
    {
        LogCapture log;
        glestest::FakeDeviceGLES device(2, {}, {missing});
        EXPECT_FALSE(device.initialised) << missing;
        EXPECT_TRUE(log.Contains(std::string("OpenGL ES device: the GL entry point ") + missing +
                                 " is missing; the device cannot start"));
    }
}

TEST(GfxDeviceGLES_State, EqualDescriptionsGiveOneObject)
{
    glestest::FakeDeviceGLES device(2);
    const GfxBlendStateDesc alpha = DeviceBlendDesc(15, 5, 10);
    // Equal descriptions must give the same pointer, not just equal contents. Other tests rely on
    // this when they compare state pointers to see what is bound.
    EXPECT_EQ(device->MakeBlendStateObject(alpha), device->MakeBlendStateObject(alpha));
    // Masks 15 and 14 differ in a single bit, and that is enough for a separate object.
    EXPECT_NE(device->MakeBlendStateObject(alpha), device->MakeBlendStateObject(DeviceBlendDesc(14, 5, 10)));
    const GfxDepthStateDesc depth = {1, 4};
    EXPECT_EQ(device->MakeDepthStateObject(depth), device->MakeDepthStateObject(depth));
    EXPECT_NE(device->MakeDepthStateObject(depth), device->MakeDepthStateObject(GfxDepthStateDesc{0, 4}));
    EXPECT_EQ(GLenum(GL_LEQUAL), static_cast<const DepthStateGLES*>(device->MakeDepthStateObject(depth))->function);
    // A zeroed description has depth function 0, which turns into GL_ALWAYS and so rejects
    // nothing.
    EXPECT_EQ(GLenum(GL_ALWAYS),
              static_cast<const DepthStateGLES*>(device->MakeDepthStateObject(GfxDepthStateDesc{}))->function);
    GfxStencilStateDesc stencil = {};
    stencil.stencilEnable = 1;
    stencil.readMask = 255;
    EXPECT_EQ(device->MakeStencilStateObject(stencil), device->MakeStencilStateObject(stencil));
    const GfxRasterStateDesc raster = DeviceRasterDesc(1, 3, 0.5f);
    EXPECT_EQ(device->MakeRasterStateObject(raster), device->MakeRasterStateObject(raster));
    EXPECT_NE(device->MakeRasterStateObject(raster), device->MakeRasterStateObject(DeviceRasterDesc(2, 3, 0.5f)));
}

TEST(GfxDeviceGLES_State, BlendBindingFollowsMaskPlaceholderAndBlendRules)
{
    glestest::FakeDeviceGLES device(2);
    // This is a reference to the live record, so it shows the result of each later bind without
    // being fetched again.
    DeviceStateGLES& state = device->GetState();

    // Mask 0 binds the colour-off state.
    device->BindBlendState(device->MakeBlendStateObject(DeviceBlendDesc(0, 5, 10)));
    // The description passed in has factors 5 and 10, yet the shared colour-off object ends up
    // bound. With no channel written the factors make no difference.
    EXPECT_EQ(state.colorOffBlend, state.blend);

    // Alpha blending on: blend enabled, factors and equation issued once.
    const DeviceBlendState* alpha = device->MakeBlendStateObject(DeviceBlendDesc(15, 5, 10));
    device.fake.ClearCalls();
    device->BindBlendState(alpha);
    // The colour-off state was bound before, so the mask changes too and needs its own call.
    EXPECT_EQ(1, device.fake.Count("glColorMask"));
    EXPECT_EQ(1, device.fake.Count("glBlendFuncSeparate"));
    EXPECT_EQ(1, device.fake.Count("glBlendEquationSeparate"));
    EXPECT_EQ(1, device.fake.Named("glEnable").size());
    // Binding it again costs nothing; a mask change only the colour mask.
    device.fake.ClearCalls();
    device->BindBlendState(alpha);
    EXPECT_TRUE(device.fake.calls.empty());
    device->BindBlendState(device->MakeBlendStateObject(DeviceBlendDesc(7, 5, 10)));
    // Mask 7 is 15 without bit 8, and the first argument, red, is the one that turns 0. Factors
    // and equation are unchanged and must not be sent again.
    EXPECT_EQ((std::vector<Call>{{"glColorMask", Args(0, 1, 1, 1)}}), device.fake.StateCalls());

    // One, zero, one, zero is blending off.
    device.fake.ClearCalls();
    device->BindBlendState(device->MakeBlendStateObject(DeviceBlendDesc(7, 1, 0)));
    // The mask stays at 7, so switching blending off is the one call needed. The new factors are
    // not sent, because GL ignores them while blending is disabled.
    EXPECT_EQ((std::vector<Call>{{"glDisable", Args(GL_BLEND)}}), device.fake.StateCalls());

    // A placeholder colour target binds the same description with mask 0.
    GfxRenderSurfaceGLES* placeholder = NewDeviceSurface(*device, true, kSurfacePlaceholderGLES);
    RenderTargetSetup setup = {};
    setup.color[0] = placeholder;
    setup.colorCount = 1;
    device->BindRenderTargets(setup);
    device->BindBlendState(alpha);
    // The object passed in has mask 15, so state.blend now points to a different object with the
    // same factors. Code that reads state.blend after a bind must not expect to find the pointer
    // it passed.
    EXPECT_EQ(0u, state.blend->sourceState.renderTargetWriteMask);
    EXPECT_EQ(5, state.blend->sourceState.srcBlend);
    device->FreeSurfaceRecord(placeholder);
}

TEST(GfxDeviceGLES_State, BlendEquationsFollowTheirKindAndTheCapabilities)
{
    struct Case
    {
        uint8_t operation;
        bool minMax, extended;
        int separate, single;
    };
    // An operation that the device lacks the capability for issues neither call, so GL keeps the
    // equation it had. Multiply goes through glBlendEquation, while subtract and max use the
    // separate form.
    const Case cases[] = {
        {1, false, false, 1, 0},   // subtract
        {3, false, false, 0, 0},   // min without min/max: nothing
        {4, true, false, 1, 0},    // max with min/max
        {21, false, false, 0, 0},  // multiply without the extended equations
        {21, false, true, 0, 1},   // multiply with them: glBlendEquation
    };
    for (const Case& c : cases)
    {
        // The callback sets the capabilities while the device is being built, so each case needs a
        // device of its own.
        glestest::FakeDeviceGLES device(2, [&](GfxDeviceCaps& caps) {
            caps.hasBlendMinMax = c.minMax;
            caps.hasExtendedBlendEquations = c.extended;
        });
        device.fake.ClearCalls();
        device->BindBlendState(device->MakeBlendStateObject(DeviceBlendDesc(15, 5, 10, c.operation)));
        EXPECT_EQ(c.separate, device.fake.Count("glBlendEquationSeparate")) << int(c.operation);
        EXPECT_EQ(c.single, device.fake.Count("glBlendEquation")) << int(c.operation);
    }
}

TEST(GfxDeviceGLES_State, DepthBindingOnAPlaceholderDepthTargetBindsTheDefault)
{
    glestest::FakeDeviceGLES device(2);
    DeviceStateGLES& state = device->GetState();
    const DeviceDepthState* lessWrite = device->MakeDepthStateObject(GfxDepthStateDesc{1, 2});
    device.fake.ClearCalls();
    device->BindDepthState(lessWrite);
    // The lists are compared whole and in order, so an extra or repeated state call would fail the
    // test as well.
    EXPECT_EQ((std::vector<Call>{{"glEnable", Args(GL_DEPTH_TEST)}, {"glDepthFunc", Args(GL_LESS)},
                                 {"glDepthMask", Args(GL_TRUE)}}),
              device.fake.StateCalls());

    // The colour surface is an ordinary one with a renderbuffer. That leaves the placeholder flag
    // on the depth surface as the cause of what follows.
    GfxRenderSurfaceGLES* color = NewDeviceSurface(*device, true, 0);
    GfxRenderSurfaceGLES* depth = NewDeviceSurface(*device, false, kSurfacePlaceholderGLES);
    color->renderbuffer = 7;
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    device->BindRenderTargets(setup);
    device->BindDepthState(lessWrite);
    // The caller asked for Less with depth writes, but with no real depth buffer the device puts
    // its default depth state in place of it.
    EXPECT_EQ(state.defaultDepth, state.depth);
    device->FreeSurfaceRecord(color);
    device->FreeSurfaceRecord(depth);
}

TEST(GfxDeviceGLES_State, RasterBindingAddsTheGlobalBiasAndTheCullOverride)
{
    glestest::FakeDeviceGLES device(2);
    DeviceStateGLES& state = device->GetState();

    // The offset is set before the bind, which adds it to the bias of the description: 1 + 1.5 =
    // 2.5, kept as the integer 2. GL then receives 2.0 as the units, the second argument of
    // glPolygonOffset.
    device->SetDepthBiasOffset(1.5f, 0.0f);
    device.fake.ClearCalls();
    device->BindRasterState(device->MakeRasterStateObject(DeviceRasterDesc(2, 1, 0.0f)));
    EXPECT_EQ(2, state.raster->sourceState.depthBias);
    EXPECT_EQ((std::vector<Call>{{"glPolygonOffset", Args(0.0f, 2.0f)}, {"glEnable", Args(GL_POLYGON_OFFSET_FILL)}}),
              device.fake.StateCalls());

    // The sum is clamped to the int range before it is converted.
    device->SetDepthBiasOffset(1.0e10f, 0.0f);
    // The sum is about 1.2e10, far above INT_MAX at 2147483647. Converting such a float to int is
    // undefined in C++, so the clamp has to come first. The negative case below checks the other
    // end.
    device->BindRasterState(device->MakeRasterStateObject(DeviceRasterDesc(2, INT_MAX - 10, 0.0f)));
    EXPECT_EQ(INT_MAX, state.raster->sourceState.depthBias);
    device->SetDepthBiasOffset(-1.0e10f, 0.0f);
    device->BindRasterState(device->MakeRasterStateObject(DeviceRasterDesc(2, INT_MIN + 10, 0.0f)));
    EXPECT_EQ(INT_MIN, state.raster->sourceState.depthBias);

    // Cull override 1 turns back culling into front culling, without a new
    // bind by the caller, and lifting it restores back culling.
    device->SetDepthBiasOffset(0.0f, 0.0f);
    // The offset is back at zero by now, so the cull mode is the one thing that the next steps
    // change.
    device->BindRasterState(device->MakeRasterStateObject(DeviceRasterDesc(2, 0, 0.0f)));
    device.fake.ClearCalls();
    device->OverrideCullMode(1);
    EXPECT_EQ(1, state.raster->sourceState.cullMode);
    EXPECT_EQ(1, device.fake.Named("glCullFace").size());
    EXPECT_EQ(Args(GL_FRONT), device.fake.Named("glCullFace")[0].args);
    // A value of -1 lifts the override. The device has to remember the state the caller asked for,
    // because the bound one says front culling at this point.
    device->OverrideCullMode(-1);
    EXPECT_EQ(2, state.raster->sourceState.cullMode);
}

TEST(GfxDeviceGLES_State, WindingAndSRGBOutput)
{
    glestest::FakeDeviceGLES device(2);
    device.fake.ClearCalls();
    device->SetUserWindingFlip(true);
    device->SetMirroredModelWinding(true);
    ASSERT_FALSE(device.fake.Named("glFrontFace").empty());
    // The two flags cancel each other: flip and mirror together end at GL_CW, and the flip alone
    // gives GL_CCW. The last call is checked because each setter may issue one, and the last is
    // what GL keeps.
    EXPECT_EQ(Args(GL_CW), device.fake.Named("glFrontFace").back().args);
    device->SetMirroredModelWinding(false);
    EXPECT_EQ(Args(GL_CCW), device.fake.Named("glFrontFace").back().args);
    device.fake.ClearCalls();
    // Setting the value that is already in force must not reach GL.
    device->SetMirroredModelWinding(false);
    EXPECT_TRUE(device.fake.calls.empty());

    // On this device the request changes nothing: no GL call is made, and the query still answers
    // false.
    device->EnableSRGBOutput(true);
    EXPECT_TRUE(device.fake.calls.empty());
    EXPECT_FALSE(device->IsSRGBOutputEnabled());
}

TEST(GfxDeviceGLES_State, BlendBarriersOnlyForIncoherentExtendedEquations)
{
    struct Case
    {
        bool extended, coherent;
        int barriers;
    };
    // A barrier is needed when the extended equations exist but are not coherent, because
    // overlapping draws then have no guaranteed blend order. Without the equations, or with
    // coherent ones, the call does nothing.
    for (const Case c : {Case{false, false, 0}, Case{true, false, 1}, Case{true, true, 0}})
    {
        glestest::FakeDeviceGLES device(3, [&](GfxDeviceCaps& caps) {
            caps.hasExtendedBlendEquations = c.extended;
            caps.hasExtendedBlendEquationsCoherent = c.coherent;
        });
        // The entry point is set by hand after start-up so that the fake records the call and the
        // count means something.
        device->GetInterface().gl.glBlendBarrier = glesfake::Fake_glBlendBarrier;
        device.fake.ClearCalls();
        device->BlendBarrier();
        EXPECT_EQ(c.barriers, device.fake.Count("glBlendBarrier"));
    }
}

TEST(GfxDeviceGLES_State, ClearsForceTheWriteMasksAndLeaveTheVariantsBound)
{
    glestest::FakeDeviceGLES device(2);
    DeviceStateGLES& state = device->GetState();
    device->SetDisplaySurfaces(64, 64, 1);
    // Colour and depth writes are both switched off here. glClear obeys the write masks, so a
    // clear that left them alone would change neither buffer.
    device->BindBlendState(device->MakeBlendStateObject(DeviceBlendDesc(0, 1, 0)));
    device->BindDepthState(device->MakeDepthStateObject(GfxDepthStateDesc{0, 4}));
    device.fake.ClearCalls();
    device->ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // The states with open masks stay bound after the clear; the caller's own are not put back.
    // Code that draws next has to bind its blend, depth and stencil states again.
    EXPECT_EQ(15u, state.blend->sourceState.renderTargetWriteMask);
    EXPECT_EQ(1, state.depth->sourceState.depthWrite);
    EXPECT_EQ(255, state.stencil->sourceState.writeMask);
    ASSERT_EQ(1, device.fake.Count("glClear"));
    EXPECT_EQ(Args(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT),
              device.fake.Named("glClear")[0].args);
    // The first recorded mask calls are the ones that open the masks: all four channels, then
    // depth.
    EXPECT_EQ(Args(1, 1, 1, 1), device.fake.Named("glColorMask")[0].args);
    EXPECT_EQ(Args(GL_TRUE), device.fake.Named("glDepthMask")[0].args);
}

// Whether GL's depth test is on after the recorded calls (the last enable or
// disable of it).
static bool DeviceDepthTestLeftOn(glestest::FakeDeviceGLES& device)
{
    // With no such call on record the answer is off, which matches GL's initial state. Later calls
    // overwrite earlier ones, so the record must not be cleared between building the device and
    // asking.
    bool on = false;
    for (const Call& call : device.fake.StateCalls())
    {
        // Enabling or disabling anything else, such as blending, must not affect the result.
        if ((call.name == "glEnable" || call.name == "glDisable") && call.args == Args(GL_DEPTH_TEST))
            on = call.name == "glEnable";
    }
    return on;
}

TEST(GfxDeviceGLES_State, DepthTestsThatCannotFailAgainstAFarClearedBufferAreLeftOff)
{
    // {depthWrite, depthFunc}: 2 Less, 4 LEqual, 8 Always.
    const GfxDepthStateDesc lequal{0, 4}, always{0, 8}, less{0, 2}, lequalWrite{1, 4};
    // What happens around the clear. The writing draw and the other target come after it, while
    // the three scissor boxes are set before it, so that they limit the clear itself.
    enum Between { kNothing, kWritingDraw, kOtherTarget, kScissor, kWholeScissor, kLargerScissor };
    // After a full clear to 1 no stored depth is nearer than 1, and fragment depths go up to 1.
    // LEqual then passes everywhere, while Less fails for a fragment at exactly 1. After a clear
    // to 0.5, a fragment at 0.7 fails LEqual, so the test has to stay on.
    struct Case
    {
        const char* name;
        float clearDepth;
        GfxDepthStateDesc test;
        Between between;
        bool expectOn;
    } cases[] = {
        {"LEqual after a clear to 1", 1.0f, lequal, kNothing, false},
        {"Always after a clear to 1", 1.0f, always, kNothing, false},
        {"Less can fail at the far plane", 1.0f, less, kNothing, true},
        {"a clear to 0.5 leaves nearer values", 0.5f, lequal, kNothing, true},
        {"the test writes depth itself", 1.0f, lequalWrite, kNothing, true},
        {"a draw wrote depth since the clear", 1.0f, lequal, kWritingDraw, true},
        {"another target is bound since", 1.0f, lequal, kOtherTarget, true},
        {"the clear was scissored", 1.0f, lequal, kScissor, true},
        {"the clear's scissor box is the whole buffer", 1.0f, lequal, kWholeScissor, false},
        {"the clear's scissor box reaches beyond the buffer", 1.0f, always, kLargerScissor, false},
    };
    for (const Case& c : cases)
    {
        // A new device per case starts with no clear, draw or scissor box left from the case
        // before.
        glestest::FakeDeviceGLES device(2);
        device->SetDisplaySurfaces(64, 64, 1);
        // A box of 8 x 8 covers a corner of the 64 x 64 buffer. Outside it the old depths remain,
        // and they may be nearer than 1.
        if (c.between == kScissor)
            device->SetScissorBox(RectInt(0, 0, 8, 8));
        if (c.between == kWholeScissor)
            device->SetScissorBox(RectInt(0, 0, 64, 64));
        // The box starts at -4 and ends at -4 + 80 = 76 and -4 + 72 = 68. Both ends lie beyond 64,
        // so the whole buffer is still cleared.
        if (c.between == kLargerScissor)
            device->SetScissorBox(RectInt(-4, -4, 80, 72));
        device->ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), c.clearDepth, 0);
        // This draw may leave depths below 1. If it stored 0.3, a later fragment at 0.6 would fail
        // LEqual, so what was known from the clear no longer holds.
        if (c.between == kWritingDraw)
        {
            device->BindDepthState(device->MakeDepthStateObject(lequalWrite));
            device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        }
        GfxRenderSurfaceGLES* color = NewDeviceSurface(*device, true, 0);
        GfxRenderSurfaceGLES* depth = NewDeviceSurface(*device, false, 0);
        color->renderbuffer = 7;
        depth->renderbuffer = 8;
        // The clear went to the display surfaces. Nothing is known about the depths in the buffer
        // bound here, so the test may not be dropped.
        if (c.between == kOtherTarget)
        {
            RenderTargetSetup setup = {};
            setup.color[0] = color;
            setup.colorCount = 1;
            setup.depth = depth;
            device->BindRenderTargets(setup);
        }
        device->BindDepthState(device->MakeDepthStateObject(c.test));
        // The outcome is read after both the bind and a draw, so it is the setting that the draw
        // really ran with.
        device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        EXPECT_EQ(c.expectOn, DeviceDepthTestLeftOn(device)) << c.name;
        device->FreeSurfaceRecord(color);
        device->FreeSurfaceRecord(depth);
    }
}

TEST(GfxDeviceGLES_State, ForgettingCachedStateResetsTheRecord)
{
    glestest::FakeDeviceGLES device(2);
    DeviceStateGLES& state = device->GetState();
    // These calls move units, stencil reference, winding, scissor and raster state away from their
    // defaults, so that each check below has something to detect.
    device->BindTextureAtUnit(3, 0, 2);
    device->BindStencilState(state.stencil, 5);
    device->SetMirroredModelWinding(true);
    device->SetScissorBox(RectInt(1, 2, 3, 4));
    device->BindRasterState(device->MakeRasterStateObject(DeviceRasterDesc(0, 1, 1.0f)));
    device->ForgetCachedState();
    for (const DeviceStateGLES::TextureUnit& unit : state.units)
    {
        // The value is not 0, because a later bind of texture 0 would then look as if it were
        // already done. A value that matches no ordinary bind makes the next one reach GL.
        EXPECT_EQ(0xFFFFFFFFu, unit.texture);
        EXPECT_EQ(4, unit.samplerKind);
    }
    EXPECT_EQ(0, state.unitsInUse);
    // The active unit and the stencil reference use -1 in the same way. No real unit or reference
    // is negative, so the next request differs from the record.
    EXPECT_EQ(-1, state.activeUnit);
    EXPECT_EQ(-1, state.stencilReference);
    EXPECT_EQ(0, state.mirroredWinding);
    EXPECT_EQ(0, state.scissorEnabled);
    EXPECT_FALSE(device->IsScissorOn());
    EXPECT_EQ(7u, state.transformDirty);
    EXPECT_EQ(state.defaultDepth, state.depth);
    // Mask 15 with factors one and zero is plain overwriting, the combination for which blending
    // is switched off.
    const GfxBlendStateDesc blend = state.blend->sourceState;
    EXPECT_EQ(15u, blend.renderTargetWriteMask);
    EXPECT_EQ(1, blend.srcBlend);
    EXPECT_EQ(0, blend.dstBlend);
    // The state bound before the reset had cull mode 0 and bias 1, so these values show that the
    // default raster state is back.
    EXPECT_EQ(2, state.raster->sourceState.cullMode);
    EXPECT_EQ(0, state.raster->sourceState.depthBias);
    EXPECT_EQ(8, state.stencil->sourceState.stencilFuncFront);
    EXPECT_EQ(255, state.stencil->sourceState.readMask);
}

TEST(GfxDeviceGLES_Device, FramesAndSmallQueries)
{
    // The back-buffer format is set to 4 so that the format queries at the end have a known value
    // to fall back on.
    glestest::FakeDeviceGLES device(2, [](GfxDeviceCaps& caps) { caps.gles.backBufferFormat = 4; });
    device->StartFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    // Starting a frame schedules the activation of the targets but does not carry it out. The
    // default colour surface is also marked as not needing its old contents.
    EXPECT_TRUE(device.Manager().IsActivationPending());
    EXPECT_EQ(kSurfaceDontCareGLES, device.Manager().GetDefaultColorSurface()->loadAction);
    device->FinishFrame();
    EXPECT_FALSE(device->IsInsideFrame());
    EXPECT_TRUE(device->IsValidState());
    EXPECT_TRUE(device->HandleInvalidState());
    EXPECT_EQ(56u, device->GetSurfaceRecordSize(true));
    EXPECT_EQ(0u, device->GetManagerWord());
    // Without streaming buffers every chunk gets its own buffer.
    DynamicVBO* vbo = device->MakeDynamicVBO();
    ASSERT_NE(nullptr, vbo);
    // The cast holds because this device makes its dynamic buffers as GenericDynamicVBO.
    EXPECT_EQ(1u, static_cast<GenericDynamicVBO*>(vbo)->GetUsageMode());
    // The caller owns the returned object and deletes it under the memory label kMemGfxDevice.
    QUARN_DELETE(vbo, kMemGfxDevice);
    // The high-dynamic-range format: 2 where render format 2 works, else
    // the default render-texture format.
    EXPECT_EQ(4, device->PickDefaultRenderTextureFormat());
    // Render format 2 is not reported as supported yet, so all three queries give the back-buffer
    // format 4.
    EXPECT_EQ(4, device->PickSRGBFormat());
    EXPECT_EQ(4, device->GetDefaultHDRRenderTextureFormat());
    device->GetInterface().GetCaps();
    // The capability is switched on in the middle of the device's life and the answers change to
    // 2. The queries therefore look at the capabilities on each call and keep no earlier choice.
    GetGraphicsCapabilities().supportsRenderTextureFormat[2] = true;
    EXPECT_EQ(2, device->PickSRGBFormat());
    EXPECT_EQ(2, device->GetDefaultHDRRenderTextureFormat());

    device.fake.ClearCalls();
    LogCapture log;
    device->PrepareForNativeCallback();
    // The error is queued between the two calls, as if the plug-in had left it behind. The
    // recovery step has to collect it and report it under the plug-in's heading, so that it is not
    // blamed on the device's own next call.
    device.fake.errors = {GL_INVALID_ENUM};
    device->RecoverAfterNativeCallback();
    EXPECT_TRUE(log.Contains("OPENGL NATIVE PLUG-IN ERROR"));
}
