/*
 * Carries a rotation of the root controller to the application controller and the keyboard, and
 * answers the system's questions about the status bar and the allowed orientations. A rotation
 * arrives either as a will-rotate and did-rotate pair or as one transition with a completion
 * callback, and both ways end in FinishRotation. The start sets animations to the engine's choice
 * and begins the keyboard's reorientation; the finish ends that reorientation and turns animations
 * on again. The status-bar answers are kept in one record shared by the controllers built on the
 * base.
 */
#include "Classes/UI/QuarnViewControllers.h"

#include <cstring>
#include <string>

#include "Classes/QuarnAppController.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/QuarnGameView.h"
#include "Kits/Shell/ShellBundleInfo.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The read flags are separate from the values because true and false, or 0 and 1, are both real
// answers. A default-built record means nothing was read, which is what the reset relies on.
struct ControllerInfoCache
{
    bool statusBarHiddenRead = false;
    bool statusBarHidden = true;
    bool statusBarStyleRead = false;
    int32_t statusBarStyle = 0;
};
ControllerInfoCache s_ControllerInfo;

// The file and line reported are those of this helper, not of its caller, so the message alone
// must tell where the report came from.
void ReportControllerAssertion(const char* message) { DebugLog(message, 0, __FILE__, __LINE__, kLogModeAssert); }

// Without an application controller the answer is true, so animations stay on.
bool EngineWantsOSAutorotation()
{
    QuarnAppController* app = GetAppController();
    return app == nullptr || app->GetEngine().GetUseOSAutorotation();
}

void LayoutControllerView(ShellViewController& controller)
{
    if (ShellLayoutView* view = controller.GetView())
        view->LayoutSubviews();
}

void BaseWillRotate(ShellViewController& controller, int32_t to, double duration)
{
    // Set first, so that views changed by the application controller's call below already follow
    // the engine's choice.
    ShellSetAnimationsEnabled(EngineWantsOSAutorotation());
    if (QuarnAppController* app = GetAppController())
        app->InterfaceWillChangeOrientationTo(to);
    ShellRecordViewEvent("keyboard.startReorientation");
    ShellGetKeyboard().StartReorientation();
    // Observers are notified after the application controller has been told the target and the
    // keyboard has begun to turn.
    PostViewNotification(kQuarnInterfaceWillChangeOrientation);
    controller.PlatformWillRotate(to, duration);
}

// What both rotation paths do once the view has turned: lay it out, tell the
// app controller, let the keyboard turn and animate again.
void FinishRotation(ShellViewController& controller, int32_t from)
{
    // The layout comes first, so the application controller hears of the change with the view
    // already laid out.
    LayoutControllerView(controller);
    if (QuarnAppController* app = GetAppController())
        app->InterfaceDidChangeOrientationFrom(from);
    ShellRecordViewEvent("keyboard.finishReorientation");
    ShellGetKeyboard().FinishReorientation();
    // Turned on whatever the engine wants: the start may have turned them off for this rotation
    // alone.
    ShellSetAnimationsEnabled(true);
}

void BaseDidRotate(ShellViewController& controller, int32_t from)
{
    FinishRotation(controller, from);
    // Posted after the finish, so observers find the layout done and animations on. The
    // transition's completion does not post it.
    PostViewNotification(kQuarnInterfaceDidChangeOrientation);
    controller.PlatformDidRotate(from);
}

void BaseTransitionCompleted(ShellViewController& controller, void* user)
{
    // The user pointer is no address: it carries the orientation that was left, packed by
    // BaseTransition as an integer.
    FinishRotation(controller, static_cast<int32_t>(reinterpret_cast<intptr_t>(user)));
}

void BaseTransition(ShellViewController& controller, double width, double height,
                    ShellTransitionCoordinator* coordinator)
{
    // Read before the turn and kept for the completion, which must report the old orientation.
    const int32_t current = InterfaceOrientationOf(controller);
    const ShellAffineTransform zero = {0, 0, 0, 0, 0, 0};
    const int32_t target =
        OrientationAfterTransform(current, coordinator != nullptr ? coordinator->TargetTransform() : zero);
    // A target the controller does not support starts nothing and registers no completion. A
    // controller fixed to 1 that is offered 3 ends here with just the platform's own handling
    // below.
    if ((controller.SupportedInterfaceOrientations() & ShellOrientationMaskBit(ClampOrientation(target))) != 0)
    {
        ShellSetAnimationsEnabled(EngineWantsOSAutorotation());
        ShellRecordViewEvent("keyboard.startReorientation");
        ShellGetKeyboard().StartReorientation();
        if (QuarnAppController* app = GetAppController())
            app->InterfaceWillChangeOrientationTo(target);
        if (coordinator != nullptr)
            coordinator->AnimateAlongsideTransition(&BaseTransitionCompleted,
                                                    reinterpret_cast<void*>(static_cast<intptr_t>(current)));
    }
    controller.PlatformViewWillTransition(width, height, coordinator);
}
}  // namespace

