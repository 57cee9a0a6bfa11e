/*
 * Shows a launch picture until the game takes over, keeps it upright through rotations, and tracks
 * an activity indicator centred on it. Showing it reads the bundle's orientation list and
 * storyboard name into a shared state, makes a view and a root controller, and lets the view look
 * for a nib, then a named asset, then a PNG file. On a rotation, a launch that rotates with the
 * device picks its picture again, while a held one gets a new transform. The picture is composed
 * in memory into RGBA pixels for the host. The view, controller and indicator are single objects
 * owned here, so they must be made and dropped through the show and hide functions.
 */
#include "Classes/UI/SplashScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Classes/QuarnAppController.h"
#include "Classes/UI/OrientationSupport.h"
#include "Kits/Shell/ShellBundleInfo.h"
#include "Kits/Shell/ShellHost.h"
#include "Kits/Shell/ShellScreen.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Filled by SplashScreenController::Create, then read by the rotation handlers, the file-name
// choice and the orientation mask.
LaunchScreenState s_LaunchState = {};
// Owned here and null while no launch view exists, which turns the rotation handlers' own work
// off. PublishToHost also compares against it to tell whether a view is the current one.
SplashScreen* s_LaunchView = nullptr;
SplashScreenController* s_LaunchController = nullptr;
ActivityIndicator* s_Indicator = nullptr;
// Outlives the view: hiding the splash screen leaves the last name readable.
std::string s_LastPictureName;

// Either side may match, so 320 by 568 and 568 by 320 both count as a 568 screen whichever way it
// is turned.
bool IsScreenOfSide(double width, double height, double side) { return width == side || height == side; }

void LaunchMainScreen(float& width, float& height, float& scale)
{
    // Preset so that a caller gets an empty screen at scale 1 when there is neither an application
    // controller nor a screen.
    width = 0.0f;
    height = 0.0f;
    scale = 1.0f;
    if (QuarnAppController* app = GetAppController())
        app->GetPlatform().GetMainScreenBounds(width, height, scale);
    else if (ShellScreen* screen = ShellGetMainScreen())
    {
        width = screen->GetBoundsWidth();
        height = screen->GetBoundsHeight();
        scale = screen->GetScale();
    }
    // Written as a negated comparison so that a NaN scale is replaced too, not just zero and
    // negative ones.
    if (!(scale > 0.0f))
        scale = 1.0f;
}

// Whole names are compared: the portrait name is also the start of the upside-down one, so a
// prefix test would mix them up. An empty list supports nothing.
bool HasSupportedOrientation(const ShellBundleInfoValue& list, const char* name)
{
    return std::find(list.strings.begin(), list.strings.end(), name) != list.strings.end();
}

// The orientation a launch view that does not rotate with the device is kept in: 3 for a
// storyboard without portrait support, else 1.
int32_t LaunchHeldOrientation() { return s_LaunchState.landscapeStoryboardOnly ? 3 : 1; }

// A rotating launch chooses and publishes its picture before the turn. A held one waits for
// LaunchDidRotate, because its transform depends on the orientation the interface has ended in.
void LaunchWillRotate(ShellViewController& controller, int32_t to, double duration)
{
    if (s_LaunchState.rotatesWithDevice && s_LaunchView != nullptr)
        s_LaunchView->UpdateOrientation(ClampOrientation(to));
    controller.PlatformWillRotate(to, duration);
}

void LaunchDidRotate(ShellViewController& controller, int32_t from)
{
    if (!s_LaunchState.rotatesWithDevice && s_LaunchView != nullptr)
    {
        ApplyOrientationTransform(controller, *s_LaunchView, LaunchHeldOrientation());
        s_LaunchView->PublishToHost();
    }
    controller.PlatformDidRotate(from);
}

// Does for the transition path what LaunchDidRotate does for the pair, but makes no platform call,
// since LaunchTransition has already made its own.
void LaunchTransitionCompleted(ShellViewController& controller, void*)
{
    if (!s_LaunchState.rotatesWithDevice && s_LaunchView != nullptr)
    {
        ApplyOrientationTransform(controller, *s_LaunchView, LaunchHeldOrientation());
        s_LaunchView->PublishToHost();
    }
}

