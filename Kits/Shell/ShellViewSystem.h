#pragma once

// The view system of the host seam: what the shell's view code asks of the
// platform's interface kit. View controllers with their supported
// orientation masks and interface orientation; the window's root view
// controller; the device's orientation and the system's rotation of the
// root controller (the transition path with a coordinator carrying the
// target transform, or the older will-rotate/did-rotate pair, whichever
// handlers the controller has installed); the status bar (orientation,
// hidden flag, style); the views' animation flag; Core Animation style
// transactions; and a recorder of these events that tests install to check
// the order of calls. Pictures of the bundle (launch images, nibs) are
// decoded from PNG through libpng.
//
// Orientations are the platform's interface-orientation values: 1 portrait,
// 2 portrait upside down, 3 landscape right, 4 landscape left. Mask bits:
// portrait 2, upside down 4, landscape right 8, landscape left 16.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

// A 2D affine transform (x' = a x + c y + tx, y' = b x + d y + ty).
// A rectangle in points: its origin (top left) and size.
struct ShellRect
{
    double x = 0, y = 0, width = 0, height = 0;
};

struct ShellAffineTransform
{
    double a, b, c, d, tx, ty;
};

ShellAffineTransform ShellTransformIdentity();
ShellAffineTransform ShellTransformMakeRotation(double angle);
// First `first`, then `second`.
ShellAffineTransform ShellTransformConcat(const ShellAffineTransform& first, const ShellAffineTransform& second);
// The inverse; a transform that cannot be inverted is returned unchanged.
ShellAffineTransform ShellTransformInvert(const ShellAffineTransform& t);

// The mask bit of an orientation (0 outside 1..4).
uint32_t ShellOrientationMaskBit(int32_t orientation);

class ShellViewController;

// A view the view system asks to lay out (a controller's view).
class ShellLayoutView
{
public:
    virtual ~ShellLayoutView() {}
    virtual void LayoutSubviews() {}
};

// The device idiom: 1 (pad) when the device model names a pad ("iPad..."),
// else 0 (phone).
int32_t ShellGetUserInterfaceIdiom();

// What a system rotation hands a controller's transition handler: the
// transform from the present interface orientation to the target, and the
// completion blocks the handler adds, run when the rotation finished.
class ShellTransitionCoordinator
{
public:
    typedef void (*Completion)(ShellViewController& controller, void* user);
    explicit ShellTransitionCoordinator(const ShellAffineTransform& target);
    ShellAffineTransform TargetTransform() const { return m_Target; }
    // Adds a completion block (no alongside animation).
    void AnimateAlongsideTransition(Completion completion, void* user);
    void RunCompletions(ShellViewController& controller);

private:
    struct Block
    {
        Completion completion;
        void* user;
    };
    ShellAffineTransform m_Target;
    std::vector<Block> m_Blocks;
};

class ShellViewController
{
public:
    typedef void (*WillRotateHandler)(ShellViewController& controller, int32_t to, double duration);
    typedef void (*DidRotateHandler)(ShellViewController& controller, int32_t from);
    typedef void (*TransitionHandler)(ShellViewController& controller, double width, double height,
                                      ShellTransitionCoordinator* coordinator);

    ShellViewController() {}
    virtual ~ShellViewController() {}
    ShellViewController(const ShellViewController&) = delete;
    ShellViewController& operator=(const ShellViewController&) = delete;

    virtual uint32_t SupportedInterfaceOrientations() { return 30; }
    virtual bool ShouldAutorotate() { return true; }
    virtual bool PrefersStatusBarHidden() { return false; }
    virtual int32_t PreferredStatusBarStyle() { return 0; }
    // Appearance: called by the window when the controller becomes or stops
    // being its root view controller; layout after a view's layout pass.
    virtual void ViewWillAppear(bool animated) {}
    virtual void ViewDidAppear(bool animated) {}
    virtual void ViewWillDisappear(bool animated) {}
    virtual void ViewDidDisappear(bool animated) {}
    virtual void ViewDidLayoutSubviews() {}
    // The system's layout pass over the controller's view.
    virtual void LayoutView()
    {
        if (m_View != nullptr)
            m_View->LayoutSubviews();
    }

    // The interface orientation the controller shows (0 before the system
    // gave it one).
    int32_t GetInterfaceOrientation() const { return m_InterfaceOrientation; }
    void SetInterfaceOrientation(int32_t orientation) { m_InterfaceOrientation = orientation; }
    // The controller's view (not owned; null when none).
    ShellLayoutView* GetView() const { return m_View; }
    void SetView(ShellLayoutView* view) { m_View = view; }
    ShellViewController* GetPresentedViewController() const { return m_Presented; }
    void SetPresentedViewController(ShellViewController* presented) { m_Presented = presented; }

