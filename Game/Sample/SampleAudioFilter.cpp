// The sample's script audio filter: SampleEarFilter, added at start to the
// on-screen camera that carries the scene's audio listener, so that every
// source routed through the listener's effects passes it. Its
// OnAudioFilterRead runs on the audio kit's mixer thread and leaves the
// samples as they are; it counts the blocks and remembers their channel
// count, and its Update says once, on the main thread, that blocks arrive:
// "SampleScript: the listener's audio filter hears blocks of 2 channels".
#include <atomic>
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedGameObject.h"

struct SampleEarFilter : QuarnEngine::MonoBehaviour
{
    void OnAudioFilterRead(ManagedArrayOf<float>* data, int32_t channels);
    void Update();
};
QUARN_DECLARE_MANAGED_TYPE(SampleEarFilter);

namespace
{
std::atomic<int> s_EarBlocks{0};
std::atomic<int> s_EarChannels{0};
bool s_EarReported = false;
}  // namespace

void SampleEarFilter::OnAudioFilterRead(ManagedArrayOf<float>* data, int32_t channels)
{
    if (data == nullptr)
        return;
    s_EarChannels.store(channels);
    s_EarBlocks.fetch_add(1);
}

void SampleEarFilter::Update()
{
    if (s_EarReported || s_EarBlocks.load() == 0)
        return;
    s_EarReported = true;
    std::printf("SampleScript: the listener's audio filter hears blocks of %d channels\n", s_EarChannels.load());
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleEarFilter)
{
    builder.Name("", "SampleEarFilter").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnAudioFilterRead", &SampleEarFilter::OnAudioFilterRead).Method("Update", &SampleEarFilter::Update);
}

void StartSampleAudioFilter()
{
    // A host without the engine's calls (a test of the script alone) skips it.
    if (mr::LookupInternalCall("QuarnEngine.GameObject::Internal_AddComponentWithType") == nullptr)
        return;
    QuarnEngine::GameObject* camera = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Camera"));
    if (camera == nullptr || camera->GetComponent<QuarnEngine::AudioListener>() == nullptr)
        return;
    camera->AddComponent<SampleEarFilter>();
}

void AddSampleAudioFilterClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleEarFilter>();
}
