/*
 * Evaluates cubic Hermite curves over keys in ascending time order, and edits those keys. Evaluate
 * first tests m_Cache; on a miss it maps the time into the keys, FindIndexForSampling picks a
 * segment, and CalculateCacheData stores its polynomial for the closing lines to evaluate.
 * Ping-pong times go through WrapTime in EvaluateWithoutCache instead, which leaves the cache
 * alone. A change to keys or wrap modes has to drop the caches, or Evaluate would keep answering
 * from the old polynomial.
 */
#include "Runtime/Core/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

namespace
{
const int kDefaultRotationOrder = 4; // ZXY
// Clamped regions before the first key are cached as a constant from this far
// before the requested time up to the first key.
const float kPreClampCacheSpan = 1000.0f;
// Segments shorter than this are evaluated as if they had this length so the
// cached cubic never divides by zero.
const float kMinimumSegmentLength = 0.0001f;

template<class T>
T ZeroValue();
template<>
float ZeroValue<float>() { return 0.0f; }
template<>
Vector3f ZeroValue<Vector3f>() { return Vector3f(0.0f, 0.0f, 0.0f); }
template<>
Quaternionf ZeroValue<Quaternionf>() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }

bool IsFiniteValue(float v) { return std::isfinite(v); }
bool IsFiniteValue(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFiniteValue(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// begin + (d - L floor(d / L)). A curve whose keys all share one time has no
// length to repeat over; every time then maps to that time.
float RepeatTime(float time, float begin, float end)
{
    float length = end - begin;
    if (!(length > 0.0f))
        return begin;
    float d = time - begin;
    // floor also handles times before begin: with keys from 0 to 7, time -0.5 gives floor -1 and
    // maps to 6.5.
    return begin + (d - length * std::floor(d / length));
}

// Folds time into a triangle wave of period 2 * length. With keys from 0 to 7, time 9 gives 7 - |9
// - 7| = 5.
float PingPongTime(float time, float begin, float end)
{
    float length = end - begin;
    if (!(length > 0.0f))
        return begin;
    float d = time - begin;
    float doubleLength = 2.0f * length;
    return begin + (length - std::fabs(d - doubleLength * std::floor(d / doubleLength) - length));
}
}

template<class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(ZeroValue<T>()), outSlope(ZeroValue<T>())
{
}

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemoryLabel label)
    : m_Curve(label), m_PreInfinity(kWrapClamp), m_PostInfinity(kWrapClamp), m_RotationOrder(kDefaultRotationOrder)
{
}

template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int mode)
{
    m_PreInfinity = mode;
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int mode)
{
    // Without the invalidation, a curve switched from clamp to repeat could keep returning its
    // last value, because the clamped entry extends to +infinity.
    m_PostInfinity = mode;
    InvalidateCache();
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float time)
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;

    // Written as a negation so that a NaN time counts as a miss; it gets the first segment and
    // yields NaN.
    if (!(m_Cache.time <= time && time < m_Cache.timeEnd))
    {
        // Needed only on a miss: every edit that can empty the curve invalidates the cache, and an
        // invalid cache matches no time.
        if (count == 0)
            return ZeroValue<T>();
        const float begin = m_Curve[0].time;
        const float end = m_Curve[count - 1].time;
        // In SortKeysByTime order an infinite or NaN time sits at one of the ends, so testing two
        // keys is enough.
        if (!std::isfinite(begin) || !std::isfinite(end))
            return ZeroValue<T>();

        int lhs, rhs;
        if (time >= end)
        {
            if (m_PostInfinity == kWrapClamp)
            {
                // A constant that holds for all later finite times. The index keeps its old value
                // and serves only as a search hint.
                m_Cache.time = end;
                m_Cache.timeEnd = std::numeric_limits<float>::infinity();
                m_Cache.coeff[0] = m_Cache.coeff[1] = m_Cache.coeff[2] = ZeroValue<T>();
                m_Cache.coeff[3] = m_Curve[count - 1].value;
            }
            else if (m_PostInfinity == kWrapRepeat)
            {
                // Rounding can land just outside the keys, hence the clamp. The segment is cached
                // at its repeated place: with keys at 0, 1, ... 7, time 16.5 wraps to 2.5, the
                // offset is 14, and segment 2 to 3 is stored as 16 to 17.
                float wrapped = clamp(RepeatTime(time, begin, end), begin, end);
                FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
                CalculateCacheData(m_Cache, lhs, rhs, time - wrapped);
            }
            else
            {
                // A cached segment can be shifted in time but not mirrored, as the backward leg of
                // ping-pong requires, so these times are computed afresh on each call.
                T value;
                EvaluateWithoutCache(time, value);
                return value;
            }
        }
        else if (time < begin)
        {
            if (m_PreInfinity == kWrapClamp)
            {
                // The start must be finite: t is measured from it, and a zero coefficient times an
                // infinite t is NaN. With the first key at 0, time -5 caches -1005 up to 0.
                m_Cache.time = time - kPreClampCacheSpan;
                m_Cache.timeEnd = begin;
                m_Cache.coeff[0] = m_Cache.coeff[1] = m_Cache.coeff[2] = ZeroValue<T>();
                m_Cache.coeff[3] = m_Curve[0].value;
            }
            else if (m_PreInfinity == kWrapRepeat)
            {
                float wrapped = RepeatTime(time, begin, end);
                FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
                CalculateCacheData(m_Cache, lhs, rhs, time - wrapped);
            }
            else
            {
                T value;
                EvaluateWithoutCache(time, value);
                return value;
            }
        }
        else
        {
            FindIndexForSampling(m_Cache, time, lhs, rhs);
            CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
        }
    }

    const float t = time - m_Cache.time;
    return m_Cache.coeff[3] + t * (m_Cache.coeff[2] + t * (m_Cache.coeff[1] + t * m_Cache.coeff[0]));
}

