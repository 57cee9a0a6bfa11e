// The billboard vertex writer of the particle geometry job: four
// ParticleVertex per particle for the Billboard, Stretch, HorizontalBillboard
// and VerticalBillboard render modes. The variant (mode, plain or pivot path,
// and for Billboard the kind of rotation) is chosen once per job.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleGeometry.h"

namespace
{
// A quarter turn's half, one float step below pi / 4.
constexpr float kBillboardQuarterAngle = 0.7853981f;
// Compared with the pivot's squared length, so a pivot shorter than about 0.0032 sizes counts as
// none.
constexpr float kPivotThreshold = 1e-5f;
// Shrinks the flat quad's axes in the pivot path, so that its corners meet those the plain path
// gets from a 45 degree turn.
constexpr float kHalfSqrt2 = 0.70710677f;

// A 3 x 3 matrix held as its columns: X, Y and Z are where the quad's own axes end up in the
// world, scale included.
struct BillboardBasis
{
    Vector3f X, Y, Z;

    Vector3f Apply(const Vector3f& v) const { return X * v.x + Y * v.y + Z * v.z; }
};

// F = diag(e.x, e.z, e.y) x A: the rows of A's rotation part scaled.
BillboardBasis FrameBasis(const Matrix4x4f& a, const Vector3f& e)
{
    // The factors multiply the components of each column, so the scale acts on the result after
    // the rotation, along the output axes and not along the quad's own.
    BillboardBasis f;
    Vector3f* columns[3] = {&f.X, &f.Y, &f.Z};
    for (int c = 0; c < 3; ++c)
        *columns[c] = Vector3f(a.Get(0, c) * e.x, a.Get(1, c) * e.z, a.Get(2, c) * e.y);
    return f;
}

// F x R for a 3 x 3 rotation R.
BillboardBasis Rotated(const BillboardBasis& f, const Matrix3x3f& r)
{
    // Each output column is F applied to the matching column of R. The particle's own turn
    // therefore happens first, within the quad, and the alignment and scale come after it.
    BillboardBasis out;
    out.X = f.X * r.Get(0, 0) + f.Y * r.Get(1, 0) + f.Z * r.Get(2, 0);
    out.Y = f.X * r.Get(0, 1) + f.Y * r.Get(1, 1) + f.Z * r.Get(2, 1);
    out.Z = f.X * r.Get(0, 2) + f.Y * r.Get(1, 2) + f.Z * r.Get(2, 2);
    return out;
}

// Sine and cosine in one portable reduction.
inline void SinCos(float angle, float& sine, float& cosine)
{
    double s, c;
    PortableSinCos(angle, s, c);
    sine = static_cast<float>(s);
    cosine = static_cast<float>(c);
}

// The particle's billboard rotation: Euler (-x, -y, -z), z first, then x,
// then y; or about Z by minus the z angle.
Matrix3x3f ParticleRotation(const ParticleBuffer& b, size_t i, bool threeD)
{
    Matrix3x3f r;
    if (threeD)
    {
        EulerToMatrix(Vector3f(-b.rotation[0][i], -b.rotation[1][i], -b.rotation[2][i]), r);
        return r;
    }
    float s, c;
    SinCos(b.rotation[2][i], s, c);
    // The columns are X' = (c, -s, 0) and Y' = (s, c, 0), so a positive angle turns the quad
    // clockwise on screen. At a quarter turn the right edge points down.
    r.Get(0, 0) = c;
    r.Get(1, 0) = -s;
    r.Get(2, 0) = 0.0f;
    r.Get(0, 1) = s;
    r.Get(1, 1) = c;
    r.Get(2, 1) = 0.0f;
    r.Get(0, 2) = 0.0f;
    r.Get(1, 2) = 0.0f;
    r.Get(2, 2) = 1.0f;
    return r;
}

// A zero vector comes back as it is instead of as NaN. Collapsed quads and resting stretched
// particles depend on this.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : v;
}

