// "SampleGame.dll": the managed code of the sample data the player plays on
// Linux. One script class, SampleScript (no namespace), which prints a line
// from Awake, Start and Update and from the application messages. Start also
// prints its own text ("this is <object name> (SampleScript)"), a draw of the
// scripts' random numbers seeded with 0 and a rotation of -90 degrees about z
// read back in degrees ("seeded draw 0.41586, rotation (0.0, 0.0, 270.0)"),
// logs the warning "SampleScript: a warning through the script logger"
// through a script logger whose filter drops its plain log, prints the
// frame's touch count ("touches N") and opens the on-screen keyboard on
// "Hero" ("keyboard active True, text Hero"), drives the game's event hub
// ("the event hub delivered SampleStarted (1) to the script", once: it stops
// listening before it sends again), enciphers and deciphers a save text
// ("a save text of 11 characters enciphers to 24 and reads back
// {"level":1}") and prints the game's preferences ("preferences music 0.6,
// sound 0.4, language N, window row 1, full screen True" on a first run),
// starts a half-second value tween of the game's tween engine on its own
// object ("a value tween from 0 to 1 started, 1 running"; its end, "the value
// tween ended at 1 after several updates, 0 running"),
// reads the level file and the data tables of the data ("level file Level1
// has a hero at (-4, 1.5), 2 towers, 1 story teller and a gate to level 2
// needing 1 tower", "tables say level 1 is in group 1 of 12 collectables,
// story 1 has 2 lines, 2 sets, title Quarn, Level 1 of 2"), and counts the
// runs in the player preferences: it prints "SampleScript: runs
// before this one: N" with the preference "SampleRuns" (0 when absent),
// stores N + 1 and saves the preferences (PlayerPrefs), then prints
// "SampleScript: persistent data in <folder>" with the application's
// persistent data folder (Application.persistentDataPath). It prints its
// place in the scene, "SampleScript: <name>'s parent is <parent> with N
// children" (GetComponent<Transform>, the parent and its child count), and
// invokes its Greet ("SampleScript: invoked Greet") on the next pass of
// delayed calls (MonoBehaviour.Invoke). It reads the text asset of the
// data's resources ("SampleScript: text asset says "<text>" (N bytes)", the
// text ending at the asset's zero byte), names the active scene
// ("SampleScript: active scene <name> (<build index>)") and starts a
// coroutine by name that prints "SampleScript: coroutine step 1" at once,
// "step 2" and "coroutine done" in the next two frames. What it does beyond
// that is set by environment variables, so that the player's end-to-end
// tests can drive it:
//   QUARN_SAMPLE_QUIT_AT_FRAME=n  Update asks the application to quit on its
//                                 n-th call (Application.Quit);
//   QUARN_SAMPLE_CANCEL_QUITS=n   OnApplicationQuit cancels the first n
//                                 quits (Application.CancelQuit).
#pragma once

#include <string>

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedCollision.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/Graphics/CanvasGraphic.h"
#include "UI/Graphics/MaskableCanvasGraphic.h"

extern const char* const kSampleGameAssemblyFileName; // "SampleGame.dll"

// A file URL of an absolute path: every byte but the unreserved ones and "/"
// percent-encoded (SampleFetch.cpp).
std::string SampleFileURL(const std::string& path);

// The script's ready event (SampleEvents.cpp).
struct SampleReadyEvent : QuarnEngine::Events::SerializedEventOf<float> {};
QUARN_DECLARE_MANAGED_TYPE(SampleReadyEvent);

struct SampleScript : QuarnEngine::MonoBehaviour
{
    // Serialized: its stored listeners come from the sample data.
    SampleReadyEvent* onReady;

