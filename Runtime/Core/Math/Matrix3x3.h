#pragma once

// Matrix3x3f: 9 floats, column-major, column vectors. Element m[r][c] is
// float number r + 3c. Rotation and normal matrices; value code only.

#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    // Left uninitialised on purpose: the type stays trivial so arrays of it can
    // be memcpy'd and filled by the setters.
    Matrix3x3f() = default;
    Matrix3x3f(float m00, float m01, float m02,
               float m10, float m11, float m12,
               float m20, float m21, float m22);
    explicit Matrix3x3f(const float data[9]);
    // The upper 3x3 of the 4x4 (translation and bottom row dropped).
    explicit Matrix3x3f(const Matrix4x4f& other);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int column) const { return Vector3f(Get(0, column), Get(1, column), Get(2, column)); }
    Vector3f GetRow(int row) const { return Vector3f(Get(row, 0), Get(row, 1), Get(row, 2)); }
    void SetColumn(int column, const Vector3f& v) { Get(0, column) = v.x; Get(1, column) = v.y; Get(2, column) = v.z; }
    void SetRow(int row, const Vector3f& v) { Get(row, 0) = v.x; Get(row, 1) = v.y; Get(row, 2) = v.z; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& scale);
    // Columns 0, 1, 2 = x, y, z.
    Matrix3x3f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix3x3f& SetAxisAngle(const Vector3f& unitAxis, float radians);

    // M = M * Scale(scale): columns scaled.
    Matrix3x3f& Scale(const Vector3f& scale);
    Matrix3x3f& Transpose();
    Matrix3x3f& operator*=(const Matrix3x3f& other);
    Matrix3x3f& operator*=(float s);

    // Inverts through the general 4x4 inverse; on a singular matrix all nine
    // elements become 0 and false is returned.
    bool Invert();
    // Invert, then transpose (whatever Invert left): the normal matrix.
    bool InvertTranspose();
    float GetDeterminant() const;

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }
    // Transpose(M) v without building the transpose.
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                        m_Data[3] * v.x + m_Data[4] * v.y + m_Data[5] * v.z,
                        m_Data[6] * v.x + m_Data[7] * v.y + m_Data[8] * v.z);
    }

    bool IsIdentity(float epsilon = kEpsilon) const;

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);
bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon = kEpsilon);

// Gram-Schmidt on the columns: column 0 normalised, column 1 made orthogonal
// to it, column 2 = cross of the two. Degenerate columns are replaced so the
// result is always a rotation.
void OrthoNormalize(Matrix3x3f& matrix);