// Half the drawn size over the particle's size, after the view-relative
// limits. Zero sizes draw nothing.
inline float SizeFactor(const ParticleGeometryParams& p, float depth, float sx, float sy)
{
    // The limits apply to the larger side and the result scales both, so the proportions survive.
    // For sizes 2 and 1 without an active limit, h = 1 and the factor is 0.5, which gives half
    // extents of 1 and 0.5.
    const float g = std::max(sx, sy);
    const float lo = p.minSizePerDepth * depth + p.minSizeConst;
    const float hi = p.maxSizePerDepth * depth + p.maxSizeConst;
    // A negative lower limit means the particle is behind the camera while a minimum is in force,
    // and it collapses. Written as a negation so that NaN collapses too.
    float h = !(lo >= 0.0f) ? 0.0f : 0.5f * std::max(g, lo);
    // A negative upper limit, as behind the camera, is not applied. The cap comes after the
    // minimum, so the maximum wins if the two conflict. Size 10 with hi = 1 gives h = 0.5 and a
    // factor of 0.05.
    if (hi >= 0.0f && 0.5f * hi < h)
        h = 0.5f * hi;
    // The guard avoids 0 / 0 and also keeps a zero-sized particle invisible when a minimum size
    // would otherwise have enlarged it.
    return g > 0.0f ? h / g : 0.0f;
}

// The texture coordinates of one particle: UV0 rectangle, next-frame
// rectangle and blend.
struct QuadUVs
{
    // The defaults span the whole texture with no blend, which is what a particle without a
    // texture sheet gets.
    float uL = 0.0f, uR = 1.0f, vB = 0.0f, vT = 1.0f;
    float nL = 0.0f, nR = 1.0f, nB = 0.0f, nT = 1.0f;
    float blend = 0.0f;
};

// Frames run left to right and then down, while v grows upwards, so the row is subtracted from 1.
// In a 2 x 2 sheet frame 2 is column 0, row 1: u from 0 to 0.5 and v from 0 to 0.5. At least one
// column is assumed, because the frame is divided by the count.
inline void SheetRect(const ParticleGeometryParams& p, uint32_t frame, float& uL, float& uR, float& vB, float& vT)
{
    const uint32_t tilesX = std::max(ParticleSheetTilesX(p.sheetFlags), 1u);
    const uint32_t column = frame % tilesX;
    const uint32_t row = frame / tilesX;
    uL = p.tileWidth * static_cast<float>(column);
    uR = uL + p.tileWidth;
    vB = 1.0f - p.tileHeight - p.tileHeight * static_cast<float>(row);
    vT = vB + p.tileHeight;
}

inline QuadUVs SheetUVs(const ParticleGeometryParams& p, const ParticleRenderArrays& arrays, size_t i)
{
    QuadUVs uv;
    // Without any of the top four flag bits, or without sheet positions, there is nothing to
    // animate.
    if ((p.sheetFlags & 0xF0000000u) == 0 || arrays.sheetPosition == nullptr)
        return uv;
    const float f = arrays.sheetPosition[i] * p.frameCount;
    const float whole = std::trunc(f);
    // Converting a negative float to an unsigned integer is undefined in C++, so anything below 1
    // becomes frame 0 before the cast.
    const uint32_t frame = whole > 0.0f ? static_cast<uint32_t>(whole) : 0u;
    uv.blend = f - whole;
    if ((p.sheetFlags & (1u << 28)) != 0)
        SheetRect(p, frame, uv.uL, uv.uR, uv.vB, uv.vT);
    if ((p.sheetFlags & (1u << 29)) != 0)
        SheetRect(p, frame + 1, uv.nL, uv.nR, uv.nB, uv.nT);
    return uv;
}

// The tangent carries no direction here. It holds the next frame's texture coordinates, the blend
// between the frames and the rotation angle.
inline void PutVertex(ParticleVertex& v, const Vector3f& position, const Vector3f& normal, uint32_t color, float u,
                      float vv, float nu, float nv, float blend, float angle)
{
    v.position[0] = position.x;
    v.position[1] = position.y;
    v.position[2] = position.z;
    v.normal[0] = normal.x;
    v.normal[1] = normal.y;
    v.normal[2] = normal.z;
    v.color = color;
    v.uv[0] = u;
    v.uv[1] = vv;
    v.tangent[0] = nu;
    v.tangent[1] = nv;
    v.tangent[2] = blend;
    v.tangent[3] = angle;
}

// Writes the quad of corners P + o0, P + o1, P + o2, P + o3 (Stretch passes
// its own corner points) with the normals of o0 and o1.
inline void PutQuad(ParticleVertex* out, const ParticleGeometryParams& p, const Vector3f corners[4],
                    const Vector3f& o0, const Vector3f& o1, uint32_t color, const QuadUVs& uv, float angle)
{
    // Corners 2 and 3 lie opposite 0 and 1, so their normals use the same two directions negated.
    // With a pivot the quad is no longer centred on the particle, but the normals are still
    // mirrored this way.
    const Vector3f n0 = NormalizedOrZero(o0) * p.cornerNormalWeight;
    const Vector3f n1 = NormalizedOrZero(o1) * p.cornerNormalWeight;
    PutVertex(out[0], corners[0], p.faceNormal + n0, color, uv.uL, uv.vT, uv.nL, uv.nT, uv.blend, angle);
    PutVertex(out[1], corners[1], p.faceNormal + n1, color, uv.uR, uv.vT, uv.nR, uv.nT, uv.blend, angle);
    PutVertex(out[2], corners[2], p.faceNormal - n0, color, uv.uR, uv.vB, uv.nR, uv.nB, uv.blend, angle);
    PutVertex(out[3], corners[3], p.faceNormal - n1, color, uv.uL, uv.vB, uv.nL, uv.nB, uv.blend, angle);
}

