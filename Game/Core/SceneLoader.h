// SceneLoader: the scene change behind a fade. One loader for the run, on a
// game object that survives scene loads (found in the loaded scenes or made
// on first need). A change puts an overlay over everything (a screen-space
// canvas of sorting order 10 holding a screen-sized image, made through the
// game interface's table, GameServices.h), fades the image from transparent
// to black, loads the scene (single) and waits until it is the active scene,
// fades back to transparent, marks the flow ready and removes the overlay.
// The fade's progress is (elapsed / duration) squared on the frames' delta
// time; its last frame writes the end colour exactly; a duration of 0 or less
// leaves the colour as it is. Without the interface's overlay entries the
// change runs the same frames with nothing drawn.
//
// An empty scene name only fades out and in. A scene that is not active 10 s
// of real time after its load began (a name the build does not list) is
// logged as an error; the overlay fades back in over the scene that stayed
// and the flow is marked ready. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

extern const char* const kSceneLoaderObjectName;   // "SceneLoader"
extern const char* const kSceneLoaderCanvasName;   // "SceneFadeCanvas"
extern const char* const kSceneLoaderImageName;    // "SceneFadeImage"
extern const char* const kSceneLoaderTimeoutText;  // "SceneLoader: the scene <name> did not become active within 10 s"
inline constexpr int32_t kSceneLoaderSortingOrder = 10;
inline constexpr float kSceneLoaderTimeout = 10.0f;

struct SceneLoader : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* overlayCanvas;
    QuarnEngine::Component* fadeImage;
    ManagedString* pendingScene;

    static SceneLoader* Instance();
    // Stores the name as the pending scene and starts the transition.
    void LoadScene(ManagedString* sceneName, float fadeOut, float fadeIn);
    // Destroys the overlay's canvas and image objects, each if it exists.
    void DestroyOverlay();

    // The transition's steps, for its coroutine.
    void MakeOverlay();
    System::Collections::IEnumerator* Fade(Bool toBlack, float duration);
};

QUARN_DECLARE_MANAGED_TYPE(SceneLoader);

void AddSceneLoaderClasses(mr::AssemblyBuilder& assembly);
