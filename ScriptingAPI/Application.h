// QuarnEngine.Time, the members of QuarnEngine.Application, QuarnEngine.
// PlayerPrefs with PlayerPrefsStoreException, and the constructors of the
// yield instructions: the frame clock, the application's facts and requests
// and the small values scripts keep across runs, each read or made through
// the engine's internal calls when called. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct Time : ManagedObject
{
    // Each managed getter is the internal call of the same name.
    static float get_time();
    static float get_timeSinceLevelLoad();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
};

struct PlayerPrefsStoreException : System::Exception
{
    void Construct(ManagedString* message);
};

struct PlayerPrefs : ManagedObject
{
    // Raise PlayerPrefsStoreException when the store refuses the value.
    static void SetInt(ManagedString* key, int32_t value);
    static void SetFloat(ManagedString* key, float value);
    // The default 0.
    static int32_t GetInt(ManagedString* key);
    static float GetFloat(ManagedString* key);

    // Internal calls. A key holding no number of the kind gives the default.
    static Bool TrySetInt(ManagedString* key, int32_t value);
    static Bool TrySetFloat(ManagedString* key, float value);
    static int32_t GetInt(ManagedString* key, int32_t defaultValue);
    static float GetFloat(ManagedString* key, float defaultValue);
    static void Save();
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Time);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::PlayerPrefsStoreException);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::PlayerPrefs);

namespace quarnapi
{
// A new WaitForSeconds holding the seconds, as the managed constructor makes
// it.
QuarnEngine::WaitForSeconds* NewWaitForSeconds(float seconds);
// Adds Time, PlayerPrefs and its exception (Application and the yield
// instructions are core classes).
void AddApplicationClasses(mr::AssemblyBuilder& assembly);
}