// How the camera-facing writer obtains rotations: once from particle 0 for the whole job, per
// particle about z, or per particle about three axes.
enum BillboardRotation
{
    kRotationUniform = 0,
    kRotationZ = 1,
    kRotation3D = 2,
};

// Both choices are template constants, so the tests on them cost nothing inside the particle loop.
template<int kRotationKind, bool kPivot>
void WriteCameraFacing(const ParticleGeometryParams& p, const ParticleRendererSettings& s, const ParticleBuffer& b,
                       const ParticleRenderArrays& arrays, const BillboardBasis& frame, ParticleVertex* out)
{
    const size_t count = b.GetCount();
    BillboardBasis basis = frame;
    // Reads particle 0 on behalf of all, which needs at least one particle.
    if (kRotationKind == kRotationUniform && count > 0)
        basis = Rotated(frame, ParticleRotation(b, 0, b.uses3DRotation));
    const Vector3f pivot = s.pivot;
    for (size_t i = 0; i < count; ++i, out += 4)
    {
        if (kRotationKind != kRotationUniform)
            basis = Rotated(frame, ParticleRotation(b, i, kRotationKind == kRotation3D));
        const Vector3f pos(b.position[0][i], b.position[1][i], b.position[2][i]);
        const Vector3f P = p.particleToWorld.MultiplyPoint3(pos);
        // The row is applied to the position as stored in the buffer and not to the world position
        // P, so it has to be built for the particles' own space.
        const float depth = p.depthRow.x * pos.x + p.depthRow.y * pos.y + p.depthRow.z * pos.z + p.depthRow.w;
        const float sx = arrays.size[0][i];
        const float sy = kPivot ? arrays.size[1][i] : sx;
        const float k = SizeFactor(p, depth, sx, sy);
        Vector3f o[4];
        if (kPivot)
        {
            // The pivot shift uses the full particle size and only the extents follow the limits.
            // Size 10 limited to a width of 1 has k = 0.05, so a pivot of 0.5 gives x from 4.5 to
            // 5.5: the quad shrinks but stays centred at 5.
            const float x0 = sx * (pivot.x - k), x1 = sx * (pivot.x + k);
            const float y0 = sy * (pivot.y - k), y1 = sy * (pivot.y + k);
            // Depth has no size of its own, so the z pivot is measured in units of the x size.
            const Vector3f z = basis.Z * (sx * pivot.z);
            o[0] = basis.X * x0 + basis.Y * y1 + z;
            o[1] = basis.X * x1 + basis.Y * y1 + z;
            o[2] = basis.X * x1 + basis.Y * y0 + z;
            o[3] = basis.X * x0 + basis.Y * y0 + z;
        }
        else
        {
            const float h = sx * k;
            o[0] = basis.X * -h + basis.Y * h;
            o[1] = basis.X * h + basis.Y * h;
            o[2] = -o[0];
            o[3] = -o[1];
        }
        const Vector3f corners[4] = {P + o[0], P + o[1], P + o[2], P + o[3]};
        PutQuad(out, p, corners, o[0], o[1], arrays.color[i], SheetUVs(p, arrays, i), b.rotation[2][i]);
    }
}

