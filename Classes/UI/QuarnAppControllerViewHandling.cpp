// The application controller's view handling: the game view, the root view
// controllers (one autorotating, one per fixed orientation, each made once
// and kept), building the UI at launch, showing the game at graphics start,
// and following the engine's orientation requests each tick.
#include "Classes/QuarnAppController.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/QuarnGameView.h"
#include "Classes/UI/QuarnViewControllers.h"
#include "Classes/UI/SplashScreen.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Kits/Shell/ShellScreen.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
void ReportViewAssertion(const char* message) { DebugLog(message, 0, __FILE__, __LINE__, kLogModeAssert); }
}  // namespace

// Width and height stay 0 and scale stays 1 when there is no main screen. A screen that reports a
// scale of 0 or less also gives 1, so callers get a positive scale in every case.
void AppControllerPlatform::GetMainScreenBounds(float& outWidth, float& outHeight, float& outScale)
{
    outWidth = 0.0f;
    outHeight = 0.0f;
    outScale = 1.0f;
    if (ShellScreen* screen = ShellGetMainScreen())
    {
        outWidth = screen->GetBoundsWidth();
        outHeight = screen->GetBoundsHeight();
        outScale = screen->GetScale() > 0.0f ? screen->GetScale() : 1.0f;
    }
}

// The view is allocated under kMemDefault and ReleaseViews deletes it under the same label; the
// two must stay matched. It is sized from the screen's bounds at this moment.
QuarnGameView* QuarnAppController::CreateQuarnView()
{
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    m_Platform.GetMainScreenBounds(width, height, scale);
    return QUARN_NEW(QuarnGameView, kMemDefault)(*this, width, height, scale);
}

ShellViewController* QuarnAppController::CreateAutorotatingQuarnViewController()
{
    return QUARN_NEW(QuarnDefaultViewController, kMemDefault)();
}

// Makes a new controller on each call. The caching is done by
// CreateRootViewControllerForOrientation, so calling this directly would yield a controller that
// ReleaseViews does not delete.
ShellViewController* QuarnAppController::CreateQuarnViewControllerForOrientation(int32_t orientation)
{
    switch (orientation)
    {
        case 1: return QUARN_NEW(QuarnPortraitOnlyViewController, kMemDefault)();
        case 2: return QUARN_NEW(QuarnPortraitUpsideDownOnlyViewController, kMemDefault)();
        case 3: return QUARN_NEW(QuarnLandscapeRightOnlyViewController, kMemDefault)();
        case 4: return QUARN_NEW(QuarnLandscapeLeftOnlyViewController, kMemDefault)();
        default:
            ReportViewAssertion("bad UIInterfaceOrientation provided");
            return nullptr;
    }
}

