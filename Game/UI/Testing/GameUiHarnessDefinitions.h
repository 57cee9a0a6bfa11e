// The definitions of the game UI's test support over the gameplay harness;
// included by exactly one file per program (it includes the harness's
// definitions).
#pragma once

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/World/Testing/GameplayHarnessDefinitions.h"

#include <vector>

namespace gameuitest
{
namespace
{
std::vector<uint32_t>& RecorderHandles()
{
    static std::vector<uint32_t> handles;
    return handles;
}
}  // namespace

void RecordHubEventTexts(std::initializer_list<const char*> types)
{
    gameplaytest::HubRecorder* recorder = mr::New<gameplaytest::HubRecorder>();
    recorder->types = mr::New<System::Collections::Generic::List<ManagedString*>>();
    for (const char* type : types)
        recorder->types->Add(mr::StringFromUtf8(type));
    RecorderHandles().push_back(mr::GCHandleNewStrong(recorder));
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(recorder));
}

void StopRecordingHubEventTexts()
{
    for (uint32_t handle : RecorderHandles())
    {
        EventHub::Instance()->RemoveListener(static_cast<EventListener*>(mr::GCHandleGetTarget(handle)));
        mr::GCHandleFree(handle);
    }
    RecorderHandles().clear();
}
}  // namespace gameuitest
