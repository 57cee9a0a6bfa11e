// The skeleton-animation kit as scripts see it, "SkeletonKit.dll" in the
// namespace "SkeletonKit": managed code over the kit's plain core
// (Kits/Skeleton).
//
//   SkeletonAnimation   a script component: its skeleton JSON and atlas text
//                       (text assets), the atlas page's texture and the
//                       shader its material draws with, timeScale, a tint.
//                       Awake (or the first use) reads them; a file that is
//                       refused is logged as an error and the component
//                       draws nothing. Update steps the state by the frame's
//                       time (UpdateSkeleton(dt) by dt times timeScale),
//                       applies it and computes the world transforms;
//                       LateUpdate fills the mesh of its MeshFilter (made
//                       when missing) with positions, UVs, colours and
//                       triangles in draw order, and gives its MeshRenderer
//                       the page's material. HasAnimation (name) looks a
//                       name up in the skeleton without raising.
//   AnimationState      per track: SetAnimation(track, name, loop),
//                       AddAnimation(track, name, loop, delay), GetCurrent,
//                       SetMix(from, to, duration); an unknown animation name
//                       raises ArgumentException naming it, a track outside
//                       0..15 ArgumentOutOfRangeException. Four multicast
//                       delegate lists, Start, End, Complete (with the loop
//                       count) and Event (with the event), called on the main
//                       thread in the order things happened, from the call
//                       that caused them (a set, a queue or an update); see
//                       Kits/Skeleton/SkeletonAnimationState.h.
//   TrackEntry          an entry of a track: animation name, duration, loop
//                       flag, delay, track time while it plays, and Next, the
//                       entry queued after it (null when none or gone).
//   Event               a fired event key: name, int, float, string, time.
//
// Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct TextAsset;
struct Mesh;
struct Material;
struct Shader;
}

namespace SkeletonKit
{
struct AnimationState;
struct SkeletonAnimation;

struct Event : ManagedObject
{
    ManagedString* name;
    int32_t intValue;
    float floatValue;
    ManagedString* stringValue;
    float time;

    ManagedString* get_Name() { return name; }
    int32_t get_Int() { return intValue; }
    float get_Float() { return floatValue; }
    ManagedString* get_String() { return stringValue; }
    float get_Time() { return time; }
    ManagedString* ToString() { return name; }
};

struct TrackEntry : ManagedObject
{
    AnimationState* state;
    int32_t serial;
    int32_t trackIndex;
    ManagedString* animationName;
    float duration;
    Bool loop;
    float delay;

    ManagedString* get_AnimationName() { return animationName; }
    float get_Duration() { return duration; }
    Bool get_Loop() { return loop; }
    float get_Delay() { return delay; }
    int32_t get_TrackIndex() { return trackIndex; }
    // Time since the entry started; -1 once it is gone.
    float get_TrackTime();
    TrackEntry* get_Next();
    ManagedString* ToString() { return animationName; }
};

struct StartEndDelegate : mr::DelegateOf<void, AnimationState*, int32_t> {};
struct CompleteDelegate : mr::DelegateOf<void, AnimationState*, int32_t, int32_t> {};
struct EventDelegate : mr::DelegateOf<void, AnimationState*, int32_t, Event*> {};

struct AnimationState : ManagedObject
{
    SkeletonAnimation* owner; // keeps the component, which owns the native state, alive
    void* record;
    StartEndDelegate* Start;
    StartEndDelegate* End;
    CompleteDelegate* Complete;
    EventDelegate* Event;

    TrackEntry* SetAnimation(int32_t trackIndex, ManagedString* animationName, Bool loop);
    TrackEntry* AddAnimation(int32_t trackIndex, ManagedString* animationName, Bool loop, float delay);
    TrackEntry* GetCurrent(int32_t trackIndex);
    void SetMix(ManagedString* fromName, ManagedString* toName, float duration);
    float GetMix(ManagedString* fromName, ManagedString* toName);
    void ClearTracks();
    // Steps the tracks by delta seconds and calls the handlers.
    void Update(float delta);

    void add_Start(StartEndDelegate* handler) { Start = mr::Combine(Start, handler); }
    void remove_Start(StartEndDelegate* handler) { Start = mr::Remove(Start, handler); }
    void add_End(StartEndDelegate* handler) { End = mr::Combine(End, handler); }
    void remove_End(StartEndDelegate* handler) { End = mr::Remove(End, handler); }
    void add_Complete(CompleteDelegate* handler) { Complete = mr::Combine(Complete, handler); }
    void remove_Complete(CompleteDelegate* handler) { Complete = mr::Remove(Complete, handler); }
    void add_Event(EventDelegate* handler) { Event = mr::Combine(Event, handler); }
    void remove_Event(EventDelegate* handler) { Event = mr::Remove(Event, handler); }

    // Calls the handlers of what is pending.
    void DeliverPending();
};

struct SkeletonAnimation : QuarnEngine::MonoBehaviour
{
    QuarnEngine::TextAsset* skeletonJson;
    QuarnEngine::TextAsset* atlasText;
    QuarnEngine::Texture* atlasTexture;
    QuarnEngine::Shader* shader;
    float timeScale;
    float tintR, tintG, tintB, tintA;
    AnimationState* state;
    void* record;
    Bool initialized;
    QuarnEngine::Mesh* mesh;
    QuarnEngine::Material* material;
    ManagedArrayOf<QuarnEngine::Vector3>* vertices;
    ManagedArrayOf<QuarnEngine::Vector2>* uvs;
    ManagedArrayOf<QuarnEngine::Color>* colors;
    ManagedArrayOf<int32_t>* triangles;

    static void Construct(ManagedObject* self);
    static void Finalize(ManagedObject* self);
    void Awake();
    // A destroyed component lets go of its skeleton at once (its animation
    // state is left without one).
    void OnDestroy();
    void Update();
    void LateUpdate();
    // Reads the assets once; false (with the error logged) when they are
    // missing or refused.
    Bool Initialize();
    Bool get_valid();
    AnimationState* get_AnimationState();
    // Steps by delta times timeScale, applies the state and poses the bones.
    void UpdateSkeleton(float delta);
    // Writes the mesh and the renderer's material.
    void UpdateMesh();
    float get_timeScale() { return timeScale; }
    void set_timeScale(float value) { timeScale = value; }
    void SetTint(float r, float g, float b, float a);
    QuarnEngine::Color GetTint();
    // Whether the skeleton holds an animation of the name (its assets read
    // first); false for a null name or a skeleton that is not read.
    Bool HasAnimation(ManagedString* animationName);
    // The number of vertices the last mesh held.
    int32_t get_vertexCount();
};

// Frees the native records of finalized components on the main thread.
void ReleaseFinalizedSkeletons();
}  // namespace SkeletonKit

QUARN_DECLARE_MANAGED_TYPE(SkeletonKit::Event);
QUARN_DECLARE_MANAGED_TYPE(SkeletonKit::TrackEntry);
QUARN_DECLARE_MANAGED_TYPE(SkeletonKit::StartEndDelegate);
QUARN_DECLARE_MANAGED_TYPE(SkeletonKit::CompleteDelegate);
QUARN_DECLARE_MANAGED_TYPE(SkeletonKit::EventDelegate);
QUARN_DECLARE_MANAGED_TYPE(SkeletonKit::AnimationState);
QUARN_DECLARE_MANAGED_TYPE(SkeletonKit::SkeletonAnimation);
