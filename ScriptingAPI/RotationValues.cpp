// QuarnEngine.Quaternion and QuarnEngine.Matrix4x4: the arithmetic runs here,
// axis-angle, look rotation, interpolation, inversion and the Euler
// conversions in the engine through internal calls.
#include <bit>
#include <cmath>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/MathValues.h"
#include "ScriptingAPI/ValueText.h"

namespace QuarnEngine
{
namespace
{
// Structs travel as pointers and the float by value, with the result written through the last
// pointer. Each typedef has to keep the parameter order of the signature text it is paired with
// below.
typedef void AngleAxisCall(float angle, Vector3* axis, Quaternion* value);
typedef void LookRotationCall(Vector3* forward, Vector3* upwards, Quaternion* value);
typedef void LerpCall(Quaternion* a, Quaternion* b, float t, Quaternion* value);
typedef void InverseCall(Quaternion* rotation, Quaternion* value);
typedef void ToEulerCall(Quaternion* rotation, Vector3* value);
typedef void FromEulerCall(Vector3* euler, Quaternion* value);
typedef void MatrixInverseCall(Matrix4x4* m, Matrix4x4* value);

// The rotations are different at a dot product of 0.999999 or less.
constexpr float kSameRotationDot = std::bit_cast<float>(0x3F7FFFEFu);
// Angles below -0.005729578 gain a turn, angles above 359.99426 lose one.
constexpr float kNegativeAngleLimit = std::bit_cast<float>(0xBBBBBF2Fu);
constexpr float kFullTurnLimit = std::bit_cast<float>(0x43B3FF44u);

// The result is signed, so the right shifts in GetHashCode copy the sign bit in: 1.0f gives
// 0x3F800000, while -1.0f gives 0xBF800000, a negative number.
int32_t RawBits(float value)
{
    return std::bit_cast<int32_t>(value);
}

// Moves the angle by one turn at most, so the input has to be within a turn of the range already.
// -90 becomes 270, 359.999 becomes about -0.001, and -0.001 stays as it is. NaN fails both tests
// and comes back unchanged.
float MakeAnglePositive(float degrees)
{
    if (degrees < kNegativeAngleLimit)
        return degrees + 360.0f;
    if (degrees > kFullTurnLimit)
        return degrees - 360.0f;
    return degrees;
}

// NaN matches NaN here, which == alone would deny, so a value holding NaN still equals itself in
// Equals.
bool SameFloat(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Relies on sixteen floats in a row from m00 on, column after column: row 1 of column 2 is index 1
// + 2 * 4 = 9. Reordering the fields of Matrix4x4 would change GetElement, Equals and ToString
// without a compile error. The pointer is good only while m lives.
const float* Elements(const Matrix4x4& m)
{
    return &m.m00;
}
}  // namespace

// --- Quaternion ---

float Quaternion::Dot(Quaternion a, Quaternion b)
{
    // The parentheses fix the order of the additions. Another grouping can change the last bits,
    // which matters to operator!= because its limit lies so close to 1.
    return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w;
}

// The angle goes to the engine as given, with no degree conversion here, unlike in Euler.
Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    return quarnapi::CallForResult(&INTERNAL_CALL_AngleAxis, angle, axis);
}

// Neither direction is normalized or checked on this side.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    return quarnapi::CallForResult(&INTERNAL_CALL_LookRotation, forward, upwards);
}

// t is not clamped here; whatever the caller passes reaches the engine.
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    return quarnapi::CallForResult(&INTERNAL_CALL_Lerp, a, b, t);
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    return quarnapi::CallForResult(&INTERNAL_CALL_Inverse, rotation);
}

// One decimal per component, so the identity reads (0.0, 0.0, 0.0, 1.0) and 0.7071 shows as 0.7.
// Don't use the text to tell close rotations apart.
ManagedString* Quaternion::ToString() const
{
    const quarnapi::ValueTextItem items[4] = {{x, nullptr}, {y, nullptr}, {z, nullptr}, {w, nullptr}};
    return quarnapi::FormatValueText("({0:F1}, {1:F1}, {2:F1}, {3:F1})", items, 4);
}

// The engine answers in radians. Each axis is turned into degrees and wrapped on its own, so an
// engine result of -90 degrees reads as 270.
Vector3 Quaternion::GetEulerAngles() const
{
    const Vector3 degrees = Internal_ToEulerRad(*this) * Mathf::Rad2Deg;
    return Vector3(MakeAnglePositive(degrees.x), MakeAnglePositive(degrees.y), MakeAnglePositive(degrees.z));
}

// Replaces all four components. The angles are not wrapped first, so GetEulerAngles can give back
// values a turn away from those set here.
void Quaternion::SetEulerAngles(Vector3 angles)
{
    *this = Internal_FromEulerRad(angles * Mathf::Deg2Rad);
}

// Takes degrees, along the same path as the Vector3 overload and SetEulerAngles; a change to the
// conversion belongs in all three.
Quaternion Quaternion::Euler(float x, float y, float z)
{
    return Internal_FromEulerRad(Vector3(x, y, z) * Mathf::Deg2Rad);
}

