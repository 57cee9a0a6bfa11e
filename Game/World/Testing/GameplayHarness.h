// The gameplay test harness: the player started in process without graphics
// on a scene built in code, driven by real frames of the player loop.
//
// Start (once per process, StartGameplayPlayer): the managed runtime with
// every internal call of the scripting API, the base class library, the
// engine's API, its UI layer "QuarnEngine.UI.dll", the kits' "Gestures.dll"
// and "SkeletonKit.dll", "Game.dll"
// and the tests' own assembly
// ("GameWorldTests.dll", its classes added with AddGameplayTestClasses
// before the start); the engine without graphics (every class, module and
// installed service of the player); the global managers a frame reads, made
// in code with their defaults, the tag manager knowing the world's layers
// and tags (Game/World/WorldNames.h) and the screen the shell would report.
// The engine stays up until the process ends.
//
// GameplayWorld (one per test): a fresh scene and clock. Each Frames() step
// is one frame as the shell runs it: the headless host delivers the
// scripted touches of that frame on the game view, the engine's touch step
// makes them the frame's touches, and the player loop runs without
// rendering on a virtual clock that moves 0.02 s a frame (a capture frame
// rate of 50), so each frame runs one fixed step (fixed update, the 2D
// physics step), then update, coroutines and delayed calls in the player
// loop's order. Touch positions are screen pixels, origin at the bottom
// left, as scripts see them. The world's destructor destroys every object
// the test made, then the script assets made while it lived (adding a
// class with no script asset as a component makes one).
//
// Main thread only; included by tests and benchmarks only, with
// GameplayHarnessDefinitions.h included by exactly one file per program.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace Gestures
{
struct TouchManager;
}
namespace QuarnEngine
{
struct BoxCollider2D;
}
class HeadlessHost;
class ShellView;
// The engine's native object, which the harness's users keep pointers to
// (the test doubles' assets and catalogues).
class Object;

namespace gameplaytest
{
extern const char* const kGameplayTestAssemblyName; // "GameWorldTests.dll"

// Adds the test program's own classes to "GameWorldTests.dll"; call before
// StartGameplayPlayer.
void AddGameplayTestClasses(void (*add)(mr::AssemblyBuilder& assembly));

enum
{
    kScreenWidth = 320,
    kScreenHeight = 480,
};

// Empty once the player is up (started on the first call); otherwise why it
// could not start.
const std::string& StartGameplayPlayer();

// The script log since the world was made: errors, warnings, and
// exceptions as "<class>: <message>".
std::vector<std::string>& LoggedErrors();
std::vector<std::string>& LoggedWarnings();
std::vector<std::string>& LoggedExceptions();
// The ordinary (informational) lines of the script log since the world was
// made.
std::vector<std::string>& LoggedInfos();

// The hub events a recorder heard, as "<type>" or "<type>:<data text>".
std::vector<std::string>& HubEvents();

class GameplayWorld
{
public:
    static constexpr double kFrameStep = 0.02;

    GameplayWorld();
    ~GameplayWorld();
    GameplayWorld(const GameplayWorld&) = delete;
    GameplayWorld& operator=(const GameplayWorld&) = delete;

    // Runs frames; frames are numbered from 1 in each world.
    void Frames(int count);
    // Runs frames of another frame rate: each moves the clock, and so the
    // frame time, by 1 / rate seconds; later frames are 0.02 s again.
    void FramesAtRate(int count, int rate);
    int FrameNumber() const { return m_Frame; }

    // The scripted touch timeline: a change of a finger delivered before the
    // frame `frame` (a number of this world; a frame already run is
    // refused). Positions are screen pixels.
    void TouchDown(int frame, int finger, QuarnEngine::Vector2 pixel);
    void TouchMove(int frame, int finger, QuarnEngine::Vector2 pixel);
    void TouchUp(int frame, int finger, QuarnEngine::Vector2 pixel);
    void TouchCancel(int frame, int finger, QuarnEngine::Vector2 pixel);
    // Down before the next frame, up `holdFrames` frames later.
    void Tap(int finger, QuarnEngine::Vector2 pixel, int holdFrames = 3);
    int LiveHostTouches() const;
    // The game view the touches land on (kScreenWidth x kScreenHeight
    // points, one pixel each): other hosts' input may target it too.
    static ShellView* GameView();

    // Random.Range's sequence from the seed.
    void SeedRandom(int32_t seed);

    // --- Scene builders (all objects active, destroyed with the world) ---

    // A camera tagged "MainCamera" at (x, y, -10), orthographic, showing
    // halfHeight world units above and below its centre.
    QuarnEngine::Camera* MakeMainCamera(QuarnEngine::Vector2 centre, float halfHeight);
    QuarnEngine::GameObject* MakeObject(const char* name, QuarnEngine::Vector2 position,
                                        QuarnEngine::GameObject* parent = nullptr);
    // A box collider of the size on the object.
    QuarnEngine::BoxCollider2D* AddBox(QuarnEngine::GameObject* object, QuarnEngine::Vector2 size);
    // An object with a box collider on a world layer and tag, named by their
    // keys in the world's tables (null: the default layer, untagged).
    QuarnEngine::GameObject* MakeBox(const char* name, QuarnEngine::Vector2 position, QuarnEngine::Vector2 size,
                                     const char* layerKey = nullptr, const char* tagKey = nullptr,
                                     QuarnEngine::GameObject* parent = nullptr);
    // An object with the kit's touch manager.
    Gestures::TouchManager* MakeTouchManager();
    // A hub listener that records the events of the types (keys of the
    // world's event table) into HubEvents() until the world goes.
    void RecordHubEvents(std::initializer_list<const char*> typeKeys);
    // Destroys the object at once.
    void DestroyNow(QuarnEngine::Object* object);

    // The screen pixel of a world point through Camera.main.
    QuarnEngine::Vector2 PixelOf(QuarnEngine::Vector2 world) const;
    // The world layer's number (-1 when the key is unknown).
    static int32_t LayerOf(const char* layerKey);

private:
    void Script(int frame, int finger, int32_t phase, QuarnEngine::Vector2 pixel);

    int m_Frame = 0;
    std::unique_ptr<HeadlessHost> m_Host;
    std::vector<int32_t> m_Created;
    // The script assets there were when the world was made.
    std::vector<int32_t> m_ScriptsBefore;
    // GC handles of the hub recorders.
    std::vector<uint32_t> m_Listeners;
};
}  // namespace gameplaytest
