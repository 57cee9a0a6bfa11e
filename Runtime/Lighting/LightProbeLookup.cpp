// The tetrahedral walk through LightProbeData and the weights of hull cells.
#include <cmath>

#include "Runtime/Lighting/LightProbes.h"

namespace
{
const double kOneThird = 0.3333333333333333;

// A real root of t^3 + a t^2 + b t + c = 0 in double precision.
double SolveHullCubic(double a, double b, double c)
{
    // With t = y - A the equation becomes y^3 + 3By + 2D = 0, and the sign of delta tells how many
    // real roots it has.
    const double A = a * kOneThird;
    const double B = b * kOneThird - A * A;
    const double D = A * A * A - A * b * 0.5 + c * 0.5;
    const double delta = B * B * B + D * D;
    if (delta >= 0.0)
    {
        // Cardano's formula. For a = b = 0, c = -8: B = 0, D = -4, delta = 16, q = 8, u = 2, so t
        // = 2.
        const double q = std::sqrt(delta) - D;
        // std::pow gives NaN for a negative base with a fractional exponent, so the sign is
        // handled outside it.
        const double u = q > 0.0 ? std::pow(q, kOneThird) : -std::pow(-q, kOneThird);
        // With B = 0 and D = 0 the root is triple; B / u would be 0 / 0.
        if (u == 0.0)
            return -A;
        return u - B / u - A;
    }
    // A negative delta implies B < 0, so r is positive and can be divided by.
    const double r = std::sqrt(-(B * B * B));
    double cosine = -D / r;
    // Rounding can take the quotient a hair outside acos's domain.
    if (cosine > 1.0)
        cosine = 1.0;
    else if (cosine < -1.0)
        cosine = -1.0;
    const double theta = std::acos(cosine);
    const double m = std::pow(r, kOneThird);
    // m * m equals -B, so the factor is 2m. theta / 3 is at most 60 degrees, which selects the
    // largest of the three roots: 3 for a = -6, b = 11, c = -6 with roots 1, 2, 3.
    return (m - B / m) * std::cos(theta / 3.0) - A;
}

// t solving a t^2 + b t + c = 0 in single precision, 0 where degenerate.
float SolveHullQuadratic(float a, float b, float c)
{
    // Without a usable t^2 term the equation is linear: b = 2, c = -3 gives 1.5.
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float delta = b * b - 4.0f * a * c;
    // Takes the root with the positive square root: 2 for t^2 - 4 = 0.
    if (delta >= 0.0f)
        return (0.5f / a) * (std::sqrt(delta) - b);
    return 0.0f;
}
}  // namespace

void TriangleBarycentric(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& point,
                         float out[3])
{
    // Projecting along an axis keeps barycentric weights, and dropping the normal's largest
    // component leaves the largest projected area to divide by.
    const Vector3f normal = Cross(p1 - p0, p2 - p0);
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // The two axes kept: drop the dominant one (ties: x before y before z).
    int u = 1, v = 2;
    if (ax >= ay && ax >= az)
    {
        u = 1;
        v = 2;
    }
    else if (ay >= az)
    {
        u = 0;
        v = 2;
    }
    else
    {
        u = 0;
        v = 1;
    }
    const float x0 = p0[u] - point[u], y0 = p0[v] - point[v];
    const float x1 = p1[u] - point[u], y1 = p1[v] - point[v];
    const float x2 = p2[u] - point[u], y2 = p2[v] - point[v];
    const float area = (p1[u] - p0[u]) * (p2[v] - p0[v]) - (p1[v] - p0[v]) * (p2[u] - p0[u]);
    // A collapsed triangle gives all weight to p0, so the sum stays 1 and nothing is divided by
    // zero.
    if (area == 0.0f)
    {
        out[0] = 1.0f;
        out[1] = 0.0f;
        out[2] = 0.0f;
        return;
    }
    // Both numerator and area change sign with the winding, so the order of the corners does not
    // matter. Weights are negative outside the triangle.
    out[0] = (x1 * y2 - y1 * x2) / area;
    out[1] = (x2 * y0 - y2 * x0) / area;
    out[2] = 1.0f - out[0] - out[1];
}