void LaunchTransition(ShellViewController& controller, double width, double height,
                      ShellTransitionCoordinator* coordinator)
{
    const ShellAffineTransform zero = {0, 0, 0, 0, 0, 0};
    const int32_t target = OrientationAfterTransform(InterfaceOrientationOf(controller),
                                                     coordinator != nullptr ? coordinator->TargetTransform() : zero);
    if (s_LaunchState.rotatesWithDevice && s_LaunchView != nullptr)
        s_LaunchView->UpdateOrientation(target);
    // Registered for rotating launches too; the completion tests the state itself and leaves them
    // alone.
    if (coordinator != nullptr)
        coordinator->AnimateAlongsideTransition(&LaunchTransitionCompleted, nullptr);
    controller.PlatformViewWillTransition(width, height, coordinator);
}
}  // namespace

// This is the live state, not a copy: a change made through the reference affects the next picture
// choice or mask.
LaunchScreenState& GetLaunchScreenState() { return s_LaunchState; }

// A screen of 414 by 736 with idiom 0 rotates with the device, one of 375 by 667 does not, and any
// other idiom does whatever its size.
bool LaunchRotatesWithDevice(int32_t idiom, double screenWidth, double screenHeight)
{
    return idiom != 0 || IsScreenOfSide(screenWidth, screenHeight, 736.0);
}

// The name has to fit the idiom: "LaunchScreen-iPhone" with idiom 1 gives false, and pictures are
// used instead. Null stands for a missing key and must be caught before the std::string is built
// from it.
bool LaunchUsesStoryboard(const char* storyboardName, bool osAtLeast80, int32_t idiom)
{
    if (storyboardName == nullptr || !osAtLeast80)
        return false;
    return std::string(storyboardName) == (idiom == 0 ? "LaunchScreen-iPhone" : "LaunchScreen-iPad");
}

// Portrait wins over landscape, then with a storyboard landscape right wins over left. All four
// flags set leave the two portrait ones; both landscape flags alone leave just the right one with
// a storyboard, and both without.
void NarrowLaunchOrientations(LaunchScreenState& state)
{
    if (state.supportsPortrait || state.supportsPortraitUpsideDown)
    {
        state.supportsLandscapeRight = false;
        state.supportsLandscapeLeft = false;
    }
    if (state.supportsLandscapeRight && state.useLaunchStoryboard)
        state.supportsLandscapeLeft = false;
}

// An orientation that is not supported falls back to one that is: 3 with portrait support alone
// gives "-Portrait". With no orientation supported at all the answer is "-Landscape".
const char* OrientationSuffixFor(const LaunchScreenState& state, int32_t orientation)
{
    if (!state.rotatesWithDevice)
        return "";
    const bool portrait = state.supportsPortrait || state.supportsPortraitUpsideDown;
    const bool landscape = state.supportsLandscapeRight || state.supportsLandscapeLeft;
    if ((orientation == 1 || orientation == 2) && portrait)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscape)
        return "-Landscape";
    return portrait ? "-Portrait" : "-Landscape";
}

const char* OrientationSuffix(int32_t orientation) { return OrientationSuffixFor(s_LaunchState, orientation); }

// Takes neither orientation nor scale into account: a 375 by 667 screen gives "LaunchImage~667h"
// whichever way it is held.
const char* LaunchImageAssetName(const LaunchImageQuery& query)
{
    if (query.idiom == 0)
    {
        if (IsScreenOfSide(query.screenWidth, query.screenHeight, 568.0))
            return "LaunchImage~568h";
        if (IsScreenOfSide(query.screenWidth, query.screenHeight, 667.0))
            return "LaunchImage~667h";
        if (IsScreenOfSide(query.screenWidth, query.screenHeight, 736.0))
            return "LaunchImage~736h";
        return "LaunchImage";
    }
    if (query.idiom == 1)
        return "LaunchImage~iPad";
    return "LaunchImage";
}

