/*
 * Holds the game's session-wide flow: start-up loading, scene changes with their fades,
 * screenshots, sound and notice helpers, and lookups of colliders and heroes by layer. Shared
 * flags and objects live in one statics block, while the fade durations and the ready flag sit in
 * a single instance made on first use. Work that belongs to other parts of the game goes through
 * function pointers and service tables, which are checked for null, so a missing one skips that
 * step. Start-up loads the tables before the save and the preferences, and restores the level
 * state after those. The registration at the end describes these types to the managed runtime by
 * name.
 */
#include "Game/Core/GameFlow.h"

#include <charconv>
#include <string>

#include "Game/Core/DataTables.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Localization.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/SaveManager.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/SceneLoader.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/ScriptDebug.h"

// These texts are lookup keys, matched against resources, scenes and layers at run time, so a
// changed spelling here must be matched there. The audio prefix is joined to a bare name, giving
// "Audio/Title" for the title track.
const char* const kGameTitleTrackName = "Title";
const char* const kGameLevelNamePrefix = "Level";
const char* const kGameSoundTableName = "SoundEffects";
const char* const kGameAudioPrefix = "Audio/";
// Starts with a space because it is appended directly to the clip's name.
const char* const kGameMissingClipText = " is not an audio clip of the game's resources";
const char* const kGameLevelSceneName = "LevelScene";
const char* const kGameNoticePrefab = "MessagePopup";
const char* const kGameUiSoundName = "ButtonClick";
const char* const kGameColliderLayerName = "TravelBlock";
const char* const kGameZoneLayerName = "Ceiling";
const char* const kGameHeroLayerName = "Hero";