    void Awake();
    void Start();
    void Update();
    void OnApplicationQuit();
    void OnApplicationPause(Bool paused);
    void OnApplicationFocus(Bool focus);
    void Greet();
    // The hero's box meets the valley: said once, the collision taken as any
    // object.
    void OnCollisionEnter2D(ManagedObject* collision);
    // The rain's drops meet the hero's box: said once, the other game object
    // (the rain's) taken as any object.
    void OnParticleCollision(ManagedObject* other);
    // A ray, all hits of the ray and a point query of the 2D world.
    void ShowPhysics2DQueries(QuarnEngine::Rigidbody2D& body);
    // The text asset of the data's resources, the active scene and a
    // coroutine of three steps (SampleAssets.cpp).
    void ShowDataAndStartCountdown();
    System::Collections::IEnumerator* Countdown();
    // The game's event hub, save cipher and preferences (SampleGameCore.cpp).
    void ShowGameCore();
    // Fetches the bundle's "Info.plist" through the engine's web layer over
    // the URL transport (a file URL) and prints its status and length, then
    // starts DownloadBundleInfo (SampleFetch.cpp).
    void ShowBundleFetch();
    // The coroutine that downloads "Info.plist" through a QuarnEngine.WWW
    // and prints isDone, the error and bytes.Length once it is done.
    System::Collections::IEnumerator* DownloadBundleInfo();
    // The coroutine that sends a QuarnWebRequest GET of "Info.plist" into a
    // buffer and yields on its operation (SampleWebRequest.cpp).
    System::Collections::IEnumerator* RequestBundleInfo();
    // At the first update: waits (bounded) for that request's end and prints
    // its response code and the bytes downloaded.
    void TellBundleInfoRequest();
    // A value tween of the game's tween engine and its callbacks
    // (SampleTween.cpp).
    void ShowTween();
    void OnSampleTweenValue(ManagedObject* value);
    void OnSampleTweenDone();
    // Tweens of the other kinds on an object of their own, "TweenTraveller"
    // (SampleTween.cpp): a path move through three points, a punch of its
    // scale and a colour tween of a sprite renderer without a sprite; the
    // path's end prints where each ended.
    void ShowTweenKinds();
    void OnSampleTweenKindsDone();
    // After the value tween's end: the tween engine's screen fade over the scene,
    // from black back to the scene in 0.3 s, and a scale-from of the
    // traveller (SampleTween.cpp); the fade's end prints its alpha and the
    // traveller's scale.
    void StartSampleScreenFade();
    void OnSampleScreenFadeDone();
    // The hero's rig through the skeleton kit (SampleSkeleton.cpp): a
    // "HeroRig" object beside the hero with the skeleton, atlas and page of
    // the Data's resources. It plays "turn" once with "walk" queued and steps
    // 0.5 s at once: "SampleScript: the hero's rig starts turn on track 0",
    // "... completed turn (1) with walk next"; in the next frame's update
    // "... starts walk on track 0" and "... event step (1)" (walk's key at its
    // start). An unknown name raises: "... has no fly: Animation not found:
    // fly". The first update that finds the rig's mesh built prints
    // "... draws 20 vertices in 10 triangles, tint RGBA(1.000, 0.900, 0.900,
    // 1.000)".
    void ShowHeroRig();
    void ReportHeroRigMesh();
    // The game's level file and data tables in the data's resources
    // (SampleGameDocuments.cpp).
    void ShowGameDocuments();
    // The game's save and level state (SampleGameSave.cpp): "SampleScript:
    // the save was new (or read from its file) and resumes in level 101 of
    // group 1", then a save at the script's object as save node 3 read back
    // from the file.
    void ShowGameSave();
    // The game's small behaviours, analytics events and play-session report
    // (SampleGameBehaviours.cpp): an analytics event printed by the sample's
    // sink, a record finished into the play-session log and the debug keys.
    void ShowGameBehaviours();
    // The game's audio (SampleGameAudio.cpp): the sound table's effect
    // loaded for level 1 and played on the sound player's pool, the music
    // and the level loop through GameAudio.
    void ShowGameAudio();
    // The application's log handler, the animator's name hash, the splash
    // screen and the display under the mouse (SampleRuntimeFacades.cpp).
    void ShowRuntimeFacades();
    // Streams "Raw/sample-stream.bundle" of the streaming assets through the
    // shell's URL transport into a bundle load (SampleStream.cpp); the update
    // that finds it detached prints "SampleScript: the streamed bundle came
    // through the URL transport: N bytes fed, detached by the player loop,
    // not cached", once.
    void StartBundleStream();
    void ReportBundleStream();
    // The scene's wind (SampleWind.cpp): the first update whose "Drift"
    // renderer bounds have moved toward the wind zone prints "SampleScript:
    // Drift's particles drift toward the wind zone", once.
    void ReportDrift();
    // The scene's embers (SampleEmbers.cpp): the first update whose "Embers"
    // renderer bounds span their whole flight prints "SampleScript: Embers'
    // bounds hold their whole flight", once.
    void ReportEmbers();
    // The scene's mesh particles (SampleShards.cpp): the first update whose
    // "Shards" renderer bounds reach past the emitter prints "SampleScript:
    // Shards start on the cube's faces", once.
    void ReportShards();
    // The scene's sparks (SampleSparks.cpp): the first update plays
    // "Sparks", which does not play on awake, and sets its rate to a random
    // pick between 24 and 40 a second through its emission module, printing
    // "SampleScript: Sparks playing True" and "SampleScript: Sparks' rate 24
    // to 40 a second" as read back.
    void StartSparks();
    // The scene's cameras through their script calls ("SampleScript: 2
    // cameras: Camera (orthographic size 2, 128x128 pixels, on the screen),
    // OffscreenCamera (...); main camera none") and the camera list's
    // refusals of a short array and of none ("SampleScript: GetAllCameras
    // with a short array raises ArgumentException (...); without one
    // NullReferenceException ((null))").
    // The render events (SampleRenderEvents.cpp): handlers on the camera's
    // three events and the canvases' will-render event; the second
    // will-render event prints "SampleScript: the canvases' will-render
    // event came before the frame's cameras: <camera> pre-cull, <camera>
    // pre-render, <camera> post-render, ..." for the frame between, then
    // the handlers are removed. A UI quad split into streams prints
    // "SampleScript: a UI quad splits into 4 positions (the last at (1.0,
    // 1.0, 0.0)) and 4 indices".
    void ShowRenderEvents();
    // Textures and sprites made at run time (SampleTextures.cpp): a 4 x 4
    // texture's pixels written, applied and read back at two levels, a
    // sprite cut from it with its UVs, the first picture's SpriteB read and
    // tinted and put back, and a blit of the texture into a render texture
    // read back through ReadPixels.
    void ShowTexturesAndSprites();
    // The ready event (SampleEvents.cpp): Start adds a runtime listener and
    // invokes it with 1.5; the data's stored listeners call the four methods
    // below first ("SampleScript: the ready event called OnReadyValue with
    // 1.5", "... OnReadyStored with 0.5", "... OnReadyNamed with from the
    // scene", "... OnReadyObject with Hero"), then "... called its runtime
    // listener with 1.5".
    void ShowReadyEvent();
    // A playable graph through the director's handles (SamplePlayables.cpp):
    // "SampleScript: a generic mixer of 2 inputs at weights 0.25 and 0.75;
    // destroyed, the mixer is valid False, its input valid True until the
    // director's next phase".
    void ShowPlayables();
    // The first picture's hopper through the managed Animator
    // (SampleHopper.cpp): "SampleScript: the hopper's animator plays Hop True
    // of HopController on 1 layer at weight 1; its controller has no Jump or
    // Land to set" (setting them and playing Hop again change nothing).
    void ShowHopper();
    // The touch-gesture kit (SampleGestures.cpp): a touch on the hero through
    // the touch manager reaches its press and tap gestures: "SampleScript: a
    // touch on Hero reached the touch manager (began 1, ended 1) and its
    // gestures: press, then tap".
    void ShowGestures();
    // The level controller and the touch targets (SampleLevel.cpp): the
    // level begun through the world's table, one touch on a touch target on
    // the hero, and a solved event for a non-level object: "SampleScript:
    // the level began with touch input on; a touch on Hero's touch target:
    // pressed, then repeated; the pressed target is Hero; a solved
    // non-level object left 0 solved".
    void ShowLevelController();
    // The mouse messages (SampleMouse.cpp): a SampleMouseScript on the
    // first picture's GUI texture "Inset" and on "Stone", a 1 x 1 box
    // collider made at (-2, -2), under the inset in the on-screen camera's
    // view ("SampleScript: mouse messages go to Inset (colour RGBA(1.000,
    // 1.000, 1.000, 1.000)) and Stone").
    void ShowMouseEvents();
    // The tap marker (SampleTap.cpp), only when the player was started with
    // "-sample-tap": the on-screen camera becomes the main camera and a
    // touch-picking router shows the game's tap marker at a double tap.
    void ShowTapMarker();
    // The game's pointer and diagnostics overlay (SampleCursor.cpp), only
    // when the player was started with "-sample-cursor": the on-screen
    // camera becomes the main camera, the pointer follows the mouse and the
    // overlay shows its two labels.
    void ShowCursorAndOverlay();
    // The water (SampleWater.cpp), only when the player was started with
    // "-sample-water": the on-screen camera turned to the level's water line,
    // waterfall and flock ("SampleWater: the on-screen camera looks at the
    // level's water").
    void ShowWater();
    // The rendering corner (SampleRender.cpp), only when the player was
    // started with "-sample-render": the on-screen camera turned to the
    // scene's corner of rendering features far above the first picture
    // ("SampleRender: the on-screen camera looks at the rendering corner").
    void ShowRenderCorner();
    // The immediate-mode GUI (SampleGUI.cpp), only when the player was
    // started with "-sample-gui": the game's link button and a box with the
    // label "GUI" in the lower-left corner.
    void ShowGUI();
    // "-sample-physics": the crate and its ground into the view's lower
    // band, the crate with a SampleCrateScript (SamplePhysics.cpp).
    void ShowCrate();
    // "-sample-net-server PORT" or "-sample-net-client PORT": the network
    // session over the loopback address (SampleNet.cpp).
    void StartNetSession();
    // The token holder (SampleTokens.cpp): a holder made in code with two
    // tokens from the Data's token prefab, solved at its start; once it has
    // started ReportTokenHolder prints "SampleScript: token holder Holder started
    // solved True with 1 top and 1 listed token(s); the level counts 1 of 1
    // required solved".
    void ShowTokenHolder();
    void ReportTokenHolder();
    // The level cameras, their fitter and the parallax layers
    // (SampleCameras.cpp), over the script's second to fifth updates.
    void ShowLevelCameras(int32_t update);
    // The game flow's screenshot of the on-screen camera "Camera" (its
    // coroutine on this script, 0.2 s after the start), which prints its
    // size and how many of its pixels are magenta (the broken quad) and white
    // ("SampleScript: the screenshot is 128x128 with N magenta pixels (the
    // broken quad) and M white ones (the white quarters of the sprites and
    // the level's items)";
    // SampleScreenshot.cpp).
    void ShowScreenshot();
    void OnReadyValue(float value);
    void OnReadyStored(float value);
    void OnReadyNamed(ManagedString* text);
    void OnReadyObject(QuarnEngine::GameObject* gameObject);
};
QUARN_DECLARE_MANAGED_TYPE(SampleScript);

