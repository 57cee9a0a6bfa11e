/*
 * Runs a scene change as two nested coroutines written as hand-made state machines. LoadScene
 * stores the name on the loader and starts a transition routine, whose steps build the overlay,
 * yield a fade routine, start the load, poll for the new scene and yield a second fade. Both
 * routines reach the overlay through the loader's fields rather than holding their own pointers,
 * so clearing those fields is enough to stop a fade from drawing. Drawing goes through a table of
 * interface functions that may be missing, and timing carries on without it. The end of the file
 * registers the types with the managed runtime.
 */
#include "Game/Core/SceneLoader.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/ScriptDebug.h"

const char* const kSceneLoaderObjectName = "SceneLoader";
const char* const kSceneLoaderCanvasName = "SceneFadeCanvas";
const char* const kSceneLoaderImageName = "SceneFadeImage";
// Only the beginning of the message; the transition step appends the scene name and the rest.
const char* const kSceneLoaderTimeoutText = "SceneLoader: the scene ";

namespace
{
struct SceneLoaderStatics
{
    SceneLoader* instance;
};

// Uses the engine's own conversion to bool instead of a pointer test, because a destroyed engine
// object can still have a non-null pointer.
bool LoaderAlive(QuarnEngine::Object* object) { return QuarnEngine::Object::op_Implicit(object).IsTrue(); }

// The result may be null and so may each entry in it, so callers test both before a call.
const GameUiServices* LoaderUi() { return GetGameUiServices(); }

// One fade of the overlay's image, one frame a step.
struct SceneFadeRoutine : mr::Iterator
{
    SceneLoader* loader;
    Bool toBlack;
    float duration;
    float elapsed;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kSceneFadeTable = {{}, &SceneFadeRoutine::Step};

// Advances the fade by one frame. With a duration of 1 second and 0.5 elapsed, t is 0.25, so alpha
// is 0.25 on the way to black and 0.75 on the way back.
Bool SceneFadeRoutine::Step(mr::Iterator* self)
{
    SceneFadeRoutine* fade = static_cast<SceneFadeRoutine*>(self);
    // Tested before time is added, so the step that passes the duration still draws, and the next
    // one ends the routine. The negated comparison also ends it for a NaN duration, and a duration
    // of 0 never reaches the division below.
    if (fade->state < 0 || !(fade->elapsed < fade->duration))
    {
        fade->state = -1;
        fade->current = nullptr;
        return Bool::From(false);
    }
    fade->elapsed += QuarnEngine::Time::get_deltaTime();
    const float ratio = fade->elapsed / fade->duration;
    float t = ratio * ratio;
    // The last frame usually overshoots, for example 1.02 of 1.0 seconds; the clamp turns that
    // into exactly 1 and so into the exact end alpha.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float from = fade->toBlack.IsTrue() ? 0.0f : 1.0f;
    const float to = fade->toBlack.IsTrue() ? 1.0f : 0.0f;
    const float alpha = from + (to - from) * t;
    SceneLoader* loader = fade->loader;
    const GameUiServices* ui = LoaderUi();
    // Checked on every step since the overlay can be destroyed between frames. Elapsed time has
    // already moved on, so the fade ends on time even when nothing is drawn.
    if (LoaderAlive(loader) && LoaderAlive(loader->fadeImage) && ui != nullptr && ui->setImageColor != nullptr)
        ui->setImageColor(loader->fadeImage, QuarnEngine::Color(0.0f, 0.0f, 0.0f, alpha));
    fade->state = 1;
    fade->current = nullptr;
    return Bool::From(true);
}

// The transition: overlay and fade out; load and wait; fade in; ready.
struct SceneTransitionRoutine : mr::Iterator
{
    SceneLoader* loader;
    float fadeOut;
    float fadeIn;
    // Real time at which the load began; written just before the load, and not used when the scene
    // name is empty.
    float loadStarted;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kSceneTransitionTable = {{}, &SceneTransitionRoutine::Step};

// Each value names the point at which the next step resumes. The start must stay 0, because
// LoadScene sets no state on a new routine.
enum : int32_t
{
    kTransitionStart = 0,
    kTransitionFadedOut,
    kTransitionWaiting,
    kTransitionFadedIn,
};

bool SceneIsActive(ManagedString* name)
{
    QuarnEngine::SceneManagement::Scene active = QuarnEngine::SceneManagement::SceneManager::GetActiveScene();
    return mr::StringEquals(active.GetName(), name);
}

// Runs one stage per call and stores the next. Yielding a fade as the current object relies on the
// coroutine scheduler finishing that fade before it steps this routine again.
Bool SceneTransitionRoutine::Step(mr::Iterator* self)
{
    SceneTransitionRoutine* routine = static_cast<SceneTransitionRoutine*>(self);
    SceneLoader* loader = routine->loader;
    auto yield = [routine](int32_t next, ManagedObject* current) {
        routine->state = next;
        routine->current = current;
        return Bool::From(true);
    };
    auto fadeIn = [&]() {
        return yield(kTransitionFadedIn, reinterpret_cast<ManagedObject*>(loader->Fade(Bool::From(false), routine->fadeIn)));
    };
    // Once the pending scene is active, or its time is up, the fade in.
    auto waitForScene = [&]() {
        ManagedString* name = loader->pendingScene;
        // Tested before the timeout, so a scene that becomes active on the very step the time runs
        // out counts as loaded.
        if (SceneIsActive(name))
            return fadeIn();
        // Real time keeps the limit independent of the game's time scale. A load begun at 20.0 is
        // given up on the first step at or after 30.0.
        if (QuarnEngine::Time::get_realtimeSinceStartup() - routine->loadStarted >= kSceneLoaderTimeout)
        {
            const std::string text = std::string(kSceneLoaderTimeoutText) + mr::StringToUtf8(name) + " did not become active within 10 s";
            QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(text.c_str()));
            return fadeIn();
        }
        return yield(kTransitionWaiting, nullptr);
    };
    switch (routine->state)
    {
    case kTransitionStart:
        // Has to come before MakeOverlay, which overwrites both overlay fields and would lose the
        // pointers to an overlay left by an earlier transition.
        loader->DestroyOverlay();
        loader->MakeOverlay();
        return yield(kTransitionFadedOut, reinterpret_cast<ManagedObject*>(loader->Fade(Bool::From(true), routine->fadeOut)));
    case kTransitionFadedOut:
        if (loader->pendingScene == nullptr || loader->pendingScene->length == 0)
            return fadeIn();
        routine->loadStarted = QuarnEngine::Time::get_realtimeSinceStartup();
        QuarnEngine::SceneManagement::SceneManager::LoadSceneAsync(loader->pendingScene,
                                                                  QuarnEngine::SceneManagement::LoadSceneMode::Single);
        // Checks at once in the same step, and goes to the waiting state only if the scene is not
        // active yet.
        return waitForScene();
    case kTransitionWaiting:
        return waitForScene();
    case kTransitionFadedIn:
        // Reached by every path through the fade in, including an empty name and a timeout, so the
        // flow is marked ready in those cases too.
        GameFlow::Settings()->MarkSceneReady();
        loader->DestroyOverlay();
        routine->state = -1;
        routine->current = nullptr;
        return Bool::From(false);
    // A finished routine has state -1 and lands here, so stepping it again does not repeat the
    // ready mark or the cleanup.
    default:
        routine->state = -1;
        routine->current = nullptr;
        return Bool::From(false);
    }
}
}  // namespace

// Tries the cached loader, then a search of the loaded objects, then creates one. The cache is
// tested for life each time because the object behind it may have been destroyed since the last
// call.
SceneLoader* SceneLoader::Instance()
{
    SceneLoaderStatics& statics = mr::StaticsOf<SceneLoader, SceneLoaderStatics>();
    if (LoaderAlive(statics.instance))
        return statics.instance;
    statics.instance = QuarnEngine::Object::FindFirstObjectOfType<SceneLoader>();
    if (LoaderAlive(statics.instance))
        return statics.instance;
    QuarnEngine::GameObject* host = mr::New<QuarnEngine::GameObject>();
    host->Construct(mr::StringFromUtf8(kSceneLoaderObjectName));
    statics.instance = host->AddComponent<SceneLoader>();
    // Without this the single-mode load would destroy the host along with the old scene, and the
    // transition running on it would stop halfway.
    QuarnEngine::Object::DontDestroyOnLoad(host);
    return statics.instance;
}

// Returns immediately; the overlay, fades and load all happen in later steps of the coroutine. A
// null or empty name is accepted.
void SceneLoader::LoadScene(ManagedString* sceneName, float fadeOut, float fadeIn)
{
    pendingScene = sceneName;
    SceneTransitionRoutine* routine = mr::New<SceneTransitionRoutine>();
    routine->loader = this;
    routine->fadeOut = fadeOut;
    routine->fadeIn = fadeIn;
    StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(routine));
}

