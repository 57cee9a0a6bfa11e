/*
 * Gives the rest of the kit its geometry arithmetic, from scalar helpers up to poses and boxes.
 * PxVec3 is the base: PxQuat turns vectors, PxTransform turns with its quaternion and then adds
 * its position, PxMat33 holds the same turn as columns, and PxBounds3 can enclose a box turned by
 * such a matrix. Nothing here keeps shared state; operations answer new values, apart from those
 * that plainly work in place, such as the compound assignments, normalize and include. Rotations
 * presume unit quaternions and do not test for them, so a caller checks isUnit, isSane or isValid,
 * or normalises, beforehand.
 */
#pragma once

// The kit's value types: vectors, quaternions (x, y, z, w), rigid
// transforms, 3x3 matrices (three columns) and axis-aligned boxes.
// Everything is plain float arithmetic and correctly rounded square roots,
// so the same inputs give the same bits on every processor; the few angle
// functions go through the engine's portable transcendental functions.

#include <cmath>

#include "Kits/Physics3D/PxFoundation.h"

namespace physx
{
inline bool PxIsFinite(PxReal f)
{
    return std::isfinite(f);
}
inline PxReal PxAbs(PxReal a)
{
    // Minus zero is not below zero and comes back as it is, which still compares equal to 0. NaN
    // also passes through.
    return a < 0.0f ? -a : a;
}
inline PxReal PxMin(PxReal a, PxReal b)
{
    // When either value is NaN the comparison fails and b is answered, so the order of the
    // arguments matters: (NaN, 3) gives 3 but (3, NaN) gives NaN. PxMax behaves the same way.
    return a < b ? a : b;
}
inline PxReal PxMax(PxReal a, PxReal b)
{
    return a > b ? a : b;
}
inline PxReal PxClamp(PxReal v, PxReal lo, PxReal hi)
{
    // Expects lo <= hi. NaN fails both comparisons and comes out unclamped, so finiteness has to
    // be checked separately.
    return v < lo ? lo : (v > hi ? hi : v);
}
inline PxReal PxSqrt(PxReal a)
{
    return std::sqrt(a);
}
inline PxReal PxRecipSqrt(PxReal a)
{
    // Zero gives infinity and a negative value NaN, so test for a positive argument first, as
    // PxVec3::getNormalized does.
    return 1.0f / std::sqrt(a);
}
PxReal PxSin(PxReal a);
PxReal PxCos(PxReal a);
PxReal PxAtan2(PxReal y, PxReal x);
PxReal PxAcos(PxReal a);

// As a float this is about 3.1415927, slightly above the true value, and exactly twice PxHalfPi.
static const PxReal PxPi = 3.141592653589793f;
static const PxReal PxHalfPi = 1.5707963267948966f;

class PxVec3
{
public:
    PxReal x, y, z;

    PxVec3() : x(0.0f), y(0.0f), z(0.0f) {}
    explicit PxVec3(PxReal a) : x(a), y(a), z(a) {}
    PxVec3(PxReal nx, PxReal ny, PxReal nz) : x(nx), y(ny), z(nz) {}

    // Index 0, 1 or 2 reaches x, y or z by position in memory, so the three members must stay
    // together and in this order.
    PxReal& operator[](unsigned i) { return (&x)[i]; }
    const PxReal& operator[](unsigned i) const { return (&x)[i]; }

    // Exact comparison without a tolerance: 0 equals -0, and a vector holding NaN differs even
    // from itself.
    bool operator==(const PxVec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const PxVec3& v) const { return !(*this == v); }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
    bool isFinite() const { return PxIsFinite(x) && PxIsFinite(y) && PxIsFinite(z); }
    // The tolerance applies to the length, not its square: a length of 1.00005 passes and 1.001
    // does not.
    bool isNormalized() const { return isFinite() && PxAbs(magnitude() - 1.0f) < 1e-4f; }

    // Squaring narrows the usable range: components near 2e19 overflow to infinity, and (1e-30, 0,
    // 0) has a squared length of 0, so the normalising methods treat it as a zero vector.
    PxReal magnitudeSquared() const { return x * x + y * y + z * z; }
    PxReal magnitude() const { return PxSqrt(magnitudeSquared()); }

    PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
    PxVec3 operator+(const PxVec3& v) const { return PxVec3(x + v.x, y + v.y, z + v.z); }
    PxVec3 operator-(const PxVec3& v) const { return PxVec3(x - v.x, y - v.y, z - v.z); }
    PxVec3 operator*(PxReal f) const { return PxVec3(x * f, y * f, z * f); }
    PxVec3 operator/(PxReal f) const { return PxVec3(x / f, y / f, z / f); }
    PxVec3& operator+=(const PxVec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    PxVec3& operator-=(const PxVec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    PxVec3& operator*=(PxReal f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    PxVec3& operator/=(PxReal f)
    {
        x /= f;
        y /= f;
        z /= f;
        return *this;
    }

    PxReal dot(const PxVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed: (1, 0, 0) cross (0, 1, 0) is (0, 0, 1). Swapping the operands flips the sign.
    PxVec3 cross(const PxVec3& v) const { return PxVec3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
    PxVec3 multiply(const PxVec3& v) const { return PxVec3(x * v.x, y * v.y, z * v.z); }
    PxVec3 minimum(const PxVec3& v) const { return PxVec3(PxMin(x, v.x), PxMin(y, v.y), PxMin(z, v.z)); }
    PxVec3 maximum(const PxVec3& v) const { return PxVec3(PxMax(x, v.x), PxMax(y, v.y), PxMax(z, v.z)); }
    PxVec3 abs() const { return PxVec3(PxAbs(x), PxAbs(y), PxAbs(z)); }
    PxReal minElement() const { return PxMin(x, PxMin(y, z)); }
    PxReal maxElement() const { return PxMax(x, PxMax(y, z)); }

    // The unit vector, or zero for a zero vector.
    PxVec3 getNormalized() const
    {
        const PxReal m = magnitudeSquared();
        // For (3, 0, 4), m is 25 and the factor 0.2, giving (0.6, 0, 0.8). This multiplies by a
        // reciprocal where normalize divides, so the two can differ in the last bits.
        return m > 0.0f ? *this * PxRecipSqrt(m) : PxVec3(0.0f);
    }
    // Normalises in place and answers the former length.
    PxReal normalize()
    {
        const PxReal m = magnitude();
        // A zero vector stays unchanged and 0 is returned, which lets the caller detect that there
        // was no direction.
        if (m > 0.0f)
            *this /= m;
        return m;
    }
};

inline PxVec3 operator*(PxReal f, const PxVec3& v)
{
    return PxVec3(f * v.x, f * v.y, f * v.z);
}

class PxQuat
{
public:
    PxReal x, y, z, w;

    PxQuat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    PxQuat(PxReal nx, PxReal ny, PxReal nz, PxReal nw) : x(nx), y(ny), z(nz), w(nw) {}
    // Rotation by angleRadians about the unit axis.
    PxQuat(PxReal angleRadians, const PxVec3& unitAxis)
    {
        // The half angle is needed because a rotation applies the quaternion on both sides of the
        // vector. A quarter turn about z gives a = 45 degrees and the quaternion (0, 0, 0.7071,
        // 0.7071). An axis that is not of unit length gives a quaternion that is not of unit
        // length either.
        const PxReal a = angleRadians * 0.5f;
        const PxReal s = PxSin(a);
        w = PxCos(a);
        x = unitAxis.x * s;
        y = unitAxis.y * s;
        z = unitAxis.z * s;
    }

    // Compares components, not rotations: q and -q turn vectors identically but are unequal here.
    bool operator==(const PxQuat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    bool isFinite() const { return PxIsFinite(x) && PxIsFinite(y) && PxIsFinite(z) && PxIsFinite(w); }
    bool isUnit() const { return isFinite() && PxAbs(magnitude() - 1.0f) < 1e-4f; }
    // A looser isUnit that accepts some accumulated drift: a length of 1.005 is sane but not unit.
    bool isSane() const { return isFinite() && PxAbs(magnitude() - 1.0f) < 1e-2f; }

    PxReal magnitudeSquared() const { return x * x + y * y + z * z + w * w; }
    PxReal magnitude() const { return PxSqrt(magnitudeSquared()); }
    PxReal dot(const PxQuat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    PxQuat getNormalized() const
    {
        const PxReal m = magnitude();
        // A zero quaternion becomes the identity here, whereas the in-place normalize leaves it at
        // zero.
        return m > 0.0f ? PxQuat(x / m, y / m, z / m, w / m) : PxQuat();
    }
    PxReal normalize()
    {
        const PxReal m = magnitude();
        if (m > 0.0f)
        {
            x /= m;
            y /= m;
            z /= m;
            w /= m;
        }
        return m;
    }
    // This is the inverse rotation only while the quaternion has unit length, since nothing is
    // divided by the squared length.
    PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
    PxVec3 getImaginaryPart() const { return PxVec3(x, y, z); }

    // The right operand acts first: (a * b).rotate(v) equals a.rotate(b.rotate(v)) up to rounding.
    // Swapping the operands generally gives another rotation.
    PxQuat operator*(const PxQuat& q) const
    {
        return PxQuat(w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                      w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z);
    }
    // Sums, differences and scaled quaternions generally lose unit length; normalise the result
    // before rotating with it.
    PxQuat operator+(const PxQuat& q) const { return PxQuat(x + q.x, y + q.y, z + q.z, w + q.w); }
    PxQuat operator-(const PxQuat& q) const { return PxQuat(x - q.x, y - q.y, z - q.z, w - q.w); }
    PxQuat operator*(PxReal f) const { return PxQuat(x * f, y * f, z * f, w * f); }
    PxQuat operator-() const { return PxQuat(-x, -y, -z, -w); }

    PxVec3 rotate(const PxVec3& v) const
    {
        // Evaluates 2 * ((w * w - 0.5) * v + w * (u cross v) + u * (u dot v)), u being the
        // imaginary part, with the factor 2 already folded into vx, vy and vz. The 0.5 term holds
        // only for unit length. With (0, 0, 0.7071, 0.7071) and v = (1, 0, 0), w2 and dot2 are 0
        // and y becomes 0.7071 * 2 * 0.7071 = 1, giving (0, 1, 0).
        const PxReal vx = 2.0f * v.x, vy = 2.0f * v.y, vz = 2.0f * v.z;
        const PxReal w2 = w * w - 0.5f;
        const PxReal dot2 = x * vx + y * vy + z * vz;
        return PxVec3((vx * w2 + (y * vz - z * vy) * w + x * dot2), (vy * w2 + (z * vx - x * vz) * w + y * dot2),
                      (vz * w2 + (x * vy - y * vx) * w + z * dot2));
    }
    PxVec3 rotateInv(const PxVec3& v) const
    {
        // The same formula as rotate with the cross product subtracted, which equals rotating by
        // the conjugate. Keep the two in step, or a round trip no longer returns the starting
        // vector.
        const PxReal vx = 2.0f * v.x, vy = 2.0f * v.y, vz = 2.0f * v.z;
        const PxReal w2 = w * w - 0.5f;
        const PxReal dot2 = x * vx + y * vy + z * vz;
        return PxVec3((vx * w2 - (y * vz - z * vy) * w + x * dot2), (vy * w2 - (z * vx - x * vz) * w + y * dot2),
                      (vz * w2 - (x * vy - y * vx) * w + z * dot2));
    }
    PxVec3 getBasisVector0() const { return rotate(PxVec3(1.0f, 0.0f, 0.0f)); }
    PxVec3 getBasisVector1() const { return rotate(PxVec3(0.0f, 1.0f, 0.0f)); }
    PxVec3 getBasisVector2() const { return rotate(PxVec3(0.0f, 0.0f, 1.0f)); }
};

// A rigid pose that maps local points to the parent space: rotate by q, then add p. With a quarter
// turn about z and p = (5, 0, 0), the point (1, 0, 0) goes to (5, 1, 0).
class PxTransform
{
public:
    PxQuat q;
    PxVec3 p;

    // The members' own constructors make this the identity: w is 1 and the position zero.
    PxTransform() {}
    explicit PxTransform(const PxVec3& position) : p(position) {}
    explicit PxTransform(const PxQuat& orientation) : q(orientation) {}
    PxTransform(const PxVec3& position, const PxQuat& orientation) : q(orientation), p(position) {}
    PxTransform(PxReal x, PxReal y, PxReal z, const PxQuat& orientation = PxQuat()) : q(orientation), p(x, y, z) {}

    bool operator==(const PxTransform& t) const { return p == t.p && q == t.q; }
    bool operator!=(const PxTransform& t) const { return !(*this == t); }
    bool isFinite() const { return p.isFinite() && q.isFinite(); }
    bool isValid() const { return p.isFinite() && q.isUnit(); }
    bool isSane() const { return p.isFinite() && q.isSane(); }

    // The right operand is applied first, so parent * child gives the child's pose in the space
    // the parent is given in.
    PxTransform operator*(const PxTransform& t) const { return PxTransform(q.rotate(t.p) + p, q * t.q); }
    PxTransform getInverse() const
    {
        const PxQuat c = q.getConjugate();
        // Undoing a pose means turning back v - p, so the inverse's position is -p turned by the
        // conjugate. It presumes a unit q.
        return PxTransform(c.rotate(-p), c);
    }
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    PxVec3 transformInv(const PxVec3& v) const { return q.rotateInv(v - p); }
    PxVec3 rotate(const PxVec3& v) const { return q.rotate(v); }
    PxVec3 rotateInv(const PxVec3& v) const { return q.rotateInv(v); }
    // The transform of t relative to this one: this.getInverse() * t.
    PxTransform transformInv(const PxTransform& t) const
    {
        // Subtracting the positions before rotating takes one rotation instead of two, and keeps
        // small offsets accurate when both poses lie far from the origin.
        const PxQuat c = q.getConjugate();
        return PxTransform(c.rotate(t.p - p), c * t.q);
    }
    PxTransform getNormalized() const { return PxTransform(p, q.getNormalized()); }
};

// Three columns.
class PxMat33
{
public:
    PxVec3 column0, column1, column2;

    // All zeros, not the identity; getInverse relies on this for its singular result.
    PxMat33() {}
    PxMat33(const PxVec3& c0, const PxVec3& c1, const PxVec3& c2) : column0(c0), column1(c1), column2(c2) {}
    explicit PxMat33(const PxQuat& q)
    {
        // Uses doubled products and presumes a unit quaternion. A quarter turn about z makes zz
        // and zw both 1, so column0 is (0, 1, 0) and column1 is (-1, 0, 0): the images of the x
        // and y axes.
        const PxReal x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
        const PxReal xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
        const PxReal xy = q.x * y2, xz = q.x * z2, xw = q.w * x2;
        const PxReal yz = q.y * z2, yw = q.w * y2, zw = q.w * z2;
        column0 = PxVec3(1.0f - yy - zz, xy + zw, xz - yw);
        column1 = PxVec3(xy - zw, 1.0f - xx - zz, yz + xw);
        column2 = PxVec3(xz + yw, yz - xw, 1.0f - xx - yy);
    }
    static PxMat33 createDiagonal(const PxVec3& d)
    {
        return PxMat33(PxVec3(d.x, 0.0f, 0.0f), PxVec3(0.0f, d.y, 0.0f), PxVec3(0.0f, 0.0f, d.z));
    }
    static PxMat33 identity() { return createDiagonal(PxVec3(1.0f)); }

    PxVec3& operator[](unsigned i) { return (&column0)[i]; }
    const PxVec3& operator[](unsigned i) const { return (&column0)[i]; }
    // Takes row then column, the reverse of the [column][row] indexing below it: m(0, 2) is
    // column2.x.
    PxReal operator()(unsigned row, unsigned col) const { return (*this)[col][row]; }

    PxVec3 operator*(const PxVec3& v) const { return column0 * v.x + column1 * v.y + column2 * v.z; }
    PxMat33 operator*(const PxMat33& m) const { return PxMat33(*this * m.column0, *this * m.column1, *this * m.column2); }
    PxMat33 operator+(const PxMat33& m) const
    {
        return PxMat33(column0 + m.column0, column1 + m.column1, column2 + m.column2);
    }
    PxMat33 operator-(const PxMat33& m) const
    {
        return PxMat33(column0 - m.column0, column1 - m.column1, column2 - m.column2);
    }
    PxMat33 operator*(PxReal f) const { return PxMat33(column0 * f, column1 * f, column2 * f); }
    PxMat33 getTranspose() const
    {
        return PxMat33(PxVec3(column0.x, column1.x, column2.x), PxVec3(column0.y, column1.y, column2.y),
                       PxVec3(column0.z, column1.z, column2.z));
    }
    // Multiplies by the transpose without building it; for a pure rotation matrix that is the
    // inverse rotation.
    PxVec3 transformTranspose(const PxVec3& v) const { return PxVec3(column0.dot(v), column1.dot(v), column2.dot(v)); }
    PxReal getDeterminant() const { return column0.dot(column1.cross(column2)); }
    // The inverse, or the zero matrix when singular.
    PxMat33 getInverse() const
    {
        const PxReal det = getDeterminant();
        // Only a determinant of exactly 0 counts as singular. A nearly singular matrix is still
        // inverted and may give very large entries.
        if (det == 0.0f)
            return PxMat33();
        const PxReal inv = 1.0f / det;
        const PxVec3 r0 = column1.cross(column2) * inv;
        const PxVec3 r1 = column2.cross(column0) * inv;
        const PxVec3 r2 = column0.cross(column1) * inv;
        // The scaled cross products are the rows of the inverse, while the constructor takes
        // columns, hence the transpose. For diagonal (2, 4, 5), det is 40 and r0 is (20, 0, 0) /
        // 40 = (0.5, 0, 0).
        return PxMat33(r0, r1, r2).getTranspose();
    }
    bool isFinite() const { return column0.isFinite() && column1.isFinite() && column2.isFinite(); }
};

// The rotation of an orthonormal matrix, normalised.
PxQuat PxQuatFromMat33(const PxMat33& m);

class PxBounds3
{
public:
    PxVec3 minimum, maximum;

    // The empty box is inverted on each axis so that the first include sets both corners to the
    // included point, and merging an empty box into another changes nothing.
    PxBounds3() : minimum(PX_MAX_F32), maximum(-PX_MAX_F32) {}
    PxBounds3(const PxVec3& mn, const PxVec3& mx) : minimum(mn), maximum(mx) {}
    static PxBounds3 empty() { return PxBounds3(); }
    static PxBounds3 centerExtents(const PxVec3& c, const PxVec3& e) { return PxBounds3(c - e, c + e); }
    static PxBounds3 boundsOfPoints(const PxVec3& a, const PxVec3& b)
    {
        return PxBounds3(a.minimum(b), a.maximum(b));
    }
    // The box around a box of the given extents turned by the basis m and moved to c.
    static PxBounds3 basisExtent(const PxVec3& c, const PxMat33& m, const PxVec3& extent)
    {
        // Each half-size adds the absolute reach of the three turned axes. Extents (1, 1, 1)
        // turned 45 degrees about z give 0.7071 + 0.7071 = 1.414 in x and y, and 1 in z.
        const PxVec3 e(PxAbs(m.column0.x) * extent.x + PxAbs(m.column1.x) * extent.y + PxAbs(m.column2.x) * extent.z,
                       PxAbs(m.column0.y) * extent.x + PxAbs(m.column1.y) * extent.y + PxAbs(m.column2.y) * extent.z,
                       PxAbs(m.column0.z) * extent.x + PxAbs(m.column1.z) * extent.y + PxAbs(m.column2.z) * extent.z);
        return centerExtents(c, e);
    }

    // Looking at x is enough for the box the default constructor makes, which is inverted on all
    // axes.
    bool isEmpty() const { return minimum.x > maximum.x; }
    bool isFinite() const { return minimum.isFinite() && maximum.isFinite(); }
    void include(const PxVec3& v)
    {
        // Points should be finite: minimum and maximum take the new value when a comparison
        // involves NaN, so a NaN coordinate would replace the bound gathered so far.
        minimum = minimum.minimum(v);
        maximum = maximum.maximum(v);
    }
    void include(const PxBounds3& b)
    {
        minimum = minimum.minimum(b.minimum);
        maximum = maximum.maximum(b.maximum);
    }
    bool intersects(const PxBounds3& b) const
    {
        // The boxes meet unless some axis separates them. The comparisons are strict, so touching
        // counts: [0, 1] and [1, 2] intersect.
        return !(b.minimum.x > maximum.x || minimum.x > b.maximum.x || b.minimum.y > maximum.y ||
                 minimum.y > b.maximum.y || b.minimum.z > maximum.z || minimum.z > b.maximum.z);
    }
    bool contains(const PxVec3& v) const
    {
        return !(v.x < minimum.x || v.x > maximum.x || v.y < minimum.y || v.y > maximum.y || v.z < minimum.z ||
                 v.z > maximum.z);
    }
    PxVec3 getCenter() const { return (minimum + maximum) * 0.5f; }
    // Half the size, matching what centerExtents takes; getDimensions gives the full size. A side
    // from 2 to 6 has centre 4, extent 2 and dimension 4. An empty box yields negative values, so
    // check isEmpty first.
    PxVec3 getExtents() const { return (maximum - minimum) * 0.5f; }
    PxVec3 getDimensions() const { return maximum - minimum; }
    void fattenFast(PxReal distance)
    {
        // Each face moves out by distance, so each dimension grows by twice that. A large enough
        // negative distance inverts the box.
        minimum -= PxVec3(distance);
        maximum += PxVec3(distance);
    }
    void scaleFast(PxReal scale)
    {
        // Centre and extents are both taken before the corners change, since each depends on both
        // corners. A side from 2 to 6 scaled by 1.5 has c = 4 and e = 3 and becomes 1 to 7.
        const PxVec3 c = getCenter(), e = getExtents() * scale;
        minimum = c - e;
        maximum = c + e;
    }
};
}  // namespace physx