template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float time, int& outLhs, int& outRhs) const
{
    const int count = GetKeyCount();
    if (count == 0)
    {
        // These indices name no key, so callers must rule out an empty curve first.
        outLhs = outRhs = 0;
        return;
    }

    // Time moves slowly between evaluations: try the few segments next to the
    // cached one, in the direction of travel, before searching all keys. The
    // hint is ignored when it no longer names a key.
    const int index = cache.index;
    if (index >= 0 && index < count)
    {
        if (time > m_Curve[index].time)
        {
            for (int i = 0; i < 3; ++i)
            {
                // Earlier rounds have shown that time is not before the keys in between, so the
                // first later key beyond time closes the segment.
                if (index + i + 1 < count && time < m_Curve[index + i + 1].time)
                {
                    outLhs = index + i;
                    outRhs = std::min(outLhs + 1, count - 1);
                    return;
                }
            }
        }
        else if (time <= m_Curve[index].time)
        {
            for (int i = 0; i < 3; ++i)
            {
                if (index - i >= 0 && time >= m_Curve[index - i].time)
                {
                    outLhs = index - i;
                    outRhs = std::min(outLhs + 1, count - 1);
                    return;
                }
            }
        }
    }

    // k = number of keys at or before time.
    int lo = 0;
    int hi = count;
    while (lo < hi)
    {
        // Keys before lo are at or before time; keys from hi on are after it. With keys at 0, 1,
        // 2, 3 and time 1.5, hi drops to 2, then lo rises to 2, giving segment 1 to 2.
        int mid = lo + (hi - lo) / 2;
        if (m_Curve[mid].time <= time)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int k = lo;

    // No key at or before time: a time before the first key (a repeated time
    // can land a rounding error short of it) or NaN. The first segment is the
    // only meaningful one and keeps the index a valid key.
    if (k == 0)
    {
        outLhs = 0;
        outRhs = std::min(1, count - 1);
        return;
    }
    // At or past the last key both indices name that key: a segment of zero length, which callers
    // must not divide by.
    outLhs = k - 1;
    outRhs = std::min(k, count - 1);
}

template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const int count = GetKeyCount();
    if (lhs < 0 || rhs < 0 || lhs >= count || rhs >= count)
    {
        cache.Invalidate();
        return;
    }

    const KeyframeType& left = m_Curve[lhs];
    const KeyframeType& right = m_Curve[rhs];
    cache.index = lhs;
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;

    // Only the divisor is raised. timeEnd keeps the real key time, so a very short segment does
    // not reach over the next one.
    const float dx = std::max(right.time - left.time, kMinimumSegmentLength);
    const T dy = right.value - left.value;
    const T m1 = left.outSlope;
    const T m2 = right.inSlope;
    const float dx2 = dx * dx;
    const float dx3 = dx2 * dx;

    // The Hermite form expanded in powers of t, measured in time units. Value 0 to 2 over dx = 1
    // with flat slopes gives -4, 6, 0, 0; at t = 0.5 that is 0.25 * (6 - 2) = 1, halfway.
    cache.coeff[0] = (m1 * dx + m2 * dx - 2.0f * dy) / dx3;
    cache.coeff[1] = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / dx2;
    cache.coeff[2] = m1;
    cache.coeff[3] = left.value;

    const float inf = std::numeric_limits<float>::infinity();
    // The right key's inSlope makes a step as well as the left key's outSlope. The formulas above
    // would then mix infinities of both signs and evaluate to NaN, so every coefficient is
    // replaced.
    if (m1 == inf || m2 == inf)
    {
        cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = ZeroValue<T>();
        cache.coeff[3] = left.value;
    }
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float time) const
{
    const int count = GetKeyCount();
    if (count == 0)
        return time;
    const float begin = m_Curve[0].time;
    const float end = m_Curve[count - 1].time;

    int mode;
    // Times from the first to the last key, both included, return unchanged, and so does NaN,
    // which fails both comparisons.
    if (time < begin)
        mode = m_PreInfinity;
    else if (time > end)
        mode = m_PostInfinity;
    else
        return time;

    if (mode == kWrapClamp)
        return time < begin ? begin : end;
    if (mode == kWrapPingPong)
        return PingPongTime(time, begin, end);
    // Also the fallback for a mode value outside the enum.
    return RepeatTime(time, begin, end);
}