    // The rotation handlers the system calls (null: the platform's own
    // method alone). A transition handler, when set, is what the system
    // calls; without one it calls the will-rotate and did-rotate pair.
    void SetRotationHandlers(WillRotateHandler willRotate, DidRotateHandler didRotate, TransitionHandler transition);
    WillRotateHandler GetWillRotateHandler() const { return m_WillRotate; }
    DidRotateHandler GetDidRotateHandler() const { return m_DidRotate; }
    TransitionHandler GetTransitionHandler() const { return m_Transition; }

    // The platform's own rotation methods (the handlers end with them).
    void PlatformWillRotate(int32_t to, double duration);
    void PlatformDidRotate(int32_t from);
    void PlatformViewWillTransition(double width, double height, ShellTransitionCoordinator* coordinator);

private:
    int32_t m_InterfaceOrientation = 0;
    ShellLayoutView* m_View = nullptr;
    ShellViewController* m_Presented = nullptr;
    WillRotateHandler m_WillRotate = nullptr;
    DidRotateHandler m_DidRotate = nullptr;
    TransitionHandler m_Transition = nullptr;
};

// The window's root view controller (not owned; null when none). Setting a
// new one sends the old one its disappear calls and the new one its appear
// calls; the new one shows the device orientation when it supports it,
// else the first orientation of its mask (1, 2, 3, 4 in that order).
void ShellSetRootViewController(ShellViewController* controller);
ShellViewController* ShellGetRootViewController();

// The device's orientation (1 until set). Setting it rotates the root
// controller when that autorotates and supports it.
void ShellSetDeviceOrientation(int32_t orientation);
int32_t ShellGetDeviceOrientation();
// The root controller rotates to the device orientation when it may.
void ShellViewSystemAttemptRotation();
// The system's rotation of a controller to the orientation: the transition
// path (coordinator with the transform from its present orientation, the
// orientation changes, the view lays out, the completions run) or the
// will-rotate, change, layout, did-rotate path. Nothing when the controller
// shows that orientation already.
void ShellRotateViewController(ShellViewController& controller, int32_t orientation);

struct ShellStatusBar
{
    int32_t orientation;
    bool hidden;
    int32_t style;
};
ShellStatusBar ShellGetStatusBar();
void ShellSetStatusBarOrientation(int32_t orientation);
// The hidden flag and style the root controller prefers.
void ShellUpdateStatusBarAppearance();
// The application's own show or hide of the status bar.
void ShellSetStatusBarHidden(bool hidden);

// The views' animation switch (on at start).
void ShellSetAnimationsEnabled(bool enabled);
bool ShellAreAnimationsEnabled();

// Transactions group view changes; they nest. The depth is 0 outside.
void ShellTransactionBegin();
void ShellTransactionCommit();
int ShellTransactionDepth();

// The event recorder: while one is installed, the view system and the
// shell's view code append their events ("name" or "name value") to it.
// Null uninstalls; returns the previous one.
std::vector<std::string>* ShellSetViewEventRecorder(std::vector<std::string>* recorder);
bool ShellIsRecordingViewEvents();
void ShellRecordViewEvent(const char* name);
void ShellRecordViewEvent(const char* name, int64_t value);

// Back to the start state: no root controller, device orientation 1, status
// bar (0, hidden no, style 0), animations on, no transaction.
void ShellResetViewSystem();

// A decoded picture: RGBA, 8 bits per channel, rows from the top.
struct ShellImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// Decodes a PNG file; false (the image left empty) when the file is missing
// or is not a PNG picture.
bool ShellLoadPNGFile(const char* path, ShellImage& outImage);
bool ShellDecodePNG(const uint8_t* bytes, size_t size, ShellImage& outImage);
// The bundle's resource "<name>.<type>" (a path inside the bundle folder);
// false when there is no such file. A name with a path separator or ".."
// is refused.
bool ShellBundlePathForResource(const char* name, const char* type, std::string& outPath);
// The asset catalogue's image of that name: "Assets/<name>.png" inside the
// bundle; false when missing or undecodable.
bool ShellImageNamed(const char* name, ShellImage& outImage);
// A nib's first top-level object: the view whose picture is the nib file
// ("<name>.nib" in the bundle, a PNG picture on this platform); false when
// missing or undecodable.
bool ShellLoadNibView(const char* name, ShellImage& outImage);
