/*
 * Gives scripts the frame clock, the application's facts and requests, and stored preferences,
 * mostly by handing each call to an engine function picked by its managed signature text. The
 * getters keep no value here, so each read asks the engine again. PlayerPrefs adds a little logic
 * on top: its public setters turn a refused write into an exception, and its short getters supply
 * a default. The second half describes these classes to the managed runtime under their managed
 * names, and AddApplicationClasses puts most of them into the assembly. A new engine-backed member
 * therefore needs both a forwarding body and a registration line.
 */
#include "ScriptingAPI/Application.h"

#include "ScriptingAPI/ApplicationLog.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/MissingMethodBody.h"

using namespace QuarnEngine;
using quarnapi::MissingBody;

namespace
{
// Function types, one for each parameter and result shape, given to InternalCall beside the
// signature text. Text and type must describe the same function: System.String goes with
// ManagedString*, System.Int32 with int32_t and System.Single with float.
typedef float FloatCall();
typedef int32_t IntCall();
typedef Bool FlagCall();
typedef ManagedString* TextCall();
typedef void VoidCall();
typedef Bool NameFlagCall(ManagedString* name);
typedef void TextArgumentCall(ManagedString* text);
typedef void IntArgumentCall(int32_t value);
typedef Bool SetIntCall(ManagedString* key, int32_t value);
typedef Bool SetFloatCall(ManagedString* key, float value);
typedef int32_t GetIntCall(ManagedString* key, int32_t defaultValue);
typedef float GetFloatCall(ManagedString* key, float defaultValue);

// The message of a refused write: the store's own words are not available
// to scripts, so the text names what was refused.
const char* const kStoreRefusedMessage = "Could not store preference value";

// Does not return, so a setter that calls it ends there and the exception reaches the script. The
// message is the same for integer and float writes and names neither key nor value.
[[noreturn]] void RaiseStoreRefused()
{
    mr::Raise(mr::ExceptionNew(mr::ClassOf<PlayerPrefsStoreException>(), kStoreRefusedMessage));
}
}  // namespace

// --- Time ---

float Time::get_time()
{
    // The first pair of parentheses obtains the engine function for this signature, and the second
    // calls it. The other forwarding bodies have the same form.
    return quarnapi::InternalCall<"QuarnEngine.Time::get_time()", FloatCall>()();
}

float Time::get_timeSinceLevelLoad()
{
    return quarnapi::InternalCall<"QuarnEngine.Time::get_timeSinceLevelLoad()", FloatCall>()();
}

float Time::get_deltaTime()
{
    return quarnapi::InternalCall<"QuarnEngine.Time::get_deltaTime()", FloatCall>()();
}

float Time::get_unscaledTime()
{
    return quarnapi::InternalCall<"QuarnEngine.Time::get_unscaledTime()", FloatCall>()();
}

float Time::get_unscaledDeltaTime()
{
    return quarnapi::InternalCall<"QuarnEngine.Time::get_unscaledDeltaTime()", FloatCall>()();
}

int32_t Time::get_frameCount()
{
    return quarnapi::InternalCall<"QuarnEngine.Time::get_frameCount()", IntCall>()();
}

float Time::get_realtimeSinceStartup()
{
    return quarnapi::InternalCall<"QuarnEngine.Time::get_realtimeSinceStartup()", FloatCall>()();
}

// --- Application ---

void Application::Quit()
{
    quarnapi::InternalCall<"QuarnEngine.Application::Quit()", VoidCall>()();
}

Bool Application::CanStreamedLevelBeLoadedByName(ManagedString* levelName)
{
    // The text names the parameter types as well as the method, so a changed parameter list needs
    // a changed text here and a matching function type above.
    return quarnapi::InternalCall<"QuarnEngine.Application::CanStreamedLevelBeLoadedByName(System.String)", NameFlagCall>()(levelName);
}

Bool Application::CanStreamedLevelBeLoaded(ManagedString* levelName)
{
    // The public method is an ordinary body over the private internal call, which is why the two
    // are registered in different ways below.
    return CanStreamedLevelBeLoadedByName(levelName);
}

Bool Application::get_isPlaying()
{
    return quarnapi::InternalCall<"QuarnEngine.Application::get_isPlaying()", FlagCall>()();
}

Bool Application::get_isEditor()
{
    return quarnapi::InternalCall<"QuarnEngine.Application::get_isEditor()", FlagCall>()();
}

int32_t Application::get_platform()
{
    // The platform crosses as a plain 32-bit integer, as the system language does further down;
    // neither is range-checked or mapped here.
    return quarnapi::InternalCall<"QuarnEngine.Application::get_platform()", IntCall>()();
}

ManagedString* Application::get_streamingAssetsPath()
{
    return quarnapi::InternalCall<"QuarnEngine.Application::get_streamingAssetsPath()", TextCall>()();
}

