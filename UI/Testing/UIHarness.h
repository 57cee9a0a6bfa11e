// The UI layer's test harness: the player started in process, as the
// gameplay harness of the game starts it, over the UI layer's assemblies,
// driven by real frames of the player loop on a stepped clock.
//
// Start (once per process, StartUIPlayer): the shell's keyboard functions
// over the keyboard stand-in (Kits/Shell/ShellKeyboard.h); the managed runtime with every
// internal call of the scripting API (the script log's two sinks recorded
// here), the base class library, "QuarnEngine.dll", "QuarnEngine.UI.dll" and
// the tests' own assembly ("ManagedUITests.dll", its classes added with
// AddUITestClasses before the start); the engine without graphics (every
// class, module and installed service of the player, the canvas step of the
// player loop among them); the global managers a frame reads, made in code
// with their defaults (the scripting manager's assembly list is the three
// assemblies), the built-in UI shaders ("UI/Default", "UI/DefaultETC1") in
// the script mapper; the screen the shell would report. StartUIGraphics adds the
// OpenGL ES 3 device on a headless display (Mesa's llvmpipe) and graphics
// start-up, for tests whose frames render. The engine stays up until the
// test program's last test has run, then goes down in the shell's order (in
// a benchmark program: until the process ends).
//
// UIWorld (one per test): a fresh clock and log. Each Frames() step is one
// frame as the shell runs it: the headless host delivers the scripted
// touches of that frame on the game view (then its keyboard actions, after a
// keyboard opened in the frame before is shown), the engine's touch step makes them
// the frame's touches, and the player loop runs (rendering only when the
// world was made to render) on a virtual clock that moves 0.02 s a frame (a
// capture frame rate of 50; FramesAtRate for another). Touch positions are
// screen pixels, origin at the bottom left. The world's destructor destroys
// every object the test made and restores the time scale.
//
// Main thread only; included by tests and benchmarks only, with
// UIHarnessDefinitions.h included by exactly one file per program.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

class HeadlessHost;
struct HeadlessKeyboardStep;

namespace uitest
{
extern const char* const kUITestAssemblyName; // "ManagedUITests.dll"

// Adds the test program's own classes to its assembly (a function added
// twice counts once); call before
// StartUIPlayer.
void AddUITestClasses(void (*add)(mr::AssemblyBuilder& assembly));

enum
{
    kScreenWidth = 320,
    kScreenHeight = 480,
    // The side of the picture a rendering world's frames are probed in, in
    // pixels (UseDisplaySizedScreen).
    kDisplaySize = 64,
    // The side of the headless display's framebuffer: a world's screen
    // covers its lower-left corner, so pictures of up to this size can be
    // probed (UseScreenOfSize).
    kFramebufferSize = 256,
};

// Empty once the player is up (started on the first call); otherwise why it
// could not start.
const std::string& StartUIPlayer();
// Empty once the OpenGL ES device and graphics are up as well; otherwise why
// not (no OpenGL ES context on this machine, ...).
const std::string& StartUIGraphics();

// The script log since the world was made: errors, warnings, ordinary lines,
// and exceptions as "<class>: <message>" with, in the same order, the names
// of their context objects ("" for none).
std::vector<std::string>& LoggedErrors();
std::vector<std::string>& LoggedWarnings();
std::vector<std::string>& LoggedInfos();
std::vector<std::string>& LoggedExceptions();
std::vector<std::string>& LoggedExceptionContexts();
// The names of the errors' context objects, in the order of LoggedErrors.
std::vector<std::string>& LoggedErrorContexts();

class UIWorld
{
public:
    static constexpr double kFrameStep = 0.02;

    // A world whose frames render (true: StartUIGraphics must have
    // succeeded) or not.
    explicit UIWorld(bool render = false);
    ~UIWorld();
    UIWorld(const UIWorld&) = delete;
    UIWorld& operator=(const UIWorld&) = delete;

    // Runs frames; frames are numbered from 1 in each world.
    void Frames(int count);
    // Frames of another frame rate: each moves the clock, and so the frame
    // time, by 1 / rate seconds; later frames are 0.02 s again.
    void FramesAtRate(int count, int rate);
    // Frames in which the clock does not move: their unscaled frame time is
    // 0 (the game time still moves by the capture frame rate's step).
    void FramesOfNoLength(int count);
    int FrameNumber() const { return m_Frame; }
    // The time manager's scale (1 again when the world goes).
    void SetTimeScale(float scale);

    // A scripted touch change delivered before the frame `frame` (a number
    // of this world; a frame already run is refused). Positions are screen
    // pixels.
    void TouchDown(int frame, int finger, QuarnEngine::Vector2 pixel);
    void TouchMove(int frame, int finger, QuarnEngine::Vector2 pixel);
    void TouchUp(int frame, int finger, QuarnEngine::Vector2 pixel);
    // The user's actions on the on-screen keyboard stand-in, each delivered
    // before the frame of its number (of this world), after the touches.
    void ScriptKeyboard(const HeadlessKeyboardStep* steps, size_t count);

    // An active object with a transform, under the parent when given;
    // destroyed with the world.
    QuarnEngine::GameObject* MakeObject(const char* name, QuarnEngine::GameObject* parent = nullptr);
    // An active object with a transform and a camera of the depth.
    QuarnEngine::Camera* MakeCamera(const char* name, float depth);
    // Destroys the object at once.
    void DestroyNow(QuarnEngine::Object* object);
    // Frames of a rendering world draw a screen of kDisplaySize pixels
    // square, until the world goes.
    void UseDisplaySizedScreen();
    // The same for a screen of the size (at most kFramebufferSize a side).
    void UseScreenOfSize(int width, int height);
    // A pixel of the picture of the frame presented last (image coordinates,
    // origin at the top left of the screen's picture: the screen's lower-left
    // kDisplaySize square unless UseScreenOfSize chose another) as r, g, b,
    // a; false before any frame was presented or outside the picture.
    bool FramePixel(int x, int y, uint8_t outRgba[4]) const;
    // The tag manager's sorting layers, in this order (name, unique ID); one
    // of them should be "Default" with ID 0. The world's end puts back the
    // default list.
    void SetSortingLayers(const std::vector<std::pair<std::string, uint32_t>>& layers);

private:
    void Script(int frame, int finger, int32_t phase, QuarnEngine::Vector2 pixel);
    void RunFrame(double step);

    bool m_Render;
    bool m_SortingLayersSet = false;
    bool m_DisplaySizedScreen = false;
    int m_PictureWidth = kDisplaySize;
    int m_PictureHeight = kDisplaySize;
    int m_Frame = 0;
    std::unique_ptr<HeadlessHost> m_Host;
    std::vector<int32_t> m_Created;
};
}  // namespace uitest