Quaternion Quaternion::Euler(Vector3 angles)
{
    return Internal_FromEulerRad(angles * Mathf::Deg2Rad);
}

// The different shifts make the hash depend on which component holds a value: (0, 0, 0, 1) gives
// 0x3F800000 >> 1 = 0x1FC00000, (1, 0, 0, 0) gives 0x3F800000.
int32_t Quaternion::GetHashCode() const
{
    return RawBits(x) ^ (RawBits(y) << 2) ^ (RawBits(z) >> 2) ^ (RawBits(w) >> 1);
}

// Compares exactly, where operator!= allows a small difference, so two quaternions can be unequal
// here and still not be != to each other.
Bool Quaternion::Equals(ManagedObject* other) const
{
    // The type test has to come before the unboxing, because the unboxed pointer is then read as a
    // Quaternion.
    if (mr::IsInstance(other, mr::ClassOf<Quaternion>()) == nullptr)
        return Bool::From(false);
    const Quaternion* q = static_cast<const Quaternion*>(mr::ObjectUnbox(other));
    return Bool::From(SameFloat(x, q->x) && SameFloat(y, q->y) && SameFloat(z, q->z) && SameFloat(w, q->w));
}

// The Hamilton product: applied to a vector, rhs turns first and lhs second. Order matters: (1, 0,
// 0, 0) times (0, 1, 0, 0) gives z = 1, the other way round z = -1.
Quaternion Quaternion::Multiply(Quaternion lhs, Quaternion rhs)
{
    return Quaternion(((lhs.w * rhs.x + lhs.x * rhs.w) + lhs.y * rhs.z) - lhs.z * rhs.y,
                      ((lhs.w * rhs.y + lhs.y * rhs.w) + lhs.z * rhs.x) - lhs.x * rhs.z,
                      ((lhs.w * rhs.z + lhs.z * rhs.w) + lhs.x * rhs.y) - lhs.y * rhs.x,
                      ((lhs.w * rhs.w - lhs.x * rhs.x) - lhs.y * rhs.y) - lhs.z * rhs.z);
}

