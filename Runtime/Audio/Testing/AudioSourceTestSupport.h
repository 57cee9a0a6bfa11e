// Test support for audio sources: the sound fixture with game objects,
// Transforms, behaviours and audio listeners, a listener double, a rigid-body class double
// (class Rigidbody) with a 3D physics double that reports its velocity, a
// script-filter double, and frames of the audio work rendered on the kit's
// recording output. Tests and benchmarks only.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "Kits/Audio/AudioKitHooks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Testing/SoundTestSupport.h"
#include "Runtime/Audio/mixer/AudioMixerGroup.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace sourcetest
{
// The active listener as sources read it.
class TestListener : public AudioListenerBase
{
public:
    Vector3f GetListenerPosition() const override { return position; }
    Vector3f GetListenerVelocity() const override { return velocity; }
    Matrix4x4f GetListenerWorldToLocalMatrix() const override { return worldToLocal; }
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f velocity{0.0f, 0.0f, 0.0f};
    Matrix4x4f worldToLocal;
};

// A component of the class ID of 3D rigid bodies.
class TestRigidbody : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(TestRigidbody, Component, CLASS_Rigidbody)
public:
    TestRigidbody(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestRigidbody>(false); }
    Vector3f velocity{0.0f, 0.0f, 0.0f};
};

// Reports a test rigid body's velocity; nothing else.
class TestPhysics : public IPhysics
{
public:
    PhysicsKitMesh* CreateMeshCollisionData(Mesh*, bool, const Matrix4x4f*, int) override { return nullptr; }
    PhysicsKitMesh* CreateMeshFromBakedData(int, const void*, size_t) override { return nullptr; }
    void ReleaseTriangleMesh(PhysicsKitMesh*) override {}
    void ReleaseConvexMesh(PhysicsKitMesh*) override {}
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }
    Vector3f GetRigidbodyVelocity(Component& rigidbody) override
    {
        ++queries;
        return static_cast<TestRigidbody&>(rigidbody).velocity;
    }
    int queries = 0;
};

// Script filters as units the test makes: every game object named in
// `units` has those filter units (in order); a unit can be marked as
// attached to a listener; the playing source of each unit is recorded.
struct FilterDouble
{
    std::vector<std::pair<GameObject*, FMOD::DSP*>> units;
    std::vector<FMOD::DSP*> onListener;
    std::vector<std::pair<FMOD::DSP*, AudioSource*>> players;
    int creates = 0;
};

inline FilterDouble*& CurrentFilters()
{
    static FilterDouble* filters = nullptr;
    return filters;
}

inline void CollectTestFilters(GameObject& gameObject, bool create, std::vector<FMOD::DSP*>& out)
{
    if (CurrentFilters() == nullptr)
        return;
    if (create)
        ++CurrentFilters()->creates;
    for (const auto& unit : CurrentFilters()->units)
    {
        if (unit.first == &gameObject)
            out.push_back(unit.second);
    }
}

inline bool TestFilterOnListener(FMOD::DSP* dsp)
{
    const std::vector<FMOD::DSP*>& listed = CurrentFilters()->onListener;
    return std::find(listed.begin(), listed.end(), dsp) != listed.end();
}

inline void SetTestFilterPlayer(FMOD::DSP* dsp, AudioSource* source)
{
    CurrentFilters()->players.push_back({dsp, source});
}

// A unit that writes a constant into every output sample.
inline FMOD_RESULT WriteHalf(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                             int outChannels)
{
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(outChannels); ++i)
        out[i] = 0.5f;
    return FMOD_OK;
}

