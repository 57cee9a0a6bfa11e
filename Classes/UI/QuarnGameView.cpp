/*
 * Keeps the engine's screen size in step with the view's bounds and decides when the main
 * display's surface has to be made again. A layout pass compares the bounds with the size last
 * reported, sets a mark when they differ, then reports the new size. The mark is used up later, by
 * DidRotate or RecreateGLESSurfaceIfNeeded, and both end in RecreateGLESSurface, which asks the
 * engine for its wishes and hands them to the platform.
 */
#include "Classes/UI/QuarnGameView.h"

#include "Classes/QuarnAppController.h"
#include "Classes/UI/OrientationSupport.h"
#include "Kits/Shell/ShellMedia.h"

struct QuarnGameView::Wishes
{
    int32_t width;
    int32_t height;
    int32_t sampleCount;
    bool linear;
    bool disableDepthAndStencil;
};

// The engine is reached from inside the constructor, so the application controller must be able to
// hand it out before the view is built. The first report carries orientation 0.
QuarnGameView::QuarnGameView(QuarnAppController& app, double width, double height, double scale)
    : m_App(app), m_BoundsWidth(width), m_BoundsHeight(height), m_Scale(scale > 0.0 ? scale : 1.0),
      m_SurfaceSize{0.0, 0.0}, m_CurOrientation(0), m_RecreateView(false)
{
    OnUpdateSurfaceSize(width, height);
}

void QuarnGameView::SetBounds(double width, double height)
{
    m_BoundsWidth = width;
    m_BoundsHeight = height;
}

void QuarnGameView::OnUpdateSurfaceSize(double width, double height)
{
    m_SurfaceSize[0] = width;
    m_SurfaceSize[1] = height;
    // Fractions of a pixel are dropped: 100.3 points at scale 3.0 make 300.9 and are reported as
    // 300.
    const uint32_t pixelWidth = static_cast<uint32_t>(width * m_Scale);
    const uint32_t pixelHeight = static_cast<uint32_t>(height * m_Scale);
    m_CurOrientation = m_App.GetEngine().SetScreenSize(static_cast<int32_t>(pixelWidth),
                                                       static_cast<int32_t>(pixelHeight), m_CurOrientation);
}

void QuarnGameView::LayoutSubviews()
{
    // The comparison has to come before the report, which overwrites m_SurfaceSize; after it the
    // two sizes would be equal and a resize would set no mark.
    if (m_SurfaceSize[0] != m_BoundsWidth || m_SurfaceSize[1] != m_BoundsHeight)
        m_RecreateView = true;
    OnUpdateSurfaceSize(m_BoundsWidth, m_BoundsHeight);
    // The views shown over the game view (a movie's) follow its layout.
    const std::vector<ShellUIViewRef> overlays = ShellGameViewOverlay().Subviews();
    for (const ShellUIViewRef& view : overlays)
        view->OnUpdateViewLayout();
}

void QuarnGameView::WillRotateToOrientation(int32_t to, int32_t from)
{
    // The content may be shown in another orientation than the interface, so a later rotation
    // applies the same turn to the content's orientation instead of taking the target.
    if (from == 0)
        m_CurOrientation = ClampOrientation(to);
    else
        m_CurOrientation = OrientationAfterTransform(
            m_CurOrientation, TransformBetweenOrientations(ClampOrientation(from), ClampOrientation(to)));
}

void QuarnGameView::DidRotate()
{
    if (!m_RecreateView)
        return;
    // The frame drawn inside this call is not presented, so another is drawn below with the flag
    // cleared.
    RecreateGLESSurface();
    const ShellState& state = GetShellState();
    if (state.engineStarted && !m_App.IsPaused())
        m_App.RepaintFrame();
}

void QuarnGameView::ReadWishes(Wishes& wishes) const
{
    AppControllerEngine& engine = m_App.GetEngine();
    engine.GetRenderingResolution(wishes.width, wishes.height);
    wishes.sampleCount = engine.GetMSAASampleCount(0);
    wishes.linear = engine.IsLinearColorSpace();
    wishes.disableDepthAndStencil = engine.GetDisableDepthAndStencil();
}

void QuarnGameView::RecreateGLESSurfaceIfNeeded()
{
    Wishes wishes;
    ReadWishes(wishes);
    GameSurfaceState surface;
    // A marked view skips the comparison: its surface is re-created even if it already matches the
    // wishes.
    if (!m_RecreateView)
    {
        // Without a surface there is nothing to re-create: the first one
        // is made when graphics start.
        if (!m_App.GetPlatform().GetMainSurfaceState(surface))
            return;
        // Without MSAA support, a wish for 4 samples against a surface of 1 would otherwise
        // re-create the surface at each call.
        const bool same = surface.targetWidth == static_cast<uint32_t>(wishes.width) &&
                          surface.targetHeight == static_cast<uint32_t>(wishes.height) &&
                          surface.disableDepthAndStencil == (wishes.disableDepthAndStencil ? 1 : 0) &&
                          surface.srgb == (wishes.linear ? 1 : 0) &&
                          (!GetShellState().msaaSupported || surface.sampleCount == wishes.sampleCount);
        if (same)
            return;
    }
    RecreateGLESSurface();
}

void QuarnGameView::RecreateGLESSurface()
{
    ShellState& state = GetShellState();
    if (state.renderingStarted)
    {
        Wishes wishes;
        ReadWishes(wishes);
        GameSurfaceParams params;
        params.sampleCount = wishes.sampleCount;
        params.width = wishes.width;
        params.height = wishes.height;
        params.srgb = wishes.linear ? 1 : 0;
        params.disableDepthAndStencil = wishes.disableDepthAndStencil ? 1 : 0;
        params.useCVTextureCache = 0;
        ShellRecordViewEvent("surface.recreate");
        m_App.GetPlatform().RecreateMainSurface(params);
        if (state.engineStarted)
        {
            // Drawn, not shown; a threaded device's render thread reads the
            // flag when it presents, so the frame's work is waited for first.
            state.presentSuppressed = true;
            if (!m_App.IsPaused())
            {
                m_App.RepaintFrame();
                m_App.GetEngine().FinishGpu();
            }
            state.presentSuppressed = false;
        }
    }
    m_RecreateView = false;
}
