// Test support for the audio area: a fixture with a class registry and a
// manager context of its own holding an audio manager at index 3, the kit
// on its recording output; a script of the kit's calls that records every
// call by name and makes chosen calls fail; and a scripting double that
// hears the configuration-change notification. Included by tests and
// benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitHooks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingInterface.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"

namespace audiotest
{
// Records the kit's calls in order (from any thread) and answers chosen ones
// with a failure: Fail("System::init", FMOD_ERR_OUTPUT_INIT, 2) fails the
// second call of that name from now on; count 0 fails every call.
class KitCallScript
{
public:
    KitCallScript() { AudioKitSetCallHook(&Hook, this); }
    ~KitCallScript() { AudioKitSetCallHook(nullptr, nullptr); }
    KitCallScript(const KitCallScript&) = delete;
    KitCallScript& operator=(const KitCallScript&) = delete;

    void Fail(const std::string& call, FMOD_RESULT result, int nth = 1)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Failures[call].push_back(Failure{m_Counts[call] + nth, result, nth == 0});
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.clear();
    }
    // The calls so far whose names are among `names` (all when empty).
    std::vector<std::string> Calls(const std::vector<std::string>& names = {}) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> calls;
        for (const std::string& call : m_Calls)
        {
            if (names.empty() || std::find(names.begin(), names.end(), call) != names.end())
                calls.push_back(call);
        }
        return calls;
    }
    int Count(const std::string& call) const
    {
        const std::vector<std::string> calls = Calls({call});
        return static_cast<int>(calls.size());
    }

private:
    struct Failure
    {
        int at;
        FMOD_RESULT result;
        bool always;
    };

    static FMOD_RESULT Hook(const char* call, void* user)
    {
        KitCallScript& script = *static_cast<KitCallScript*>(user);
        std::lock_guard<std::mutex> lock(script.m_Mutex);
        // The mixer's own reads of unit data are not part of any sequence.
        if (std::string(call) == "DSP::getUserData")
            return FMOD_OK;
        script.m_Calls.push_back(call);
        const int count = ++script.m_Counts[call];
        const auto found = script.m_Failures.find(call);
        if (found == script.m_Failures.end())
            return FMOD_OK;
        for (const Failure& failure : found->second)
        {
            if (failure.always || failure.at == count)
                return failure.result;
        }
        return FMOD_OK;
    }

    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
    std::map<std::string, int> m_Counts;
    std::map<std::string, std::vector<Failure>> m_Failures;
};

// Hears the notification; `onChange` runs inside it.
class RecordingScripting : public AudioScriptingInterface
{
public:
    RecordingScripting() : m_Previous(SetAudioScriptingInterface(this)) {}
    ~RecordingScripting() override { SetAudioScriptingInterface(m_Previous); }
    void InvokeOnAudioConfigurationChanged(bool deviceWasChanged) override
    {
        heard.push_back(deviceWasChanged);
        if (onChange)
            onChange();
    }
    std::vector<bool> heard;
    std::function<void()> onChange;

private:
    AudioScriptingInterface* m_Previous;
};

class AudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        AudioManager::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_PreviousOutput = AudioKitGetPlatformOutput();
        AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_RECORDING);
    }

    void TearDown() override
    {
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        AudioKitSetPlatformOutput(m_PreviousOutput);
        GetManagerContext() = m_PreviousContext;
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // A manager with the default settings at index 3, not started.
    AudioManager* MakeManager()
    {
        AudioManager* manager = static_cast<AudioManager*>(ClassRegistry::CreateObject(
            CLASS_AudioManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        EXPECT_NE(manager, nullptr);
        if (manager == nullptr)
            return nullptr;
        m_Created.push_back(manager->GetInstanceID());
        manager->Reset();
        GetManagerContext().SetManager(ManagerContext::kAudioManager, manager);
        return manager;
    }

    // A started manager on the recording output.
    AudioManager* StartManager()
    {
        AudioManager* manager = MakeManager();
        manager->AwakeFromLoad(0);
        EXPECT_TRUE(manager->IsRunning());
        return manager;
    }

    static int Rate(AudioManager& manager)
    {
        int rate = 0;
        manager.GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        return rate;
    }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    ManagerContext m_PreviousContext;
    FMOD_OUTPUTTYPE m_PreviousOutput = FMOD_OUTPUTTYPE_NONE;
    std::vector<InstanceID> m_Created;
};
}  // namespace audiotest