ManagedString* Application::get_persistentDataPath()
{
    return quarnapi::InternalCall<"QuarnEngine.Application::get_persistentDataPath()", TextCall>()();
}

ManagedString* Application::get_version()
{
    return quarnapi::InternalCall<"QuarnEngine.Application::get_version()", TextCall>()();
}

ManagedString* Application::get_cloudProjectId()
{
    return quarnapi::InternalCall<"QuarnEngine.Application::get_cloudProjectId()", TextCall>()();
}

void Application::OpenURL(ManagedString* url)
{
    quarnapi::InternalCall<"QuarnEngine.Application::OpenURL(System.String)", TextArgumentCall>()(url);
}

void Application::set_targetFrameRate(int32_t rate)
{
    quarnapi::InternalCall<"QuarnEngine.Application::set_targetFrameRate(System.Int32)", IntArgumentCall>()(rate);
}

int32_t Application::get_systemLanguage()
{
    return quarnapi::InternalCall<"QuarnEngine.Application::get_systemLanguage()", IntCall>()();
}

// --- Player preferences ---

void PlayerPrefsStoreException::Construct(ManagedString* text)
{
    // Only stores the reference. This is the body behind the managed .ctor; RaiseStoreRefused
    // builds its exception through ExceptionNew and does not call it directly.
    message = text;
}

void PlayerPrefs::SetInt(ManagedString* key, int32_t value)
{
    // The internal call reports refusal by its result, and this is where that becomes an
    // exception. Calling TrySetInt directly would leave a refused write unnoticed unless the
    // caller tests the result.
    if (!TrySetInt(key, value).IsTrue())
        RaiseStoreRefused();
}

void PlayerPrefs::SetFloat(ManagedString* key, float value)
{
    if (!TrySetFloat(key, value).IsTrue())
        RaiseStoreRefused();
}

int32_t PlayerPrefs::GetInt(ManagedString* key)
{
    // Picks the two-argument overload, which is the internal call. A result of 0 is ambiguous: a
    // key holding 0 and a key holding no integer both give it, so a caller that must tell them
    // apart should pass a default it never stores.
    return GetInt(key, 0);
}

float PlayerPrefs::GetFloat(ManagedString* key)
{
    return GetFloat(key, 0.0f);
}

Bool PlayerPrefs::TrySetInt(ManagedString* key, int32_t value)
{
    // Returns the engine's answer untouched; SetInt is the caller that acts on it.
    return quarnapi::InternalCall<"QuarnEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", SetIntCall>()(key, value);
}

Bool PlayerPrefs::TrySetFloat(ManagedString* key, float value)
{
    return quarnapi::InternalCall<"QuarnEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)", SetFloatCall>()(key, value);
}

int32_t PlayerPrefs::GetInt(ManagedString* key, int32_t defaultValue)
{
    return quarnapi::InternalCall<"QuarnEngine.PlayerPrefs::GetInt(System.String,System.Int32)", GetIntCall>()(key, defaultValue);
}

float PlayerPrefs::GetFloat(ManagedString* key, float defaultValue)
{
    return quarnapi::InternalCall<"QuarnEngine.PlayerPrefs::GetFloat(System.String,System.Single)", GetFloatCall>()(key, defaultValue);
}

void PlayerPrefs::Save()
{
    quarnapi::InternalCall<"QuarnEngine.PlayerPrefs::Save()", VoidCall>()();
}

// --- Yield instructions ---

Bool Application::get_isShowingSplashScreen()
{
    return quarnapi::InternalCall<"QuarnEngine.Application::get_isShowingSplashScreen()", FlagCall>()();
}

void WaitForSeconds::Construct(float seconds)
{
    // Only records the duration. No waiting happens here, and negative or zero values are kept as
    // given.
    m_Seconds = seconds;
}

QuarnEngine::WaitForSeconds* quarnapi::NewWaitForSeconds(float seconds)
{
    // Allocation and construction are two steps: the object comes from the managed heap first,
    // then Construct fills in the duration. Without the second step the wait would not carry the
    // caller's seconds.
    WaitForSeconds* wait = static_cast<WaitForSeconds*>(mr::ObjectNewConstructed(mr::ClassOf<WaitForSeconds>()));
    wait->Construct(seconds);
    return wait;
}

// --- Registration ---

