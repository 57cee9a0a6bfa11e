/*
 * Implements component access, interpolation, geometry, boxed equality, hashing and text for the
 * vector, rectangle, ray and hash values. Equality with a managed object goes through BoxedValue,
 * which checks the type before any field is read, and then compares the fields exactly. Vector and
 * rectangle text is built as a list of items for FormatValueText, while Hash128 hands its words to
 * an internal call. No state is kept between calls: the setters change only the value they are
 * called on, and the other methods return new results.
 */
#include "ScriptingAPI/MathValues.h"

#include <bit>
#include <cmath>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ValueText.h"

namespace QuarnEngine
{
namespace
{
// Reinterprets the bits rather than converting the number: 1.0f gives 0x3F800000, not 1. The
// result is signed, so right shifts in the hash codes copy the sign bit.
int32_t RawBits(float value)
{
    return std::bit_cast<int32_t>(value);
}

// Float equality in which NaN equals NaN.
bool SameFloat(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Returns null when the object is not a boxed T, which the Equals methods turn into false. The
// type test must come before the unboxing, since the cast itself checks nothing.
template<class T>
const T* BoxedValue(ManagedObject* object)
{
    if (mr::IsInstance(object, mr::ClassOf<T>()) == nullptr)
        return nullptr;
    return static_cast<const T*>(mr::ObjectUnbox(object));
}

// Being noreturn, it lets the default branch of the GetComponent methods end without a return
// value.
[[noreturn]] void RaiseBadIndex(const char* type)
{
    mr::RaiseNamedFormat("System", "IndexOutOfRangeException", "%s has no component at that index.", type);
}

// Callers pass the address of x, so the components must stay consecutive floats in x, y, z, w
// order. The count selects the format and must be 2, 3 or 4; (1, 2.5) with count 2 reads "(1.0,
// 2.5)".
ManagedString* VectorText(const float* components, int count)
{
    static const char* const kFormats[5] = {"", "", "({0:F1}, {1:F1})", "({0:F1}, {1:F1}, {2:F1})", "({0:F1}, {1:F1}, {2:F1}, {3:F1})"};
    quarnapi::ValueTextItem items[4];
    for (int i = 0; i < count; ++i)
        items[i] = quarnapi::ValueTextItem{components[i], nullptr};
    return quarnapi::FormatValueText(kFormats[count], items, count);
}
}  // namespace

// --- Vector2 ---

float Vector2::GetComponent(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        default: RaiseBadIndex("Vector2");
    }
}

// A bad index raises before any assignment, so the vector stays unchanged.
void Vector2::SetComponent(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        default: RaiseBadIndex("Vector2");
    }
}

// Clamping t first rules out extrapolation. From x = 2 to x = 6 with t = 0.25 gives 2 + 4 * 0.25 =
// 3. At t = 1 the sum a + (b - a) is still computed, so rounding can leave it slightly off b.
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t)
{
    t = Mathf::ClampUnit(t);
    return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

Vector2 Vector2::MultiplyComponents(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }

ManagedString* Vector2::ToString() const { return VectorText(&x, 2); }
// The shift makes component order count: (1, 2) hashes to 0x3F800000, since the bits of 2.0f are
// shifted out, but (2, 1) hashes to 0xBE000000.
int32_t Vector2::GetHashCode() const { return RawBits(x) ^ (RawBits(y) << 2); }

Bool Vector2::Equals(ManagedObject* other) const
{
    const Vector2* v = BoxedValue<Vector2>(other);
    return Bool::From(v != nullptr && SameFloat(x, v->x) && SameFloat(y, v->y));
}

float Vector2::AngleBetween(Vector2 from, Vector2 to)
{
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where the arc
    // cosine is NaN; the clamp prevents that.
    const float cosine = Mathf::Clamp(Dot(from.GetNormalizedCopy(), to.GetNormalizedCopy()), -1.0f, 1.0f);
    return Mathf::Acos(cosine) * Mathf::Rad2Deg;
}

float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).GetLength(); }
Vector2 Vector2::FromVector3(Vector3 v) { return Vector2(v.x, v.y); }
Vector3 Vector2::ToVector3(Vector2 v) { return Vector3(v.x, v.y, 0.0f); }

// --- Vector3 ---

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    t = Mathf::ClampUnit(t);
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

