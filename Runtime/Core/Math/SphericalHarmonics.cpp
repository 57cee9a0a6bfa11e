/*
 * Accumulates light into 27 spherical harmonics coefficients, nine for each of red, green and
 * blue. The add functions sum into what is already stored, so lights and whole probes can be
 * combined in any order apart from rounding, and SetZero starts a new sum. A directional light is
 * evaluated in the basis, weighted per coefficient and then scaled by each colour channel; alpha
 * is not used.
 */
#include "Runtime/Core/Math/SphericalHarmonics.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

const char* const SphericalHarmonicsL2::kFieldNames[kFloatCount] = {
    "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};

bool SphericalHarmonicsL2::operator==(const SphericalHarmonicsL2& other) const
{
    for (int i = 0; i < kFloatCount; ++i)
    {
        if (sh[i] != other.sh[i])
            return false;
    }
    return true;
}

void SphericalHarmonicsL2::SetZero()
{
    for (float& f : sh)
        f = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& colour)
{
    // The constant terms sit at indices 0, 9 and 18, the start of each channel's block.
    sh[0 * kCoeffCount] += colour.r;
    sh[1 * kCoeffCount] += colour.g;
    sh[2 * kCoeffCount] += colour.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& colour)
{
    // The components are used as given, without normalising. A longer vector would scale the
    // linear terms by its length and the quadratic products by its square, distorting the shape of
    // the light as well as its strength.
    const float x = direction.x;
    const float y = direction.y;
    const float z = direction.z;

    // Real SH basis functions evaluated at the direction.
    const float basis[kCoeffCount] = {
        0.2820948f,
        -0.48860252f * y,
        0.48860252f * z,
        -0.48860252f * x,
        1.0925485f * x * y,
        -1.0925485f * y * z,
        0.9461747f * (z * z - 0.33333334f),
        -1.0925485f * x * z,
        0.54627424f * (x * x - y * y),
    };
    // Normalisation times the cosine-lobe convolution per band; the signs
    // cancel those of the basis.
    static const float kWeights[kCoeffCount] = {
        0.28209478f,
        -0.32573497f,
        0.32573497f,
        -0.32573497f,
        0.2731371f,
        -0.2731371f,
        0.07884789f,
        -0.2731371f,
        0.13656855f,
    };
    // Brings the clamped-cosine projection to the intensity the lighting
    // shaders expect from a directional light of the same colour.
    const float kDirectionalScale = 2.956793f;

    const float channels[kColorChannels] = {colour.r, colour.g, colour.b};
    for (int c = 0; c < kColorChannels; ++c)
    {
        float s = channels[c] * kDirectionalScale;
        // For white light from (0, 1, 0), index 0 gains 2.956793 * 0.2820948 * 0.28209478, about
        // 0.235, and index 1 gains about 0.471, positive because both factors are negative.
        for (int k = 0; k < kCoeffCount; ++k)
            sh[c * kCoeffCount + k] += s * basis[k] * kWeights[k];
    }
}