// Joins the suffixes in a fixed order. With idiom 1, system 7.0, scale 2.0 and a supported
// landscape, the name is "LaunchImage-700-Landscape@2x~ipad". With idiom 0, a 414 by 736 screen at
// scale 3.0 and a supported portrait, it is "LaunchImage-800-Portrait-736h@3x".
std::string LaunchImageFileName(const LaunchScreenState& state, const LaunchImageQuery& query)
{
    const char* systemSuffix = query.osAtLeast70 ? "-700" : "";
    const char* orientationSuffix = OrientationSuffixFor(state, query.orientation);
    char name[128];
    if (query.idiom == 1)
    {
        const double scale = std::min(query.scale, 2.0);
        std::snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", systemSuffix, orientationSuffix,
                      scale > 1.0 ? "@2x" : "");
        return name;
    }
    const double scale = std::min(query.scale, 3.0);
    const char* scaleSuffix = scale > 2.0 ? "@3x" : (scale > 1.0 ? "@2x" : "");
    const char* sizeSuffix = "";
    if (IsScreenOfSide(query.screenWidth, query.screenHeight, 568.0))
        sizeSuffix = "-568h";
    else if (IsScreenOfSide(query.screenWidth, query.screenHeight, 667.0))
    {
        sizeSuffix = "-667h";
        // The 667 and 736 sizes replace the system suffix whatever the query says about 7.0.
        systemSuffix = "-800";
        // This size has no "@3x" name: at scale 3.0 it still asks for "-667h@2x".
        if (query.scale > 2.0)
            scaleSuffix = "@2x";
    }
    else if (IsScreenOfSide(query.screenWidth, query.screenHeight, 736.0))
    {
        sizeSuffix = "-736h";
        systemSuffix = "-800";
    }
    std::snprintf(name, sizeof(name), "LaunchImage%s%s%s%s", systemSuffix, orientationSuffix, sizeSuffix,
                  scaleSuffix);
    return name;
}

SplashScreen::SplashScreen(double width, double height, double scale)
    : m_BoundsWidth(width), m_BoundsHeight(height), m_Scale(scale > 0.0 ? scale : 1.0),
      m_Transform(ShellTransformIdentity()), m_Autoresizes(false), m_HasXibView(false), m_HasImageView(false)
{
}

SplashScreen* SplashScreen::Instance() { return s_LaunchView; }

void SplashScreen::SetBounds(double width, double height)
{
    m_BoundsWidth = width;
    m_BoundsHeight = height;
}

// Tells the engine the view's size, then finds what to show. It must run after the launch state is
// filled, since idiom, storyboard use and orientation suffix come from there.
void SplashScreen::UpdateOrientation(int32_t orientation)
{
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    float screenScale = 1.0f;
    LaunchMainScreen(screenWidth, screenHeight, screenScale);
    if (QuarnAppController* app = GetAppController())
        app->GetEngine().SetScreenSize(static_cast<int32_t>(m_BoundsWidth * screenScale),
                                       static_cast<int32_t>(m_BoundsHeight * screenScale), orientation);

    const int32_t idiom = s_LaunchState.idiom;
    const char* nib = idiom == 0 ? "LaunchScreen-iPhone" : (idiom == 1 ? "LaunchScreen-iPad" : nullptr);
    std::string nibPath;
    // A storyboard whose nib is not in the bundle falls through to the pictures below.
    if (nib != nullptr && s_LaunchState.useLaunchStoryboard && ShellBundlePathForResource(nib, "nib", nibPath))
    {
        // The nib is loaded once; later orientations just publish it again with the transform then
        // in force.
        if (!m_HasXibView)
        {
            // A nib that cannot be read gives an empty view, as an empty
            // storyboard would.
            ShellLoadNibView(nib, m_XibView);
            m_HasXibView = true;
            m_ShownName = std::string(nib) + ".nib";
            s_LastPictureName = m_ShownName;
        }
        PublishToHost();
        return;
    }

    const ShellState& shell = GetShellState();
    LaunchImageQuery query = {idiom, screenWidth, screenHeight, screenScale, shell.osAtLeast70, orientation};
    ShellImage image;
    std::string shownName;
    if (shell.osAtLeast70)
    {
        const char* asset = LaunchImageAssetName(query);
        if (ShellImageNamed(asset, image))
            shownName = std::string("Assets/") + asset;
    }
    // Reached with an empty image before 7.0, where assets are not tried, and also when the asset
    // was not found.
    if (image.IsEmpty())
    {
        const std::string file = LaunchImageFileName(s_LaunchState, query);
        std::string path;
        // A picture that is missing or does not decode leaves the launch
        // view empty.
        if (ShellBundlePathForResource(file.c_str(), "png", path) && ShellLoadPNGFile(path.c_str(), image))
            shownName = file + ".png";
    }
    // Stored even when empty, so a picture for the previous orientation does not stay on show. The
    // shown name is then empty as well.
    m_ImageView = image;
    m_HasImageView = true;
    m_ShownName = shownName;
    s_LastPictureName = shownName;
    PublishToHost();
}

