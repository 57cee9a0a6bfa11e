#pragma once

// Matrix4x4f: 16 floats, column-major, column vectors (p' = M p). Element
// m[r][c] is float number r + 4c; column 3 holds the translation. Plain value
// code: no state, no allocation, callable from any thread. Quaternion and
// Euler conversions are in Quaternion.h; the batched SIMD kernels are in
// TransformKernels.h.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstddef>

class Matrix3x3f;
struct Quaternionf;

enum TransformScaleType
{
    kNoScale = 0,
    kUniformScale = 1,
    kNonUniformScale = 2
};

class Matrix4x4f
{
public:
    float m_Data[16];

    // Left uninitialised on purpose: the type stays trivial so arrays of it can
    // be copied by the kernels and filled by the setters.
    Matrix4x4f() = default;
    explicit Matrix4x4f(const float data[16]);
    // Upper 3x3 copied, translation 0, bottom row (0, 0, 0, 1).
    explicit Matrix4x4f(const Matrix3x3f& other);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetAxis(int axis) const { return Vector3f(m_Data[axis * 4], m_Data[axis * 4 + 1], m_Data[axis * 4 + 2]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& p) { m_Data[12] = p.x; m_Data[13] = p.y; m_Data[14] = p.z; }
    Vector4f GetColumn(int column) const { return Vector4f(m_Data + column * 4); }
    Vector4f GetRow(int row) const { return Vector4f(Get(row, 0), Get(row, 1), Get(row, 2), Get(row, 3)); }
    void SetColumn(int column, const Vector4f& v) { m_Data[column * 4] = v.x; m_Data[column * 4 + 1] = v.y; m_Data[column * 4 + 2] = v.z; m_Data[column * 4 + 3] = v.w; }
    void SetRow(int row, const Vector4f& v) { Get(row, 0) = v.x; Get(row, 1) = v.y; Get(row, 2) = v.z; Get(row, 3) = v.w; }

    // Setters: each overwrites all 16 elements.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetScale(const Vector3f& scale);
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    Matrix4x4f& SetTR(const Vector3f& translation, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale);
    // Inverse of SetTR for a unit quaternion, built directly (no general inverse).
    Matrix4x4f& SetTRInverse(const Vector3f& translation, const Quaternionf& rotation);
    // Columns 0, 1, 2 = (x, 0), (y, 0), (z, 0); column 3 = (0, 0, 0, 1).
    Matrix4x4f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Rows 0, 1, 2 of the upper 3x3 = a, b, c; translation 0.
    Matrix4x4f& SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);

    // In-place modifiers: M = M * Scale(s), M = M * Translate(t), M = M * B.
    Matrix4x4f& Scale(const Vector3f& scale);
    Matrix4x4f& Translate(const Vector3f& translation);
    Matrix4x4f& operator*=(const Matrix4x4f& other);
    Matrix4x4f& Transpose();

    // General inverse in place; on a singular matrix all elements become 0
    // and false is returned.
    bool Invert_Full();

    // Determinant by full cofactor expansion, evaluated in double precision.
    float GetDeterminant() const;
    // Determinant of the upper 3x3.
    float GetDeterminant3x3() const;

    // Projections; fovY is the vertical field of view in degrees.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotanHalfFovY, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    // Moves the near and far planes while keeping the frustum's shape;
    // oldNear is the near plane the perspective matrix was built for.
    void AdjustDepthRange(float oldNear, float newNear, float newFar);
    bool IsPerspective() const { return m_Data[3] != 0.0f || m_Data[7] != 0.0f || m_Data[11] != 0.0f || m_Data[15] != 1.0f; }

    // The xyz of M (p, 1), ignoring the bottom row (affine).
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // The upper 3x3 times v (no translation).
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // Full projective transform of a point with the divide by w; false (and
    // output 0) when w is 0.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;
    // Transpose of the upper 3x3 times (p - translation): the inverse of an
    // orthonormal affine matrix applied to a point.
    Vector3f InverseMultiplyPoint3Affine(const Vector3f& p) const;
    Vector3f InverseMultiplyVector3Affine(const Vector3f& v) const;

    bool IsIdentity(float epsilon = kEpsilon) const;

    static const Matrix4x4f identity;
};

static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4f must be 16 packed floats");

// out = a * b (the SIMD kernel in TransformKernels.cpp); out may alias a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
void CopyMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst);
void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst);

inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    return out;
}

// out = a * b using only the upper 3x4 of both; out's bottom row is (0, 0, 0, 1).
void MultiplyAffineMatrices(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

// Gauss-Jordan inverse with partial pivoting; out may be m. On a singular
// matrix all 16 elements of out become 0 and false is returned.
bool InvertMatrix4x4Full(const float* m, float* out);
inline bool InvertMatrix4x4Full(const Matrix4x4f& m, Matrix4x4f& out) { return InvertMatrix4x4Full(m.m_Data, out.m_Data); }

// Inverse of an affine matrix (bottom row taken as 0, 0, 0, 1). Fails (out all
// zeros) when the squared determinant of the upper 3x3 is below 1e-25.
bool InvertMatrix3x4(const float* m, float* out);
inline bool InvertMatrix3x4(const Matrix4x4f& m, Matrix4x4f& out) { return InvertMatrix3x4(m.m_Data, out.m_Data); }

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = kEpsilon);

TransformScaleType ComputeMatrixScaleType(const Matrix4x4f& m, float epsilon);

// Batch transforms of tightly packed or byte-strided Vector3f arrays.
void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
void TransformDirectionArrayStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count);
void TransformPointArrayStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count);
