/*
 * Models the platform's view system in one process-wide state: root controller, device
 * orientation, status bar, animation flag, transaction depth and event recorder. A change of
 * device orientation is stored first, then offered to the root controller, which rotates only if
 * it autorotates and its mask allows it. A rotation calls the controller's handlers around the
 * orientation change and the layout, and leaves its trace in the recorder. The second half finds
 * pictures in the bundle and decodes them to RGBA, clearing the output first so that a failure
 * leaves an empty image.
 */
#include "Kits/Shell/ShellViewSystem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <png.h>

#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellPaths.h"
#include "Runtime/Core/Math/PortableMath.h"

namespace
{
struct ViewSystemState
{
    ShellViewController* root = nullptr;
    int32_t deviceOrientation = 1;
    ShellStatusBar statusBar = {0, false, 0};
    bool animations = true;
    int transactionDepth = 0;
    // Borrowed from whoever installed it, so it must stay alive until it is replaced or
    // uninstalled.
    std::vector<std::string>* recorder = nullptr;
};

ViewSystemState& ViewState()
{
    static ViewSystemState state;
    return state;
}

// The first orientation of the mask, 1 to 4 in order; 1 for an empty mask.
int32_t FirstSupportedOrientation(uint32_t mask)
{
    // The lowest orientation wins: mask 24 (8 + 16) gives 3.
    for (int32_t o = 1; o <= 4; ++o)
        if ((mask & ShellOrientationMaskBit(o)) != 0)
            return o;
    return 1;
}

// The rotation the interface shows in an orientation (relative to
// portrait): upside down by pi, landscape right by pi/2, landscape left by
// -pi/2.
double ViewSystemAngleOf(int32_t orientation)
{
    const double pi = 3.14159265358979323846;
    switch (orientation)
    {
        case 2: return pi;
        case 3: return pi / 2;
        case 4: return -pi / 2;
        default: return 0.0;
    }
}
}  // namespace

ShellAffineTransform ShellTransformIdentity() { return ShellAffineTransform{1, 0, 0, 1, 0, 0}; }

ShellAffineTransform ShellTransformMakeRotation(double angle)
{
    double s = 0.0;
    double c = 1.0;
    PortableSinCos(angle, s, c);
    // With these signs a turn by pi/2 takes (1, 0) to (0, 1).
    return ShellAffineTransform{c, s, -s, c, 0, 0};
}

