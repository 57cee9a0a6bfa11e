// AudioListener (class 81) over AudioBehaviour: the ears of the scene. While
// enabled it is in the audio manager's listener list (the newest enabled one
// is active); on every audio update it hands its game object's position,
// velocity and orientation to the kit as 3D listener 0. It also carries the
// script audio filters of its game object, which it puts at the head of the
// manager's FX_IgnoreVol group, so every source routed through the effect
// groups passes them.
//
// The velocity is measured in the fixed step when the game object or one of
// its ancestors has a component of exactly the 3D rigid-body class, else
// every frame; the choice is made once, at the first update.
//
// Stored form: only the Behaviour part. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class AudioListener : public AudioBehaviour, public AudioListenerBase
{
    QUARN_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, CLASS_AudioListener)
public:
    enum VelocityUpdateMode : int32_t
    {
        kVelocityAuto = 0,
        kVelocityFixed = 1,
        kVelocityDynamic = 2,
    };

    AudioListener(MemoryLabel label, ObjectCreationMode mode);
    ~AudioListener() override;

    // Enabled: last position from the transform, listed, filters attached,
    // one update. Disabled: unlisted (attached filters stay in the mix).
    void AddToManager() override;
    void RemoveFromManager() override;
    // From the audio manager's frame and fixed-step updates.
    void Update() override;
    void FixedUpdate() override;
    void ListenerUpdate(bool fixedStep) override { fixedStep ? FixedUpdate() : Update(); }

    // Attaches the script filters of the game object (also on
    // "OnDidAddComponent" and after the manager restarts the kit).
    void ApplyFilters() override;
    // Releases the units of the script filters of the game object.
    void ReleaseFilters() override;

    Vector3f GetListenerPosition() const override { return m_LastPosition; }
    Vector3f GetListenerVelocity() const override { return m_Velocity; }
    Matrix4x4f GetListenerWorldToLocalMatrix() const override { return m_WorldToLocal; }
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    // The master volume scripts read (AudioListener.volume).
    static float GetVolume();

    static void RegisterClass();
    static void InitializeClass();

private:
    void ResolveVelocityUpdateMode();
    void DoUpdate();

    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    int32_t m_VelocityUpdateMode = kVelocityAuto;
    Matrix4x4f m_WorldToLocal;
};