namespace
{
// A whole decimal integer (an optional sign, digits); 0 for anything else.
int32_t FlowSizePart(const std::string& part)
{
    int32_t value = 0;
    const char* first = part.data();
    const char* last = part.data() + part.size();
    // from_chars accepts a minus sign but not a plus sign, so the plus is stepped over first.
    if (first != last && *first == '+')
        ++first;
    const std::from_chars_result result = std::from_chars(first, last, value);
    // The end pointer must be reached, so "12px" gives 0 and not 12. A number that does not fit 32
    // bits gives 0 as well.
    if (first == last || result.ec != std::errc() || result.ptr != last)
        return 0;
    return value;
}

// The texture format of 24-bit RGB.
const int32_t kFlowRGB24 = 3;

// Storage for the class's static fields, reached through FlowStatics and described to the runtime
// in the registration of GameFlow. Null in instance or titleMusic means that the object has not
// been made or loaded yet.
struct GameFlowStatics
{
    GameFlow* instance;
    Bool useTouchGestures;
    Bool openPanelOnArrival;
    Bool ratingPromptPending;
    QuarnEngine::Texture2D* lastScreenshot;
    Bool startingUp;
    QuarnEngine::AudioClip* titleMusic;
};

// Sets the flags' starting values: touch gestures, the rating prompt and the starting-up state
// begin as true, and opening a panel on arrival begins as false. The object references are not
// touched here.
void GameFlowStaticConstructor()
{
    GameFlowStatics& statics = mr::StaticsOf<GameFlow, GameFlowStatics>();
    statics.useTouchGestures = Bool::From(true);
    statics.openPanelOnArrival = Bool::From(false);
    statics.ratingPromptPending = Bool::From(true);
    statics.startingUp = Bool::From(true);
}

GameFlowStatics& FlowStatics() { return mr::StaticsOf<GameFlow, GameFlowStatics>(); }

// Asks the engine's own conversion to bool instead of comparing the pointer with null. Engine
// objects that may be gone are tested with this before they are used.
bool FlowAlive(QuarnEngine::Object* object) { return QuarnEngine::Object::op_Implicit(object).IsTrue(); }

// The screenshot coroutine: the delay, the end of the frame, the render and
// read-back, the callback, one more frame.
struct ScreenshotRoutine : mr::Iterator
{
    // May be no longer alive by the time the picture is taken; RenderScreenshot then turns to the
    // main camera.
    QuarnEngine::Camera* camera;
    // Optional; with null the picture is only stored.
    ScreenshotCallback* done;
    static Bool Step(mr::Iterator* self);
};
// Puts Step into the MoveNext slot. The registration of the routine hands this table to the
// runtime, so each resume of the coroutine arrives in Step.
const mr::IteratorVTable kScreenshotTable = {{}, &ScreenshotRoutine::Step};

// Renders one extra frame of the camera into a temporary texture of the screen's size and reads
// the pixels back into a new texture, which is returned. The camera's target and the active render
// texture are both set to null afterwards, not to what they were before.
QuarnEngine::Texture2D* RenderScreenshot(QuarnEngine::Camera* camera)
{
    using namespace QuarnEngine;
    const float width = static_cast<float>(Screen::get_width());
    const float height = static_cast<float>(Screen::get_height());
    const Rect area(0.0f, 0.0f, width, height);
    RenderTexture* target = quarnapi::NewRenderTexture(static_cast<int32_t>(area.m_Width), static_cast<int32_t>(area.m_Height), 0);
    // The coroutine waits before it renders, so the camera is tested now and not when the capture
    // was requested.
    if (!FlowAlive(camera))
        camera = Camera::get_main();
    Texture2D* shot = quarnapi::NewTexture2D(static_cast<int32_t>(area.m_Width), static_cast<int32_t>(area.m_Height), kFlowRGB24,
                                             Bool::From(false));
    // The main camera can be missing too. In that case nothing is rendered, but a texture is still
    // made and returned.
    if (FlowAlive(camera))
    {
        camera->set_targetTexture(target);
        camera->Render();
    }
    // ReadPixels takes its pixels from the active render texture, so the target has to be made
    // active before the read.
    RenderTexture::set_active(target);
    shot->ReadPixels(area, 0, 0);
    shot->Apply();
    // The camera and the active slot let go of the target before it is destroyed; otherwise they
    // would still refer to a destroyed texture.
    if (FlowAlive(camera))
        camera->set_targetTexture(nullptr);
    RenderTexture::set_active(nullptr);
    Object::Destroy(target);
    return shot;
}

// Each call does one stage and leaves in current what the coroutine waits for next. The calls run
// through states 0, 1 and 2, returning true three times, and the fourth call returns false.
Bool ScreenshotRoutine::Step(mr::Iterator* self)
{
    ScreenshotRoutine* routine = static_cast<ScreenshotRoutine*>(self);
    switch (routine->state)
    {
    case 0:
        routine->current = quarnapi::NewWaitForSeconds(kGameScreenshotDelay);
        routine->state = 1;
        return Bool::From(true);
    case 1:
        routine->current = mr::New<QuarnEngine::WaitForEndOfFrame>();
        routine->state = 2;
        return Bool::From(true);
    case 2:
        // Stored before the callback runs, so the callback can fetch the new picture through
        // GetLastScreenshot.
        FlowStatics().lastScreenshot = RenderScreenshot(routine->camera);
        if (routine->done != nullptr)
            routine->done->Invoke();
        routine->current = nullptr;
        routine->state = 3;
        return Bool::From(true);
    // Takes both state 3 and the finished state -1, so further calls after the end keep returning
    // false and do not take another picture.
    default:
        routine->state = -1;
        routine->current = nullptr;
        return Bool::From(false);
    }
}

// Waits until the active scene carries the name.
struct WaitForSceneRoutine : mr::Iterator
{
    ManagedString* sceneName;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kWaitForSceneTable = {{}, &WaitForSceneRoutine::Step};

// Compares the names on every step, the first included, so there is no wait if the scene is
// already active. There is no time limit: with a name that never becomes active the routine goes
// on yielding.
Bool WaitForSceneRoutine::Step(mr::Iterator* self)
{
    WaitForSceneRoutine* routine = static_cast<WaitForSceneRoutine*>(self);
    // Once finished, the routine stays finished even if another scene becomes active later.
    if (routine->state < 0)
        return Bool::From(false);
    QuarnEngine::SceneManagement::Scene active = QuarnEngine::SceneManagement::SceneManager::GetActiveScene();
    if (mr::StringEquals(active.GetName(), routine->sceneName))
    {
        routine->state = -1;
        routine->current = nullptr;
        return Bool::From(false);
    }
    routine->state = 1;
    routine->current = nullptr;
    return Bool::From(true);
}

QuarnEngine::Vector2 FlowPoint(float x, float y) { return QuarnEngine::Vector2(x, y); }
}  // namespace

// Makes the shared instance on the first call, ready and with the default fades, and returns the
// same one afterwards. LoadScene clears the ready flag on this instance.
GameFlow* GameFlow::Settings()
{
    GameFlowStatics& statics = FlowStatics();
    if (statics.instance == nullptr)
    {
        GameFlow* flow = mr::New<GameFlow>();
        flow->ready = Bool::From(true);
        flow->fadeIn = kGameDefaultFadeIn;
        flow->fadeOut = kGameDefaultFadeOut;
        statics.instance = flow;
    }
    return statics.instance;
}

// Each duration is taken only if it is above zero, so a caller can change one and keep the other:
// (0, 2) leaves the fade-out alone and sets the fade-in to 2 seconds. Note that the fade-out comes
// first.
void GameFlow::SetTransitionDurations(float fadeOutSeconds, float fadeInSeconds)
{
    if (fadeOutSeconds > 0.0f)
        fadeOut = fadeOutSeconds;
    if (fadeInSeconds > 0.0f)
        fadeIn = fadeInSeconds;
}

// LoadMainScene calls this after handing the durations over, so custom values last for one load of
// the main scene.
void GameFlow::ResetTransitionDurations()
{
    fadeIn = kGameDefaultFadeIn;
    fadeOut = kGameDefaultFadeOut;
}

Bool GameFlow::GetUseTouchGestures() { return FlowStatics().useTouchGestures; }
Bool GameFlow::GetOpenPanelOnArrival() { return FlowStatics().openPanelOnArrival; }
void GameFlow::SetOpenPanelOnArrival(Bool value) { FlowStatics().openPanelOnArrival = value; }
Bool GameFlow::GetRatingPromptPending() { return FlowStatics().ratingPromptPending; }
Bool GameFlow::GetStartingUp() { return FlowStatics().startingUp; }
void GameFlow::SetStartingUp(Bool value) { FlowStatics().startingUp = value; }

namespace
{
void (*s_GameMusicPreloader)(ManagedString* name) = nullptr;
}

// Keeps one function only: a later call replaces the earlier one, and null switches the preloading
// off.
void SetGameMusicPreloader(void (*preload)(ManagedString* name)) { s_GameMusicPreloader = preload; }

// The hook runs on each call and gets the bare track name, while the clip itself is loaded under
// the audio prefix and kept. If the load gave null, the next call tries again.
void GameFlow::PreloadTitleMusic()
{
    if (s_GameMusicPreloader != nullptr)
        s_GameMusicPreloader(mr::StringFromUtf8(kGameTitleTrackName));
    if (FlowStatics().titleMusic != nullptr)
        return;
    FlowStatics().titleMusic = QuarnEngine::Resources::Load<QuarnEngine::AudioClip>(
        mr::StringFromUtf8((std::string(kGameAudioPrefix) + kGameTitleTrackName).c_str()));
}

QuarnEngine::AudioClip* GameFlow::GetTitleMusic() { return FlowStatics().titleMusic; }
void GameFlow::SetRatingPromptPending(Bool value) { FlowStatics().ratingPromptPending = value; }
QuarnEngine::Texture2D* GameFlow::GetLastScreenshot() { return FlowStatics().lastScreenshot; }

void GameFlow::LoadTables()
{
    Localization::Load();
    LevelInfoTable::Load();
    GroupedTable::Load();
    StoryTable::Load();
}

// The order matters to a maintainer adding steps: tables first, then the save and the preferences,
// and RestoreFromSave only after SaveManager has loaded.
void GameFlow::Bootstrap()
{
    LoadTables();
    SaveManager::Instance()->Load();
    Preferences::Instance()->Load();
    LevelStateManager::Instance()->RestoreFromSave();
    const GameVisualServices* visuals = GetGameVisualServices();
    // Both the service table and the single entry may be absent; hiding the effects is then
    // skipped and start-up goes on.
    if (visuals != nullptr && visuals->setEffectsVisible != nullptr)
        visuals->setEffectsVisible(false);
    QuarnEngine::Application::set_targetFrameRate(kGameFrameRate);
}

namespace
{
void (*s_GameUiSoundPlayer)(ManagedString* name) = nullptr;
}

void SetGameUiSoundPlayer(void (*play)(ManagedString* name)) { s_GameUiSoundPlayer = play; }
void (*GetGameUiSoundPlayer())(ManagedString* name) { return s_GameUiSoundPlayer; }

// Without a registered player this does nothing, so callers need no check of their own.
void GameFlow::PlayUiSound()
{
    if (s_GameUiSoundPlayer != nullptr)
        s_GameUiSoundPlayer(mr::StringFromUtf8(kGameUiSoundName));
}

void GameFlow::SetSleepAllowed(Bool allowed)
{
    const int32_t timeout = allowed.IsTrue() ? kGameSleepSystem : kGameSleepNever;
    // The setting is written only when it differs from the current one, so repeated calls cost
    // just a read.
    if (QuarnEngine::Screen::get_sleepTimeout() != timeout)
        QuarnEngine::Screen::set_sleepTimeout(timeout);
}

// Only prepares the routine. The delay, the rendering and the callback happen as the returned
// enumerator is stepped, so the caller has to run it as a coroutine.
System::Collections::IEnumerator* GameFlow::CaptureScreenshot(QuarnEngine::Camera* camera, ScreenshotCallback* done)
{
    ScreenshotRoutine* routine = mr::New<ScreenshotRoutine>();
    routine->camera = camera;
    routine->done = done;
    // The cast changes the pointer's type and not the object; stepping reaches the routine through
    // its registered MoveNext.
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

System::Collections::IEnumerator* GameFlow::WaitForScene(ManagedString* sceneName)
{
    WaitForSceneRoutine* routine = mr::New<WaitForSceneRoutine>();
    routine->sceneName = sceneName;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// Physics queries take a bit mask and not a layer number: layer 8 becomes 1 << 8, which is 256.
int32_t GameFlow::LayerMaskOf(const char* layerName)
{
    const int32_t layer = QuarnEngine::LayerMask::NameToLayer(mr::StringFromUtf8(layerName));
    // The shift count is taken modulo 32, computed unsigned: layer 31 gives
    // the sign bit, an unknown layer (-1) gives it too.
    return static_cast<int32_t>(1u << (static_cast<uint32_t>(layer) & 31u));
}

// The query area uses the screen's pixel counts as world coordinates around the origin. A screen
// of 1920 by 1080 gives x from -1920 to 1920 and y from -1080 to 1080. Colliders found there are
// disabled, not destroyed, and nothing in this method enables them again.
void GameFlow::DisableCollidersOnLayer()
{
    const float width = static_cast<float>(QuarnEngine::Screen::get_width());
    const float height = static_cast<float>(QuarnEngine::Screen::get_height());
    ManagedArrayOf<QuarnEngine::Collider2D*>* colliders = QuarnEngine::Physics2D::OverlapAreaAll(
        FlowPoint(-width, -height), FlowPoint(width, height), LayerMaskOf(kGameColliderLayerName));
    for (int32_t i = 0; colliders != nullptr && i < colliders->length; ++i)
    {
        QuarnEngine::Collider2D* collider = colliders->Data()[i];
        if (FlowAlive(collider))
            collider->set_enabled(Bool::From(false));
    }
}

// Looks only at the layer named by kGameZoneLayerName; colliders on other layers do not count.
Bool GameFlow::HasColliderAt(float x, float y)
{
    return Bool::From(FlowAlive(QuarnEngine::Physics2D::OverlapPoint(FlowPoint(x, y), LayerMaskOf(kGameZoneLayerName))));
}

// The collider only locates the object; the world service turns that object into the hero. Null
// means no living collider at the point, no service, or an object the service finds no hero for.
// Trigger colliders are not filtered here, unlike in FindHeroInCircle.
ManagedObject* GameFlow::FindHeroAt(float x, float y)
{
    QuarnEngine::Collider2D* collider = QuarnEngine::Physics2D::OverlapPoint(FlowPoint(x, y), LayerMaskOf(kGameHeroLayerName));
    const GameWorldServices* world = GetGameWorldServices();
    if (!FlowAlive(collider) || world == nullptr || world->findHero == nullptr)
        return nullptr;
    return world->findHero(collider->get_gameObject());
}

ManagedObject* GameFlow::FindHeroInCircle(float x, float y, float radius)
{
    ManagedArrayOf<QuarnEngine::Collider2D*>* colliders =
        QuarnEngine::Physics2D::OverlapCircleAll(FlowPoint(x, y), radius, LayerMaskOf(kGameHeroLayerName));
    const GameWorldServices* world = GetGameWorldServices();
    if (colliders == nullptr || world == nullptr || world->findHero == nullptr)
        return nullptr;
    // Returns the first match in the order the engine lists the colliders, which need not be the
    // nearest hero.
    for (int32_t i = 0; i < colliders->length; ++i)
    {
        QuarnEngine::Collider2D* collider = colliders->Data()[i];
        // Trigger colliders are passed over, so a hero touched only through a trigger area is not
        // found.
        if (!FlowAlive(collider) || collider->get_isTrigger().IsTrue())
            continue;
        // A collider whose object has no hero does not end the search; the next one is tried.
        if (ManagedObject* hero = world->findHero(collider->get_gameObject()))
            return hero;
    }
    return nullptr;
}

// The number is not padded: 7 gives "Level7" and 12 gives "Level12".
ManagedString* GameFlow::LevelName(int32_t levelId)
{
    return mr::StringFromUtf8((std::string(kGameLevelNamePrefix) + std::to_string(levelId)).c_str());
}

ManagedString* GameFlow::SoundTableName()
{
    return mr::StringFromUtf8(kGameSoundTableName);
}

// Takes the name without the audio prefix. A missing clip is reported as a script error under that
// bare name, and null is still returned, so the caller has to handle it.
QuarnEngine::AudioClip* GameFlow::LoadAudioClip(ManagedString* name)
{
    const std::string text = mr::StringToUtf8(name);
    QuarnEngine::AudioClip* clip =
        QuarnEngine::Resources::Load<QuarnEngine::AudioClip>(mr::StringFromUtf8((kGameAudioPrefix + text).c_str()));
    if (clip == nullptr)
        QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8((text + kGameMissingClipText).c_str()));
    return clip;
}

// Reads two numbers joined by one underscore: "1280_720" gives width 1280 and height 720.
GameSizePair GameFlow::ParseSizePair(ManagedString* text)
{
    const std::string whole = mr::StringToUtf8(mr::CheckNull(text));
    const size_t first = whole.find('_');
    // No underscore or more than one makes the whole pair 0, 0, as for "1280" or "1_2_3". With
    // exactly one, each half stands on its own, so "1280_x" gives 1280 and 0.
    if (first == std::string::npos || whole.find('_', first + 1) != std::string::npos)
        return GameSizePair{0, 0};
    return GameSizePair{FlowSizePart(whole.substr(0, first)), FlowSizePart(whole.substr(first + 1))};
}

void GameFlow::SetUiInputEnabled(Bool enabled)
{
    const GameUiServices* ui = GetGameUiServices();
    // The event system is asked for on each call and not kept. If the services, the entry or the
    // event system itself is missing, the input state stays as it is.
    QuarnEngine::Behaviour* eventSystem = ui != nullptr && ui->currentEventSystem != nullptr ? ui->currentEventSystem() : nullptr;
    if (eventSystem != nullptr)
        eventSystem->set_enabled(enabled);
}

// The ready flag is cleared and UI input switched off before the loader starts, so no click
// arrives between the request and the load. This function does not turn either back on.
void GameFlow::LoadScene(ManagedString* sceneName, float fadeOut, float fadeIn)
{
    Settings()->ready = Bool::From(false);
    SetUiInputEnabled(Bool::From(false));
    SceneLoader::Instance()->LoadScene(sceneName, fadeOut, fadeIn);
}

// Keeps the device awake and loads the level scene with the durations currently set. They are
// passed by value, so the reset that follows does not alter the fades of the load just requested.
void GameFlow::LoadMainScene()
{
    SetSleepAllowed(Bool::From(false));
    GameFlow* flow = Settings();
    LoadScene(mr::StringFromUtf8(kGameLevelSceneName), flow->fadeOut, flow->fadeIn);
    flow->ResetTransitionDurations();
}

// Instantiates the popup prefab and passes the key on unchanged to the UI service, which fills in
// the text. Without the prefab nothing happens; without the service the popup still appears, but
// its text is not set here.
void GameFlow::ShowNotice(ManagedString* key)
{
    QuarnEngine::GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(kGameNoticePrefab), Bool::From(true));
    if (!FlowAlive(prefab))
        return;
    auto* made = mr::As<QuarnEngine::GameObject>(QuarnEngine::Object::Instantiate(prefab));
    const GameUiServices* ui = GetGameUiServices();
    if (made != nullptr && ui != nullptr && ui->showNoticeText != nullptr)
        ui->showNoticeText(made, key);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(GameSizePair)
{
    builder.Name("", "GameSizePair").Attributes(gamecore::kGameSealedClass);
    builder.Field("width", &GameSizePair::width, kFieldAttrPublic).Field("height", &GameSizePair::height, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(ScreenshotCallback)
{
    mr::DescribeDelegate(builder, "", "ScreenshotCallback");
}

// The routine type is local to this file, so its registration is declared here, just ahead of the
// definition.
QUARN_DECLARE_MANAGED_TYPE(ScreenshotRoutine);
QUARN_DEFINE_MANAGED_TYPE(ScreenshotRoutine)
{
    builder.Name("", "<CaptureScreenshot>c__Iterator0").Base<mr::Iterator>().VTable(&kScreenshotTable);
    builder.Field("camera", &ScreenshotRoutine::camera).Field("done", &ScreenshotRoutine::done);
    // Ties the managed name MoveNext to the table slot that holds Step; the table given to VTable
    // and this entry belong together.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DECLARE_MANAGED_TYPE(WaitForSceneRoutine);
QUARN_DEFINE_MANAGED_TYPE(WaitForSceneRoutine)
{
    builder.Name("", "<WaitForScene>c__Iterator1").Base<mr::Iterator>().VTable(&kWaitForSceneTable);
    builder.Field("sceneName", &WaitForSceneRoutine::sceneName);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(GameFlow)
{
    using namespace gamecore;
    typedef GameFlow F;
    builder.Name("", "GameFlow").Attributes(kGameSealedClass);
    builder.Field("ready", &F::ready).Field("fadeIn", &F::fadeIn).Field("fadeOut", &F::fadeOut);
    // Has to name the same struct that FlowStatics asks for, since the static fields that follow
    // are members of it. A new static needs a member there and a line here.
    builder.Statics<GameFlowStatics>();
    builder.StaticField("instance", &GameFlowStatics::instance);
    builder.StaticField("UseTouchGestures", &GameFlowStatics::useTouchGestures);
    builder.StaticField("OpenPanelOnArrival", &GameFlowStatics::openPanelOnArrival);
    builder.StaticField("RatingPromptPending", &GameFlowStatics::ratingPromptPending);
    builder.StaticField("LastScreenshot", &GameFlowStatics::lastScreenshot);
    builder.StaticField("StartingUp", &GameFlowStatics::startingUp);
    builder.StaticField("titleMusic", &GameFlowStatics::titleMusic);
    builder.StaticConstructor(&GameFlowStaticConstructor);
    // The runtime knows the methods by these strings, so renaming a C++ method does not change its
    // managed name. The setters for the music and UI sound hooks are free functions and are not
    // part of the managed class.
    builder.Method("Settings", &F::Settings, kGamePublic).Method("IsFirstScene", &F::IsFirstScene, kGamePublic);
    builder.Method("MarkSceneReady", &F::MarkSceneReady, kGamePublic);
    builder.Method("GetStartingUp", &F::GetStartingUp, kGamePublic).Method("SetStartingUp", &F::SetStartingUp, kGamePublic);
    builder.Method("PreloadTitleMusic", &F::PreloadTitleMusic, kGamePublic).Method("GetTitleMusic", &F::GetTitleMusic, kGamePublic);
    builder.Method("SetTransitionDurations", &F::SetTransitionDurations, kGamePublic);
    builder.Method("ResetTransitionDurations", &F::ResetTransitionDurations, kGamePublic);
    builder.Method("Bootstrap", &F::Bootstrap, kGamePublic).Method("LoadTables", &F::LoadTables, kGamePublic);
    builder.Method("SetSleepAllowed", &F::SetSleepAllowed, kGamePublic);
    builder.Method("PlayUiSound", &F::PlayUiSound, kGamePublic);
    builder.Method("CaptureScreenshot", &F::CaptureScreenshot, kGamePublic).Method("WaitForScene", &F::WaitForScene, kGamePublic);
    builder.Method("DisableCollidersOnLayer", &F::DisableCollidersOnLayer, kGamePublic);
    builder.Method("HasColliderAt", &F::HasColliderAt, kGamePublic).Method("FindHeroAt", &F::FindHeroAt, kGamePublic);
    builder.Method("FindHeroInCircle", &F::FindHeroInCircle, kGamePublic);
    builder.Method("LevelName", &F::LevelName, kGamePublic).Method("GetLevelName", &F::GetLevelName, kGamePublic);
    builder.Method("SoundTableName", &F::SoundTableName, kGamePublic).Method("LoadAudioClip", &F::LoadAudioClip, kGamePublic);
    builder.Method("ParseSizePair", &F::ParseSizePair, kGamePublic).Method("LoadScene", &F::LoadScene, kGamePublic);
    builder.Method("SetUiInputEnabled", &F::SetUiInputEnabled, kGamePublic);
    builder.Method("LoadMainScene", &F::LoadMainScene, kGamePublic).Method("ShowNotice", &F::ShowNotice, kGamePublic);
}

// Adds the types registered above and then lets the scene loader add its own, so one call covers
// both. A new managed type in this file also needs its line here.
void AddGameFlowClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GameSizePair>();
    assembly.Add<ScreenshotCallback>();
    assembly.Add<ScreenshotRoutine>();
    assembly.Add<WaitForSceneRoutine>();
    assembly.Add<GameFlow>();
    AddSceneLoaderClasses(assembly);
}