template<class T>
void AnimationCurveTpl<T>::EvaluateWithoutCache(float time, T& outValue) const
{
    const int count = GetKeyCount();
    if (count == 0)
    {
        outValue = ZeroValue<T>();
        return;
    }
    if (count == 1)
    {
        outValue = m_Curve[0].value;
        return;
    }

    const float t = WrapTime(time);
    int lhs, rhs;
    // m_Cache only supplies the starting key; since it is not updated here, successive calls all
    // search from the segment Evaluate last stored.
    FindIndexForSampling(m_Cache, t, lhs, rhs);
    const KeyframeType& left = m_Curve[lhs];
    const KeyframeType& right = m_Curve[rhs];

    const float dx = right.time - left.time;
    float s;
    T a, b;
    // Met at or after the last key, where both indices are equal, and between keys sharing a time.
    // With s = 0 the sum below reduces to left.value.
    if (dx == 0.0f)
    {
        s = 0.0f;
        a = b = ZeroValue<T>();
    }
    else
    {
        s = (t - left.time) / dx;
        a = left.outSlope * dx;
        b = right.inSlope * dx;
    }

    const float s2 = s * s;
    const float s3 = s2 * s;
    T value = left.value * (2.0f * s3 - 3.0f * s2 + 1.0f) + a * (s3 - 2.0f * s2 + s) + b * (s3 - s2) +
              right.value * (3.0f * s2 - 2.0f * s3);

    const float inf = std::numeric_limits<float>::infinity();
    // The same step rule as in CalculateCacheData; change both together, or cached and uncached
    // results will differ.
    if (left.outSlope == inf || right.inSlope == inf)
        value = left.value;
    outValue = value;
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    InvalidateCache();

    // Relies on sorted keys. With keys at 0, 1, 2, a key at 1.5 stops at the one at 2 and takes
    // index 2; a key at 1 meets its equal and is refused.
    auto position = std::lower_bound(m_Curve.begin(), m_Curve.end(), key,
                                     [](const KeyframeType& a, const KeyframeType& b) { return a.time < b.time; });
    if (position != m_Curve.end() && position->time == key.time)
        return -1;

    // Taken before the insertion, which may move the array that position points into.
    const int index = static_cast<int>(position - m_Curve.begin());
    // A failed allocation has already been reported by the memory manager;
    // the curve keeps its keys.
    if (m_Curve.insert(position, key) == m_Curve.end())
        return -1;
    return index;
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();

    const int count = GetKeyCount();
    first = std::max(first, 0);
    last = std::min(last, count);
    if (first >= last)
        return;
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

template<class T>
void AnimationCurveTpl<T>::RemoveInvalidKeys()
{
    // Slopes are not tested: an infinite outSlope marks a step and has to survive.
    auto newEnd = std::remove_if(m_Curve.begin(), m_Curve.end(), [](const KeyframeType& key) {
        return !std::isfinite(key.time) || !IsFiniteValue(key.value);
    });
    const size_t newCount = static_cast<size_t>(newEnd - m_Curve.begin());
    // Nothing was dropped, so the cached index and polynomial still match the keys.
    if (newCount == m_Curve.size())
        return;
    InvalidateCache();
    m_Curve.resize_uninitialized(newCount);
}

template<class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    for (KeyframeType& key : m_Curve)
    {
        key.time *= factor;
        // A slope is value per time, so it shrinks as time stretches: factor 2 moves a key from 3
        // to 6 and turns slope 1 into 0.5. The factor must be positive to keep the keys ascending.
        key.inSlope = key.inSlope / factor;
        key.outSlope = key.outSlope / factor;
    }
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::Assign(const KeyframeType* begin, const KeyframeType* end)
{
    // Keys are taken as given; an unordered set needs SortKeysByTime before the curve is searched.
    m_Curve.assign(begin, end);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SortKeysByTime()
{
    // NaN compares false with everything: as "the greatest time" it gives a
    // strict weak order (all NaNs equivalent, after every number).
    std::sort(m_Curve.begin(), m_Curve.end(), [](const KeyframeType& a, const KeyframeType& b) {
        return !std::isnan(a.time) && (std::isnan(b.time) || a.time < b.time);
    });
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::Reserve(size_t count)
{
    // The caches survive a reallocation because they hold an index and copied coefficients, not
    // pointers to keys.
    m_Curve.reserve(count);
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted pair is neutral when ranges are merged by smallest start and largest end.
    if (m_Curve.size() == 0)
        return std::make_pair(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    return std::make_pair(m_Curve[0].time, m_Curve[m_Curve.size() - 1].time);
}

// The float curve is complete here. Vector3f and Quaternionf curves get what
// does not evaluate; their evaluation belongs to the animation code.
template struct KeyframeTpl<float>;
template class AnimationCurveTpl<float>;

// Members are listed singly because instantiating the whole class would also compile the
// float-only evaluation, whose slope tests compare T with a float. A new member defined in this
// file needs a line here before the other two curve types can link to it.
#define INSTANTIATE_CURVE_WITHOUT_EVALUATION(T)                                                        \
    template struct KeyframeTpl<T>;                                                                     \
    template AnimationCurveTpl<T>::AnimationCurveTpl(MemoryLabel);                                      \
    template void AnimationCurveTpl<T>::InvalidateCache();                                              \
    template void AnimationCurveTpl<T>::SetPreInfinity(int);                                            \
    template void AnimationCurveTpl<T>::SetPostInfinity(int);                                           \
    template float AnimationCurveTpl<T>::WrapTime(float) const;                                         \
    template void AnimationCurveTpl<T>::FindIndexForSampling(const Cache&, float, int&, int&) const;    \
    template int AnimationCurveTpl<T>::AddKey(const KeyframeType&);                                     \
    template void AnimationCurveTpl<T>::RemoveKeys(int, int);                                           \
    template void AnimationCurveTpl<T>::RemoveInvalidKeys();                                            \
    template void AnimationCurveTpl<T>::ScaleTime(float);                                               \
    template void AnimationCurveTpl<T>::Assign(const KeyframeType*, const KeyframeType*);               \
    template void AnimationCurveTpl<T>::SortKeysByTime();                                               \
    template void AnimationCurveTpl<T>::Reserve(size_t);                                                \
    template std::pair<float, float> AnimationCurveTpl<T>::GetRange() const;

INSTANTIATE_CURVE_WITHOUT_EVALUATION(Vector3f)
INSTANTIATE_CURVE_WITHOUT_EVALUATION(Quaternionf)
#undef INSTANTIATE_CURVE_WITHOUT_EVALUATION