// Points are row vectors, so t1 applies first and its translation passes through t2. Moving by
// (10, 0) and then turning by pi/2 gives the translation (0, 10); in the other order it stays (10,
// 0).
ShellAffineTransform ShellTransformConcat(const ShellAffineTransform& t1, const ShellAffineTransform& t2)
{
    return ShellAffineTransform{t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
                                t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
                                t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// Inverts the 2x2 part, then sends the negated translation through that inverse. A scale of 2 with
// tx = 10 has det 4 and gives a scale of 0.5 with tx = -5, so 3 goes to 16 and back to 3.
ShellAffineTransform ShellTransformInvert(const ShellAffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0.0)
        return t;
    const double a = t.d / det;
    const double b = -t.b / det;
    const double c = -t.c / det;
    const double d = t.a / det;
    return ShellAffineTransform{a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

int32_t ShellGetUserInterfaceIdiom()
{
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    return ShellGetDeviceProfile().model.rfind("iPad", 0) == 0 ? 1 : 0;
}

// The bit is 1 shifted left by the orientation, and all four together make 30, the controllers'
// default mask. The 0 for other values makes every mask test fail.
uint32_t ShellOrientationMaskBit(int32_t orientation)
{
    switch (orientation)
    {
        case 1: return 2;
        case 2: return 4;
        case 3: return 8;
        case 4: return 16;
        default: return 0;
    }
}

ShellTransitionCoordinator::ShellTransitionCoordinator(const ShellAffineTransform& target) : m_Target(target) {}

void ShellTransitionCoordinator::AnimateAlongsideTransition(Completion completion, void* user)
{
    if (completion != nullptr)
        m_Blocks.push_back(Block{completion, user});
}

void ShellTransitionCoordinator::RunCompletions(ShellViewController& controller)
{
    std::vector<Block> blocks;
    // The swap empties the list before any block runs. A block may thus add another without
    // disturbing this loop; the added one waits for the next RunCompletions.
    blocks.swap(m_Blocks);
    for (const Block& block : blocks)
        block.completion(controller, block.user);
}

// Replaces all three at once; a null clears the handler that was set before.
void ShellViewController::SetRotationHandlers(WillRotateHandler willRotate, DidRotateHandler didRotate,
                                              TransitionHandler transition)
{
    m_WillRotate = willRotate;
    m_DidRotate = didRotate;
    m_Transition = transition;
}

void ShellViewController::PlatformWillRotate(int32_t to, double) { ShellRecordViewEvent("platform.willRotate", to); }

void ShellViewController::PlatformDidRotate(int32_t from) { ShellRecordViewEvent("platform.didRotate", from); }

void ShellViewController::PlatformViewWillTransition(double, double, ShellTransitionCoordinator*)
{
    ShellRecordViewEvent("platform.viewWillTransition");
}

// The order matters to the controllers' callbacks: during both "will" calls the old controller is
// still the root, and during both "did" calls the new one is. Setting the present root again sends
// no calls.
void ShellSetRootViewController(ShellViewController* controller)
{
    ViewSystemState& state = ViewState();
    ShellViewController* old = state.root;
    if (old == controller)
        return;
    if (old != nullptr)
        old->ViewWillDisappear(false);
    if (controller != nullptr)
    {
        const uint32_t mask = controller->SupportedInterfaceOrientations();
        const int32_t device = state.deviceOrientation;
        // Set directly and before ViewWillAppear, so the controller already knows its orientation
        // there and no rotation handler runs. With the device at 1 and a mask of 24 it starts at
        // 3.
        controller->SetInterfaceOrientation((mask & ShellOrientationMaskBit(device)) != 0
                                                ? device
                                                : FirstSupportedOrientation(mask));
        controller->ViewWillAppear(false);
    }
    state.root = controller;
    if (old != nullptr)
        old->ViewDidDisappear(false);
    if (controller != nullptr)
    {
        controller->ViewDidAppear(false);
        // Reads the preferences from the state's root, so it must come after state.root is
        // assigned.
        ShellUpdateStatusBarAppearance();
    }
}

ShellViewController* ShellGetRootViewController() { return ViewState().root; }

void ShellSetDeviceOrientation(int32_t orientation)
{
    if (orientation < 1 || orientation > 4)
        return;
    // Stored even when the root refuses to turn, so a later ShellViewSystemAttemptRotation can
    // still apply it.
    ViewState().deviceOrientation = orientation;
    ShellViewSystemAttemptRotation();
}

int32_t ShellGetDeviceOrientation() { return ViewState().deviceOrientation; }

void ShellViewSystemAttemptRotation()
{
    ViewSystemState& state = ViewState();
    ShellViewController* root = state.root;
    if (root == nullptr || !root->ShouldAutorotate())
        return;
    if ((root->SupportedInterfaceOrientations() & ShellOrientationMaskBit(state.deviceOrientation)) == 0)
        return;
    ShellRotateViewController(*root, state.deviceOrientation);
}

// Does not look at the controller's mask or ShouldAutorotate; ShellViewSystemAttemptRotation
// checks both before calling.
void ShellRotateViewController(ShellViewController& controller, int32_t orientation)
{
    const int32_t from = controller.GetInterfaceOrientation();
    if (from == orientation)
        return;
    ShellRecordViewEvent("system.rotate", orientation);
    if (ShellViewController::TransitionHandler transition = controller.GetTransitionHandler())
    {
        // The transform that turns the present interface into the target.
        const double angle = ViewSystemAngleOf(orientation) - ViewSystemAngleOf(from);
        // From 3 to 4 the angle is -pi/2 - pi/2 = -pi. The coordinator lives on this stack frame,
        // so a handler must not keep its pointer after the rotation.
        ShellTransitionCoordinator coordinator(ShellTransformMakeRotation(angle));
        // Runs before the change, so the handler still sees the old orientation. The blocks it
        // adds run after layout and see the new one.
        transition(controller, 0.0, 0.0, &coordinator);
        controller.SetInterfaceOrientation(orientation);
        ShellSetStatusBarOrientation(orientation);
        controller.LayoutView();
        coordinator.RunCompletions(controller);
        return;
    }
    // An installed handler is called in place of the platform's method, which then runs only if
    // the handler calls it.
    if (ShellViewController::WillRotateHandler willRotate = controller.GetWillRotateHandler())
        willRotate(controller, orientation, 0.0);
    else
        controller.PlatformWillRotate(orientation, 0.0);
    controller.SetInterfaceOrientation(orientation);
    ShellSetStatusBarOrientation(orientation);
    controller.LayoutView();
    if (ShellViewController::DidRotateHandler didRotate = controller.GetDidRotateHandler())
        didRotate(controller, from);
    else
        controller.PlatformDidRotate(from);
}

ShellStatusBar ShellGetStatusBar() { return ViewState().statusBar; }

void ShellSetStatusBarOrientation(int32_t orientation)
{
    ViewState().statusBar.orientation = orientation;
    ShellRecordViewEvent("statusBar.orientation", orientation);
}

void ShellSetStatusBarHidden(bool hidden)
{
    ViewState().statusBar.hidden = hidden;
    ShellRecordViewEvent("statusBar.hidden", hidden ? 1 : 0);
}

void ShellUpdateStatusBarAppearance()
{
    ViewSystemState& state = ViewState();
    if (state.root == nullptr)
        return;
    // Written straight into the state, so unlike ShellSetStatusBarHidden this records no event.
    state.statusBar.hidden = state.root->PrefersStatusBarHidden();
    state.statusBar.style = state.root->PreferredStatusBarStyle();
}

void ShellSetAnimationsEnabled(bool enabled)
{
    ViewState().animations = enabled;
    ShellRecordViewEvent("animations", enabled ? 1 : 0);
}

bool ShellAreAnimationsEnabled() { return ViewState().animations; }

void ShellTransactionBegin()
{
    ++ViewState().transactionDepth;
    ShellRecordViewEvent("transaction.begin");
}

void ShellTransactionCommit()
{
    ViewSystemState& state = ViewState();
    // An unmatched commit leaves the depth at 0 but is still recorded.
    if (state.transactionDepth > 0)
        --state.transactionDepth;
    ShellRecordViewEvent("transaction.commit");
}

int ShellTransactionDepth() { return ViewState().transactionDepth; }

// The previous recorder is returned so that a caller can put it back when done.
std::vector<std::string>* ShellSetViewEventRecorder(std::vector<std::string>* recorder)
{
    std::vector<std::string>* previous = ViewState().recorder;
    ViewState().recorder = recorder;
    return previous;
}

bool ShellIsRecordingViewEvents() { return ViewState().recorder != nullptr; }

void ShellRecordViewEvent(const char* name)
{
    if (std::vector<std::string>* recorder = ViewState().recorder)
        recorder->push_back(name);
}

void ShellRecordViewEvent(const char* name, int64_t value)
{
    // Joins name and value with a space, as in "system.rotate 3".
    if (std::vector<std::string>* recorder = ViewState().recorder)
        recorder->push_back(std::string(name) + " " + std::to_string(value));
}

// The recorder is carried over, so a test's recording survives the reset. The root is dropped
// without any disappear calls.
void ShellResetViewSystem()
{
    std::vector<std::string>* recorder = ViewState().recorder;
    ViewState() = ViewSystemState();
    ViewState().recorder = recorder;
}

bool ShellDecodePNG(const uint8_t* bytes, size_t size, ShellImage& outImage)
{
    outImage = ShellImage();
    // A PNG starts with an 8-byte signature, so anything shorter cannot be one.
    if (bytes == nullptr || size < 8)
        return false;
    png_image image;
    // libpng's simplified reader requires a zeroed structure with the version set before the first
    // call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes, size) == 0)
        return false;
    // Asks libpng to convert whatever the file holds to 8-bit RGBA, which is what the 4 bytes per
    // pixel below rely on.
    image.format = PNG_FORMAT_RGBA;
    // Launch pictures are screen-sized: anything beyond 16384 on a side or
    // 256 MiB of pixels is refused before memory is taken for it.
    const uint64_t pixels = static_cast<uint64_t>(image.width) * image.height;
    // The two limits work together: 8192 x 8192 is exactly 256 MiB and passes, while 16384 x 16384
    // passes the side limit but needs 1 GiB and is refused.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384 ||
        pixels * 4 > (256ull << 20))
    {
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(pixels) * 4);
    // The positive row stride stores the top row first.
    if (png_image_finish_read(&image, nullptr, rgba.data(), static_cast<png_int_32>(image.width * 4), nullptr) == 0)
    {
        png_image_free(&image);
        return false;
    }
    outImage.width = static_cast<int>(image.width);
    outImage.height = static_cast<int>(image.height);
    outImage.rgba.swap(rgba);
    return true;
}

bool ShellLoadPNGFile(const char* path, ShellImage& outImage)
{
    outImage = ShellImage();
    if (path == nullptr)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        bytes.insert(bytes.end(), buffer, buffer + got);
        // Bounds the memory taken for a huge file: reading ends once more than 64 MiB are held.
        if (bytes.size() > (64u << 20))
            break;
    }
    std::fclose(file);
    // An empty file arrives here with size 0 and is refused by the decoder's size check.
    return ShellDecodePNG(bytes.data(), bytes.size(), outImage);
}

bool ShellBundlePathForResource(const char* name, const char* type, std::string& outPath)
{
    if (name == nullptr || name[0] == '\0' || type == nullptr)
        return false;
    // The name becomes part of a path, so separators and ".." are refused to keep the lookup
    // inside the bundle folder.
    if (std::strchr(name, '/') != nullptr || std::strstr(name, "..") != nullptr || std::strchr(type, '/') != nullptr)
        return false;
    const char* bundle = ShellGetBundlePath();
    std::string path = std::string(bundle != nullptr ? bundle : ".") + "/" + name;
    // An empty type adds no dot, so the name is then used as it stands.
    if (type[0] != '\0')
        path += std::string(".") + type;
    // Opened only to learn whether the file can be read; outPath is written only after that
    // succeeds.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    outPath = path;
    return true;
}

bool ShellImageNamed(const char* name, ShellImage& outImage)
{
    outImage = ShellImage();
    if (name == nullptr || std::strchr(name, '/') != nullptr || std::strstr(name, "..") != nullptr)
        return false;
    // Without a bundle path the current directory stands in for it, as in
    // ShellBundlePathForResource.
    const char* bundle = ShellGetBundlePath();
    const std::string path = std::string(bundle != nullptr ? bundle : ".") + "/Assets/" + name + ".png";
    return ShellLoadPNGFile(path.c_str(), outImage);
}

bool ShellLoadNibView(const char* name, ShellImage& outImage)
{
    outImage = ShellImage();
    std::string path;
    // Also covers a null or empty name, which the lookup refuses.
    if (!ShellBundlePathForResource(name, "nib", path))
        return false;
    return ShellLoadPNGFile(path.c_str(), outImage);
}
