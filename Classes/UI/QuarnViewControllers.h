#pragma once

// The game's root view controllers: a base that posts the view
// notifications, reads the status-bar keys of the bundle's information
// record and installs the rotation handlers; one controller that
// autorotates to the orientations the engine allows; four fixed to one
// orientation each. The rotation handlers turn the system's rotation into
// the application controller's orientation calls, the keyboard's
// reorientation and the orientation notifications.
//
// Main thread only.

#include <cstdint>

#include "Kits/Shell/ShellViewSystem.h"

class QuarnViewControllerBase : public ShellViewController
{
public:
    // Installs the base rotation handlers.
    QuarnViewControllerBase();

    bool ShouldAutorotate() override { return true; }
    // "UIStatusBarHidden" (hidden when missing); read once.
    bool PrefersStatusBarHidden() override;
    // 1 for "UIStatusBarStyleBlackOpaque" and "UIStatusBarStyleBlackTranslucent"
    // in "UIStatusBarStyle", else 0; read once.
    int32_t PreferredStatusBarStyle() override;
    void ViewDidLayoutSubviews() override;
    void ViewDidDisappear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillAppear(bool animated) override;
    void LayoutView() override;
};

// Installs the handlers: the transition handler when one is given on
// systems of 8.0 and later, else the will-rotate and did-rotate pair.
void InstallRotationHandlers(ShellViewController& controller, ShellViewController::WillRotateHandler willRotate,
                             ShellViewController::DidRotateHandler didRotate,
                             ShellViewController::TransitionHandler transition);

// The status-bar keys are read again at their next use (tests).
void ResetViewControllerInfoCache();

class QuarnDefaultViewController : public QuarnViewControllerBase
{
public:
    // The orientations the engine allows; asserts when the engine does not
    // autorotate.
    uint32_t SupportedInterfaceOrientations() override;
};

// A controller fixed to one orientation: its mask has that orientation's
// bit alone, and before it appears it tells the application controller its
// orientation.
class QuarnFixedOrientationViewController : public QuarnViewControllerBase
{
public:
    explicit QuarnFixedOrientationViewController(int32_t orientation) : m_Orientation(orientation) {}
    uint32_t SupportedInterfaceOrientations() override { return ShellOrientationMaskBit(m_Orientation); }
    void ViewWillAppear(bool animated) override;
    int32_t GetFixedOrientation() const { return m_Orientation; }

private:
    int32_t m_Orientation;
};

class QuarnPortraitOnlyViewController : public QuarnFixedOrientationViewController
{
public:
    QuarnPortraitOnlyViewController() : QuarnFixedOrientationViewController(1) {}
};

class QuarnPortraitUpsideDownOnlyViewController : public QuarnFixedOrientationViewController
{
public:
    QuarnPortraitUpsideDownOnlyViewController() : QuarnFixedOrientationViewController(2) {}
};

class QuarnLandscapeLeftOnlyViewController : public QuarnFixedOrientationViewController
{
public:
    QuarnLandscapeLeftOnlyViewController() : QuarnFixedOrientationViewController(4) {}
};

class QuarnLandscapeRightOnlyViewController : public QuarnFixedOrientationViewController
{
public:
    QuarnLandscapeRightOnlyViewController() : QuarnFixedOrientationViewController(3) {}
};