template<bool kPivot>
void WriteStretched(const ParticleGeometryParams& p, const ParticleRendererSettings& s, const ParticleBuffer& b,
                    const ParticleRenderArrays& arrays, const BillboardBasis& frame, ParticleVertex* out)
{
    const size_t count = b.GetCount();
    const Vector3f pivot = s.pivot;
    for (size_t i = 0; i < count; ++i, out += 4)
    {
        const Vector3f pos(b.position[0][i], b.position[1][i], b.position[2][i]);
        const Vector3f P = p.particleToWorld.MultiplyPoint3(pos);
        const float depth = p.depthRow.x * pos.x + p.depthRow.y * pos.y + p.depthRow.z * pos.z + p.depthRow.w;
        const float sx = arrays.size[0][i];
        const float sy = kPivot ? arrays.size[1][i] : sx;
        const float k = SizeFactor(p, depth, sx, sy);
        // 1.-2.
        const Vector3f v(b.velocity[0][i] + b.animatedVelocity[0][i], b.velocity[1][i] + b.animatedVelocity[1][i],
                         b.velocity[2][i] + b.animatedVelocity[2][i]);
        // What stretches the particle is its motion as seen by the camera, so a scaled share of
        // the camera's own velocity is taken off first.
        const Vector3f vc = p.particleToCamera.MultiplyVector3(v) - p.cameraVelocity * s.cameraVelocityScale;
        const float speedSquared = SqrMagnitude(vc);
        // Below a speed of about 0.0032 the direction is treated as undefined and q is 0. The
        // length-scale part of the tail and the pivot shift then vanish, instead of blowing up
        // through the division.
        const float q = speedSquared > 1e-5f ? 1.0f / std::sqrt(speedSquared) : 0.0f;
        // 3. In camera space; the particle end moves by `shift` and the tail
        // lies `tail` from the particle (both camera-space vectors, turned
        // into the world without the emitter scale).
        const Vector3f c0 = p.worldToCamera.MultiplyPoint3(P);
        Vector3f shift(0.0f, 0.0f, 0.0f);
        // vc x q is the unit direction of motion, so this moves the particle end by pivot.y sizes
        // along it.
        if (kPivot)
            shift = vc * (q * sy * pivot.y);
        Vector3f c = c0 + shift;
        // Multiplied by vc, the first term gives a tail that grows with speed and the second a
        // fixed lengthScale x sy whatever the speed. The tail is measured from the shifted end, so
        // the pivot does not change its length.
        const float length = s.velocityScale + s.lengthScale * sy * q;
        Vector3f t = c - vc * length;
        // 4.
        Vector3f side(c.z * t.y - c.y * t.z, c.x * t.z - c.z * t.x, 0.0f);
        // The side is perpendicular to the plane through the camera and both ends, with z dropped
        // to keep it in the view plane. If the motion points straight along the line of sight it
        // is zero and the quad has no width.
        side = NormalizedOrZero(side) * (sx * k);
        if (kPivot)
        {
            const Vector3f move = side * (sx * pivot.x);
            c += move;
            t += move;
        }
        // 5.-6.
        const Vector3f S = frame.Apply(side);
        // Only differences from c0 go back to the world. Without a pivot there is none, so P is
        // used directly and picks up no rounding from the trip through camera space.
        const Vector3f head = kPivot ? P + p.cameraToWorld.MultiplyVector3(c - c0) : P;
        const Vector3f T = P + p.cameraToWorld.MultiplyVector3(t - c0);
        const Vector3f corners[4] = {head + S, T + S, T - S, head - S};
        PutQuad(out, p, corners, S, S, arrays.color[i], SheetUVs(p, arrays, i), b.rotation[2][i]);
    }
}

template<bool kPivot>
void WriteFlat(const ParticleGeometryParams& p, const ParticleRendererSettings& s, const ParticleBuffer& b,
               const ParticleRenderArrays& arrays, const BillboardBasis& frame, ParticleVertex* out)
{
    const size_t count = b.GetCount();
    const Vector3f pivot = s.pivot;
    // Only the pivot path uses it, to push the quad out of its plane by pivot.z.
    const Vector3f normal = NormalizedOrZero(Cross(p.axisR, p.axisU));
    for (size_t i = 0; i < count; ++i, out += 4)
    {
        const Vector3f pos(b.position[0][i], b.position[1][i], b.position[2][i]);
        const Vector3f P = p.particleToWorld.MultiplyPoint3(pos);
        const float depth = p.depthRow.x * pos.x + p.depthRow.y * pos.y + p.depthRow.z * pos.z + p.depthRow.w;
        const float sx = arrays.size[0][i];
        const float sy = kPivot ? arrays.size[1][i] : sx;
        const float k = SizeFactor(p, depth, sx, sy);
        const float angle = b.rotation[2][i];
        Vector3f o[4];
        if (kPivot)
        {
            // The camera-facing pivot extents on the quad's axes turned by
            // the z angle, scaled so that a zero pivot gives the plain quad.
            float sn, c;
            SinCos(angle, sn, c);
            // The quad's two axes turned by the particle's angle within their plane.
            const Vector3f rr = p.axisR * c + p.axisU * sn;
            const Vector3f ru = p.axisU * c - p.axisR * sn;
            // Points against axisR. With a zero pivot, angle 0 and size 1, o[0] = ax x -0.5 + ay x
            // 0.5 = 0.3536 x (axisR + axisU), the same corner as in the plain path.
            const Vector3f ax = -rr * kHalfSqrt2;
            const Vector3f ay = ru * kHalfSqrt2;
            const Vector3f az = normal * (sx * pivot.z);
            const float x0 = sx * (pivot.x - k), x1 = sx * (pivot.x + k);
            const float y0 = sy * (pivot.y - k), y1 = sy * (pivot.y + k);
            o[0] = frame.Apply(ax * x0 + ay * y1 + az);
            o[1] = frame.Apply(ax * x1 + ay * y1 + az);
            o[2] = frame.Apply(ax * x1 + ay * y0 + az);
            o[3] = frame.Apply(ax * x0 + ay * y0 + az);
        }
        else
        {
            float sinPhi, cosPhi;
            // The corner sits 45 degrees from the axes, and adding the particle's angle turns the
            // quad. At angle 0 and size 1 both products are 0.5 x 0.7071 = 0.3536.
            SinCos(angle + kBillboardQuarterAngle, sinPhi, cosPhi);
            const float a = sx * k * cosPhi;
            const float bb = sx * k * sinPhi;
            o[0] = frame.Apply(p.axisR * a + p.axisU * bb);
            // The first corner offset turned by 90 degrees in the plane: (a, bb) becomes (-bb, a).
            o[1] = frame.Apply(p.axisU * a - p.axisR * bb);
            o[2] = -o[0];
            o[3] = -o[1];
        }
        const Vector3f corners[4] = {P + o[0], P + o[1], P + o[2], P + o[3]};
        PutQuad(out, p, corners, o[0], o[1], arrays.color[i], SheetUVs(p, arrays, i), angle);
    }
}
}  // namespace