// The sample's start-up methods, which the Data's start-up method table lists
// for the first scene: BeforeFirstScene prints "SampleStartup: before the
// first scene's objects awake", AfterFirstScene "SampleStartup: after the
// first scene's objects awoke".
struct SampleStartup : ManagedObject
{
    static void BeforeFirstScene();
    static void AfterFirstScene();
};
QUARN_DECLARE_MANAGED_TYPE(SampleStartup);
// Its names as the table stores them.
extern const char* const kSampleStartupClassName;        // "SampleStartup"
extern const char* const kSampleStartupBeforeMethodName; // "BeforeFirstScene"
extern const char* const kSampleStartupAfterMethodName;  // "AfterFirstScene"

// The script as a listener of the game's event hub (SampleGameCore.cpp).
struct EventListenerVTable;
extern const EventListenerVTable kSampleScriptAsListener;

// Makes "SampleGame.dll" loadable by name (once per process), and the game's
// own "Game.dll" and the skeleton kit's "SkeletonKit.dll" it uses.
void RegisterSampleGameAssembly();

// Everything the player registers before it starts: the base library, the
// engine's API, the skeleton and gesture kits, the game's assemblies and this
// one, in the order their types depend on each other, and then the gameplay
// world's services. The player program and the tests that run the player in
// process call this.
void RegisterPlayerAssemblies();
// The coroutine's iterator class (SampleAssets.cpp).
void AddSampleAssetClasses(mr::AssemblyBuilder& assembly);
void AddSampleFetchClasses(mr::AssemblyBuilder& assembly);
void AddSampleWebRequestClasses(mr::AssemblyBuilder& assembly);

// A script that prints the mouse messages its game object receives:
// "SampleMouse: <object> <message>" for a press, click, release, enter and
// leave, and for the first drag after a press and the first hover after an
// enter (SampleMouse.cpp).
struct SampleMouseScript : QuarnEngine::MonoBehaviour
{
    Bool dragging;
    Bool hovering;

    void OnMousePress();
    void OnMouseClick();
    void OnMouseRelease();
    void OnMouseDrag();
    void OnMouseEnter();
    void OnMouseHover();
    void OnMouseLeave();
};
QUARN_DECLARE_MANAGED_TYPE(SampleMouseScript);
void AddSampleMouseClasses(mr::AssemblyBuilder& assembly);

// "-sample-map": the sample's front flow straight into "LevelMenu" with the
// map open (SampleFlow.cpp).
struct MapPanZoom;
struct GameEvent;
namespace System
{
struct EventArgs;
}
extern const char* const kSampleMapOption;  // "sample-map"

// The sample's tap marker (SampleTap.cpp): a router of the game's touch
// picking owned by the script, listening with both filters; "SampleTap:
// touch down at (x, y)" for each accepted touch, "SampleTap: double tap at
// (x, y)" from its double-tap callback, and "SampleTap: the tap marker shows
// at (x, y)" once its frame probe finds the marker the router made.
struct TouchPickRouter;
extern const char* const kSampleTapOption;  // "sample-tap"
struct SampleTapScript : QuarnEngine::MonoBehaviour
{
    TouchPickRouter* router;
    Bool markerSeen;
    Bool markerSettled;

    static void TouchDown(SampleTapScript* self, QuarnEngine::Vector2 point);
    static void DoubleTap(SampleTapScript* self, QuarnEngine::Vector2 point);
    void Update();
    void OnDestroy();
};
QUARN_DECLARE_MANAGED_TYPE(SampleTapScript);
void AddSampleTapClasses(mr::AssemblyBuilder& assembly);

// The "-sample-cursor" run's watcher (SampleCursor.cpp): it shows the
// overlay's labels once the overlay has started, then tells where the
// pointer stands in the first frame the mouse button is held and in the
// first frame after it was let go.
extern const char* const kSampleCursorOption;  // "sample-cursor"
struct SampleCursorScript : QuarnEngine::MonoBehaviour
{
    int32_t updates;
    Bool sawPressed;
    Bool sawReleased;
    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleCursorScript);
void AddSampleCursorClasses(mr::AssemblyBuilder& assembly);

// The "-sample-gui" run's GUI script (SampleGUI.cpp): a box and the label
// "GUI" with the current skin, 8 points in from the lower-left corner;
// "SampleGUI: a box and the label GUI at (x, y, w, h)" on its first repaint.
extern const char* const kSampleGUIOption;  // "sample-gui"
struct SampleGUIScript : QuarnEngine::MonoBehaviour
{
    Bool reported;

    static QuarnEngine::Rect BoxRect();
    void OnGUI();
};
QUARN_DECLARE_MANAGED_TYPE(SampleGUIScript);
void AddSampleGUIClasses(mr::AssemblyBuilder& assembly);

// The falling crate's script (SamplePhysics.cpp): on its first
// "OnCollisionEnter" it prints "SampleScript: the crate hit the ground" with
// the first contact's normal, then what a downward Physics.Raycast from
// above the crate meets, and where the on-screen camera's forward ray meets
// the plane z = 0.
extern const char* const kSamplePhysicsOption;  // "sample-physics"
struct SampleCrateScript : QuarnEngine::MonoBehaviour
{
    Bool landed;

    void OnCollisionEnter(QuarnEngine::Collision* collision);
};
QUARN_DECLARE_MANAGED_TYPE(SampleCrateScript);
void AddSamplePhysicsClasses(mr::AssemblyBuilder& assembly);

// The network session's script on "NetMarker" (SampleNet.cpp): the
// server's and the client's side, told apart by serving.
extern const char* const kSampleNetServerOption;  // "sample-net-server"
extern const char* const kSampleNetClientOption;  // "sample-net-client"
struct SampleNetScript : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Vector3 start;
    QuarnEngine::Vector3 last;
    int32_t steps;
    Bool serving;
    Bool moving;
    Bool hello;
    Bool done;

    void OnServerInitialized(QuarnEngine::NetworkPlayer player);
    void OnPlayerConnected(QuarnEngine::NetworkPlayer player);
    void OnPlayerDisconnected(QuarnEngine::NetworkPlayer player);
    void OnConnectedToServer();
    // Marked RPC: the server's buffered greeting.
    void SampleHello(ManagedString* text, QuarnEngine::NetworkMessageInfo info);
    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleNetScript);
void AddSampleNetClasses(mr::AssemblyBuilder& assembly);

