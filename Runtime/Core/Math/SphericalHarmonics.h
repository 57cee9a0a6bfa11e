#pragma once

// SphericalHarmonicsL2: order-2 spherical harmonics, nine coefficients per
// colour channel, in which light probes and ambient lighting accumulate
// incoming light. Plain value code.

struct Vector3f;
struct ColorRGBAf;

class SphericalHarmonicsL2
{
public:
    enum
    {
        kCoeffCount = 9,
        kColorChannels = 3,
        kFloatCount = kCoeffCount * kColorChannels
    };

    // Channel-major: coefficients 0-8 of red, then green, then blue. Within a
    // channel the real SH basis order: constant; y, z, x; xy, yz, 3z^2 - 1,
    // xz, x^2 - y^2.
    float sh[kFloatCount];

    SphericalHarmonicsL2() { SetZero(); }

    // Serialized as type "SphericalHarmonicsL2": 27 "float" fields named
    // "sh[ 0]" .. "sh[ 9]" (a space before the single digit), then "sh[10]" ..
    // "sh[26]", in coefficient order; 108 bytes, no version, no alignment.
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    static constexpr bool kMightContainPPtr = false;
    static const char* const kFieldNames[kFloatCount];
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kFieldNames[i]);
    }

    float& GetCoefficient(int channel, int coefficient) { return sh[channel * kCoeffCount + coefficient]; }
    float GetCoefficient(int channel, int coefficient) const { return sh[channel * kCoeffCount + coefficient]; }
    float& operator[](int index) { return sh[index]; }
    float operator[](int index) const { return sh[index]; }
    float* GetPtr() { return sh; }
    const float* GetPtr() const { return sh; }

    bool operator==(const SphericalHarmonicsL2& other) const;
    bool operator!=(const SphericalHarmonicsL2& other) const { return !(*this == other); }

    void SetZero();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds a uniform light: only the constant coefficient of each channel.
    void AddAmbient(const ColorRGBAf& colour);
    // Projects a directional light arriving from the unit vector `direction`
    // (r, g, b of colour used), convolved for diffuse lighting.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& colour);
};