void SplashScreen::LayoutSubviews()
{
    // The subviews fill the bounds; the picture is stretched over them when
    // composed.
}

// Clearing the flags matters as much as dropping the pixels: with m_HasXibView still set, a later
// UpdateOrientation would not load the nib again.
void SplashScreen::FreeSubviews()
{
    m_XibView = ShellImage();
    m_ImageView = ShellImage();
    m_HasXibView = false;
    m_HasImageView = false;
}

void SplashScreen::Compose(int pixelWidth, int pixelHeight, double screenScale, std::vector<uint8_t>& outRgba) const
{
    // Negative sizes count as 0 and give an empty buffer. The first factor is widened to size_t so
    // that the product is not computed in int.
    outRgba.assign(static_cast<size_t>(std::max(pixelWidth, 0)) * std::max(pixelHeight, 0) * 4, 0);
    // Starts as opaque black, which is what remains wherever the view does not reach.
    for (size_t i = 3; i < outRgba.size(); i += 4)
        outRgba[i] = 255;
    const ShellImage& image = GetShownImage();
    if (image.IsEmpty() || m_BoundsWidth <= 0.0 || m_BoundsHeight <= 0.0 || screenScale <= 0.0)
        return;
    // Works backwards from each output pixel to a point of the view, so a turned picture leaves no
    // holes. The view's centre is laid on the screen's centre, so just the a, b, c and d parts of
    // the inverse are needed.
    const ShellAffineTransform inverse = ShellTransformInvert(m_Transform);
    const double centerX = pixelWidth / screenScale / 2.0;
    const double centerY = pixelHeight / screenScale / 2.0;
    for (int y = 0; y < pixelHeight; ++y)
    {
        for (int x = 0; x < pixelWidth; ++x)
        {
            // Half a pixel is added to sample at the pixel's centre. With 640 pixels at scale 2.0,
            // the centre is 160 points and x = 0 gives 0.25 - 160 = -159.75; an unturned view 320
            // points wide then has u = 0.25.
            const double px = (x + 0.5) / screenScale - centerX;
            const double py = (y + 0.5) / screenScale - centerY;
            const double u = inverse.a * px + inverse.c * py + m_BoundsWidth / 2.0;
            const double v = inverse.b * px + inverse.d * py + m_BoundsHeight / 2.0;
            if (u < 0.0 || v < 0.0 || u >= m_BoundsWidth || v >= m_BoundsHeight)
                continue;
            // The nearest lower pixel is taken, without blending. The limit keeps the index inside
            // the picture if the scaled value rounds up to the full width.
            const int ix = std::min(image.width - 1, static_cast<int>(u / m_BoundsWidth * image.width));
            const int iy = std::min(image.height - 1, static_cast<int>(v / m_BoundsHeight * image.height));
            const uint8_t* from = &image.rgba[(static_cast<size_t>(iy) * image.width + ix) * 4];
            uint8_t* to = &outRgba[(static_cast<size_t>(y) * pixelWidth + x) * 4];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            // The picture's own alpha is dropped, so the result is opaque throughout.
            to[3] = 255;
        }
    }
}

// Views other than the current one are ignored, so a separate SplashScreen can be updated without
// changing what the host shows.
void SplashScreen::PublishToHost() const
{
    // A host that shows no launch view (the headless one) gets no picture:
    // nothing would see it.
    if (s_LaunchView != this || !ShellHostShowsLaunchView())
        return;
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    LaunchMainScreen(width, height, scale);
    const int pixelWidth = static_cast<int>(width * scale);
    const int pixelHeight = static_cast<int>(height * scale);
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;
    // The pixels live just until this method returns.
    std::vector<uint8_t> rgba;
    Compose(pixelWidth, pixelHeight, scale, rgba);
    ShellHostShowLaunchView(rgba.data(), pixelWidth, pixelHeight);
}