// The script audio filter on the on-screen camera's listener
// (SampleAudioFilter.cpp): added at start, it says once that blocks arrive.
void StartSampleAudioFilter();
void AddSampleAudioFilterClasses(mr::AssemblyBuilder& assembly);
// The level scene's UI element (SampleUiElement.cpp): a script component the
// UI layer's rebuild queue rebuilds. At start it prints whether the level
// scene's event system is current ("SampleUiElement: event system current
// True") and takes its colour through
// the UI's change-detecting assignment, a real change, and queues itself for
// a graphic rebuild; every update assigns the same colour again, which
// changes nothing and queues nothing. Its graphic rebuild prints
// "SampleUiElement: rebuilt in stage 3" in stage 3 of the frame's canvas
// step; leaving, it takes itself out of the queues.
extern const char* const kSampleUiElementClassName;  // "SampleUiElement"
struct SampleUiElement : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Color colour;

    void Start();
    void Update();
    void OnDisable();
    // A real change queues the graphic rebuild.
    void SetColour(QuarnEngine::Color value);
};
QUARN_DECLARE_MANAGED_TYPE(SampleUiElement);
void AddSampleUiElementClasses(mr::AssemblyBuilder& assembly);

// The level scene's HUD (SampleLevelHud.cpp): at start it makes the game's
// HUD canvas with GameHud in code (button A in kSampleHudButtonAColour, 16
// pixels square, centred 36 right of and 52 below the screen's middle;
// button B left of it in kSampleHudButtonBColour, shown only when the
// level's entry offers the second action; the menu with Map, Menu and
// Restart), and at its first update it prints "SampleLevelHud: level <id>,
// button A shown True, button B shown <True|False>".
extern const char* const kSampleLevelHudClassName;  // "SampleLevelHud"
extern const QuarnEngine::Color kSampleHudButtonAColour;  // (0.5, 0, 1)
extern const QuarnEngine::Color kSampleHudButtonBColour;  // (1, 0, 1)
struct GameHud;
namespace QuarnEngine::UI
{
struct Button;
struct Image;
}
// The sample's UI objects (SampleLevelHud.cpp): a new object named so with a
// rect of the size at the anchored position, under the parent (null: none)
// keeping its local place; and a solid image in the colour on an object.
QuarnEngine::GameObject* NewSampleUIObject(const char* name, QuarnEngine::GameObject* parent, QuarnEngine::Vector2 at,
                                           QuarnEngine::Vector2 size);
QuarnEngine::UI::Image* AddSampleUIImage(QuarnEngine::GameObject* object, QuarnEngine::Color colour);
struct SampleLevelHud : QuarnEngine::MonoBehaviour
{
    GameHud* hud;
    QuarnEngine::UI::Button* buttonA;
    QuarnEngine::UI::Button* buttonB;
    Bool told;

    void Start();
    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleLevelHud);
void AddSampleLevelHudClasses(mr::AssemblyBuilder& assembly);

// The sample game's front scenes and the flow log of a "-sample-flow" run
// (SampleFlow.cpp): the scenes "Logo", "Splash", "Title", "LevelMenu" and
// "Settings" each hold one of the five screens, which make their scene's
// objects in code when they wake; the log is made by the sample script's
// first update, which then loads "Logo".
extern const char* const kSampleFlowOption;             // "sample-flow"
extern const char* const kSampleFlowInfoPanelId;        // "Level101Info"
extern const char* const kSampleSplashScreenClassName;  // "SampleSplashScreen"
extern const char* const kSampleTitleScreenClassName;   // "SampleTitleScreen"
extern const char* const kSampleLevelMenuClassName;     // "SampleLevelMenu"
extern const char* const kSampleSettingsScreenClassName;  // "SampleSettingsScreen"
bool SampleFlowRun();
// "-sample-flow" loads "Logo"; "-sample-map" loads "LevelMenu" with the
// map open at once (GameFlow::SetOpenPanelOnArrival). Both start the flow
// log and begin a home's first run as a new game.
void StartSampleFlow();
namespace QuarnEngine
{
struct Sprite;
struct SpriteRenderer;
}  // namespace QuarnEngine
struct LevelMenuScreen;
// A white sprite of 4 x 4 texels, one unit across, and a sprite object
// showing it in a colour at a place and size.
QuarnEngine::Sprite* SampleFlowWhiteSprite();
QuarnEngine::SpriteRenderer* SampleFlowSquare(const char* name, QuarnEngine::Sprite* sprite, QuarnEngine::Color colour,
                                              QuarnEngine::Vector3 at, float side);
struct SampleFlowLog : QuarnEngine::MonoBehaviour
{
    ManagedString* sceneName;
    int32_t sceneFrames;
    Bool listening;
    int32_t sceneHandle;

    void Update();
    void OnDestroy();
};
// "Logo" (SampleFlowSplash.cpp): the game's TitleSplash, which boots the
// game and loads "Splash"; "Splash": the game's SplashLoader, which loads
// "Title".
extern const char* const kSampleLogoSceneName;        // "Logo"
extern const char* const kSampleLogoScreenClassName;  // "SampleLogoScreen"
struct SampleLogoScreen : QuarnEngine::MonoBehaviour
{
    void Awake();
};
struct SampleSplashScreen : QuarnEngine::MonoBehaviour
{
    void Awake();
};
struct SampleTitleScreen : QuarnEngine::MonoBehaviour
{
    void Awake();
};
struct LevelListPanel;
struct SampleLevelMenu : QuarnEngine::MonoBehaviour
{
    LevelMenuScreen* menu;
    Bool labelTold;
    Bool buttonsPlaced;
    // The level list's template (under an inactive holder), the canvas its
    // copies go on, the copy shown and whether its cards' clicks are wired.
    QuarnEngine::GameObject* listTemplate;
    QuarnEngine::Transform* listParent;
    LevelListPanel* list;
    Bool listWired;
    int32_t toldPage;
    Bool listening;

    void Awake();
    void Start();
    void Update();
    void OnDestroy();
    // The map screen's Levels button: a copy of the level list.
    void OpenLevelList();
};
// "Settings": the game's SettingsMenu with its switches, the volume sliders
// of AmbientSoundStarter, the language panel and the reset question; it
// says "Sample flow: settings language <n>, version line <text>" once the
// menu has started, and each switch, slider and language it is given.
struct SettingsMenu;
struct AmbientSoundStarter;
struct SampleSettingsScreen : QuarnEngine::MonoBehaviour
{
    SettingsMenu* menu;
    AmbientSoundStarter* volumes;
    Bool told;

    void Awake();
    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleSettingsScreen);
QUARN_DECLARE_MANAGED_TYPE(SampleFlowLog);
QUARN_DECLARE_MANAGED_TYPE(SampleLogoScreen);
QUARN_DECLARE_MANAGED_TYPE(SampleSplashScreen);
QUARN_DECLARE_MANAGED_TYPE(SampleTitleScreen);
QUARN_DECLARE_MANAGED_TYPE(SampleLevelMenu);
void AddSampleFlowClasses(mr::AssemblyBuilder& assembly);

