// Test support of the game core: the managed runtime started once per test
// binary with "QuarnEngine.dll" and "Game.dll" loaded, over a fake engine
// whose internal calls (preference store, application facts, screen
// requests, resources, logging, scene loads) and shell functions (device
// language, rating prompt) the tests set and read.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/SceneLoader.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedScenes.h"

namespace gametest
{
// The one state object behind all the fakes: tests set its inputs, such as platform or assets, and
// read back what the fakes recorded. It is reached through Engine() and put back to these initial
// values before each test.
struct FakeEngine
{
    // The preference store: what is set, and what the last save wrote out.
    std::map<std::string, int32_t> ints, savedInts;
    // Ints and floats are separate maps, so a key written as an int is not found by a float read,
    // which then returns its fallback.
    std::map<std::string, float> floats, savedFloats;
    int saves = 0;
    // While true, both TrySet fakes return false and leave the store as it was, which lets a test
    // play a failing write.
    bool refuseWrites = false;

    // Equals kGameIPhonePlayerPlatform, so shell calls go through by default; a test of the other
    // branch sets a different value.
    int32_t platform = 8;
    int32_t systemLanguage = 10;
    int32_t systemLanguageQueries = 0;
    int32_t deviceLanguage = 0;
    // Separates the two ways of getting language 0: the count stays 0 when the platform check
    // skipped the shell, and rises when the shell itself answered 0.
    int32_t deviceLanguageCalls = 0;
    // "name:text" per rating call.
    std::vector<std::string> ratingCalls;

    // Feeds both the current resolution and the screen's width and height, so these always agree.
    // A recorded resolution request does not change them.
    int32_t displayWidth = 1334, displayHeight = 750;
    // "fullScreen 1", "resolution 2048x1280 1 0", "load Settings".
    std::vector<std::string> screenRequests;

    // Resource path to asset; loads per path; unload requests.
    std::map<std::string, ManagedObject*> assets;
    // Counts every request, including those for a path with no asset or an asset of another type.
    std::map<std::string, int> loads;
    int unloads = 0;

    // Holds messages logged with type Error only; other log types are dropped by the fake.
    std::vector<std::string> errors;
    // The texts of text assets (GameCoreTests' AddTextAsset).
    std::map<const ManagedObject*, std::string> assetTexts;
    // "enabled <0|1>" per Behaviour.enabled write.
    std::vector<std::string> behaviourWrites;
    // The scene the last single load made active (scene loads complete at
    // once here), and the scene loader the object search finds.
    std::string activeScene;
    // Filled by the first object search that wants it. Reset clears the pointer, so the next such
    // search makes a new loader.
    ManagedObject* sceneLoader = nullptr;

