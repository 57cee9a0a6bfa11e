// ClipWriter: animation clips built from key lists, for fixtures and the
// sample data. A description names what each curve animates (a transform's
// local position or scale below the animated root, a float property of a
// component class, an object reference such as a sprite renderer's sprite,
// the animator's root-motion curves) and gives its keys; the writer fills
// the clip the way the engine's reader leaves it:
//
// - the stored curves (m_PositionCurves, m_ScaleCurves, m_FloatCurves,
//   m_PPtrCurves) with linear tangents;
// - the muscle clip: every curve of a binding that changes over the clip's
//   time range sampled into the dense store at the sample rate (frames from
//   the start time to the stop time, both included), every other binding's
//   value into the constant store, dense bindings first; the start and stop
//   value of each curve; the muscle slots of the root-motion curves;
// - the binding constant: one GenericBinding per curve group in curve order,
//   and pptrCurveMapping, one entry per object key.
//
// Float and vector keys interpolate linearly and hold their end values
// outside their keys. An object key takes effect at the first sampled frame
// at or after its time (its table index is a step curve).
//
// Paths are "/"-joined names below the animated root ("" is the root
// itself), hashed as the bindings hash them.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Vector3.h"

class AnimationClip;
struct AnimationEvent;

struct ClipFloatKey
{
    float time;
    float value;
};

struct ClipVectorKey
{
    float time;
    Vector3f value;
};

struct ClipObjectKey
{
    float time;
    InstanceID object;
};

struct ClipFloatCurveDesc
{
    std::string path;
    int32_t classID = 0;
    std::string attribute;
    // A custom binding's kind (the binding then defines the attribute's
    // hash, attributeHash); 0 for a plain field.
    uint8_t customType = 0;
    uint32_t attributeHash = 0;
    std::vector<ClipFloatKey> keys;
};

struct ClipVectorCurveDesc
{
    std::string path;
    std::vector<ClipVectorKey> keys;
};

struct ClipObjectCurveDesc
{
    std::string path;
    int32_t classID = 0;
    std::string attribute;
    uint8_t customType = 0;
    uint32_t attributeHash = 0;
    std::vector<ClipObjectKey> keys;
};

struct ClipDesc
{
    std::string name;
    float sampleRate = 60.0f;
    float startTime = 0.0f;
    float stopTime = 1.0f;
    bool loop = false;
    std::vector<ClipVectorCurveDesc> positions;
    std::vector<ClipVectorCurveDesc> scales;
    std::vector<ClipFloatCurveDesc> floats;
    std::vector<ClipObjectCurveDesc> objects;
    std::vector<AnimationEvent> events;
};

// A sprite renderer's "m_Sprite" on the path (the sprite binding's kind 23).
ClipObjectCurveDesc SpriteCurve(const std::string& path, const std::vector<ClipObjectKey>& keys);
// One of the animator's root-motion curves ("MotionT.x" ... "MotionQ.w",
// "RootT.x" ... "RootQ.w") on the animated root.
ClipFloatCurveDesc RootMotionCurve(const char* name, const std::vector<ClipFloatKey>& keys);

// CRC-32 of the path; 0 for the root.
uint32_t ClipPathHash(const std::string& path);

// Fills the clip (given fresh, as the class registry makes it). False, the
// clip untouched, with the reason: a sample rate or time range that is not
// positive and finite, a curve without keys, keys out of time order, or a
// root-motion curve of an unknown name.
bool WriteAnimationClip(const ClipDesc& desc, AnimationClip& clip, std::string* error = nullptr);