void SceneLoader::DestroyOverlay()
{
    if (LoaderAlive(overlayCanvas))
        QuarnEngine::Object::Destroy(overlayCanvas);
    // The field holds a component, so its game object is destroyed; destroying the component alone
    // would leave the object behind.
    if (LoaderAlive(fadeImage))
        QuarnEngine::Object::Destroy(fadeImage->get_gameObject());
    // Clearing both fields makes a repeated call harmless and makes a fade still running skip its
    // drawing.
    overlayCanvas = nullptr;
    fadeImage = nullptr;
}

// May stop partway, leaving one or both fields null or dead; the fade step and DestroyOverlay both
// allow for that.
void SceneLoader::MakeOverlay()
{
    const GameUiServices* ui = LoaderUi();
    if (ui == nullptr || ui->makeOverlayCanvas == nullptr)
        return;
    overlayCanvas = ui->makeOverlayCanvas(mr::StringFromUtf8(kSceneLoaderCanvasName), get_transform(), kSceneLoaderSortingOrder);
    if (!LoaderAlive(overlayCanvas) || ui->makeOverlayImage == nullptr)
        return;
    // The screen size is read once here, so the image does not follow a later change of
    // resolution.
    fadeImage = ui->makeOverlayImage(mr::StringFromUtf8(kSceneLoaderImageName), overlayCanvas,
                                     static_cast<float>(QuarnEngine::Screen::get_width()),
                                     static_cast<float>(QuarnEngine::Screen::get_height()));
    // Starts fully transparent so the screen does not flash before the first fade step sets an
    // alpha.
    if (LoaderAlive(fadeImage) && ui->setImageColor != nullptr)
        ui->setImageColor(fadeImage, QuarnEngine::Color(0.0f, 0.0f, 0.0f, 0.0f));
}