// The level scene's overlay graphics (SampleOverlay.cpp), maskable graphics
// of the UI layer on the overlay canvas's child "SampleOverlayPanel" and on
// "SampleClippedPanel" under the overlay's rect mask: at start each prints
// whether the level scene's event system is current ("SampleOverlay: event
// system current True") and what it draws ("SampleOverlay:
// SampleOverlayPanel draws a 24 x 24 quad with the material Default UI
// Material"); each draws the graphic base's default quad in its stored
// colour (the panel light blue (0.2, 0.6, 1), with the shadow of offset
// (2, -2) that sits beside it), and prints "SampleOverlay: rebuilt in stage
// 3" after its first geometry rebuild. A click on one (the level run's tap)
// prints "SampleOverlay: PointerClick on SampleOverlayPanel (1)". A graphic
// with a `field` (the panel's: the overlay's input field "SampleField")
// selects it at start, which opens the on-screen keyboard at the field's
// next late update; at the first canvas will-render event that finds the
// field editing it prints "SampleOverlay: field Hero, keyboard active True"
// (the field's text and its keyboard's state).
extern const char* const kSampleOverlayGraphicClassName;  // "SampleOverlayGraphic"
namespace QuarnEngine::UI
{
struct InputField;
}
struct SampleOverlayGraphic : QuarnEngine::UI::MaskableCanvasGraphic
{
    Bool reportedRebuild;
    QuarnEngine::UI::InputField* field;
    // Subscribed to the will-render event until the field is reported.
    QuarnEngine::Canvas::WillRenderCanvases* fieldWatch;
};
QUARN_DECLARE_MANAGED_TYPE(SampleOverlayGraphic);

// Beside the overlay's scroll view "SampleScrollView" (SampleOverlay.cpp): at
// start it scrolls the UI layer's ScrollRect on its object to its bottom
// (vertical normalised position 0) and prints "SampleOverlay: <object>
// scrolled to its bottom, vertical position <read back, two decimals>".
extern const char* const kSampleOverlayScrollerClassName;  // "SampleOverlayScroller"
struct SampleOverlayScroller : QuarnEngine::MonoBehaviour
{
    void Start();
};
QUARN_DECLARE_MANAGED_TYPE(SampleOverlayScroller);

// Beside the overlay's volume slider: in its first update (after the game's
// AmbientSoundStarter has set the slider) it prints "SampleOverlay: the
// music slider stands at <value> of <min> to <max>, five times the music
// volume <stored volume>", then "SampleOverlay: the sound slider stands at
// <value>, five times the sound volume <stored volume>" for the slider
// "SampleSoundSlider" (two decimals each).
extern const char* const kSampleVolumeWatcherClassName;  // "SampleVolumeWatcher"
struct SampleVolumeWatcher : QuarnEngine::MonoBehaviour
{
    Bool reported;
    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleVolumeWatcher);

// Beside the overlay's drop-down "SampleDropdown" (SampleOverlay.cpp): at
// start it listens to the UI layer's Dropdown on its object, printing
// "SampleOverlay: drop-down value <index> (<option text>)" for each value
// event; the first update that finds the drop-down's list shown prints
// "SampleOverlay: list opened with <items> items".
extern const char* const kSampleOverlayDropdownWatcherClassName;  // "SampleOverlayDropdownWatcher"
struct SampleOverlayDropdownWatcher : QuarnEngine::MonoBehaviour
{
    Bool reportedOpen;

    void Start();
    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleOverlayDropdownWatcher);
void AddSampleOverlayClasses(mr::AssemblyBuilder& assembly);

// The sample level's UI button on "level0"'s overlay "SampleHud"
// (SampleUiButton.cpp): Click, which the Button beside it calls through its
// stored click listener, prints "Sample UI: <object> clicked (<clicks so
// far>)" and gives the Image beside it `pressedColour`.
extern const char* const kSampleUiButtonClassName;  // "SampleUiButton"
struct SampleUiButton : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Color pressedColour;
    int32_t clicks;

    void Click();
};
QUARN_DECLARE_MANAGED_TYPE(SampleUiButton);
void AddSampleUiButtonClasses(mr::AssemblyBuilder& assembly);

// The mover among the sample level's items (SampleItemMover.cpp): when it
// starts, a move-by tween of (0.5, 0, 0) over 0.05 s on its object; it
// prints "SampleItemMover: <object> moves from (x, y) by (0.5, 0, 0)".
extern const char* const kSampleItemMoverClassName;  // "SampleItemMover"
struct SampleItemMover : QuarnEngine::MonoBehaviour
{
    void Start();
};
QUARN_DECLARE_MANAGED_TYPE(SampleItemMover);
void AddSampleItemMoverClasses(mr::AssemblyBuilder& assembly);

// The watcher over level 102's enter-button trigger (SampleEnterButton.cpp),
// on the root of the prefab whose child "EnterArea" holds the game's
// EnterButtonTrigger: at its second update (objects the level's builder
// made in one frame may start in the next, after the watcher's first
// update) it prints "SampleEnterButton:
// level <id>'s trigger for "<message key>" is active <True|False>, its
// button active <True|False>" (the trigger deactivates itself at start:
// the save marks no level in this game).
extern const char* const kSampleEnterButtonWatcherClassName;  // "SampleEnterButtonWatcher"
struct SampleEnterButtonWatcher : QuarnEngine::MonoBehaviour
{
    Bool told;
    int32_t updates;

    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleEnterButtonWatcher);
void AddSampleEnterButtonClasses(mr::AssemblyBuilder& assembly);

// The watcher on level 102's tower (the prefab "Levels/LevelTower"): at its
// first update it prints what the level builder wrote onto the level's
// tower, destination and footboard from the level file (their prefabs store
// other values) and whether the tower joined the level's objects.
extern const char* const kSampleLevelElementsWatcherClassName;  // "SampleLevelElementsWatcher"
struct SampleLevelElementsWatcher : QuarnEngine::MonoBehaviour
{
    Bool told;

    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleLevelElementsWatcher);
void AddSampleLevelElementClasses(mr::AssemblyBuilder& assembly);

// The watcher on the sample level's flag prop (SampleItemMover.cpp), beside
// the game's ActorFlag: it receives the flag's ActorFlagChanged and prints
// "SampleFlagWatcher: the actor flag of <object> is set" (or "clear"); any
// other argument is ignored. Its two stored fields, which the prefab's data
// holds (the flag beside it and 3), are reported when it starts:
// "SampleFlagWatcher: <object> keeps its stored fields: the flag beside it
// True, mark 3".
extern const char* const kSampleFlagWatcherClassName;  // "SampleFlagWatcher"
struct SampleFlagWatcher : QuarnEngine::MonoBehaviour
{
    QuarnEngine::MonoBehaviour* flagBeside;
    int32_t mark;

    void Start();
    void ActorFlagChanged(ManagedObject* flag);
};
QUARN_DECLARE_MANAGED_TYPE(SampleFlagWatcher);

// The watcher on the sample level's three hint props (SampleHints.cpp),
// last of its object's scripts, after the game's ActorFlag and the game's
// component its prop shows: when the flag's ActorFlagChanged says set, it
// prints what that component did with it:
// "SampleHintWatcher: the start pose of <object> was told its flag with its
// stored animator: True", "SampleHintWatcher: the blinker of <object> is
// opaque once its flag is set: True" or "SampleHintWatcher: the hint of
// <object> shows its sprite: True and hides its other part: True".
extern const char* const kSampleHintWatcherClassName;  // "SampleHintWatcher"
struct SampleHintWatcher : QuarnEngine::MonoBehaviour
{
    void ActorFlagChanged(ManagedObject* flag);
};
QUARN_DECLARE_MANAGED_TYPE(SampleHintWatcher);

// The watcher on level 102's result screen (SampleHints.cpp), after the
// game's ShowBySaveFlag: each time the screen is enabled it prints which of
// the screen's objects it shows: "SampleResultWatcher: the result screen
// <object> shows object C: True, object A: False".
extern const char* const kSampleResultWatcherClassName;  // "SampleResultWatcher"
struct SampleResultWatcher : QuarnEngine::MonoBehaviour
{
    void OnEnable();
};
QUARN_DECLARE_MANAGED_TYPE(SampleResultWatcher);

