// Script audio filters through real script components of the test assembly:
// their units in the mix of the kit's recording output, attached to a
// listener or played by a source, with the scripting bridge's calls.
#include <string>
#include <vector>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Testing/AudioSourceTestSupport.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"

namespace apitest
{
// What the filters saw: one entry per block, (floats, channels).
std::vector<std::pair<int32_t, int32_t>>& FilterBlocks()
{
    static std::vector<std::pair<int32_t, int32_t>> blocks;
    return blocks;
}

struct NegatingFilter : QuarnEngine::MonoBehaviour
{
    void OnAudioFilterRead(ManagedArrayOf<float>* data, int32_t channels)
    {
        FilterBlocks().push_back({mr::ArrayLength(data), channels});
        float* samples = data->Data();
        for (int32_t i = 0; i < mr::ArrayLength(data); ++i)
            samples[i] = -samples[i];
    }
};

// Negates, then raises: its block is not written.
struct RaisingFilter : QuarnEngine::MonoBehaviour
{
    void OnAudioFilterRead(ManagedArrayOf<float>* data, int32_t channels)
    {
        FilterBlocks().push_back({mr::ArrayLength(data), channels});
        float* samples = data->Data();
        for (int32_t i = 0; i < mr::ArrayLength(data); ++i)
            samples[i] = -samples[i];
        mr::RaiseNamed("System", "InvalidOperationException", "the filter gave up");
    }
};
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::NegatingFilter);
QUARN_DECLARE_MANAGED_TYPE(apitest::RaisingFilter);

QUARN_DEFINE_MANAGED_TYPE(apitest::NegatingFilter)
{
    builder.Name("ApiTests", "NegatingFilter").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnAudioFilterRead", &apitest::NegatingFilter::OnAudioFilterRead);
}

QUARN_DEFINE_MANAGED_TYPE(apitest::RaisingFilter)
{
    builder.Name("ApiTests", "RaisingFilter").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnAudioFilterRead", &apitest::RaisingFilter::OnAudioFilterRead);
}

void apitest::AddAudioFilterTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<NegatingFilter>();
    assembly.Add<RaisingFilter>();
}

namespace
{
class ScriptingAPI_AudioScriptFilters : public sourcetest::AudioSourceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
        sourcetest::AudioSourceTest::SetUp();
        m_PreviousTime = SetTimeManagerInterface(&m_Time);
        m_Delayed = MakeObject<DelayedCallManager>();
        m_PreviousDelayed = SetDelayedCallManager(m_Delayed);
        m_Scripting = MakeObject<MonoManager>();
        m_Scripting->GetAssemblyNames() = {apitest::kTestAssemblyName, "QuarnEngine.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Scripting);
        ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&apitest::QuietConsole);
        m_Scripting->AwakeFromLoad(kAwakeFromLoadFromFile);
        SetConsolePrintHook(previous);
        // The real filters in place of the source tests' double.
        m_PreviousAudio = GetIAudio();
        SetIAudio(&m_Module);
        InstallScriptAudioFilters();
        apitest::FilterBlocks().clear();
    }

    void TearDown() override
    {
        // Script components go while the filters' module is still there.
        for (auto it = m_Scripts.rbegin(); it != m_Scripts.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        UninstallScriptAudioFilters();
        // The shared arrays are sized for this test's kit, which goes with
        // its manager: the next test's kit makes its own.
        ScriptAudioBuffers::Release();
        SetIAudio(m_PreviousAudio);
        SetDelayedCallManager(m_PreviousDelayed);
        SetTimeManagerInterface(m_PreviousTime);
        MonoBehaviour::CleanupClass();
        sourcetest::AudioSourceTest::TearDown();
    }

    void RegisterExtraClasses() override
    {
        RectTransform::RegisterClass();
        MonoBehaviour::RegisterClass();
        TextAsset::RegisterClass();
        MonoScript::RegisterClass();
        MonoManager::RegisterClass();
        DelayedCallManager::RegisterClass();
        TagManager::RegisterClass();
    }
    void InitializeExtraClasses() override { MonoBehaviour::InitializeClass(); }

    // A started manager mixing blocks of 1024 frames, and a 2D source on its
    // own object playing a tone clip.
    AudioSource* StartWithPlayingSource()
    {
        AudioManager* manager = MakeManager();
        manager->GetSettingsForWriting().dspBufferSize = 1024;
        manager->AwakeFromLoad(0);
        EXPECT_TRUE(manager->IsRunning());
        AudioClip* clip = MakeClip(WriteBank("tone.bank", 1, 16000));
        clip->LoadAudioData();
        EXPECT_TRUE(UpdateUntilReady(clip->GetSoundHandle()));
        AudioSource* source = AddSource(*MakeNode("Speaker"), clip);
        source->SetLoop(true);
        source->Play();
        return source;
    }

    template<class Script>
    MonoBehaviour* AddFilter(GameObject& gameObject)
    {
        std::string error;
        Component* added = AddComponent(gameObject, CLASS_MonoBehaviour, mr::ClassOf<Script>(), &error);
        EXPECT_TRUE(error.empty()) << error;
        if (added != nullptr)
            m_Scripts.push_back(added->GetInstanceID());
        return static_cast<MonoBehaviour*>(added);
    }

    AudioListener* AddListener(Transform& node)
    {
        AudioListener* listener = MakeObject<AudioListener>();
        node.GetGameObject().AddComponentInternal(listener);
        listener->AwakeFromLoad(kAwakeFromLoadFromFile);
        return listener;
    }

    AudioModule m_Module;
    IAudio* m_PreviousAudio = nullptr;
    apitest::StillTime m_Time;
    TimeManagerInterface* m_PreviousTime = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    DelayedCallManager* m_PreviousDelayed = nullptr;
    MonoManager* m_Scripting = nullptr;
    std::vector<InstanceID> m_Scripts;
};