// Only prepares the routine; no colour changes until the scheduler steps it.
System::Collections::IEnumerator* SceneLoader::Fade(Bool toBlack, float duration)
{
    SceneFadeRoutine* fade = mr::New<SceneFadeRoutine>();
    fade->loader = this;
    fade->toBlack = toBlack;
    fade->duration = duration;
    fade->elapsed = 0.0f;
    return reinterpret_cast<System::Collections::IEnumerator*>(fade);
}

// --- Registration ---

QUARN_DECLARE_MANAGED_TYPE(SceneFadeRoutine);
QUARN_DEFINE_MANAGED_TYPE(SceneFadeRoutine)
{
    // The registered name differs from the C++ type name, so a lookup by name must use this
    // string.
    builder.Name("", "<FadeOverlay>c__Iterator0").Base<mr::Iterator>().VTable(&kSceneFadeTable);
    builder.Field("loader", &SceneFadeRoutine::loader).Field("toBlack", &SceneFadeRoutine::toBlack);
    builder.Field("duration", &SceneFadeRoutine::duration).Field("elapsed", &SceneFadeRoutine::elapsed);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DECLARE_MANAGED_TYPE(SceneTransitionRoutine);
QUARN_DEFINE_MANAGED_TYPE(SceneTransitionRoutine)
{
    builder.Name("", "<Transition>c__Iterator1").Base<mr::Iterator>().VTable(&kSceneTransitionTable);
    builder.Field("loader", &SceneTransitionRoutine::loader).Field("fadeOut", &SceneTransitionRoutine::fadeOut);
    builder.Field("fadeIn", &SceneTransitionRoutine::fadeIn).Field("loadStarted", &SceneTransitionRoutine::loadStarted);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(SceneLoader)
{
    using namespace gamecore;
    typedef SceneLoader L;
    builder.Name("", "SceneLoader").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("overlayCanvas", &L::overlayCanvas).Field("fadeImage", &L::fadeImage).Field("pendingScene", &L::pendingScene);
    builder.Statics<SceneLoaderStatics>();
    builder.StaticField("instance", &SceneLoaderStatics::instance);
    builder.Method("Instance", &L::Instance, kGamePublic).Method("LoadScene", &L::LoadScene, kGamePublic);
    // MakeOverlay and Fade are left out of the registered methods; the transition calls them
    // directly from C++.
    builder.Method("DestroyOverlay", &L::DestroyOverlay, kGamePublic);
}

// Adds the two routine types along with the loader, since LoadScene and Fade create them through
// the managed runtime.
void AddSceneLoaderClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SceneFadeRoutine>();
    assembly.Add<SceneTransitionRoutine>();
    assembly.Add<SceneLoader>();
}