namespace
{
// Type and method attribute sets used by the registrations below, built from the runtime's
// metadata flags.
const uint32_t kSealedClass = kTypeAttrPublic | kTypeAttrSealed;
// Abstract together with sealed is how .NET metadata marks a static class: it can be neither
// instantiated nor derived from.
const uint32_t kStaticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed;
const uint32_t kPublicStatic = kMethodAttrPublic;
// The special-name flag marks methods whose names carry meaning for tools, here the get_ and set_
// accessors. Constructors use the same pair of flags below.
const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kPrivate = kMethodAttrPrivate;
const uint32_t kConstructor = kMethodAttrPublic | kMethodAttrSpecialName;
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Application)
{
    typedef Application A;
    builder.Name("QuarnEngine", "Application").Attributes(kSealedClass);
    // Adds the log handlers' static storage and methods to this same builder, so Application's
    // description is spread over two sources.
    quarnapi::DescribeApplicationLog(builder);
    // Registered with Method because it has a body of its own; the members that merely forward to
    // the engine go through QUARN_INTERNAL_CALL_METHOD.
    builder.Method("CanStreamedLevelBeLoaded", &A::CanStreamedLevelBeLoaded, kPublicStatic);
    QUARN_INTERNAL_CALL_METHOD("Quit", &A::Quit, kPublicStatic);
    // Private to managed code: scripts are meant to go through CanStreamedLevelBeLoaded.
    QUARN_INTERNAL_CALL_METHOD("CanStreamedLevelBeLoadedByName", &A::CanStreamedLevelBeLoadedByName, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_isPlaying", &A::get_isPlaying, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_isEditor", &A::get_isEditor, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_platform", &A::get_platform, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_streamingAssetsPath", &A::get_streamingAssetsPath, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_persistentDataPath", &A::get_persistentDataPath, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_version", &A::get_version, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_cloudProjectId", &A::get_cloudProjectId, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("OpenURL", &A::OpenURL, kPublicStatic);
    QUARN_INTERNAL_CALL_METHOD("set_targetFrameRate", &A::set_targetFrameRate, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_systemLanguage", &A::get_systemLanguage, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_isShowingSplashScreen", &A::get_isShowingSplashScreen, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Time)
{
    typedef Time T;
    builder.Name("QuarnEngine", "Time").Attributes(kSealedClass);
    QUARN_INTERNAL_CALL_METHOD("get_time", &T::get_time, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_timeSinceLevelLoad", &T::get_timeSinceLevelLoad, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_deltaTime", &T::get_deltaTime, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_unscaledTime", &T::get_unscaledTime, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_unscaledDeltaTime", &T::get_unscaledDeltaTime, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_frameCount", &T::get_frameCount, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_realtimeSinceStartup", &T::get_realtimeSinceStartup, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::PlayerPrefsStoreException)
{
    // Deriving from System::Exception lets a script catch a refused write either by this type or
    // as a general exception.
    builder.Name("QuarnEngine", "PlayerPrefsStoreException").Base<System::Exception>().Attributes(kSealedClass | kTypeAttrSerializable);
    builder.Method(".ctor", &PlayerPrefsStoreException::Construct, kConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::PlayerPrefs)
{
    typedef PlayerPrefs P;
    builder.Name("QuarnEngine", "PlayerPrefs").Attributes(kStaticClass);
    builder.Method("SetInt", &P::SetInt, kPublicStatic).Method("SetFloat", &P::SetFloat, kPublicStatic);
    // GetInt and GetFloat are overloaded, so the address alone would be ambiguous; the cast
    // selects the one-argument form. Both forms share one managed name and differ only in their
    // parameters.
    builder.Method("GetInt", static_cast<int32_t (*)(ManagedString*)>(&P::GetInt), kPublicStatic);
    builder.Method("GetFloat", static_cast<float (*)(ManagedString*)>(&P::GetFloat), kPublicStatic);
    // The Try forms are private, so managed callers get the raising setters.
    QUARN_INTERNAL_CALL_METHOD("TrySetInt", &P::TrySetInt, kPrivate);
    QUARN_INTERNAL_CALL_METHOD("TrySetFloat", &P::TrySetFloat, kPrivate);
    // This cast selects the form with a default, which is the engine's own function and so is
    // registered as an internal call, unlike its one-argument namesake.
    QUARN_INTERNAL_CALL_METHOD("GetInt", static_cast<int32_t (*)(ManagedString*, int32_t)>(&P::GetInt), kPublicStatic);
    QUARN_INTERNAL_CALL_METHOD("GetFloat", static_cast<float (*)(ManagedString*, float)>(&P::GetFloat), kPublicStatic);
    QUARN_INTERNAL_CALL_METHOD("Save", &P::Save, kPublicStatic);
}

namespace quarnapi
{
void AddApplicationClasses(mr::AssemblyBuilder& assembly)
{
    // The log handlers' delegate type is added here too, since Application's static fields and
    // registration methods use it.
    assembly.Add<ApplicationLogCallback>();
    assembly.Add<Time>();
    assembly.Add<PlayerPrefsStoreException>();
    assembly.Add<PlayerPrefs>();
}
}