void InstallRotationHandlers(ShellViewController& controller, ShellViewController::WillRotateHandler willRotate,
                             ShellViewController::DidRotateHandler didRotate,
                             ShellViewController::TransitionHandler transition)
{
    // The handlers not chosen are set to null, so one rotation cannot run through both paths and
    // start the keyboard's reorientation twice. A null transition handler gives the pair on newer
    // systems too.
    if (GetShellState().osAtLeast80 && transition != nullptr)
        controller.SetRotationHandlers(nullptr, nullptr, transition);
    else
        controller.SetRotationHandlers(willRotate, didRotate, nullptr);
}

void ResetViewControllerInfoCache() { s_ControllerInfo = ControllerInfoCache(); }

QuarnViewControllerBase::QuarnViewControllerBase()
{
    InstallRotationHandlers(*this, &BaseWillRotate, &BaseDidRotate, &BaseTransition);
}

bool QuarnViewControllerBase::PrefersStatusBarHidden()
{
    if (!s_ControllerInfo.statusBarHiddenRead)
    {
        // Set before the lookup, so a missing key is remembered as well. Of the kinds below, the
        // integer 2 hides the bar, while the text "NO" shows it. The test for empty text is needed
        // because strchr finds the terminating zero of its list and would take an empty text as
        // yes.
        s_ControllerInfo.statusBarHiddenRead = true;
        ShellBundleInfoValue value;
        if (!ShellGetBundleInfoValue("UIStatusBarHidden", value))
            s_ControllerInfo.statusBarHidden = true;
        else if (value.kind == ShellBundleInfoValue::kBoolean)
            s_ControllerInfo.statusBarHidden = value.boolean;
        else if (value.kind == ShellBundleInfoValue::kInteger)
            s_ControllerInfo.statusBarHidden = value.integer != 0;
        else if (value.kind == ShellBundleInfoValue::kString)
            // A text's boolValue: yes for a leading Y, y, T, t or non-zero digit.
            s_ControllerInfo.statusBarHidden =
                !value.text.empty() && std::strchr("YyTt123456789", value.text[0]) != nullptr;
        else
            s_ControllerInfo.statusBarHidden = false;
    }
    return s_ControllerInfo.statusBarHidden;
}

int32_t QuarnViewControllerBase::PreferredStatusBarStyle()
{
    if (!s_ControllerInfo.statusBarStyleRead)
    {
        s_ControllerInfo.statusBarStyleRead = true;
        std::string style;
        // The lookup is tested first, so a missing key gives 0 without the text being compared.
        s_ControllerInfo.statusBarStyle =
            ShellGetBundleInfoString("UIStatusBarStyle", style) &&
                    (style == "UIStatusBarStyleBlackOpaque" || style == "UIStatusBarStyleBlackTranslucent")
                ? 1
                : 0;
    }
    return s_ControllerInfo.statusBarStyle;
}

// This method and the four after it only post; they do not call the parent class's version.
void QuarnViewControllerBase::ViewDidLayoutSubviews() { PostViewNotification(kQuarnViewDidLayoutSubviews); }
void QuarnViewControllerBase::ViewDidDisappear(bool) { PostViewNotification(kQuarnViewDidDisappear); }
void QuarnViewControllerBase::ViewWillDisappear(bool) { PostViewNotification(kQuarnViewWillDisappear); }
void QuarnViewControllerBase::ViewDidAppear(bool) { PostViewNotification(kQuarnViewDidAppear); }
void QuarnViewControllerBase::ViewWillAppear(bool) { PostViewNotification(kQuarnViewWillAppear); }

void QuarnViewControllerBase::LayoutView()
{
    // The parent's layout runs first, so observers of the notification see the finished
    // arrangement.
    ShellViewController::LayoutView();
    ViewDidLayoutSubviews();
}

uint32_t QuarnDefaultViewController::SupportedInterfaceOrientations()
{
    QuarnAppController* app = GetAppController();
    if (app == nullptr)
        return 0;
    AppControllerEngine& engine = app->GetEngine();
    if (!engine.IsAutorotating())
        ReportControllerAssertion("QuarnDefaultViewController should be used only if quarn is set to autorotate");
    // Stays 0 when the engine has none of the four orientations enabled.
    uint32_t mask = 0;
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
        if (engine.IsOrientationEnabled(orientation))
            mask |= ShellOrientationMaskBit(orientation);
    return mask;
}

void QuarnFixedOrientationViewController::ViewWillAppear(bool animated)
{
    // Told before the base posts its notification, so observers find the application already set
    // to this orientation.
    if (QuarnAppController* app = GetAppController())
        app->UpdateAppOrientation(m_Orientation);
    QuarnViewControllerBase::ViewWillAppear(animated);
}