Vector3 Vector3::StepTowards(Vector3 current, Vector3 target, float maxDistance)
{
    const Vector3 delta = target - current;
    const float length = GetLength(delta);
    // Returning target itself makes arrival exact and avoids overshoot. The zero test matters when
    // maxDistance is negative: without it, equal points would reach the division by zero below.
    if (length <= maxDistance || length == 0.0f)
        return target;
    // Scales the unit direction by the step: from (0, 0, 0) towards (10, 0, 0) with maxDistance 3
    // gives (3, 0, 0). A negative maxDistance steps away from the target.
    return current + delta / length * maxDistance;
}

float Vector3::GetComponent(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        default: RaiseBadIndex("Vector3");
    }
}

void Vector3::SetComponent(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        default: RaiseBadIndex("Vector3");
    }
}

Vector3 Vector3::MultiplyComponents(Vector3 a, Vector3 b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }

// Swapping the arguments flips the sign. Right cross Up gives (0, 0, 1), which is Forward.
Vector3 Vector3::Cross(Vector3 a, Vector3 b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

int32_t Vector3::GetHashCode() const { return RawBits(x) ^ (RawBits(y) << 2) ^ (RawBits(z) >> 2); }

Bool Vector3::Equals(ManagedObject* other) const
{
    const Vector3* v = BoxedValue<Vector3>(other);
    return Bool::From(v != nullptr && SameFloat(x, v->x) && SameFloat(y, v->y) && SameFloat(z, v->z));
}

ManagedString* Vector3::ToString() const { return VectorText(&x, 3); }

// A vector too short to normalise becomes zero, so the cosine is 0 and the angle about 90 degrees.
float Vector3::AngleBetween(Vector3 from, Vector3 to)
{
    const float cosine = Mathf::Clamp(Dot(Normalize(from), Normalize(to)), -1.0f, 1.0f);
    return Mathf::Acos(cosine) * Mathf::Rad2Deg;
}

Vector3 Vector3::ComponentMin(Vector3 a, Vector3 b)
{
    return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z));
}

Vector3 Vector3::ComponentMax(Vector3 a, Vector3 b)
{
    return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z));
}

// --- Vector4 ---

float Vector4::GetComponent(int32_t index) const
{
    switch (index)
    {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        case 3: return w;
        default: RaiseBadIndex("Vector4");
    }
}

void Vector4::SetComponent(int32_t index, float value)
{
    switch (index)
    {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        case 3: w = value; break;
        default: RaiseBadIndex("Vector4");
    }
}

int32_t Vector4::GetHashCode() const
{
    return RawBits(x) ^ (RawBits(y) << 2) ^ (RawBits(z) >> 2) ^ (RawBits(w) >> 1);
}

Bool Vector4::Equals(ManagedObject* other) const
{
    const Vector4* v = BoxedValue<Vector4>(other);
    return Bool::From(v != nullptr && SameFloat(x, v->x) && SameFloat(y, v->y) && SameFloat(z, v->z) && SameFloat(w, v->w));
}

ManagedString* Vector4::ToString() const { return VectorText(&x, 4); }

// --- Rect ---

Vector2 Rect::GetMin() const { return Vector2(m_XMin, m_YMin); }
Vector2 Rect::GetMax() const { return Vector2(m_XMin + m_Width, m_YMin + m_Height); }

// The width must be computed before m_XMin changes, because GetXMax reads both. With xMin 2 and
// width 6, setting 3 gives width 5 and keeps the right edge at 8.
void Rect::SetXMin(float value)
{
    m_Width = GetXMax() - value;
    m_XMin = value;
}

void Rect::SetYMin(float value)
{
    m_Height = GetYMax() - value;
    m_YMin = value;
}

void Rect::SetXMax(float value) { m_Width = value - m_XMin; }
void Rect::SetYMax(float value) { m_Height = value - m_YMin; }

// A rectangle with negative width or height contains no point, as the upper bound then lies below
// the lower one.
Bool Rect::Contains(Vector2 point) const
{
    return Bool::From(point.x >= m_XMin && point.x < m_XMin + m_Width && point.y >= m_YMin && point.y < m_YMin + m_Height);
}

Bool Rect::Contains(Vector3 point) const { return Contains(Vector2(point.x, point.y)); }

