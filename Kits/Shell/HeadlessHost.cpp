/*
 * Keeps one process-wide current host, forwards frames and launch views to it, and implements a
 * host that stores the last frame in memory, can write frames as PNG files and replays scripted
 * input. Constructing a HeadlessHost makes it current and connects a screen; destroying it undoes
 * both. The Script methods append steps, and the Deliver methods later play those whose frame
 * number equals the one passed in. Pixels are RGBA, four bytes each, top row first.
 */
#include "Kits/Shell/HeadlessHost.h"

#include "Kits/Shell/ShellKeyboard.h"
#include "Kits/Shell/ShellScreen.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
ShellHost* s_Host = nullptr;
}

// Hands back the host it replaces so that the caller can restore it later; ownership does not
// change hands.
ShellHost* SetShellHost(ShellHost* host)
{
    ShellHost* previous = s_Host;
    s_Host = host;
    return previous;
}

ShellHost* GetShellHost() { return s_Host; }

// With no current host the frame is dropped silently.
void ShellHostPresentFrame(void* user, const uint8_t* rgbaTopDown, int width, int height)
{
    if (s_Host != nullptr)
        s_Host->PresentFrame(rgbaTopDown, width, height);
}

void ShellHostShowLaunchView(const uint8_t* rgbaTopDown, int width, int height)
{
    if (s_Host != nullptr)
        s_Host->ShowLaunchView(rgbaTopDown, width, height);
}

bool ShellHostShowsLaunchView() { return s_Host != nullptr && s_Host->ShowsLaunchView(); }

bool ShellWriteFramePNG(const char* path, const uint8_t* rgbaTopDown, int width, int height, std::string* outError)
{
    std::string error;
    if (path == nullptr || path[0] == '\0' || rgbaTopDown == nullptr || width <= 0 || height <= 0)
        error = "no path or no pixels";
    // The frame goes to a file of its own in the same folder and takes the
    // final name only once it is whole, so a reader (or another writer of
    // the same name) never sees a part of it.
    std::string temporary = error.empty() ? std::string(path) + ".XXXXXX" : std::string();
    // mkstemp replaces the six X characters in the string itself, so temporary holds the real name
    // from here on for the rename and the unlink.
    int fd = error.empty() ? mkstemp(temporary.data()) : -1;
    if (error.empty() && fd < 0)
        error = std::strerror(errno);
    FILE* file = nullptr;
    if (fd >= 0)
    {
        // mkstemp creates the file readable by its owner alone; the mode is widened so that other
        // users can read the finished picture.
        fchmod(fd, 0644);
        file = fdopen(fd, "wb");
        if (file == nullptr)
        {
            error = std::strerror(errno);
            close(fd);
        }
    }
    if (file != nullptr)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_RGBA;
        // The stride of width * 4 is positive, which tells libpng that the first row in memory is
        // the top one.
        if (png_image_write_to_stdio(&image, file, 0, rgbaTopDown, width * 4, nullptr) == 0)
            error = image.message;
        png_image_free(&image);
        // Buffered bytes may fail to reach the disk only at the flush or the close, so both are
        // checked before the rename. The first error is the one kept.
        if (std::fflush(file) != 0 && error.empty())
            error = std::strerror(errno);
        if (std::fclose(file) != 0 && error.empty())
            error = std::strerror(errno);
        if (error.empty() && std::rename(temporary.c_str(), path) != 0)
            error = std::strerror(errno);
        if (!error.empty())
            unlink(temporary.c_str());
    }
    if (error.empty())
        return true;
    // A caller that takes the reason reports the failure itself.
    if (outError != nullptr)
        *outError = error;
    else
        LogFormat(kLogModeError, 0, "Headless host: could not write the frame to %s (%s)",
                  path != nullptr ? path : "", error.c_str());
    return false;
}

// Registering in the initializer list saves the host that was current before, so hosts can nest.
// They must then be destroyed in reverse order of construction, since each destructor puts its own
// saved host back unconditionally.
HeadlessHost::HeadlessHost(const HeadlessHostConfig& config)
    : m_Screen(nullptr), m_Previous(SetShellHost(this)), m_TouchView(nullptr), m_TouchScript(kMemDefault), m_Controllers(),
      m_ControllerCount(0), m_ControllerClassInstalled(false), m_PreviousControllerClass(nullptr),
      m_ControllerScript(kMemDefault), m_KeyboardScript(kMemDefault), m_Frame(kMemDefault), m_Width(0), m_Height(0),
      m_PresentCount(0)
{
    ShellScreenDesc desc;
    desc.boundsWidth = config.screenWidth;
    desc.boundsHeight = config.screenHeight;
    desc.scale = config.scale;
    desc.nativeScale = config.scale;
    m_Screen = ShellConnectScreen(desc);
    ShellGetKeyboard().SetViewSize(config.screenWidth, config.screenHeight);
}

HeadlessHost::~HeadlessHost()
{
    if (m_ControllerClassInstalled)
        ShellSetGameControllerClass(m_PreviousControllerClass);
    for (ShellGameController* controller : m_Controllers)
        delete controller;
    ShellDisconnectScreen(m_Screen);
    SetShellHost(m_Previous);
}

