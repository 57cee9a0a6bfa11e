/*
 * Builds, combines, inverts and classifies 4x4 float matrices for transforms and projections.
 * Storage is column-major with column vectors, so translation sits in elements 12 to 14 and the
 * member operations Scale, Translate and *= apply on the right, acting before what the matrix
 * already does. Setters overwrite the matrix, while Scale, Translate and AdjustDepthRange build on
 * its present contents. There are two inverses, a general one with pivoting and a cheaper one for
 * affine matrices; both zero the output and return false when they give up. The array functions at
 * the end run one matrix over many vectors.
 */
#include "Runtime/Core/Math/Matrix4x4.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <cstring>

namespace
{
constexpr Matrix4x4f MakeIdentity4x4()
{
    Matrix4x4f m{};
    m.m_Data[0] = 1.0f;
    m.m_Data[5] = 1.0f;
    m.m_Data[10] = 1.0f;
    m.m_Data[15] = 1.0f;
    return m;
}

// Row and column access to any 16-float column-major array, also the local work arrays below.
// Element [1][3] is number 1 + 3 * 4 = 13.
inline float& E(float* m, int row, int column) { return m[row + column * 4]; }
inline float E(const float* m, int row, int column) { return m[row + column * 4]; }
}

// Constant-initialised, so other start-up code may use it in any order.
const Matrix4x4f Matrix4x4f::identity = MakeIdentity4x4();

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