// Expands the quaternion into a 3x3 rotation matrix and multiplies the point by it. It expects
// unit length and does not normalize. The half turn (0, 0, 1, 0) has zz = 2, so (1, 2, 3) becomes
// (-1, -2, 3).
Vector3 Quaternion::RotateVector(Quaternion rotation, Vector3 point)
{
    const float x2 = rotation.x + rotation.x;
    const float y2 = rotation.y + rotation.y;
    const float z2 = rotation.z + rotation.z;
    const float xx = rotation.x * x2, yy = rotation.y * y2, zz = rotation.z * z2;
    const float xy = rotation.x * y2, xz = rotation.x * z2, yz = rotation.y * z2;
    const float wx = rotation.w * x2, wy = rotation.w * y2, wz = rotation.w * z2;
    return Vector3((1.0f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z,
                   (xy + wz) * point.x + (1.0f - (xx + zz)) * point.y + (yz - wx) * point.z,
                   (xz - wy) * point.x + (yz + wx) * point.y + (1.0f - (xx + yy)) * point.z);
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    return quarnapi::CallForResult(&INTERNAL_CALL_Internal_ToEulerRad, rotation);
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    return quarnapi::CallForResult(&INTERNAL_CALL_Internal_FromEulerRad, euler);
}

void Quaternion::INTERNAL_CALL_AngleAxis(float angle, Vector3& axis, Quaternion& value)
{
    // The text names the call with its parameter types and the typedef repeats them as C++
    // pointers, so a changed parameter has to be changed in both and in the arguments.
    quarnapi::InternalCall<"QuarnEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,QuarnEngine.Vector3&,QuarnEngine.Quaternion&)",
                           AngleAxisCall>()(angle, &axis, &value);
}

void Quaternion::INTERNAL_CALL_LookRotation(Vector3& forward, Vector3& upwards, Quaternion& value)
{
    quarnapi::InternalCall<"QuarnEngine.Quaternion::INTERNAL_CALL_LookRotation(QuarnEngine.Vector3&,QuarnEngine.Vector3&,QuarnEngine.Quaternion&)",
                           LookRotationCall>()(&forward, &upwards, &value);
}

void Quaternion::INTERNAL_CALL_Lerp(Quaternion& a, Quaternion& b, float t, Quaternion& value)
{
    quarnapi::InternalCall<
        "QuarnEngine.Quaternion::INTERNAL_CALL_Lerp(QuarnEngine.Quaternion&,QuarnEngine.Quaternion&,System.Single,QuarnEngine.Quaternion&)",
        LerpCall>()(&a, &b, t, &value);
}

void Quaternion::INTERNAL_CALL_Inverse(Quaternion& rotation, Quaternion& value)
{
    quarnapi::InternalCall<"QuarnEngine.Quaternion::INTERNAL_CALL_Inverse(QuarnEngine.Quaternion&,QuarnEngine.Quaternion&)", InverseCall>()(
        &rotation, &value);
}

void Quaternion::INTERNAL_CALL_Internal_ToEulerRad(Quaternion& rotation, Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(QuarnEngine.Quaternion&,QuarnEngine.Vector3&)",
                           ToEulerCall>()(&rotation, &value);
}

void Quaternion::INTERNAL_CALL_Internal_FromEulerRad(Vector3& euler, Quaternion& value)
{
    quarnapi::InternalCall<"QuarnEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(QuarnEngine.Vector3&,QuarnEngine.Quaternion&)",
                           FromEulerCall>()(&euler, &value);
}

Quaternion operator*(Quaternion lhs, Quaternion rhs) { return Quaternion::Multiply(lhs, rhs); }
Vector3 operator*(Quaternion rotation, Vector3 point) { return Quaternion::RotateVector(rotation, point); }
// For unit quaternions the dot product is the cosine of half the angle between them: 1 degree
// apart gives 0.99996 and counts as different, 0.1 degree gives 0.9999996 and does not. q and -q
// give -1, so they differ here although they turn a vector alike.
bool operator!=(Quaternion a, Quaternion b) { return Quaternion::Dot(a, b) <= kSameRotationDot; }

// --- Matrix4x4 ---

float Matrix4x4::GetElement(int32_t index) const
{
    // GetElementAt and GetColumn read through this method, so this is their range check too.
    if (index < 0 || index > 15)
        mr::RaiseNamed("System", "IndexOutOfRangeException", "Matrix4x4 has no element at that index.");
    return Elements(*this)[index];
}

// The check falls on the combined index, not on row and column apart, so callers have to keep both
// within 0 to 3.
float Matrix4x4::GetElementAt(int32_t row, int32_t column) const { return GetElement(row + column * 4); }

// Column 3 reads elements 12 to 15; column 4 would start at 16 and raises in GetElement.
Vector4 Matrix4x4::GetColumn(int32_t index) const
{
    return Vector4(GetElement(index * 4), GetElement(index * 4 + 1), GetElement(index * 4 + 2), GetElement(index * 4 + 3));
}

int32_t Matrix4x4::GetHashCode() const
{
    return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^ (GetColumn(2).GetHashCode() >> 2) ^
        (GetColumn(3).GetHashCode() >> 1);
}

Bool Matrix4x4::Equals(ManagedObject* other) const
{
    if (mr::IsInstance(other, mr::ClassOf<Matrix4x4>()) == nullptr)
        return Bool::From(false);
    // Column by column as Vector4::Equals compares: NaN equals NaN.
    const float* mine = Elements(*this);
    const float* theirs = Elements(*static_cast<const Matrix4x4*>(mr::ObjectUnbox(other)));
    for (int i = 0; i < 16; ++i)
    {
        if (!SameFloat(mine[i], theirs[i]))
            return Bool::From(false);
    }
    return Bool::From(true);
}

Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
{
    return quarnapi::CallForResult(&INTERNAL_CALL_Inverse, m);
}

Matrix4x4 Matrix4x4::GetInverse() const { return Inverse(*this); }

// Columns 0 to 2 turn and scale the point, column 3 moves it. The bottom row is left out and
// nothing is divided by w, so a projection is not applied in full. The identity with m03 = 5 takes
// (1, 2, 3) to (6, 2, 3).
Vector3 Matrix4x4::TransformPoint(Vector3 point) const
{
    return Vector3(m03 + (point.x * m00 + point.y * m01 + point.z * m02), m13 + (point.x * m10 + point.y * m11 + point.z * m12),
                   m23 + (point.x * m20 + point.y * m21 + point.z * m22));
}

Matrix4x4 Matrix4x4::Zero()
{
    return Matrix4x4{};
}

Matrix4x4 Matrix4x4::Identity()
{
    // The empty braces clear the elements, which is why only the diagonal is written after them.
    Matrix4x4 m{};
    m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
    return m;
}

ManagedString* Matrix4x4::ToString() const
{
    // The text runs row by row while the storage runs column by column, so the indices swap:
    // items[1] takes element 0 + 1 * 4 = 4, which is m01.
    quarnapi::ValueTextItem items[16];
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            items[row * 4 + column] = quarnapi::ValueTextItem{Elements(*this)[row + column * 4], nullptr};
    }
    return quarnapi::FormatValueText("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                     "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                                     items, 16);
}

void Matrix4x4::INTERNAL_CALL_Inverse(Matrix4x4& m, Matrix4x4& value)
{
    quarnapi::InternalCall<"QuarnEngine.Matrix4x4::INTERNAL_CALL_Inverse(QuarnEngine.Matrix4x4&,QuarnEngine.Matrix4x4&)", MatrixInverseCall>()(
        &m, &value);
}

// Uses Vector4's own == on each column instead of SameFloat, so its answer need not match that of
// Equals.
bool operator==(const Matrix4x4& a, const Matrix4x4& b)
{
    for (int32_t column = 0; column < 4; ++column)
    {
        if (!(a.GetColumn(column) == b.GetColumn(column)))
            return false;
    }
    return true;
}
}  // namespace QuarnEngine