// Works on its by-value copy, each axis separately. With xMin 5 and width -3, xMax is 2, so the
// result has xMin 2 and width 3. The far edge is saved first because both fields it depends on are
// overwritten.
Rect Rect::OrderMinMax(Rect rect)
{
    const float xMax = rect.m_XMin + rect.m_Width;
    if (rect.m_XMin > xMax)
    {
        rect.m_XMin = xMax;
        rect.m_Width = -rect.m_Width;
    }
    const float yMax = rect.m_YMin + rect.m_Height;
    if (rect.m_YMin > yMax)
    {
        rect.m_YMin = yMax;
        rect.m_Height = -rect.m_Height;
    }
    return rect;
}

Bool Rect::Overlaps(Rect other) const
{
    return Bool::From(other.GetXMax() > m_XMin && other.m_XMin < GetXMax() && other.GetYMax() > m_YMin && other.m_YMin < GetYMax());
}

// With allowInverse, both rectangles are put in order before the strict test, so one spanning 5 to
// 2 is tested as 2 to 5. Neither original is modified.
Bool Rect::Overlaps(Rect other, Bool allowInverse) const
{
    if (!allowInverse.IsTrue())
        return Overlaps(other);
    return OrderMinMax(*this).Overlaps(OrderMinMax(other));
}

ManagedString* Rect::ToString() const
{
    const quarnapi::ValueTextItem items[4] = {{m_XMin, nullptr}, {m_YMin, nullptr}, {m_Width, nullptr}, {m_Height, nullptr}};
    return quarnapi::FormatValueText("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", items, 4);
}

// Width is mixed in before yMin, each with its own shift, so the pairing of field and shift
// differs from the declaration order. Changing it changes the hash codes.
int32_t Rect::GetHashCode() const
{
    return RawBits(m_XMin) ^ (RawBits(m_Width) << 2) ^ (RawBits(m_YMin) >> 2) ^ (RawBits(m_Height) >> 1);
}

Bool Rect::Equals(ManagedObject* other) const
{
    const Rect* r = BoxedValue<Rect>(other);
    return Bool::From(r != nullptr && SameFloat(m_XMin, r->m_XMin) && SameFloat(m_YMin, r->m_YMin) && SameFloat(m_Width, r->m_Width) &&
                      SameFloat(m_Height, r->m_Height));
}

// Unlike Equals, a rectangle holding a NaN is not even equal to itself here.
bool operator==(Rect a, Rect b)
{
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}

bool operator!=(Rect a, Rect b) { return !(a == b); }

// --- Ray ---

Ray::Ray(Vector3 origin, Vector3 direction) : m_Origin(origin), m_Direction(Vector3::Normalize(direction)) {}

// As the constructor normalises the direction, distance is in world units. A negative distance
// lies behind the origin, and a zero direction gives the origin for finite distances.
Vector3 Ray::GetPoint(float distance) const { return m_Origin + m_Direction * distance; }

ManagedString* Ray::ToString() const
{
    // The vectors are turned into text first, so each shows one decimal, as in "(0.0, 1.0, 0.0)".
    const quarnapi::ValueTextItem items[2] = {{0.0f, m_Origin.ToString()}, {0.0f, m_Direction.ToString()}};
    return quarnapi::FormatValueText("Origin: {0}, Dir: {1}", items, 2);
}

// --- Hash128 ---

ManagedString* Hash128::ToString() const { return Internal_Hash128ToString(word0, word1, word2, word3); }

Bool Hash128::Equals(ManagedObject* other) const
{
    const Hash128* h = BoxedValue<Hash128>(other);
    return Bool::From(h != nullptr && *this == *h);
}

// Word order does not affect the result: (1, 2, 0, 0) and (2, 1, 0, 0) both give 3. Equals still
// tells them apart.
int32_t Hash128::GetHashCode() const { return static_cast<int32_t>(word0 ^ word1 ^ word2 ^ word3); }

ManagedString* Hash128::Internal_Hash128ToString(uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3)
{
    // This function type must agree with the parameter list spelled in the call's name below: four
    // unsigned 32-bit words in, a managed string out.
    typedef ManagedString* Hash128ToStringCall(uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3);
    return quarnapi::InternalCall<"QuarnEngine.Hash128::Internal_Hash128ToString(System.UInt32,System.UInt32,System.UInt32,System.UInt32)",
                                  Hash128ToStringCall>()(u0, u1, u2, u3);
}

bool operator==(Hash128 a, Hash128 b)
{
    return a.word0 == b.word0 && a.word1 == b.word1 && a.word2 == b.word2 && a.word3 == b.word3;
}
}  // namespace QuarnEngine
