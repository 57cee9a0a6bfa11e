/*
 * Fills, combines and inverts 3x3 float matrices held column by column, so m_Data[0], [4] and [8]
 * form the diagonal. The setters write all nine elements, which makes them fit for a
 * default-constructed matrix with indeterminate contents, and return *this for chaining. Inversion
 * takes a detour: the matrix is widened to 4x4, inverted there and cut back to its upper 3x3.
 * OrthoNormalize instead repairs a matrix in place from its first two columns.
 */
#include "Runtime/Core/Math/Matrix3x3.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstring>

namespace
{
constexpr Matrix3x3f MakeDiagonal3x3(float value)
{
    // The empty braces zero the six off-diagonal elements, which the defaulted constructor would
    // leave indeterminate.
    Matrix3x3f m{};
    m.m_Data[0] = value;
    m.m_Data[4] = value;
    m.m_Data[8] = value;
    return m;
}
}

const Matrix3x3f Matrix3x3f::identity = MakeDiagonal3x3(1.0f);
const Matrix3x3f Matrix3x3f::zero = MakeDiagonal3x3(0.0f);

// Arguments come in reading order, row by row, while storage runs down the columns: m10 lands in
// m_Data[1] and m01 in m_Data[3].
Matrix3x3f::Matrix3x3f(float m00, float m01, float m02,
                       float m10, float m11, float m12,
                       float m20, float m21, float m22)
{
    Get(0, 0) = m00; Get(0, 1) = m01; Get(0, 2) = m02;
    Get(1, 0) = m10; Get(1, 1) = m11; Get(1, 2) = m12;
    Get(2, 0) = m20; Get(2, 1) = m21; Get(2, 2) = m22;
}

// The array must already be in storage order, so 1 to 9 here makes 1, 2, 3 the first column, not
// the first row.
Matrix3x3f::Matrix3x3f(const float data[9])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix3x3f::Matrix3x3f(const Matrix4x4f& other)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            Get(row, column) = other.Get(row, column);
    }
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    *this = zero;
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetColumn(0, x);
    SetColumn(1, y);
    SetColumn(2, z);
    return *this;
}

// Rodrigues' formula. The axis is used as given, so it must have length 1. For z = (0, 0, 1) and a
// quarter turn, s = 1, c = 0 and t = 1 give column 0 = (0, 1, 0): x turns into y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float radians)
{
    float s = std::sin(radians);
    float c = std::cos(radians);
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;

    Get(0, 0) = t * x * x + c;
    Get(0, 1) = t * x * y - s * z;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 0) = t * x * y + s * z;
    Get(1, 1) = t * y * y + c;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 0) = t * x * z - s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(2, 2) = t * z * z + c;
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& scale)
{
    for (int row = 0; row < 3; ++row)
    {
        Get(row, 0) *= scale.x;
        Get(row, 1) *= scale.y;
        Get(row, 2) *= scale.z;
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    for (int row = 0; row < 3; ++row)
    {
        // Starting right of the diagonal swaps each pair once; a full loop would swap them back.
        for (int column = row + 1; column < 3; ++column)
        {
            float t = Get(row, column);
            Get(row, column) = Get(column, row);
            Get(column, row) = t;
        }
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    *this = *this * other;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    for (float& f : m_Data)
        f *= s;
    return *this;
}

bool Matrix3x3f::Invert()
{
    // The general 4x4 inverse's pivoting copes with matrices that a cofactor
    // inverse would ruin through cancellation.
    Matrix4x4f wide(*this);
    // Input and output may be the same array. The result is copied back on failure too, which is
    // how the zeros reach this matrix.
    bool success = InvertMatrix4x4Full(wide.m_Data, wide.m_Data);
    *this = Matrix3x3f(wide);
    return success;
}

bool Matrix3x3f::InvertTranspose()
{
    bool success = Invert();
    Transpose();
    return success;
}

float Matrix3x3f::GetDeterminant() const
{
    return Get(0, 0) * (Get(1, 1) * Get(2, 2) - Get(1, 2) * Get(2, 1)) -
        Get(0, 1) * (Get(1, 0) * Get(2, 2) - Get(1, 2) * Get(2, 0)) +
        Get(0, 2) * (Get(1, 0) * Get(2, 1) - Get(1, 1) * Get(2, 0));
}

bool Matrix3x3f::IsIdentity(float epsilon) const
{
    return CompareApproximately(*this, identity, epsilon);
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            out.Get(row, column) = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) + a.Get(row, 2) * b.Get(2, column);
    }
    return out;
}

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon)
{
    for (int i = 0; i < 9; ++i)
    {
        // Written as a negated <= so that a NaN difference counts as unequal.
        if (!(Abs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    }
    return true;
}

void OrthoNormalize(Matrix3x3f& matrix)
{
    Vector3f x = matrix.GetColumn(0);
    Vector3f y = matrix.GetColumn(1);

    float lengthX = Magnitude(x);
    x = lengthX > 1e-5f ? x / lengthX : Vector3f::xAxis;

    // Removes the part of y along x; this works only because x already has length 1.
    y = y - x * Dot(x, y);
    float lengthY = Magnitude(y);
    if (lengthY > 1e-5f)
        y = y / lengthY;
    else
    {
        // Any unit vector orthogonal to x will do.
        Vector3f helper = Abs(x.x) < 0.9f ? Vector3f::xAxis : Vector3f::yAxis;
        // The helper is chosen to lie well away from x, so the cross product cannot vanish. For x
        // = (1, 0, 0) the helper is the y axis and y becomes (0, 0, -1).
        y = Normalize(Cross(helper, x));
    }

    matrix.SetColumn(0, x);
    matrix.SetColumn(1, y);
    // The old third column is never read, so a mirrored input comes out as a proper rotation with
    // determinant +1.
    matrix.SetColumn(2, Cross(x, y));
}