    // Assigning a whole fresh object means a field added with an initializer is reset without any
    // change here.
    void Reset()
    {
        FakeEngine fresh;
        *this = fresh;
    }
};

// Declared ahead of its definition because the fakes below call it.
inline FakeEngine& Engine();

using mrtest::RaisedBy;
using mrtest::ClassNameOf;
using mrtest::MessageOf;

inline ManagedString* Text(const char* utf8)
{
    return mr::StringFromUtf8(utf8);
}
inline std::string Utf8(const ManagedString* string)
{
    return mr::StringToUtf8(string);
}

namespace fake
{
using QuarnEngine::LogType;
using QuarnEngine::Object;
using QuarnEngine::Resolution;

inline Bool FakeTrySetInt(ManagedString* key, int32_t value)
{
    // Checked before the write, so a refused value leaves neither a new key nor a changed one.
    if (Engine().refuseWrites)
        return Bool::From(false);
    Engine().ints[mr::StringToUtf8(key)] = value;
    return Bool::From(true);
}
inline Bool FakeTrySetFloat(ManagedString* key, float value)
{
    if (Engine().refuseWrites)
        return Bool::From(false);
    Engine().floats[mr::StringToUtf8(key)] = value;
    return Bool::From(true);
}
inline int32_t FakeGetInt(ManagedString* key, int32_t fallback)
{
    const auto found = Engine().ints.find(mr::StringToUtf8(key));
    return found != Engine().ints.end() ? found->second : fallback;
}
inline float FakeGetFloat(ManagedString* key, float fallback)
{
    const auto found = Engine().floats.find(mr::StringToUtf8(key));
    return found != Engine().floats.end() ? found->second : fallback;
}
inline void FakeSave()
{
    // Copies the whole store, so a value set after the last save shows in ints but not in
    // savedInts. That difference is how a test detects a forgotten save.
    Engine().savedInts = Engine().ints;
    Engine().savedFloats = Engine().floats;
    ++Engine().saves;
}
inline int32_t FakePlatform() { return Engine().platform; }
inline int32_t FakeSystemLanguage()
{
    ++Engine().systemLanguageQueries;
    return Engine().systemLanguage;
}
inline Resolution FakeCurrentResolution()
{
    Resolution resolution{};
    resolution.m_Width = Engine().displayWidth;
    resolution.m_Height = Engine().displayHeight;
    return resolution;
}
inline void FakeSetFullScreen(Bool value)
{
    Engine().screenRequests.push_back(std::string("fullScreen ") + (value.IsTrue() ? "1" : "0"));
}
inline void FakeSetResolution(int32_t width, int32_t height, Bool fullScreen, int32_t refresh)
{
    Engine().screenRequests.push_back("resolution " + std::to_string(width) + "x" + std::to_string(height) + " " +
                                      (fullScreen.IsTrue() ? "1" : "0") + " " + std::to_string(refresh));
}
inline QuarnEngine::AsyncOperation* FakeLoadScene(ManagedString* name, int32_t, Bool additive, Bool)
{
    // Recorded for both kinds of load, for example "load Settings" or "load Settings additive".
    // Only the single load goes on to change the active scene.
    Engine().screenRequests.push_back("load " + mr::StringToUtf8(name) + (additive.IsTrue() ? " additive" : ""));
    if (!additive.IsTrue())
        Engine().activeScene = mr::StringToUtf8(name);
    // No operation object exists because the load is already complete; code under test receives
    // null here.
    return nullptr;
}
inline void FakeGetActiveScene(QuarnEngine::SceneManagement::Scene& scene)
{
    // The handle says only whether a scene is active: 0 before the first single load, 1 after it.
    scene.m_Handle = Engine().activeScene.empty() ? 0 : 1;
}
inline ManagedString* FakeSceneName(int32_t handle)
{
    // A nonzero handle gives the name of the scene active now, not of the one active when the
    // handle was taken.
    return mr::StringFromUtf8(handle != 0 ? Engine().activeScene.c_str() : "");
}
// The object search knows one object: the scene change's loader, made on
// first need as a live engine object without a native side.
inline ManagedArray* FakeFindObjectsOfType(System::Type* type)
{
    ManagedClass* loaderClass = mr::ClassOf<SceneLoader>();
    // True when the searched type is SceneLoader or one of its base types, so a search for a base
    // class finds the loader too. Any other type gets an empty array, not null.
    const bool wanted = mr::ClassIsAssignableFrom(baselib::TypeGetClass(type), loaderClass);
    ManagedArray* found = mr::ArrayNew(mr::ClassOf<QuarnEngine::Object>(), wanted ? 1 : 0);
    if (!wanted)
        return found;
    if (Engine().sceneLoader == nullptr)
    {
        // Only its address matters: it gives the loader a non-null native pointer. Being static,
        // it outlives every loader that points at it.
        static int s_NativeStandIn = 0;
        auto* loader = mr::New<SceneLoader>();
        loader->m_CachedPtr = &s_NativeStandIn;
        // The static engine state holds just a plain pointer, so the strong handle is what keeps
        // the loader from being collected.
        mr::GCHandleNewStrong(loader);
        Engine().sceneLoader = loader;
    }
    static_cast<ManagedArrayOf<ManagedObject*>*>(found)->Data()[0] = Engine().sceneLoader;
    return found;
}
// Coroutines run to their end at once, nested ones inside.
inline void FakeRunToEnd(ManagedObject* routine)
{
    // The cap stops a coroutine that never finishes from hanging the test: after 100000 steps it
    // is abandoned silently. Each nested routine has its own count.
    for (int step = 0; step < 100000 && mr::IteratorMoveNext(routine).IsTrue(); ++step)
    {
        ManagedObject* current = mr::IteratorCurrent(routine);
        // Only a yielded iterator is run; null or any other yielded object counts as one step with
        // no waiting.
        if (current != nullptr && mr::IsInstance(current, mr::ClassOf<mr::Iterator>()) != nullptr)
            FakeRunToEnd(current);
    }
}
inline QuarnEngine::Coroutine* FakeStartCoroutine(QuarnEngine::MonoBehaviour*, System::Collections::IEnumerator* routine)
{
    // The routine has finished by the time the starting call returns, so its effects are visible
    // to the very next statement of the caller.
    FakeRunToEnd(reinterpret_cast<ManagedObject*>(routine));
    return nullptr;
}
// A whole second per frame: a coroutine that adds up delta time to wait 3 seconds gets there in 3
// steps. The real-time clock stays at 0, so it never advances such a wait.
inline float FakeDeltaTime() { return 1.0f; }
inline float FakeRealtime() { return 0.0f; }
inline int32_t FakeScreenWidth() { return Engine().displayWidth; }
inline int32_t FakeScreenHeight() { return Engine().displayHeight; }
// The asset at the path when it is of the type (or derives from it).
inline Object* FakeLoad(ManagedString* path, System::Type* type)
{
    const std::string key = mr::StringToUtf8(path);
    // Counted before the search, so a test can also see repeated attempts at a missing path.
    ++Engine().loads[key];
    const auto found = Engine().assets.find(key);
    if (found == Engine().assets.end())
        return nullptr;
    // An asset of an unrelated type comes back as null, just like a missing path.
    return static_cast<Object*>(mr::IsInstance(found->second, baselib::TypeGetClass(type)));
}
inline QuarnEngine::AsyncOperation* FakeUnloadUnused()
{
    ++Engine().unloads;
    return nullptr;
}
inline void FakeLog(LogType type, ManagedString* message, Object*)
{
    if (type == LogType::Error)
        Engine().errors.push_back(mr::StringToUtf8(message));
}
inline void FakeSetEnabled(QuarnEngine::Behaviour*, Bool value)
{
    Engine().behaviourWrites.push_back(std::string("enabled ") + (value.IsTrue() ? "1" : "0"));
}
inline ManagedString* FakeTextAssetText(QuarnEngine::TextAsset* asset)
{
    const auto found = Engine().assetTexts.find(asset);
    // The stored length is passed along, so the text does not depend on a terminating zero. An
    // asset not added through AddTextAsset has null text, which differs from an empty one.
    return found != Engine().assetTexts.end() ? mr::StringFromUtf8(found->second.data(), found->second.size()) : nullptr;
}
inline int32_t FakeDeviceLanguage()
{
    ++Engine().deviceLanguageCalls;
    return Engine().deviceLanguage;
}

// Builds one recorder per text function; the name serves as both function suffix and log prefix.
// FAKE_RATING_TEXT(_ratingSetAppId) defines Fake_ratingSetAppId, and a call with "42" records
// "_ratingSetAppId:42". A null pointer is logged as "(null)" to keep it apart from an empty text.
#define FAKE_RATING_TEXT(name) \
    inline void Fake##name(const char* text) { Engine().ratingCalls.push_back(std::string(#name ":") + (text != nullptr ? text : "(null)")); }
FAKE_RATING_TEXT(_ratingSetAppId)
FAKE_RATING_TEXT(_ratingSetAlertTitle)
FAKE_RATING_TEXT(_ratingSetAlertMessage)
FAKE_RATING_TEXT(_ratingSetCancelButtonTitle)
FAKE_RATING_TEXT(_ratingSetRateButtonTitle)
FAKE_RATING_TEXT(_ratingSetRateLaterButtonTitle)
inline void FakeRatingAppLaunched() { Engine().ratingCalls.push_back("_ratingAppLaunched"); }

// The names are the lookup keys, so each must match its caller's exactly: class-qualified for
// engine calls, plain for shell functions. The shell fakes must also keep the signatures that
// ShellBridge.cpp casts to, since that cast checks nothing.
inline void RegisterFakes()
{
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::TrySetInt", &FakeTrySetInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::TrySetFloat", &FakeTrySetFloat);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetInt", &FakeGetInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetFloat", &FakeGetFloat);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::Save", &FakeSave);
    mr::RegisterInternalCallTyped("QuarnEngine.Application::get_platform", &FakePlatform);
    mr::RegisterInternalCallTyped("QuarnEngine.Application::get_systemLanguage", &FakeSystemLanguage);
    mr::RegisterInternalCallTyped("QuarnEngine.Screen::get_currentResolution", &FakeCurrentResolution);
    mr::RegisterInternalCallTyped("QuarnEngine.Screen::set_fullScreen", &FakeSetFullScreen);
    mr::RegisterInternalCallTyped("QuarnEngine.Screen::SetResolution", &FakeSetResolution);
    mr::RegisterInternalCallTyped("QuarnEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal", &FakeLoadScene);
    mr::RegisterInternalCallTyped("QuarnEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene", &FakeGetActiveScene);
    mr::RegisterInternalCallTyped("QuarnEngine.SceneManagement.Scene::GetNameInternal", &FakeSceneName);
    mr::RegisterInternalCallTyped("QuarnEngine.Object::FindObjectsOfType", &FakeFindObjectsOfType);
    mr::RegisterInternalCallTyped("QuarnEngine.MonoBehaviour::StartCoroutine_Auto", &FakeStartCoroutine);
    mr::RegisterInternalCallTyped("QuarnEngine.Time::get_deltaTime", &FakeDeltaTime);
    mr::RegisterInternalCallTyped("QuarnEngine.Time::get_realtimeSinceStartup", &FakeRealtime);
    mr::RegisterInternalCallTyped("QuarnEngine.Screen::get_width", &FakeScreenWidth);
    mr::RegisterInternalCallTyped("QuarnEngine.Screen::get_height", &FakeScreenHeight);
    mr::RegisterInternalCallTyped("QuarnEngine.Resources::Load", &FakeLoad);
    mr::RegisterInternalCallTyped("QuarnEngine.Resources::UnloadUnusedAssets", &FakeUnloadUnused);
    mr::RegisterInternalCallTyped("QuarnEngine.DebugLogHandler::Internal_Log", &FakeLog);
    mr::RegisterInternalCallTyped("QuarnEngine.Behaviour::set_enabled", &FakeSetEnabled);
    mr::RegisterInternalCallTyped("_getDeviceLanguage", &FakeDeviceLanguage);
    mr::RegisterInternalCallTyped("QuarnEngine.TextAsset::get_text", &FakeTextAssetText);
    mr::RegisterInternalCallTyped("_ratingSetAppId", &Fake_ratingSetAppId);
    mr::RegisterInternalCallTyped("_ratingSetAlertTitle", &Fake_ratingSetAlertTitle);
    mr::RegisterInternalCallTyped("_ratingSetAlertMessage", &Fake_ratingSetAlertMessage);
    mr::RegisterInternalCallTyped("_ratingSetCancelButtonTitle", &Fake_ratingSetCancelButtonTitle);
    mr::RegisterInternalCallTyped("_ratingSetRateButtonTitle", &Fake_ratingSetRateButtonTitle);
    mr::RegisterInternalCallTyped("_ratingSetRateLaterButtonTitle", &Fake_ratingSetRateLaterButtonTitle);
    mr::RegisterInternalCallTyped("_ratingAppLaunched", &FakeRatingAppLaunched);
}
}  // namespace fake