void LightProbeData::HullCellWeights(const Vector3f positions[3], const dynamic_array<Vector3f>& hullRays,
                                     const Vector3f& point, const Tetrahedron& cell, Vector4f& weights, float& t)
{
    const Vector3f& p0 = positions[0];
    // Only the sign matters: negative means the point is behind the face. The weight of -1 then
    // makes FindTetrahedron leave through face 3.
    const float s = Dot(point - p0, Cross(positions[2] - p0, positions[1] - p0));
    t = s;
    if (s < 0.0f)
    {
        weights = Vector4f(0.0f, 0.0f, 0.0f, -1.0f);
        return;
    }

    const Matrix3x4f& m = cell.matrix;
    // The coefficients are affine in the point, so the fourth column counts here, unlike in inner
    // cells.
    const float a = m.Get(0, 0) * point.x + m.Get(0, 1) * point.y + m.Get(0, 2) * point.z + m.Get(0, 3);
    const float b = m.Get(1, 0) * point.x + m.Get(1, 1) * point.y + m.Get(1, 2) * point.z + m.Get(1, 3);
    const float c = m.Get(2, 0) * point.x + m.Get(2, 1) * point.y + m.Get(2, 2) * point.z + m.Get(2, 3);
    // -1 marks the cubic, whose leading coefficient is 1; other hull cells use the quadratic.
    if (cell.indices[3] == -1)
        t = static_cast<float>(SolveHullCubic(a, b, c));
    else
        t = SolveHullQuadratic(a, b, c);

    Vector3f pushed[3];
    for (int i = 0; i < 3; ++i)
        pushed[i] = positions[i] + t * hullRays[static_cast<size_t>(cell.indices[i])];
    float barycentric[3];
    TriangleBarycentric(pushed[0], pushed[1], pushed[2], point, barycentric);
    weights = Vector4f(barycentric[0], barycentric[1], barycentric[2], 0.0f);
}

void LightProbeData::FindTetrahedron(const Vector3f& point, int32_t& cellIndex, Vector4f& weights, float& t) const
{
    const dynamic_array<Tetrahedron>& cells = m_Tetrahedralization.m_Tetrahedra;
    const int32_t count = static_cast<int32_t>(cells.size());
    // Done before the test for an empty set, so the caller gets 0 back even then, with weights and
    // t untouched.
    if (cellIndex < 0 || cellIndex >= count)
        cellIndex = 0;
    if (count < 1)
        return;

    int32_t previous = -1;
    int32_t beforePrevious = -1;
    // Bounds the walk. If it runs out, cellIndex names the cell moved to last while weights belong
    // to the one before.
    for (int32_t step = 0; step < count; ++step)
    {
        const Tetrahedron& cell = cells[static_cast<size_t>(cellIndex)];
        // Inner cell: the matrix turns the offset from the fourth corner into the first three
        // weights, and the fourth is what remains of 1. t is not written here.
        if (cell.indices[3] >= 0)
        {
            const Vector3f d = point - m_Positions[static_cast<size_t>(cell.indices[3])];
            const Matrix3x4f& m = cell.matrix;
            weights.x = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
            weights.y = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
            weights.z = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
            weights.w = ((1.0f - weights.x) - weights.y) - weights.z;
        }
        else
        {
            const Vector3f corners[3] = {m_Positions[static_cast<size_t>(cell.indices[0])],
                                         m_Positions[static_cast<size_t>(cell.indices[1])],
                                         m_Positions[static_cast<size_t>(cell.indices[2])]};
            HullCellWeights(corners, m_Tetrahedralization.m_HullRays, point, cell, weights, t);
        }

        // Zero counts as inside, so a point on a shared face stops in the first cell reached.
        if (weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f)
            return;
        // Went to a neighbour and straight back: stop here.
        if (cellIndex == beforePrevious)
            return;

        // The smallest weight picks the face to cross. The strict comparisons hand ties to the
        // later corner: (-1, -1, 0.5, 2.5) gives face 1.
        int face;
        if (weights.x < weights.y && weights.x < weights.z && weights.x < weights.w)
            face = 0;
        else if (weights.y < weights.z && weights.y < weights.w)
            face = 1;
        else if (weights.z < weights.w)
            face = 2;
        else
            face = 3;
        beforePrevious = previous;
        previous = cellIndex;
        cellIndex = cell.neighbors[face];
    }
}