SplashScreenController::SplashScreenController()
{
    InstallRotationHandlers(*this, &LaunchWillRotate, &LaunchDidRotate, &LaunchTransition);
}

SplashScreenController* SplashScreenController::Instance() { return s_LaunchController; }

// Each bit is 1 shifted by the orientation's number: portrait (1) is 2 and landscape right (3) is
// 8, so both together give 10. With nothing supported the mask is 0.
uint32_t SplashScreenController::SupportedInterfaceOrientations()
{
    return (s_LaunchState.supportsPortrait ? 2u : 0u) | (s_LaunchState.supportsPortraitUpsideDown ? 4u : 0u) |
           (s_LaunchState.supportsLandscapeRight ? 8u : 0u) | (s_LaunchState.supportsLandscapeLeft ? 16u : 0u);
}

void SplashScreenController::Create()
{
    LaunchScreenState& state = s_LaunchState;
    ShellBundleInfoValue orientations;
    // A missing key or a value that is not a list is replaced by an empty record, which leaves all
    // four flags false.
    if (!ShellGetBundleInfoValue("UISupportedInterfaceOrientations", orientations) ||
        orientations.kind != ShellBundleInfoValue::kStringArray)
        orientations = ShellBundleInfoValue();
    state.supportsPortrait = HasSupportedOrientation(orientations, "UIInterfaceOrientationPortrait");
    state.supportsPortraitUpsideDown = HasSupportedOrientation(orientations, "UIInterfaceOrientationPortraitUpsideDown");
    state.supportsLandscapeRight = HasSupportedOrientation(orientations, "UIInterfaceOrientationLandscapeRight");
    state.supportsLandscapeLeft = HasSupportedOrientation(orientations, "UIInterfaceOrientationLandscapeLeft");
    state.idiom = ShellGetUserInterfaceIdiom();
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    LaunchMainScreen(width, height, scale);
    state.rotatesWithDevice = LaunchRotatesWithDevice(state.idiom, width, height);
    std::string storyboard;
    const bool hasStoryboard = ShellGetBundleInfoString("UILaunchStoryboardName", storyboard);
    state.useLaunchStoryboard =
        LaunchUsesStoryboard(hasStoryboard ? storyboard.c_str() : nullptr, GetShellState().osAtLeast80, state.idiom);
    // Also true when the bundle lists no orientation at all, and the launch is then held in 3.
    state.landscapeStoryboardOnly =
        state.useLaunchStoryboard && !state.supportsPortrait && !state.supportsPortraitUpsideDown;

    QUARN_DELETE(s_LaunchView, kMemDefault);
    // Assigned before UpdateOrientation is called, because PublishToHost acts for the view stored
    // here alone.
    s_LaunchView = QUARN_NEW(SplashScreen, kMemDefault)(width, height, scale);
    // The flags are narrowed before the controller becomes root, so the mask it answers with is
    // already final.
    if (state.rotatesWithDevice)
        s_LaunchView->SetAutoresizesWithWindow(true);
    else
        NarrowLaunchOrientations(state);

    SetView(s_LaunchView);
    ShellSetRootViewController(this);
    s_LaunchView->UpdateOrientation(InterfaceOrientationOf(*this));
    // UpdateOrientation has published the view with its identity transform; it is published again
    // below, now turned and with its bounds adjusted.
    ApplyOrientationTransform(*this, *s_LaunchView,
                              state.rotatesWithDevice ? InterfaceOrientationOf(*this) : LaunchHeldOrientation());
    s_LaunchView->PublishToHost();
}