ShellViewController* QuarnAppController::CreateRootViewControllerForOrientation(int32_t orientation)
{
    // The value indexes m_ViewControllerForOrientation below, so the range is checked first. Slots
    // 1 to 4 hold the fixed orientations; 0 is refused here because slot 0 belongs to the
    // autorotating controller.
    if (orientation < 1 || orientation > 4)
    {
        ReportViewAssertion("Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    if (m_ViewControllerForOrientation[orientation] == nullptr)
        m_ViewControllerForOrientation[orientation] = CreateQuarnViewControllerForOrientation(orientation);
    return m_ViewControllerForOrientation[orientation];
}

ShellViewController* QuarnAppController::CreateRootViewController()
{
    ShellViewController* controller = nullptr;
    if (m_Engine.IsAutorotating())
    {
        if (m_ViewControllerForOrientation[0] == nullptr)
            m_ViewControllerForOrientation[0] = CreateAutorotatingQuarnViewController();
        controller = m_ViewControllerForOrientation[0];
    }
    else
    {
        controller = CreateRootViewControllerForOrientation(ClampOrientation(m_Engine.GetRequestedOrientation()));
    }
    // Runs only while no orientation is known: before the first one is set, or after ReleaseViews
    // has put it back to 0. Later calls keep the current orientation and just pick the controller.
    if (m_CurOrientation == 0 && controller != nullptr)
    {
        // The controller shows the orientation the window would give it.
        int32_t orientation = controller->GetInterfaceOrientation();
        if (orientation == 0)
        {
            const uint32_t mask = controller->SupportedInterfaceOrientations();
            const int32_t device = ShellGetDeviceOrientation();
            orientation = device;
            // If the controller does not support the device's orientation, the loop runs down from
            // 4 without stopping, so the lowest supported value wins. With 3 and 4 supported and
            // the device at 1, orientation becomes 4, then 3. If none of the four is supported,
            // the device's value stays.
            if ((mask & ShellOrientationMaskBit(device)) == 0)
                for (int32_t o = 4; o >= 1; --o)
                    if ((mask & ShellOrientationMaskBit(o)) != 0)
                        orientation = o;
            controller->SetInterfaceOrientation(orientation);
        }
        UpdateAppOrientation(ClampOrientation(orientation));
    }
    return controller;
}

// Follows the chain of presented controllers from the window's root to the last one, which
// presents nothing itself. Null when the window has no root controller.
ShellViewController* QuarnAppController::TopMostController()
{
    ShellViewController* top = ShellGetRootViewController();
    while (top != nullptr && top->GetPresentedViewController() != nullptr)
        top = top->GetPresentedViewController();
    return top;
}

// Needs m_QuarnView, which CreateUI checks before calling. m_RootView is set even when there is no
// controller, so a later TransitionToViewController still has a view to hand over.
void QuarnAppController::WillStartWithViewController(ShellViewController* controller)
{
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    m_Platform.GetMainScreenBounds(width, height, scale);
    m_QuarnView->SetContentScaleFactor(scale);
    m_RootView = m_QuarnView;
    if (m_RootController != nullptr)
        m_RootController->SetView(m_RootView);
}

void QuarnAppController::WillTransitionToViewController(ShellViewController* toController,
                                                        ShellViewController* fromController)
{
    // The old controller lets go of the view before the new one takes it. When both are the same
    // controller it therefore ends up holding the view; in the reverse order it would end with
    // none.
    if (fromController != nullptr)
        fromController->SetView(nullptr);
    if (toController != nullptr)
        toController->SetView(m_RootView);
}

void QuarnAppController::TransitionToViewController(ShellViewController* controller)
{
    // Must come before m_RootController is overwritten, since the outgoing controller is read from
    // it. Layout comes last, once the window has its new root.
    WillTransitionToViewController(controller, m_RootController);
    m_RootController = controller;
    ShellSetRootViewController(controller);
    if (m_RootView != nullptr)
        m_RootView->LayoutSubviews();
}

void QuarnAppController::InterfaceWillChangeOrientationTo(int32_t orientation)
{
    ShellRecordViewEvent("app.interfaceWillChangeOrientationTo", orientation);
    const int32_t old = m_CurOrientation;
    // The new orientation is stored before the view is told, so the view gets the previous one as
    // an argument. OrientInterface keeps its own copy of the old value for the same reason.
    m_CurOrientation = orientation;
    if (m_QuarnView != nullptr)
        m_QuarnView->WillRotateToOrientation(orientation, old);
}

void QuarnAppController::InterfaceDidChangeOrientationFrom(int32_t orientation)
{
    ShellRecordViewEvent("app.interfaceDidChangeOrientationFrom", orientation);
    if (m_QuarnView != nullptr)
        m_QuarnView->DidRotate();
}

// Sets the orientation without changing controllers: the view gets both halves of a rotation at
// once, with 0 as the orientation it comes from.
void QuarnAppController::UpdateAppOrientation(int32_t orientation)
{
    ShellRecordViewEvent("app.updateAppOrientation", orientation);
    m_CurOrientation = orientation;
    if (m_QuarnView != nullptr)
    {
        m_QuarnView->WillRotateToOrientation(orientation, 0);
        m_QuarnView->DidRotate();
    }
}

void QuarnAppController::CreateUI()
{
    if (m_QuarnView == nullptr)
    {
        ReportViewAssertion("_quarnView should be inited at this point");
        return;
    }
    m_RootController = CreateRootViewController();
    WillStartWithViewController(m_RootController);
    if (m_RootView == nullptr)
        ReportViewAssertion("_rootView  should be inited at this point");
    if (m_RootController == nullptr)
        ReportViewAssertion("_rootController should be inited at this point");
    // Animations stay off from here until ShowGameUI turns them on again at its end.
    ShellSetAnimationsEnabled(false);
    ShowSplashScreen();
    ShowActivityIndicator(SplashScreen::Instance(), ReadActivityIndicatorStyle());
}

void QuarnAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    if (m_QuarnView != nullptr)
        m_QuarnView->RecreateGLESSurface();
    // The game view joins the window under the root controller; the
    // window's layout pass lays it out.
    ShellSetRootViewController(m_RootController);
    if (m_RootView != nullptr)
        m_RootView->LayoutSubviews();
    // From here on OrientInterface waits for the GPU before it swaps controllers.
    GetShellState().engineStarted = true;
    // The first frame is drawn, not shown. A threaded device presents it on
    // its render thread later, where the flag is read: the frame's work is
    // waited for before the flag goes.
    GetShellState().presentSuppressed = true;
    // A paused engine skips the suppressed first frame, but the Repaint below still runs.
    if (!m_Engine.IsPaused())
    {
        RepaintFrame();
        m_Engine.FinishGpu();
    }
    GetShellState().presentSuppressed = false;
    Repaint();
    ShellSetAnimationsEnabled(true);
}

void QuarnAppController::OrientInterface(int32_t orientation)
{
    // A matching orientation is not enough to stop: under the autorotating controller at 3, a
    // request for 3 still goes on, to replace it with the controller fixed to 3.
    if (orientation == m_CurOrientation && m_RootController != m_ViewControllerForOrientation[0])
        return;
    // Fetched before the keyboard, transaction or orientation is touched, so a bad value returns
    // with the interface unchanged.
    ShellViewController* controller = CreateRootViewControllerForOrientation(orientation);
    if (controller == nullptr)
        return;
    if (GetShellState().engineStarted)
        m_Engine.FinishGpu();
    ShellRecordViewEvent("keyboard.startReorientation");
    ShellGetKeyboard().StartReorientation();
    ShellTransactionBegin();
    const int32_t old = m_CurOrientation;
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(controller);
    InterfaceDidChangeOrientationFrom(old);
    ShellSetStatusBarOrientation(orientation);
    ShellTransactionCommit();
    ShellRecordViewEvent("keyboard.finishReorientation");
    ShellGetKeyboard().FinishReorientation();
}

void QuarnAppController::CheckOrientationRequest()
{
    if (m_RootController == nullptr)
        return;
    if (m_Engine.IsAutorotating())
    {
        if (m_RootController == m_ViewControllerForOrientation[0] && m_RootController != nullptr)
            return;
        // Reached when the engine autorotates but a fixed controller is still the root. The swap
        // keeps m_CurOrientation if it is already set; the rotation attempt follows once the new
        // controller is in the window.
        TransitionToViewController(CreateRootViewController());
        ShellViewSystemAttemptRotation();
        return;
    }
    // An engine that asks for no orientation yet (0) keeps the interface.
    const int32_t requested = ClampOrientation(m_Engine.GetRequestedOrientation());
    if (requested >= 1)
        OrientQuarn(requested);
}

void QuarnAppController::ReleaseViews()
{
    HideActivityIndicator();
    HideSplashScreen();
    // The window gives up its root controller before the loop below deletes it, otherwise it would
    // keep a pointer to a deleted object. A root that is not one of the cached controllers is left
    // in place.
    if (ShellGetRootViewController() != nullptr)
    {
        for (ShellViewController* controller : m_ViewControllerForOrientation)
            if (controller != nullptr && ShellGetRootViewController() == controller)
                ShellSetRootViewController(nullptr);
    }
    for (ShellViewController*& controller : m_ViewControllerForOrientation)
    {
        QUARN_DELETE(controller, kMemDefault);
        controller = nullptr;
    }
    // m_RootController and m_RootView own nothing: they point at a cached controller and at
    // m_QuarnView, so they are only cleared and the view is deleted once.
    m_RootController = nullptr;
    m_RootView = nullptr;
    QUARN_DELETE(m_QuarnView, kMemDefault);
    m_QuarnView = nullptr;
    // Back to 0, so that the next CreateRootViewController works out the orientation afresh.
    m_CurOrientation = 0;
}