class AudioSourceTest : public soundtest::SoundTest
{
protected:
    void SetUp() override
    {
        soundtest::SoundTest::SetUp();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        AudioBehaviour::RegisterClass();
        AudioSource::RegisterClass();
        AudioMixerGroup::RegisterClass();
        AudioListener::RegisterClass();
        TestRigidbody::RegisterClass();
        RegisterExtraClasses();
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        AudioSource::InitializeClass();
        AudioListener::InitializeClass();
        InitializeExtraClasses();
        GetMessageHandler().ResolveAll();
        m_PreviousPhysics = SetIPhysics(&physics);
        CurrentFilters() = &filters;
        AudioFilterServices services;
        services.collectFilterDSPs = &CollectTestFilters;
        services.isAttachedToListener = &TestFilterOnListener;
        services.setPlayingSource = &SetTestFilterPlayer;
        SetAudioFilterServices(services);
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Objects.clear();
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveListener(&listener);
        SetAudioFilterServices(AudioFilterServices());
        CurrentFilters() = nullptr;
        SetIPhysics(m_PreviousPhysics);
        GameObject::CleanupClass();
        Behaviour::CleanupClass();
        soundtest::SoundTest::TearDown();
    }

    // A fixture's own classes and their message handlers.
    virtual void RegisterExtraClasses() {}
    virtual void InitializeExtraClasses() {}

    template<class T>
    T* MakeObject()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // An active game object with a Transform at `position`.
    Transform* MakeNode(const char* name, const Vector3f& position = Vector3f(0, 0, 0), Transform* parent = nullptr)
    {
        GameObject* go = MakeObject<GameObject>();
        go->SetName(name);
        Transform* transform = MakeObject<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        transform->SetPosition(position);
        go->SetActive(true);
        return transform;
    }

    // A reset source on the node, awake (so added to its managers when the
    // node is active), not playing on awake.
    AudioSource* AddSource(Transform& node, AudioClip* clip = nullptr)
    {
        AudioSource* source = MakeObject<AudioSource>();
        source->Reset();
        source->SetPlayOnAwake(false);
        source->SetClip(clip);
        node.GetGameObject().AddComponentInternal(source);
        source->AwakeFromLoad(kAwakeFromLoadFromFile);
        return source;
    }

    // A started manager and a loaded tone clip of `frames` frames at 8 kHz.
    AudioClip* StartWithTone(int frames = 8000)
    {
        StartManager();
        AudioClip* clip = MakeClip(WriteBank("tone.bank", 1, frames));
        clip->LoadAudioData();
        EXPECT_TRUE(UpdateUntilReady(clip->GetSoundHandle()));
        return clip;
    }

    FMOD::System* System() { return GetAudioManager().GetFMODSystem(); }

    // One frame of the audio work (the manager's update, then the sound
    // manager's), then `frames` frames mixed on the recording output; the
    // mixed frames (interleaved) are returned.
    std::vector<float> Frame(unsigned int frames)
    {
        GetAudioManager().Update();
        GetSoundManager()->Update();
        return Render(frames);
    }

    std::vector<float> Render(unsigned int frames)
    {
        AudioKitClearKeptFrames(System());
        EXPECT_EQ(FMOD_OK, AudioKitRenderFrames(System(), frames));
        const float* samples = nullptr;
        unsigned int kept = 0;
        int channels = 0;
        EXPECT_EQ(FMOD_OK, AudioKitGetKeptFrames(System(), &samples, &kept, &channels));
        m_Channels = channels;
        return std::vector<float>(samples, samples + static_cast<size_t>(kept) * channels);
    }

    // The index of the first frame with a non-zero sample; -1 for silence.
    int FirstSoundingFrame(const std::vector<float>& mix) const
    {
        for (size_t i = 0; i < mix.size(); ++i)
        {
            if (mix[i] != 0.0f)
                return static_cast<int>(i / static_cast<size_t>(m_Channels));
        }
        return -1;
    }

    static float Peak(const std::vector<float>& mix)
    {
        float peak = 0.0f;
        for (float sample : mix)
            peak = std::max(peak, std::fabs(sample));
        return peak;
    }

    int OutputRate() { return Rate(GetAudioManager()); }

    TestListener listener;
    TestPhysics physics;
    FilterDouble filters;
    int m_Channels = 2;

private:
    IPhysics* m_PreviousPhysics = nullptr;
    std::vector<InstanceID> m_Objects;
};
}  // namespace sourcetest