void WriteBillboardVertices(const ParticleGeometryParams& p, const ParticleRendererSettings& s,
                            const ParticleBuffer& b, const ParticleRenderArrays& arrays, ParticleVertex* out)
{
    // Past this point out must have room for four vertices per particle, since the writers fill it
    // in buffer order without checking.
    if (b.GetCount() == 0 || out == nullptr)
        return;
    // 3D sizes take the pivot path even with a zero pivot, because only that path reads a separate
    // y size.
    const bool pivot = SqrMagnitude(s.pivot) > kPivotThreshold || b.uses3DSize;
    Matrix4x4f alignment = p.cameraToWorld;
    // Only Billboard honours the alignment setting. The other modes, and alignments not named
    // here, use the camera's rotation.
    if (s.renderMode == kParticleRenderBillboard)
    {
        if (s.renderAlignment == kParticleAlignWorld)
            alignment.SetIdentity();
        else if (s.renderAlignment == kParticleAlignLocal)
            alignment = p.systemRotation;
    }
    const BillboardBasis frame = FrameBasis(alignment, p.emitterScale);
    switch (s.renderMode)
    {
        case kParticleRenderBillboard:
        {
            // A uniform rotation takes precedence over 3D rotation, which is then handled in the
            // single matrix built from particle 0.
            const int kind = p.uniformRotation ? kRotationUniform : (b.uses3DRotation ? kRotation3D : kRotationZ);
            if (pivot)
            {
                if (kind == kRotationUniform)
                    WriteCameraFacing<kRotationUniform, true>(p, s, b, arrays, frame, out);
                else if (kind == kRotation3D)
                    WriteCameraFacing<kRotation3D, true>(p, s, b, arrays, frame, out);
                else
                    WriteCameraFacing<kRotationZ, true>(p, s, b, arrays, frame, out);
            }
            else
            {
                if (kind == kRotationUniform)
                    WriteCameraFacing<kRotationUniform, false>(p, s, b, arrays, frame, out);
                else if (kind == kRotation3D)
                    WriteCameraFacing<kRotation3D, false>(p, s, b, arrays, frame, out);
                else
                    WriteCameraFacing<kRotationZ, false>(p, s, b, arrays, frame, out);
            }
            break;
        }
        case kParticleRenderStretch:
            if (pivot)
                WriteStretched<true>(p, s, b, arrays, frame, out);
            else
                WriteStretched<false>(p, s, b, arrays, frame, out);
            break;
        // The two modes share one writer and differ only in the axisR and axisU that the
        // parameters carry.
        case kParticleRenderHorizontalBillboard:
        case kParticleRenderVerticalBillboard:
            if (pivot)
                WriteFlat<true>(p, s, b, arrays, frame, out);
            else
                WriteFlat<false>(p, s, b, arrays, frame, out);
            break;
        // Other render modes leave the vertex memory untouched.
        default:
            break;
    }
}