// The column stride grows from 3 to 4, so source element 3, the top of column 1, moves to element
// 4. The added row and column are those of the identity, which keeps the inverse of the wide
// matrix equal to the widened inverse.
Matrix4x4f::Matrix4x4f(const Matrix3x3f& other)
{
    m_Data[0] = other.m_Data[0];
    m_Data[1] = other.m_Data[1];
    m_Data[2] = other.m_Data[2];
    m_Data[3] = 0.0f;
    m_Data[4] = other.m_Data[3];
    m_Data[5] = other.m_Data[4];
    m_Data[6] = other.m_Data[5];
    m_Data[7] = 0.0f;
    m_Data[8] = other.m_Data[6];
    m_Data[9] = other.m_Data[7];
    m_Data[10] = other.m_Data[8];
    m_Data[11] = 0.0f;
    m_Data[12] = 0.0f;
    m_Data[13] = 0.0f;
    m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetZero();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    m_Data[12] = translation.x;
    m_Data[13] = translation.y;
    m_Data[14] = translation.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& translation, const Quaternionf& rotation)
{
    // The conversion goes first because it takes the whole matrix as its target; the translation
    // is then laid over column 3. Elements 3, 7 and 11 stay as the conversion writes them.
    QuaternionToMatrix(rotation, *this);
    m_Data[12] = translation.x;
    m_Data[13] = translation.y;
    m_Data[14] = translation.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale)
{
    // Scaling the columns after the rotation is in place gives T * R * S: a point is scaled, then
    // rotated, then moved. Column 3 is left out, so the translation itself is not scaled.
    SetTR(translation, rotation);
    for (int row = 0; row < 4; ++row)
    {
        E(m_Data, row, 0) *= scale.x;
        E(m_Data, row, 1) *= scale.y;
        E(m_Data, row, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& translation, const Quaternionf& rotation)
{
    // The inverse of T * R is R^-1 * T^-1. The conjugate stands for R^-1, which holds only for a
    // unit quaternion, and Translate then multiplies by T^-1 on the right. Translate adds to
    // column 3, so it relies on the conversion leaving (0, 0, 0, 1) there.
    QuaternionToMatrix(Conjugate(rotation), *this);
    Translate(-translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndAxes(Vector3f::zero, x, y, z);
}

Matrix4x4f& Matrix4x4f::SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Supplies the bottom row (0, 0, 0, 1), which the three SetRow calls do not touch. For
    // perpendicular unit vectors the result is the inverse of what SetAxes builds from them.
    SetIdentity();
    SetRow(0, Vector4f(a, 0.0f));
    SetRow(1, Vector4f(b, 0.0f));
    SetRow(2, Vector4f(c, 0.0f));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // The four columns cover all sixteen elements, so no clearing is needed first.
    SetColumn(0, Vector4f(x, 0.0f));
    SetColumn(1, Vector4f(y, 0.0f));
    SetColumn(2, Vector4f(z, 0.0f));
    SetColumn(3, Vector4f(position, 1.0f));
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    // Row 3 is included so that this equals M * S for projection matrices as well.
    for (int row = 0; row < 4; ++row)
    {
        E(m_Data, row, 0) *= scale.x;
        E(m_Data, row, 1) *= scale.y;
        E(m_Data, row, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Multiplies by a translation on the right, so t is measured in the matrix's own axes: on a
    // matrix that scales by 2, t = (1, 0, 0) shifts column 3 by 2. Only column 3 is written and it
    // is read only in its own row, so no temporary is needed.
    for (int row = 0; row < 4; ++row)
        E(m_Data, row, 3) += E(m_Data, row, 0) * t.x + E(m_Data, row, 1) * t.y + E(m_Data, row, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    // The product is built apart from both operands, so m *= m reads unmodified values throughout.
    Matrix4x4f temp;
    MultiplyMatrices4x4(this, &other, &temp);
    *this = temp;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = row + 1; column < 4; ++column)
        {
            float t = E(m_Data, row, column);
            E(m_Data, row, column) = E(m_Data, column, row);
            E(m_Data, column, row) = t;
        }
    }
    return *this;
}

bool Matrix4x4f::Invert_Full()
{
    // Inverting in place works because the elements are copied to a work array before the output
    // is written. A singular matrix is left all zero.
    return InvertMatrix4x4Full(m_Data, m_Data);
}

float Matrix4x4f::GetDeterminant() const
{
    // Widened to double because the 24 products can be large and nearly cancel, which would cost
    // most of a float's digits.
    double m00 = E(m_Data, 0, 0), m01 = E(m_Data, 0, 1), m02 = E(m_Data, 0, 2), m03 = E(m_Data, 0, 3);
    double m10 = E(m_Data, 1, 0), m11 = E(m_Data, 1, 1), m12 = E(m_Data, 1, 2), m13 = E(m_Data, 1, 3);
    double m20 = E(m_Data, 2, 0), m21 = E(m_Data, 2, 1), m22 = E(m_Data, 2, 2), m23 = E(m_Data, 2, 3);
    double m30 = E(m_Data, 3, 0), m31 = E(m_Data, 3, 1), m32 = E(m_Data, 3, 2), m33 = E(m_Data, 3, 3);

    // All 24 signed products of the Leibniz expansion.
    double result =
        m03 * m12 * m21 * m30 - m02 * m13 * m21 * m30 - m03 * m11 * m22 * m30 + m01 * m13 * m22 * m30 +
        m02 * m11 * m23 * m30 - m01 * m12 * m23 * m30 - m03 * m12 * m20 * m31 + m02 * m13 * m20 * m31 +
        m03 * m10 * m22 * m31 - m00 * m13 * m22 * m31 - m02 * m10 * m23 * m31 + m00 * m12 * m23 * m31 +
        m03 * m11 * m20 * m32 - m01 * m13 * m20 * m32 - m03 * m10 * m21 * m32 + m00 * m13 * m21 * m32 +
        m01 * m10 * m23 * m32 - m00 * m11 * m23 * m32 - m02 * m11 * m20 * m33 + m01 * m12 * m20 * m33 +
        m02 * m10 * m21 * m33 - m00 * m12 * m21 * m33 - m01 * m10 * m22 * m33 + m00 * m11 * m22 * m33;
    return static_cast<float>(result);
}

float Matrix4x4f::GetDeterminant3x3() const
{
    const float* m = m_Data;
    return E(m, 0, 0) * (E(m, 1, 1) * E(m, 2, 2) - E(m, 1, 2) * E(m, 2, 1)) -
        E(m, 0, 1) * (E(m, 1, 0) * E(m, 2, 2) - E(m, 1, 2) * E(m, 2, 0)) +
        E(m, 0, 2) * (E(m, 1, 0) * E(m, 2, 1) - E(m, 1, 1) * E(m, 2, 0));
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    // fovY is the full vertical angle in degrees, halved and turned into radians. For 90 the half
    // angle is about 0.785 and the cotangent 1.
    float halfAngle = fovY * 0.5f / 360.0f * 2.0f * 3.1415927f;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    float deltaZ = zNear - zFar;

    SetZero();
    E(m_Data, 0, 0) = cotangent / aspect;
    E(m_Data, 1, 1) = cotangent;
    // The camera looks down -z. With zNear = 1 and zFar = 3 this row is (0, 0, -2, -3): z = -1
    // gives -1 over w = 1, and z = -3 gives 3 over w = 3, so depth runs from -1 to 1. The planes
    // must differ, since deltaZ divides.
    E(m_Data, 2, 2) = (zNear + zFar) / deltaZ;
    E(m_Data, 2, 3) = 2.0f * zNear * zFar / deltaZ;
    E(m_Data, 3, 2) = -1.0f;
    E(m_Data, 3, 3) = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotanHalfFovY, float zNear, float zFar)
{
    float deltaZ = zNear - zFar;

    SetZero();
    // There is no aspect ratio here: x and y share one factor, giving a square view. A cotangent
    // of 1 means 90 degrees.
    E(m_Data, 0, 0) = cotanHalfFovY;
    E(m_Data, 1, 1) = cotanHalfFovY;
    E(m_Data, 2, 2) = (zNear + zFar) / deltaZ;
    E(m_Data, 2, 3) = 2.0f * zNear * zFar / deltaZ;
    E(m_Data, 3, 2) = -1.0f;
    E(m_Data, 3, 3) = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    float deltax = right - left;
    float deltay = top - bottom;
    float deltaz = zFar - zNear;

    // Maps the box to -1..1 on each axis. For left = 0 and right = 10 the factor is 0.2 and the
    // offset -1, so x = 0 gives -1 and x = 10 gives 1. Opposite edges must differ.
    E(m_Data, 0, 0) = 2.0f / deltax;
    E(m_Data, 0, 3) = -(left + right) / deltax;
    E(m_Data, 1, 1) = 2.0f / deltay;
    E(m_Data, 1, 3) = -(bottom + top) / deltay;
    E(m_Data, 2, 2) = -2.0f / deltaz;
    E(m_Data, 2, 3) = -(zNear + zFar) / deltaz;
    E(m_Data, 3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    float deltax = right - left;
    float deltay = top - bottom;
    float deltaz = zFar - zNear;

    // The edges are measured on the near plane. The column 2 terms shift an off-centre view and
    // are 0 for a symmetric one. With left = -1, right = 3 and zNear = 1 both x terms are 0.5, so
    // x = 3 at z = -1 gives 1.5 - 0.5 = 1.
    E(m_Data, 0, 0) = 2.0f * zNear / deltax;
    E(m_Data, 0, 2) = (right + left) / deltax;
    E(m_Data, 1, 1) = 2.0f * zNear / deltay;
    E(m_Data, 1, 2) = (top + bottom) / deltay;
    E(m_Data, 2, 2) = -(zFar + zNear) / deltaz;
    E(m_Data, 2, 3) = -(2.0f * zFar * zNear) / deltaz;
    E(m_Data, 3, 2) = -1.0f;
    E(m_Data, 3, 3) = 0.0f;
    return *this;
}

void Matrix4x4f::AdjustDepthRange(float oldNear, float newNear, float newFar)
{
    // A bottom row of exactly (0, 0, 0, 1) means w stays 1, so there is no perspective. Then only
    // the two depth elements need replacing and oldNear plays no part.
    bool orthographic = E(m_Data, 3, 0) == 0.0f && E(m_Data, 3, 1) == 0.0f && E(m_Data, 3, 2) == 0.0f && E(m_Data, 3, 3) == 1.0f;
    if (orthographic)
    {
        float deltaz = newFar - newNear;
        E(m_Data, 2, 2) = -2.0f / deltaz;
        E(m_Data, 2, 3) = -(newNear + newFar) / deltaz;
        return;
    }

    // Recover the frustum edges at the old near plane, then scale them to the
    // new near plane so the field of view and off-centre shift survive.
    float width = 2.0f * oldNear / E(m_Data, 0, 0);
    float height = 2.0f * oldNear / E(m_Data, 1, 1);
    float ratio = newNear / oldNear;

    // Inverts the SetFrustum terms. With x terms of 0.5 and oldNear = 1, width is 4, left is 4 *
    // (0.75 - 1) = -1 and right is 3. A newNear of 2 doubles them to -2 and 6, and the x terms
    // come out as 0.5 again. oldNear cancels apart from rounding, but it divides and so must not
    // be 0.
    float left = static_cast<float>(static_cast<double>(width) * (0.5 * (static_cast<double>(E(m_Data, 0, 2)) + 1.0) - 1.0));
    float right = width * 0.5f * (E(m_Data, 0, 2) + 1.0f);
    float bottom = static_cast<float>(static_cast<double>(height) * (0.5 * (static_cast<double>(E(m_Data, 1, 2)) + 1.0) - 1.0));
    float top = height * 0.5f * (E(m_Data, 1, 2) + 1.0f);

    // SetFrustum clears the matrix first, so the edges have to be worked out before this call.
    SetFrustum(left * ratio, right * ratio, bottom * ratio, top * ratio, newNear, newFar);
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
{
    Vector4f r = MultiplyVector4(Vector4f(p, 1.0f));
    // Only w of exactly 0 has no projection. A negative w, as for a point behind a perspective
    // camera, is still divided and reported as success.
    if (r.w == 0.0f)
    {
        out = Vector3f::zero;
        return false;
    }
    out = Vector3f(r.x / r.w, r.y / r.w, r.z / r.w);
    return true;
}

Vector3f Matrix4x4f::InverseMultiplyPoint3Affine(const Vector3f& p) const
{
    // Undoes the steps in reverse: the translation was applied last, so it comes off first.
    return InverseMultiplyVector3Affine(p - GetPosition());
}

Vector3f Matrix4x4f::InverseMultiplyVector3Affine(const Vector3f& v) const
{
    // Multiplies by the transpose of the upper 3x3, which equals the inverse only when the axes
    // are perpendicular and of unit length. Matrices with scale need one of the real inverses.
    return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                    m_Data[4] * v.x + m_Data[5] * v.y + m_Data[6] * v.z,
                    m_Data[8] * v.x + m_Data[9] * v.y + m_Data[10] * v.z);
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    return CompareApproximately(*this, identity, epsilon);
}

// Treats both bottom rows as (0, 0, 0, 1) without reading them, which saves work but makes this
// unfit for projections. The new translation is a's own plus b's carried through a's upper 3x3.
void MultiplyAffineMatrices(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    const float* l = a.m_Data;
    const float* r = b.m_Data;
    // Through a temporary so out may alias a or b.
    float result[16];
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            E(result, row, column) = E(l, row, 0) * E(r, 0, column) + E(l, row, 1) * E(r, 1, column) + E(l, row, 2) * E(r, 2, column);
        E(result, row, 3) = E(l, row, 3) + (E(l, row, 0) * E(r, 0, 3) + E(l, row, 1) * E(r, 1, 3) + E(l, row, 2) * E(r, 2, 3));
    }
    E(result, 3, 0) = 0.0f;
    E(result, 3, 1) = 0.0f;
    E(result, 3, 2) = 0.0f;
    E(result, 3, 3) = 1.0f;
    std::memcpy(out.m_Data, result, sizeof(result));
}

bool InvertMatrix4x4Full(const float* m, float* out)
{
    // Augmented system [M | I], one working row per matrix row.
    float work[4][8];
    float* rows[4];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            work[r][c] = E(m, r, c);
            work[r][4 + c] = r == c ? 1.0f : 0.0f;
        }
        // Rows are reached through pointers, so a pivot swap exchanges two pointers rather than
        // eight floats.
        rows[r] = work[r];
    }

    // Forward elimination with partial pivoting.
    for (int column = 0; column < 4; ++column)
    {
        // Picks the largest remaining entry in the column. Each elimination factor is then at most
        // 1 in magnitude, which limits the growth of rounding errors and avoids a zero pivot where
        // another row has a usable one.
        int pivotRow = column;
        for (int r = column + 1; r < 4; ++r)
        {
            if (std::fabs(rows[r][column]) > std::fabs(rows[pivotRow][column]))
                pivotRow = r;
        }
        if (pivotRow != column)
        {
            float* t = rows[pivotRow];
            rows[pivotRow] = rows[column];
            rows[column] = t;
        }

        const float* pivot = rows[column];
        // Even the largest candidate is 0, so the matrix is singular. The test is exact: a nearly
        // singular matrix passes and may yield huge elements.
        if (pivot[column] == 0.0f)
        {
            for (int i = 0; i < 16; ++i)
                out[i] = 0.0f;
            return false;
        }

        for (int r = column + 1; r < 4; ++r)
        {
            float* row = rows[r];
            float factor = row[column] / pivot[column];
            // Entries left of this column are already 0 in both rows, and the column itself is set
            // to 0 outright below, so no rounding residue stays.
            for (int c = column + 1; c < 8; ++c)
                row[c] -= factor * pivot[c];
            row[column] = 0.0f;
        }
    }

    // Back substitution: normalise each pivot row, then clear its column from
    // the rows above. Only the right half is needed afterwards.
    for (int column = 3; column >= 0; --column)
    {
        // Going from the last column up means this row's right half is already free of later
        // columns. The left half is not kept up to date, but the factors read from it are still
        // right.
        float* row = rows[column];
        float pivot = row[column];
        for (int c = 4; c < 8; ++c)
            row[c] /= pivot;
        for (int r = 0; r < column; ++r)
        {
            float* above = rows[r];
            float factor = above[column];
            for (int c = 4; c < 8; ++c)
                above[c] -= factor * row[c];
        }
    }

    for (int r = 0; r < 4; ++r)
    {
        // After the swaps, rows[r] holds the pivot for column r, so its right half is row r of the
        // inverse, whatever matrix row it began as.
        for (int c = 0; c < 4; ++c)
            E(out, r, c) = rows[r][4 + c];
    }
    return true;
}

// Inverts an affine matrix in the 16-float layout. The bottom row of m is not read and is taken as
// (0, 0, 0, 1), while out receives all sixteen elements.
bool InvertMatrix3x4(const float* m, float* out)
{
    // Summing the positive and negative products separately keeps the
    // cancellation in one final addition.
    float pos = 0.0f;
    float neg = 0.0f;
    auto accumulate = [&](float product) {
        if (product >= 0.0f)
            pos += product;
        else
            neg += product;
    };
    accumulate(E(m, 0, 0) * E(m, 1, 1) * E(m, 2, 2));
    accumulate(E(m, 1, 0) * E(m, 2, 1) * E(m, 0, 2));
    accumulate(E(m, 2, 0) * E(m, 0, 1) * E(m, 1, 2));
    accumulate(-E(m, 2, 0) * E(m, 1, 1) * E(m, 0, 2));
    accumulate(-E(m, 1, 0) * E(m, 0, 1) * E(m, 2, 2));
    accumulate(-E(m, 0, 0) * E(m, 2, 1) * E(m, 1, 2));
    float det = pos + neg;

    // Squaring drops the sign, so mirrored matrices are accepted. The limit rejects determinants
    // below about 3.2e-13 in size; for a uniform scale s the determinant is s cubed, so scales
    // under roughly 7e-5 count as singular.
    double detSquared = static_cast<double>(det) * static_cast<double>(det);
    if (detSquared < 1e-25)
    {
        for (int i = 0; i < 16; ++i)
            out[i] = 0.0f;
        return false;
    }

    // Adjugate over determinant (cofactors, transposed). Computed into a
    // temporary so out may alias m.
    float r[16];
    E(r, 0, 0) = (E(m, 1, 1) * E(m, 2, 2) - E(m, 2, 1) * E(m, 1, 2)) / det;
    E(r, 0, 1) = -(E(m, 0, 1) * E(m, 2, 2) - E(m, 2, 1) * E(m, 0, 2)) / det;
    E(r, 0, 2) = (E(m, 0, 1) * E(m, 1, 2) - E(m, 1, 1) * E(m, 0, 2)) / det;
    E(r, 1, 0) = -(E(m, 1, 0) * E(m, 2, 2) - E(m, 2, 0) * E(m, 1, 2)) / det;
    E(r, 1, 1) = (E(m, 0, 0) * E(m, 2, 2) - E(m, 2, 0) * E(m, 0, 2)) / det;
    E(r, 1, 2) = -(E(m, 0, 0) * E(m, 1, 2) - E(m, 1, 0) * E(m, 0, 2)) / det;
    E(r, 2, 0) = (E(m, 1, 0) * E(m, 2, 1) - E(m, 2, 0) * E(m, 1, 1)) / det;
    E(r, 2, 1) = -(E(m, 0, 0) * E(m, 2, 1) - E(m, 2, 0) * E(m, 0, 1)) / det;
    E(r, 2, 2) = (E(m, 0, 0) * E(m, 1, 1) - E(m, 1, 0) * E(m, 0, 1)) / det;

    float tx = E(m, 0, 3), ty = E(m, 1, 3), tz = E(m, 2, 3);
    // Uses the finished 3x3 inverse, so it must follow the lines above: the new translation is
    // minus that inverse times the old one. A scale of 2 with translation 6 becomes 0.5 with -3,
    // and 2 * 5 + 6 = 16 maps back to 8 - 3 = 5.
    for (int row = 0; row < 3; ++row)
        E(r, row, 3) = -(E(r, row, 0) * tx + E(r, row, 1) * ty + E(r, row, 2) * tz);

    E(r, 3, 0) = 0.0f;
    E(r, 3, 1) = 0.0f;
    E(r, 3, 2) = 0.0f;
    E(r, 3, 3) = 1.0f;
    std::memcpy(out, r, sizeof(r));
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        // The negated <= makes a NaN in either matrix compare as different.
        if (!(Abs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    }
    return true;
}

TransformScaleType ComputeMatrixScaleType(const Matrix4x4f& m, float epsilon)
{
    float lengthSq[3];
    // Squared axis lengths carry no sign, so a mirrored axis is classed like a plain one.
    for (int axis = 0; axis < 3; ++axis)
        lengthSq[axis] = SqrMagnitude(m.GetAxis(axis));

    float lo = lengthSq[0];
    float hi = lengthSq[0];
    for (int axis = 1; axis < 3; ++axis)
    {
        if (lengthSq[axis] < lo)
            lo = lengthSq[axis];
        if (lengthSq[axis] > hi)
            hi = lengthSq[axis];
    }

    // Squared lengths against 1 +- epsilon here, but the ratio of the lengths
    // below: both tolerances are what callers have always seen.
    if (lo >= 1.0f - epsilon && hi <= 1.0f + epsilon)
        return kNoScale;
    // The zero check guards the division, so a matrix with a collapsed axis, even an all-zero one,
    // ends up non-uniform. Scale (2, 2, 2) has ratio 1 and is uniform; (1, 2, 1) has ratio 2 and
    // is not, for a small epsilon.
    if (lo != 0.0f && std::sqrt(hi) / std::sqrt(lo) < 1.0f + epsilon)
        return kUniformScale;
    return kNonUniformScale;
}

void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    // Each input is read before the output of the same index is written, so in and out may be the
    // same array, but not arrays shifted against each other.
    for (size_t i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}

void TransformDirectionArrayStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        // Strides are in bytes, so vectors can sit inside larger records. Copying through a local
        // makes no demand on alignment, and only the vector's own bytes are written, leaving
        // neighbouring fields alone.
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        v = m.MultiplyVector3(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}

void TransformPointArrayStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        // The one difference from the direction version: elements go through MultiplyPoint3.
        // In-place use works when both strides are equal and no smaller than a vector.
        v = m.MultiplyPoint3(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}
