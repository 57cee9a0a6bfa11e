// Two small self-contained components.
//
// LocalTransformRestorer (wired to a button in the scene) switches its
// target between the target's own starting local placement and the local
// placement of a reference object. Its label moves with it, mirrored about
// the reference: applied, the label's local x is the reference's x minus the
// label offset; back at the start it is the saved x plus the offset (the
// offset is taken at start). The label's text comes from `labelKeys`
// (element 0 for the start, 1 for the applied placement) when the array has
// that element. Each toggle plays the interface sound (GameFlow::PlayUiSound) and posts `eventType`
// on the hub with the component as data (nothing for an empty type).
//
// RandomIdleMover spins its rotor about z at a speed that drifts toward a
// random target speed in [minSpeed, maxSpeed] by `acceleration` per second
// (a step may pass the target), choosing a new target after a random time
// in [minInterval, maxInterval] seconds through a delayed call.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

struct LocalTransformRestorer : QuarnEngine::MonoBehaviour
{
    Bool applied;
    QuarnEngine::Component* target;
    QuarnEngine::Component* reference;
    QuarnEngine::Component* label;  // a UI text
    ManagedArrayOf<ManagedString*>* labelKeys;
    ManagedString* eventType;
    QuarnEngine::Vector3 savedPosition;
    QuarnEngine::Quaternion savedRotation;
    float labelOffset;

    void Start();
    void Apply(Bool on);
    void Toggle();
};

struct RandomIdleMover : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* rotor;
    float maxSpeed;
    float minSpeed;
    float acceleration;
    float minInterval;
    float maxInterval;
    float speed;
    float targetSpeed;

    static void Construct(ManagedObject* self);
    void Start();
    void Update();
    void Retarget();
    void ResetSpeed();
    float RandomSpeed();
};

QUARN_DECLARE_MANAGED_TYPE(LocalTransformRestorer);
QUARN_DECLARE_MANAGED_TYPE(RandomIdleMover);

void AddTransformToggleClasses(mr::AssemblyBuilder& assembly);