void ApplyOrientationTransform(ShellViewController& controller, SplashScreen& view, int32_t target)
{
    const int32_t current = InterfaceOrientationOf(controller);
    // From 8.0 on the screen's coordinates turn with the interface, so just the difference from
    // the current orientation is needed; before that the full turn to the target is.
    const ShellAffineTransform t = GetShellState().osAtLeast80 ? TransformBetweenOrientations(current, target)
                                                               : TransformForOrientation(target);
    const double w = view.GetBoundsWidth();
    const double h = view.GetBoundsHeight();
    // This is the change from the old transform to the new one, so the old one must be read before
    // SetTransform. From identity to a quarter turn (a 0, b 1, c -1, d 0), bounds of 320 by 568
    // become 568 by 320. Applying the same transform again changes nothing, as the difference is
    // then the identity.
    const ShellAffineTransform m = ShellTransformConcat(ShellTransformInvert(view.GetTransform()), t);
    view.SetTransform(t);
    view.SetBounds(std::fabs(w * m.a + h * m.c), std::fabs(w * m.b + h * m.d));
}

const std::string& GetLastLaunchPictureName() { return s_LastPictureName; }

void ShowSplashScreen()
{
    // A second call replaces the splash screen instead of stacking another, which would lose the
    // pointer to the first.
    if (s_LaunchController != nullptr)
        HideSplashScreen();
    s_LaunchController = QUARN_NEW(SplashScreenController, kMemDefault)();
    s_LaunchController->Create();
}

void HideSplashScreen()
{
    if (s_LaunchView != nullptr)
    {
        ShellHostShowLaunchView(nullptr, 0, 0);
        s_LaunchView->FreeSubviews();
    }
    // The root is cleared only while it is still the launch controller, so a game controller
    // already installed stays. It has to happen before the controller is deleted, or the shell
    // would keep a pointer to a dead object.
    if (s_LaunchController != nullptr && ShellGetRootViewController() == s_LaunchController)
        ShellSetRootViewController(nullptr);
    QUARN_DELETE(s_LaunchView, kMemDefault);
    s_LaunchView = nullptr;
    QUARN_DELETE(s_LaunchController, kMemDefault);
    s_LaunchController = nullptr;
}

// The parent is remembered, not owned, and must stay alive while the indicator can still be laid
// out. With a null parent the indicator animates but its centre is not set.
void ActivityIndicator::Show(SplashScreen* parent)
{
    m_Parent = parent;
    m_Animating = true;
    LayoutSubviews();
}

void ActivityIndicator::LayoutSubviews()
{
    if (m_Parent == nullptr)
        return;
    // The centre is in the parent's own coordinates: bounds of 320 by 568 give 160 and 284. It is
    // not updated by itself when those bounds change.
    m_CenterX = m_Parent->GetBoundsWidth() / 2.0;
    m_CenterY = m_Parent->GetBoundsHeight() / 2.0;
}

void ShowActivityIndicator(SplashScreen* parent, int32_t style)
{
    // A negative style means no indicator, as ReadActivityIndicatorStyle answers for a missing
    // key. While one is shown, another call is ignored even if its parent or style differs.
    if (s_Indicator != nullptr || style < 0)
        return;
    s_Indicator = QUARN_NEW(ActivityIndicator, kMemDefault)(style);
    s_Indicator->Show(parent);
}

void HideActivityIndicator()
{
    // Calling this with nothing shown does nothing, so callers need not keep count.
    if (s_Indicator == nullptr)
        return;
    s_Indicator->StopAnimating();
    QUARN_DELETE(s_Indicator, kMemDefault);
    s_Indicator = nullptr;
}

ActivityIndicator* GetActivityIndicator() { return s_Indicator; }

int32_t ReadActivityIndicatorStyle()
{
    ShellBundleInfoValue value;
    if (!ShellGetBundleInfoValue("Quarn_LoadingActivityIndicatorStyle", value))
        return -1;
    if (value.kind == ShellBundleInfoValue::kInteger)
        return static_cast<int32_t>(value.integer);
    // Text is read as a decimal number from its start: "2" gives 2, and text without a leading
    // number gives 0, which is a style and not the -1 for none.
    if (value.kind == ShellBundleInfoValue::kString)
        return static_cast<int32_t>(std::strtol(value.text.c_str(), nullptr, 10));
    // False gives style 0 and so still shows an indicator; it does not turn it off.
    if (value.kind == ShellBundleInfoValue::kBoolean)
        return value.boolean ? 1 : 0;
    return -1;
}