TEST_F(ScriptingAPI_AudioScriptFilters, AListenerFilterAddedAtRunTimeNegatesTheMixInStereoBlocks)
{
    AudioSource* source = StartWithPlayingSource();
    Transform* ears = MakeNode("Ears");
    AddListener(*ears);
    const std::vector<float> plain = Frame(2048);
    ASSERT_GT(Peak(plain), 0.0f);

    // The same frames again, with the filter added to the listener's object.
    source->Stop(true);
    source->Play();
    MonoBehaviour* filter = AddFilter<apitest::NegatingFilter>(ears->GetGameObject());
    ASSERT_NE(filter->GetExistingAudioFilter(), nullptr);
    const std::vector<float> negated = Frame(2048);
    ASSERT_EQ(negated.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(negated[i], -plain[i]) << "sample " << i;
    // Two blocks of 1024 stereo frames.
    ASSERT_EQ(apitest::FilterBlocks().size(), 2u);
    EXPECT_EQ(apitest::FilterBlocks()[0], std::make_pair(2048, 2));
    // The shared array: block length x max(output, maximum input) channels.
    EXPECT_EQ(ScriptAudioBuffers::GetFilterArrayLength(), 1024 * 8);
    EXPECT_EQ(ScriptAudioBuffers::GetReaderArrayLength(), 4096);
}

TEST_F(ScriptingAPI_AudioScriptFilters, AFilterWhoseScriptDoesNotRunPassesTheMixThrough)
{
    AudioSource* source = StartWithPlayingSource();
    Transform* ears = MakeNode("Ears");
    AddListener(*ears);
    const std::vector<float> plain = Frame(1024);
    struct Case
    {
        const char* what;
        bool raising;
        bool disabled;
        size_t blocks;
        size_t errors;
    };
    const Case cases[] = {
        {"a raising script", true, false, 1, 1},
        {"a disabled component", false, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        apitest::FilterBlocks().clear();
        MonoBehaviour* filter = c.raising ? AddFilter<apitest::RaisingFilter>(ears->GetGameObject())
                                          : AddFilter<apitest::NegatingFilter>(ears->GetGameObject());
        if (c.disabled)
            filter->SetEnabled(false);
        source->Stop(true);
        source->Play();
        LogCapture log;
        const std::vector<float> mix = Frame(1024);
        EXPECT_EQ(mix, plain);
        EXPECT_EQ(apitest::FilterBlocks().size(), c.blocks);
        size_t errors = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            errors += entry.message.find("the filter gave up") != std::string::npos ? 1 : 0;
        EXPECT_EQ(errors, c.errors);
        // Through the engine's destruction: the game object lets go of it.
        DestroyObjectWithChecks(filter);
    }
}

TEST_F(ScriptingAPI_AudioScriptFilters, DestroyingAFilterASourcePlaysStopsTheSource)
{
    AudioManager* manager = MakeManager();
    manager->AwakeFromLoad(0);
    Transform* node = MakeNode("Synth");
    MonoBehaviour* filter = AddFilter<apitest::NegatingFilter>(node->GetGameObject());
    // Without a clip the source plays its first filter as its sound.
    AudioSource* source = AddSource(*node);
    source->Play();
    Frame(1024);
    ASSERT_TRUE(source->IsPlaying());
    ASSERT_NE(source->GetPlayingDSP(), nullptr);
    EXPECT_EQ(AudioCustomFilter::FromDSP(source->GetPlayingDSP())->GetPlayingSource(), source);
    DestroyObjectWithChecks(filter);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->GetPlayingDSP(), nullptr);
}

TEST_F(ScriptingAPI_AudioScriptFilters, TheSharedArraysAreRemadeWhenTheKitRestarts)
{
    StartWithPlayingSource();
    Transform* ears = MakeNode("Ears");
    AddListener(*ears);
    AddFilter<apitest::NegatingFilter>(ears->GetGameObject());
    Frame(1024);
    ASSERT_EQ(ScriptAudioBuffers::GetFilterArrayLength(), 1024 * 8);
    // A new block length restarts the kit; the listener's filter is back in
    // the mix with the new arrays.
    GetAudioManager().GetSettingsForWriting().dspBufferSize = 512;
    GetAudioManager().AwakeFromLoad(0);
    EXPECT_EQ(ScriptAudioBuffers::GetFilterArrayLength(), 512 * 8);
    apitest::FilterBlocks().clear();
    Frame(512);
    ASSERT_EQ(apitest::FilterBlocks().size(), 1u);
    EXPECT_EQ(apitest::FilterBlocks()[0], std::make_pair(1024, 2));
}
}  // namespace