// The watcher on level 102's information panel (SampleHints.cpp), beside
// the game's RegisteredFader over the panel's canvas group and the game's
// by-name hub poster SortingOrderOnEvent. 0.1 s after its start it checks
// the gate the hero arrived by; through gate 1 it prints "SampleFaderWatcher:
// the hero arrived through gate 1; <object> waits for its arrival clip to post
// SequenceEventB: True" while the panel's animator still plays "Arrive" and
// the panel is hidden. The clip's event has the poster send event B, which
// shows the panel (hidden, then faded in): at the first alpha above 0 it
// prints "SampleFaderWatcher: event B reached <object>'s fader, which plays
// PanelCue: True" when the panel's animator plays the fader's cue state. It
// follows the group's alpha every frame and prints, once each,
// "SampleFaderWatcher: the panel <object> fades in, alpha between 0 and 1"
// and "SampleFaderWatcher: the panel <object> is shown, alpha 1.00".
extern const char* const kSampleFaderWatcherClassName;  // "SampleFaderWatcher"
inline constexpr int kSampleFaderArrivalGateId = 1;
struct SampleFaderWatcher : QuarnEngine::MonoBehaviour
{
    float lastAlpha;
    int32_t phase;

    void Start();
    void CueArrival();
    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleFaderWatcher);

// The watcher beside level 102's lesson (SampleDirectors.cpp), after the
// game's LevelDirectorC: the first frame the director's first hint shows,
// it prints the director's step once: "SampleDirector: level 102 at step
// 1".
extern const char* const kSampleDirectorWatcherClassName;  // "SampleDirectorWatcher"
struct SampleDirectorWatcher : QuarnEngine::MonoBehaviour
{
    Bool reported;

    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleDirectorWatcher);
// The watcher beside level 102's own registered item, the game's
// RegisteredItem 102 on its lesson (SampleDirectors.cpp): each state change
// the item tells prints "SampleItems: item <id> state <state>".
extern const char* const kSampleItemWatcherClassName;  // "SampleItemWatcher"
struct SampleItemWatcher : QuarnEngine::MonoBehaviour
{
    void RegisteredItemChanged(ManagedObject* item);
};
QUARN_DECLARE_MANAGED_TYPE(SampleItemWatcher);
// Adds the lesson's watchers.
void AddSampleDirectorClasses(mr::AssemblyBuilder& assembly);

// The sample level's props (SampleProps.cpp), once its items have started:
// prints "SampleScript: the spinner prop turns about z" when the game's
// Rotator has turned PropSpinner(Clone), and "SampleScript: the column prop
// stands as <n> tiles under its template" for the tiles the game's
// SpriteColumnTiler made of PropColumn(Clone) (nothing for a prop that is
// not in the scene).
void ReportSampleProps();

// The sample level's hero (SampleLevelHero.cpp), once the level is built:
// the level controller's hero, where the builder put it, is sent one unit
// to the right by a point on the game's hub ("SampleScript: the level's
// hero LevelHero(Clone) stands where the save resumes: True; a point one
// unit to its right on the hub sets it moving: True").
void ShowSampleLevelHero();
// The level's water (SampleWater.cpp), with the props: "SampleScript: the
// water props stand as a line of <n> nodes, a waterfall of <v> vertices and
// a flock of <b> birds" (nothing when one of them is not in the scene).
extern const char* const kSampleWaterOption;  // "sample-water"
extern const char* const kSampleRenderOption;  // "sample-render"
void ReportSampleWater();

// The "-sample-level" run (SampleLevelPlay.cpp), once the level is built:
// the level's hero, its colliders switched on, stands left of the level's
// enter gate on the level's ground;
// the on-screen camera becomes the main camera, the level's camera-bounds
// trigger is switched on, whose camera rig keeps that camera on the hero,
// and the level's screen anchor is put under the camera ("SampleLevel: the
// hero stands at (x, y), 2.5 left of the enter gate, with the camera on
// it"); the run's touch timeline walks it in. SampleLevelRun says whether
// the player was started with the option.
extern const char* const kSampleLevelOption;  // "sample-level"
bool SampleLevelRun();
inline constexpr int32_t kSampleLevelPlayUpdate = 12;
void ShowSampleLevelPlay();
// The flow run's level 101 in the level scene: its hero, colliders on,
// stands 2.5 units left of the enter gate as in the level run, the
// scene's camera "Camera" becomes the main camera with 3.2 units above and below, the level's
// camera-bounds trigger gives it the rig that follows the hero, the
// backdrop's layers follow it and the hero's rig is drawn at the level
// run's size. False when the level lacks its hero, its camera set-up or
// the scene its camera.
bool StageSampleFlowLevel();
// Level 101's walk in the level run (SampleLevelWalk.cpp): a holder whose
// tokens the hero gathers through the game's HUD's button A, and the
// level's hero station, drawn, whose zone boards the hero and whose lift
// carries it up, made on the hero's way to the gate with the painted
// pictures the data lists by path. StageSampleLevelWalk makes them ("SampleLevel: the holder
// WalkHolder, the station ... stand on the hero's walk: True"; false when
// the level lacks its station or the hero its piece); the watcher hears the
// hub's events for HearSampleLevelWalk and steps StepSampleLevelWalk each
// update (the tokens dressed once made, hidden once they reached the hero;
// the ride's steps told: "SampleLevel: the hero rides the station's lift
// up ...").
extern const char* const kSampleWalkHolderSpritePath;     // "Scenery/Holder"
extern const char* const kSampleWalkTokenSpritePath;      // "Scenery/Token"
extern const char* const kSampleWalkLiftSpritePath;       // "Scenery/Lift"
extern const char* const kSampleWalkLiftFrameSpritePath;  // "Scenery/LiftFrame"
extern const char* const kSampleWalkHolderName;           // "WalkHolder"
// Makes the inactive object a trigger zone of the given size that sends
// Engage to the station when the hero comes in (the game's delayed message
// trigger, as a level's zone is wired), then activates it.
void MakeSampleStationZone(QuarnEngine::GameObject* zone, QuarnEngine::Vector2 size, QuarnEngine::GameObject* station);
struct Hero;
bool StageSampleLevelWalk(Hero* hero);
void HearSampleLevelWalk(const std::string& type);
void StepSampleLevelWalk();
// The watcher the run keeps through the level change: once the screen
// anchor is placed, "SampleLevel: the screen anchor <name> stands at (x, y)
// under the camera"; each time the level's hero stops walking,
// "SampleLevel: the hero stopped at x <x> in level <id>, the camera at x
// <x>"; once the current level is another one and it has a hero of its own,
// "SampleLevel: level <id>'s camera followed the hero from x <x> to x <x>,
// at most <d> behind it", "SampleLevel: level <id>'s hero <name> stands at
// (x, y)" and "SampleLevel: the hub carried GateEntered <n> time(s) before
// level <id>" (it listens on the game's hub, as the level controller does).
// The camera is read in the watcher's update, before the rig's late update
// moves it for the frame. Its fields keep what it saw for a host that reads
// them.
struct Hero;
struct SampleLevelWatcher : QuarnEngine::MonoBehaviour
{
    int32_t startLevel;
    Hero* startHero;
    Bool reported;
    Bool heroWalked;
    // How often the start level's hero stopped walking, and where first.
    int32_t stops;
    float firstStopX;
    // GateEntered heard on the hub.
    int32_t gatesEntered;
    // The next level's hero once reported: its level and where it stood.
    int32_t arrivedLevel;
    float arrivedX;
    float arrivedY;
    // The start level's main camera while its rig follows the hero: where
    // it was first seen following and last seen, its x at the first stop,
    // and the largest x distance from the hero.
    Bool cameraFollowing;
    float cameraStartX;
    float cameraLastX;
    float cameraStopX;
    float cameraLargestGap;
    Bool anchorReported;
    // The start level's flock, sent off once the hero comes near it; the
    // hero whose rig was last made the level run's size.
    Bool flockFled;
    Hero* grownHero;
    // The game's tap marker, once made smaller.
    Bool markerShrunk;
    // How far the backdrop's near hills, far hills and clouds have moved
    // along x, last seen while the start level's camera followed its hero.
    float nearShift;
    float farShift;
    float cloudShift;
    // The most of the flock's birds seen flying off at once.
    int32_t birdsFled;
    // The frame (Time.frameCount) the notice of the first stop was posted
    // in, 0 before.
    int32_t noticeFrame;
    // The frame the next level's hero was reported in, and the frames the
    // game's message window was opened and closed in there (0 before).
    int32_t arrivedFrame;
    int32_t messageOpenedFrame;
    int32_t messageClosedFrame;
    // The next level's arrival walk: IntroPanelClosed heard after the level
    // change, and the hero's x 1 s after it (part of the way in).
    int32_t walksClosed;
    float walkInX;