inline FakeEngine& Engine()
{
    // Function-local, so it is built on first use whichever test file comes first, and as an
    // inline function's static it is shared by the whole binary.
    static FakeEngine engine;
    return engine;
}

// The handle is neither returned nor freed, so the object stays alive for the rest of the process,
// beyond the test that made it.
inline ManagedObject* KeepAlive(ManagedObject* object)
{
    mr::GCHandleNewStrong(object);
    return object;
}

// A text asset at a resource path, its text read through TextAsset.text.
inline void AddTextAsset(const std::string& path, const std::string& text)
{
    // Needs a started runtime, and must come after the fixture's SetUp, whose reset would drop the
    // entry. Adding the same path again replaces the asset found there.
    auto* asset = static_cast<QuarnEngine::TextAsset*>(KeepAlive(mr::New<QuarnEngine::TextAsset>()));
    Engine().assets[path] = asset;
    Engine().assetTexts[asset] = text;
}

inline bool StartGameRuntime()
{
    // The static runs the start once and remembers the outcome: after a failure each later test
    // fails its check at once instead of trying again.
    static const bool started = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"GameCoreTests"};
        // Fakes and assemblies are registered before the runtime starts, and the images are loaded
        // only after it has; keep this order when adding a registration.
        fake::RegisterFakes();
        quarnapi::RegisterQuarnEngineAssembly();
        RegisterGameAssembly();
        if (!mr::RuntimeStart(folder.c_str(), folder.c_str(), 1, argv))
            return false;
        return mr::ImageLoad("QuarnEngine") != nullptr && mr::ImageLoad("Game") != nullptr;
    }();
    return started;
}

// A derived fixture must call this SetUp before its own preparation, as SaveStateTest does,
// because the reset wipes assets and settings made earlier.
class GameCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion returns from SetUp, so the reset is skipped and the test body does
        // not run.
        ASSERT_TRUE(StartGameRuntime());
        Engine().Reset();
    }
};
}
