#pragma once

// The launch screen: from launch until the game's first frame the window
// shows the launch storyboard's view or the launch image that fits the
// device, screen size, scale, system and orientation, with an optional
// activity indicator over it. The launch view turns with the device only on
// pads and 736-point phones; elsewhere it is held in the orientation its
// picture was made for. The picture goes to the installed host
// (ShellHostShowLaunchView), laid out at the main screen's pixel size,
// when the host shows launch views at all (ShellHostShowsLaunchView).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Classes/UI/QuarnViewControllers.h"
#include "Kits/Shell/ShellViewSystem.h"

// What the launch screen decided when it was made.
struct LaunchScreenState
{
    bool supportsPortrait;
    bool supportsPortraitUpsideDown;
    bool supportsLandscapeRight;
    bool supportsLandscapeLeft;
    bool rotatesWithDevice;
    bool useLaunchStoryboard;
    bool landscapeStoryboardOnly;
    int32_t idiom;
};
LaunchScreenState& GetLaunchScreenState();

// Not a phone (idiom 0), or a screen 736 points tall or wide.
bool LaunchRotatesWithDevice(int32_t idiom, double screenWidth, double screenHeight);
// The storyboard name exists, the system is 8.0 or later and the name is
// "LaunchScreen-iPhone" on phones, "LaunchScreen-iPad" otherwise.
bool LaunchUsesStoryboard(const char* storyboardName, bool osAtLeast80, int32_t idiom);
// Without rotation: a supported portrait clears both landscapes; then a
// supported landscape right with the storyboard clears landscape left.
void NarrowLaunchOrientations(LaunchScreenState& state);
// "-Portrait", "-Landscape" or "" for the orientation and the state.
const char* OrientationSuffixFor(const LaunchScreenState& state, int32_t orientation);
const char* OrientationSuffix(int32_t orientation);

// The picture asked for: the device and screen (points, scale), the system.
struct LaunchImageQuery
{
    int32_t idiom;
    double screenWidth;
    double screenHeight;
    double scale;
    bool osAtLeast70;
    int32_t orientation;
};
// The asset catalogue's name ("LaunchImage~568h", "LaunchImage~iPad", ...).
const char* LaunchImageAssetName(const LaunchImageQuery& query);
// The bundle file's name without ".png" ("LaunchImage-700-568h@2x", ...).
std::string LaunchImageFileName(const LaunchScreenState& state, const LaunchImageQuery& query);

class SplashScreen : public ShellLayoutView
{
public:
    SplashScreen(double width, double height, double scale);
    // Tells the engine the launch size, then shows the storyboard's view or
    // the launch image for the orientation.
    void UpdateOrientation(int32_t orientation);
    void LayoutSubviews() override;
    void FreeSubviews();
    static SplashScreen* Instance();

    double GetBoundsWidth() const { return m_BoundsWidth; }
    double GetBoundsHeight() const { return m_BoundsHeight; }
    void SetBounds(double width, double height);
    const ShellAffineTransform& GetTransform() const { return m_Transform; }
    void SetTransform(const ShellAffineTransform& transform) { m_Transform = transform; }
    bool AutoresizesWithWindow() const { return m_Autoresizes; }
    void SetAutoresizesWithWindow(bool autoresizes) { m_Autoresizes = autoresizes; }
    // The subviews: the storyboard's view, the image view (either may be
    // missing; an image view may hold no image).
    bool HasXibView() const { return m_HasXibView; }
    bool HasImageView() const { return m_HasImageView; }
    const ShellImage& GetShownImage() const { return m_HasXibView ? m_XibView : m_ImageView; }
    // The name the shown picture was found under ("" when none).
    const std::string& GetShownName() const { return m_ShownName; }
    // The view as the screen shows it: the picture stretched over the
    // bounds, turned by the transform about the screen's centre, on black.
    void Compose(int pixelWidth, int pixelHeight, double screenScale, std::vector<uint8_t>& outRgba) const;
    // Composes at the main screen's pixel size and hands it to the host.
    void PublishToHost() const;

private:
    double m_BoundsWidth;
    double m_BoundsHeight;
    double m_Scale;
    ShellAffineTransform m_Transform;
    bool m_Autoresizes;
    bool m_HasXibView;
    bool m_HasImageView;
    ShellImage m_XibView;
    ShellImage m_ImageView;
    std::string m_ShownName;
};

class SplashScreenController : public QuarnViewControllerBase
{
public:
    // The base controller, then the launch screen's own rotation handlers.
    SplashScreenController();
    // Decides the state, makes the launch view, makes the controller the
    // window's root and lays the view out for its orientation.
    void Create();
    uint32_t SupportedInterfaceOrientations() override;
    static SplashScreenController* Instance();
};

// Turns the launch view so its picture keeps the orientation it was made
// for while the interface turns under it.
void ApplyOrientationTransform(ShellViewController& controller, SplashScreen& view, int32_t target);

void ShowSplashScreen();
// The name of the picture the launch view showed last ("" when none).
const std::string& GetLastLaunchPictureName();
// Removes the launch view (the host is told) and lets go of both.
void HideSplashScreen();

class ActivityIndicator
{
public:
    explicit ActivityIndicator(int32_t style) : m_Style(style) {}
    void Show(SplashScreen* parent);
    void LayoutSubviews();
    int32_t GetStyle() const { return m_Style; }
    bool IsAnimating() const { return m_Animating; }
    double GetCenterX() const { return m_CenterX; }
    double GetCenterY() const { return m_CenterY; }
    void StopAnimating() { m_Animating = false; }

private:
    int32_t m_Style;
    SplashScreen* m_Parent = nullptr;
    bool m_Animating = false;
    double m_CenterX = 0.0;
    double m_CenterY = 0.0;
};

// Only when none is shown and the style is 0 or more.
void ShowActivityIndicator(SplashScreen* parent, int32_t style);
void HideActivityIndicator();
ActivityIndicator* GetActivityIndicator();
// "Quarn_LoadingActivityIndicatorStyle" as a number, -1 when missing.
int32_t ReadActivityIndicatorStyle();