    void Awake();
    void Update();
    void OnDestroy();
    // Opens the game's message window 40 frames after the arrival and
    // closes it (as its close button does) 60 frames later.
    void StepMessageWindow();
};
QUARN_DECLARE_MANAGED_TYPE(SampleLevelWatcher);
void AddSampleLevelPlayClasses(mr::AssemblyBuilder& assembly);

// Level 102's signs in the level run (SampleLevelSigns.cpp), made by the
// watcher once the hero has come in: a gate sign whose canvas group the
// game's ProximityCanvasFade raises with the hero's walk in from gate 1
// (the script has it Follow the hero), a passage (the game's ScreenCaption
// with its own walk-through panel) whose trigger areas show its prompt,
// which refuses the e key while faded and lets the e key walk the hero
// through once shown, a far sign under the game's TaggedTargetFader, and a
// guide panel (the game's TweenedPanel) whose flyer flies to above the
// gate; "SampleSigns: " lines.
struct ProximityCanvasFade;
struct ScreenCaption;
struct TaggedTargetFader;
struct TweenedPanel;
struct SampleLevelSigns : QuarnEngine::MonoBehaviour
{
    ProximityCanvasFade* gateFade;
    ScreenCaption* caption;
    TweenedPanel* guidePanel;
    TaggedTargetFader* farSign;
    QuarnEngine::Transform* guideSpot;
    Bool followed;
    Bool signLatched;
    Bool signHalfTold;
    Bool passageTold;
    Bool flightTold;
    Bool farSignTold;
    // The frames the prompt was shown in, the passage entered in and the
    // flyer launched in (0 before).
    int32_t shownFrame;
    int32_t enteredFrame;
    int32_t launchFrame;

    void Start();
    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleLevelSigns);
void MakeSampleLevelSigns();

// The sample level's gate (SampleLevelGate.cpp), once the level is built:
// the level controller's registered gate as the level file configured it,
// its trigger area off, then on after the game's GatesOpened ("SampleScript:
// the level's gate LevelGate(Clone) is gate 1 to gate 1 of level 102, open:
// True; its area waits for the gates to open: True, and opens with them:
// True"). The hero stands far from it, so nothing enters.
void ShowSampleLevelGate();

// The sample level's hero station (SampleLevelStation.cpp), each update
// until it has reported: once the level is built, its empty lift is sent
// from end A to end B; on arrival "SampleScript: the level's station
// PropStation(Clone) sends its empty lift from end A (state 0) toward end B
// (state 1, its ride behaviour off: True); it arrives there (state 2, its
// ride behaviour on: True, 0.35 above end A)". The station's own arrival
// step follows (its way off hops the lift down, with nobody to let off).
// In the level run, whose hero rides the station, it tells instead how the
// station's boarding shows end A's hint panel ("SampleStation: boarding
// the hero, the station shows its end A hint, busy True") and its ride
// hides it ("SampleStation: the ride hid the hint").
extern const char* const kSampleStationObjectName;  // "PropStation(Clone)"
void ShowSampleLevelStation();

// The sample level's save point (SampleLevelSavePoint.cpp), once its start
// has run: save node 7 as the level file configured it, on while the save
// lacks the node, and the scene's one save marker it made ("SampleScript:
// the level's save point LevelSavePoint(Clone) is node 7, on while the save
// lacks it: True; the scene's save marker: SaveMarker(Clone)").
void ShowSampleLevelSavePoint();
// The "-sample-level" run puts the save point on the hero's way to the
// enter gate (false without one); once the point's own trigger has saved
// there, as the hero walked in, the run says so ("SampleScript: the hero
// reaches save point 7: the save records it: True, the point goes off:
// True, the marker stands at it: True, the hero at its area: True"). A later
// run on the same save finds it off.
bool MoveSampleLevelSavePoint(float x);
void ReportSampleLevelSavePointReached();

// The sample level's show-hide pair (SampleLevelPair.cpp), once its start
// has hidden it: shown, then closed with a listener of the sample's own on
// the game's hub ("SampleScript: the level's pair PropPair(Clone) starts
// hidden (its panel shown: False, its collider on: False); shown, both are
// on: True; closed, it posts PairClosed with itself: True and hides again:
// True"). The listener's class.
extern const char* const kSamplePairObjectName;  // "PropPair(Clone)"
void ShowSampleLevelPair();
void AddSampleLevelPairClasses(mr::AssemblyBuilder& assembly);

// The sample level's storyteller (SampleLevelTeller.cpp), once the level
// has started: its story (the level file's id) shown and advanced with the
// Space command on the game's hub ("SampleScript: the level's storyteller
// PropTeller(Clone) tells story 1 of the level file: 2 lines shown (1
// started, 2 next), ended by the Space command after 2 advances: True").
// The listener's class.
extern const char* const kSampleTellerObjectName;  // "PropTeller(Clone)"
void ShowSampleLevelTeller();
// The level run's sign-in (update 1) and first progress report (the play's
// update), through the game's achievement reporter.
extern const char* const kSampleLevelAchievementId;  // "sample.level101"
void ShowSampleGameCentre(int32_t update);
void AddSampleLevelTellerClasses(mr::AssemblyBuilder& assembly);

// The sample level's hero gathering (SampleHeroGathering.cpp), over the
// script's second to fourth updates: the hero put at a holder made in code
// far off the cameras, its action started and ended on the hub, and what
// its gathering piece took ("SampleScript: the hero's action gathered 2
// token(s) from GatherHolder into its piece HeroPiece; the holder keeps 0").
void ShowSampleHeroGathering(int32_t update);