// A frame without pixels or with an empty size is ignored and not counted. Others are copied, so
// PixelAt and WriteLastFrame can read them after the call. The count goes up before the file name
// is built, so numbering starts at 1: with "out_%d.png" the third frame goes to "out_3.png". A
// path without the directive is overwritten by each frame.
void HeadlessHost::PresentFrame(const uint8_t* rgbaTopDown, int width, int height)
{
    if (rgbaTopDown == nullptr || width <= 0 || height <= 0)
        return;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    m_Frame.resize_uninitialized(bytes);
    std::memcpy(m_Frame.data(), rgbaTopDown, bytes);
    m_Width = width;
    m_Height = height;
    ++m_PresentCount;
    if (m_OutputPath.empty())
        return;
    if (m_OutputPath.find("%d") != std::string::npos)
    {
        // Only the one directive is given to the formatter.
        char path[4096];
        const size_t at = m_OutputPath.find("%d");
        std::snprintf(path, sizeof(path), "%s%d%s", m_OutputPath.substr(0, at).c_str(), m_PresentCount,
                      m_OutputPath.substr(at + 2).c_str());
        ShellWriteFramePNG(path, m_Frame.data(), width, height);
    }
    else
    {
        ShellWriteFramePNG(m_OutputPath.c_str(), m_Frame.data(), width, height);
    }
}

bool HeadlessHost::WriteLastFrame(const char* path) const
{
    if (m_PresentCount == 0)
        return false;
    return ShellWriteFramePNG(path, m_Frame.data(), m_Width, m_Height);
}

// Before the first frame both sizes are 0, so every position gives null. In a frame 4 pixels wide,
// x 1 and y 2 lie at byte (2 * 4 + 1) * 4 = 36. The pointer must not be kept across PresentFrame,
// which resizes the buffer.
const uint8_t* HeadlessHost::PixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return nullptr;
    return m_Frame.data() + (static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x)) * 4;
}

// Steps add to the script, but the view replaces the earlier one, also for steps already queued.
void HeadlessHost::ScriptTouches(ShellView* view, const HeadlessTouchStep* steps, size_t count)
{
    m_TouchView = view;
    for (size_t i = 0; i < count; ++i)
        m_TouchScript.push_back(steps[i]);
}

int HeadlessHost::DeliverTouchesForFrame(int frame)
{
    int delivered = 0;
    for (const HeadlessTouchStep& step : m_TouchScript)
    {
        if (step.frame == frame && m_Touches.Apply(m_TouchView, step.change))
            ++delivered;
    }
    return delivered;
}

void HeadlessHost::ScriptControllers(const HeadlessControllerStep* steps, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const int index = steps[i].controller;
        if (index < 0 || index >= kMaxScriptedControllers)
            continue;
        m_ControllerScript.push_back(steps[i]);
        // Controllers are created without gaps, so a first step for index 2 makes 0, 1 and 2.
        // Every index kept in the script therefore has an object when it is delivered.
        while (m_ControllerCount <= index)
            m_Controllers[m_ControllerCount++] = new ShellGameController();
    }
    // Installed once only; a second call would otherwise save this host as its own predecessor.
    if (!m_ControllerClassInstalled)
    {
        m_PreviousControllerClass = ShellSetGameControllerClass(this);
        m_ControllerClassInstalled = true;
    }
}

int HeadlessHost::DeliverControllersForFrame(int frame)
{
    int delivered = 0;
    for (const HeadlessControllerStep& step : m_ControllerScript)
    {
        if (step.frame != frame)
            continue;
        ShellGameController* controller = m_Controllers[step.controller];
        // The whole pad state is replaced before the pause press, so whatever reacts to the press
        // finds the new state.
        controller->gamepad = step.gamepad;
        if (step.pressPause)
            controller->PressPause();
        ++delivered;
    }
    return delivered;
}

ShellGameController* HeadlessHost::GetController(int index) const
{
    return index >= 0 && index < m_ControllerCount ? m_Controllers[index] : nullptr;
}

void HeadlessHost::ScriptKeyboard(const HeadlessKeyboardStep* steps, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        m_KeyboardScript.push_back(KeyboardStep{steps[i].frame, steps[i].action, steps[i].text != nullptr ? steps[i].text : "",
                                                steps[i].keyboardFrame});
}

// Counts only the steps the keyboard took. Steps stay in the script, so asking for the same frame
// again replays them.
int HeadlessHost::DeliverKeyboardForFrame(int frame)
{
    ShellKeyboard& keyboard = ShellGetKeyboard();
    int delivered = 0;
    for (const KeyboardStep& step : m_KeyboardScript)
    {
        if (step.frame != frame)
            continue;
        bool taken = false;
        switch (step.action)
        {
        case kHeadlessKeyboardType: taken = keyboard.Type(step.text.c_str()); break;
        case kHeadlessKeyboardDeleteBackward: taken = keyboard.DeleteBackward(); break;
        case kHeadlessKeyboardDone: taken = keyboard.PressDone(); break;
        case kHeadlessKeyboardCancel: taken = keyboard.PressCancel(); break;
        case kHeadlessKeyboardSystemHide: taken = keyboard.SystemHide(); break;
        case kHeadlessKeyboardPaste: taken = keyboard.Paste(step.text.c_str()); break;
        case kHeadlessKeyboardChangeFrame:
            // The frame change is passed on, and counted, only while the keyboard is active.
            taken = keyboard.IsActive();
            if (taken)
                keyboard.KeyboardDidChangeFrame(step.keyboardFrame);
            break;
        }
        if (taken)
            ++delivered;
    }
    return delivered;
}

int HeadlessHost::DeliverInputForFrame(int frame)
{
    // Separate statements fix the order as touches, controllers, keyboard; within a single sum the
    // order of the calls would be unspecified.
    const int touches = DeliverTouchesForFrame(frame);
    const int controllers = DeliverControllersForFrame(frame);
    return touches + controllers + DeliverKeyboardForFrame(frame);
}
