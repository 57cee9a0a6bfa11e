#pragma once

// AnimationCurve: a keyframed curve, cubic Hermite between neighbouring keys.
// Particle modules, audio distance curves, animation clips and scripts
// evaluate curves many times per frame at slowly moving times, so each curve
// caches the polynomial of the segment it last evaluated: evaluating again
// inside that segment costs one range test and one Horner evaluation, and
// moving on first tries the neighbouring segments before a binary search.
//
// The float curve evaluates here. Vector3f and Quaternionf curves share the
// layout and the cache but are evaluated by the animation code; this file
// gives them construction, key editing and range queries only.
//
// Evaluation writes the cache: one curve must not be evaluated from two
// threads at once. Read-only queries (GetRange, key access) may run
// concurrently with each other.

#include <cstdint>
#include <limits>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

struct Vector3f;
struct Quaternionf;

// Wrap modes before the first and after the last key; the values are stored
// in serialized curves.
enum CurveWrapMode
{
    kWrapPingPong = 0,
    kWrapRepeat = 1,
    kWrapClamp = 2,
};

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    // +infinity makes the segment starting at this key a step that holds this
    // key's value; -infinity is an ordinary (if useless) slope.
    T outSlope;

    KeyframeTpl() = default;
    // Both slopes zero.
    KeyframeTpl(float inTime, const T& inValue);

    // Stored as "Keyframe": "time", then "value", "inSlope" and "outSlope"
    // of the key's value type. The routine lives with the animation clips
    // (Runtime/Animation/Clips/AnimationCurveTransfer.cpp), which instantiate
    // it for every transfer function and all three key types.
    static const char* GetTypeString() { return "Keyframe"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(KeyframeTpl<float>) == 16, "float keyframes are four packed floats");

template<class T>
struct AnimationCurveCacheTpl
{
    // Left key of the cached segment; also where the next segment search starts.
    int index;
    // The polynomial is valid for time <= t < timeEnd; time +infinity means
    // the cache holds nothing.
    float time;
    float timeEnd;
    // Cubic, quadratic, linear and constant coefficients in (t - time).
    T coeff[4];

    AnimationCurveCacheTpl() : index(0), time(kInvalidTime), timeEnd(0.0f), coeff() {}
    void Invalidate()
    {
        index = 0;
        time = kInvalidTime;
    }

    static constexpr float kInvalidTime = std::numeric_limits<float>::infinity();
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> KeyframeType;
    typedef AnimationCurveCacheTpl<T> Cache;
    typedef dynamic_array<KeyframeType> KeyframeContainer;

    // Keys live in a dynamic_array under label (the dynamic-array label unless
    // the owner says otherwise). New curves clamp at both ends, rotation order 4.
    explicit AnimationCurveTpl(MemoryLabel label = kMemDynamicArray);

    // Value at time; 0 for a curve without keys or with a non-finite first or
    // last key time. Writes the evaluation cache. (float curves only)
    T Evaluate(float time);
    // The reference evaluation used for ping-pong wrapping. Uses the cache's
    // segment as a search hint but never writes it. (float curves only)
    void EvaluateWithoutCache(float time, T& outValue) const;

    // Maps a time outside the keys into them by the pre- or post-infinity
    // mode; times inside are returned unchanged.
    float WrapTime(float time) const;

    // The segment [lhs, rhs] containing time, searched from the cache's
    // segment. Both indices are valid keys whenever the curve has keys: a time
    // before the first key (or NaN) gives the first segment.
    void FindIndexForSampling(const Cache& cache, float time, int& outLhs, int& outRhs) const;
    // Fills cache with the Hermite polynomial of segment [lhs, rhs], shifted
    // by timeOffset (the distance between a repeated time and the wrapped
    // time it was evaluated at). (float curves only)
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    // Inserts key in time order and returns its index; -1 (and no change to
    // the keys) when a key at that time exists. Invalidates both caches.
    int AddKey(const KeyframeType& key);
    // Removes the keys in [first, last); the range is cut to the keys that
    // exist. Invalidates both caches.
    void RemoveKeys(int first, int last);
    // Drops every key whose time or value is infinite or NaN, keeping the
    // order of the rest.
    void RemoveInvalidKeys();
    // Stretches the curve in time: the value at factor * t afterwards is the
    // value at t before.
    void ScaleTime(float factor);
    // Replaces all keys (expected sorted by time).
    void Assign(const KeyframeType* begin, const KeyframeType* end);
    // Orders the keys by time, keys at a NaN time last (a total order, so
    // that keys from outside, a script's, cannot break the sort); keys at
    // equal times may change places. Invalidates both caches.
    void SortKeysByTime();
    void Reserve(size_t count);

    // (first key time, last key time), or (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const KeyframeType& GetKey(int index) const { return m_Curve[index]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }

    int GetPreInfinity() const { return m_PreInfinity; }
    int GetPostInfinity() const { return m_PostInfinity; }
    // Cached clamped regions depend on the mode, so changing it invalidates.
    void SetPreInfinity(int mode);
    void SetPostInfinity(int mode);
    int GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int order) { m_RotationOrder = order; }

    void InvalidateCache();
    const Cache& GetCache() const { return m_Cache; }

    // The serialized form, type "AnimationCurve" version 2: "m_Curve" (the
    // keys), "m_PreInfinity", "m_PostInfinity", "m_RotationOrder". Every read
    // leaves both caches invalid. Defined, like the key's routine, with the
    // animation clips for every transfer function and all three key types.
    static const char* GetTypeString() { return "AnimationCurve"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The second cache, reserved for the animation code's clamped evaluation.
    Cache& GetClampCache() { return m_ClampCache; }

private:
    Cache m_Cache;
    Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
    int m_RotationOrder;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;