// The sample level's mechanism (SampleLevelMechanism.cpp), each update until
// it has reported: the game's MechanismMover switched on at start moves up
// by its offset of 0.5; once it stands there "SampleScript: the level's
// mechanism PropMechanism(Clone) switched itself on at start and moved from
// (48.00, 0.00) by its offset to (48.00, 0.50), with 0 objects of its group".
extern const char* const kSampleMechanismObjectName;  // "PropMechanism(Clone)"
void ShowSampleLevelMechanism();

// The level hero's rig (SampleLevelHero.cpp): the animation its skeleton
// form plays ("" without a rig); the gathering reports it on the way and
// once stopped ("SampleScript: the level's hero's rig played walk on its
// way and idle once stopped, through its RigAnimationDriver").
std::string SampleLevelHeroRigAnimation();
// The sample level's effects, splash prop and floating token
// (SampleEffects.cpp), each reported once when it is there.
void ReportSampleEffects();

// The "-sample-world" run (SampleWorldEvents.cpp): the world's own events
// (the drop target's, the hint zone's message, the walk-off exit's signal)
// played on a stage far below the first picture, made on the script's
// kSampleWorldStageUpdate-th update, once the level's own shows are over.
extern const char* const kSampleWorldOption;  // "sample-world"
inline constexpr int32_t kSampleWorldStageUpdate = 13;
bool SampleWorldRun();
void ShowSampleWorld(int32_t update);
struct TriggerToggle;
struct WorldTouchController;
// The hero's handover part the sample's hero lacks beside its own carrier:
// a slot layout of two slots on its piece holding the tokens it gathered.
// False when the hero lacks its carrier or its piece.
bool GiveStageHeroItsCarrier(Hero* hero);
struct SampleWorldWatch : QuarnEngine::MonoBehaviour
{
    int32_t frames;
    int32_t pressFrame;
    WorldTouchController* holder;
    TriggerToggle* exit;
    Bool released;
    Bool exitWasShown;
    Bool exitMet;
    float exitMetX;
    Bool signalled;
    int32_t turnFrame;
    Bool turnReported;
    int32_t handoverFrame;
    int32_t handoverEndFrame;
    Bool handoverDone;
    int32_t formFrame;
    int32_t exitMetFrame;
    int32_t signalFrame;

    void Awake();
    void Update();
    void OnDestroy();
    void OnTimedEnablerToggled(ManagedObject* sender);
};
QUARN_DECLARE_MANAGED_TYPE(SampleWorldWatch);
void AddSampleWorldClasses(mr::AssemblyBuilder& assembly);

// The "-sample-story" run (SampleStoryBubble.cpp): the level's storyteller
// tells its story over frames in the game's text bubble on a stage of its
// own, made at the script's kSampleStoryStageUpdate-th update, once the
// level's own shows are over.
struct StoryTeller;
struct TextBubble;
extern const char* const kSampleStoryOption;  // "sample-story"
inline constexpr int32_t kSampleStoryStageUpdate = 13;
bool SampleStoryRun();
void ShowSampleStory(int32_t update);
// The stage's watch: tells the story and advances it line by line.
struct SampleStoryWatch : QuarnEngine::MonoBehaviour
{
    int32_t frames;
    int32_t tellFrame;
    int32_t openFrames;
    int32_t shownLines;
    StoryTeller* teller;
    TextBubble* bubble;
    Bool ended;
    ManagedString* lastText;
    Bool closed;

    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleStoryWatch);
void AddSampleStoryClasses(mr::AssemblyBuilder& assembly);

// The "-sample-menu" run (SampleMenuPanel.cpp): the game's first-visit menu
// panel over level 101, made at the script's kSampleMenuStageUpdate-th
// update and closed by its own touch timeline ("menu-touches.txt").
struct MenuPanel;
extern const char* const kSampleMenuOption;  // "sample-menu"
inline constexpr int32_t kSampleMenuStageUpdate = 13;
bool SampleMenuRun();
void ShowSampleMenu(int32_t update);
// The panel's watch: a hub listener that tells the show, the panel after the
// first (ignored) tap, ShowHud and InfoPanelClosed.
struct SampleMenuWatch : QuarnEngine::MonoBehaviour
{
    MenuPanel* panel;
    int32_t frames;
    int32_t showFrame;
    Bool hudHidden;
    Bool hudShownAgain;

    void Awake();
    void Update();
    void OnDestroy();
};
QUARN_DECLARE_MANAGED_TYPE(SampleMenuWatch);
void AddSampleMenuClasses(mr::AssemblyBuilder& assembly);

// The "-sample-handover" run (SampleHandover.cpp): level 101 offers its
// second action, so the HUD shows button B, and the bundle's touch timeline
// ("handover-touches.txt") presses and releases it: the hero's handover
// runs on a stage of its own, made at the script's
// kSampleHandoverStageUpdate-th update.
struct SpriteStateSwitcher;
extern const char* const kSampleHandoverOption;  // "sample-handover"
inline constexpr int32_t kSampleHandoverStageUpdate = 13;
bool SampleHandoverRun();
void ShowSampleHandover(int32_t update);
// The stage's watch: a hub listener that tells the handover's start, its
// drop and its end, each on the update after it came.
struct SampleHandoverWatch : QuarnEngine::MonoBehaviour
{
    SampleLevelHud* hud;
    SpriteStateSwitcher* token;
    int32_t startFrame;
    int32_t doneFrame;
    int32_t endFrame;
    Bool startTold;
    Bool doneTold;
    Bool endTold;
    Bool hudTold;

    void Awake();
    void Update();
    void OnDestroy();
};
QUARN_DECLARE_MANAGED_TYPE(SampleHandoverWatch);
void AddSampleHandoverClasses(mr::AssemblyBuilder& assembly);
// The "-sample-station" run (SampleStationRide.cpp): the hero rides level
// 101's hero station, moved to the ground left of it (kSampleStationRideX),
// to end B, where the station's end B hints (HintB, linked in this run only)
// show before the station lets it off, and back once the timeline's tap on
// HintB's board button boards it again ("station-touches.txt": a touch held
// left of the hero from kSampleStationWalkFrame to kSampleStationStopFrame,
// the tap at kSampleStationTapFrame, at pixel kSampleStationTapX,
// kSampleStationTapY from the top left).
struct HeroStation;
struct TutorialHintVariant;
extern const char* const kSampleStationOption;  // "sample-station"
inline constexpr float kSampleStationRideX = 76.4f;
inline constexpr int32_t kSampleStationWalkFrame = 30;
inline constexpr int32_t kSampleStationStopFrame = 60;
inline constexpr int32_t kSampleStationTapFrame = 420;
inline constexpr int32_t kSampleStationTapX = 272;
inline constexpr int32_t kSampleStationTapY = 112;
bool SampleStationRun();
void ShowSampleStationRide(int32_t update);
// The ride's watch: tells each step with its frame.
struct SampleStationWatch : QuarnEngine::MonoBehaviour
{
    HeroStation* station;
    TutorialHintVariant* variant;
    QuarnEngine::Transform* face;
    int32_t boardedFrame;
    int32_t leftAFrame;
    int32_t arrivedFrame;
    int32_t letOffFrame;
    int32_t askedFrame;
    int32_t reboardedFrame;
    int32_t hiddenFrame;
    int32_t leftBFrame;
    int32_t backFrame;

    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleStationWatch);
void AddSampleStationRideClasses(mr::AssemblyBuilder& assembly);
