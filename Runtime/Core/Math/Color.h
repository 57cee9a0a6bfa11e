#pragma once

// Colour value types: ColorRGBAf (four floats, linear 0..1 by convention) and
// ColorRGBA32 (four bytes r, g, b, a in memory order, i.e. the little-endian
// word r | g << 8 | b << 16 | a << 24), plus parsing of the colour strings
// rich text uses ("#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" and a fixed table
// of names). Plain values, no locking.

#include <cstdint>

struct ColorRGBA32;

struct ColorRGBAf
{
    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}
    // Each byte maps to byte / 255.
    explicit ColorRGBAf(const ColorRGBA32& c);

    void Set(float inR, float inG, float inB, float inA) { r = inR; g = inG; b = inB; a = inA; }

    // Serialized as type "ColorRGBA": "r", "g", "b", "a", each a "float".
    static const char* GetTypeString() { return "ColorRGBA"; }
    // Arrays of it read through compiled element plans (TypeTreeReadTransfer.h).
    static constexpr bool kTransfersFixedFields = true;
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    ColorRGBAf& operator+=(const ColorRGBAf& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    ColorRGBAf& operator*=(const ColorRGBAf& c) { r *= c.r; g *= c.g; b *= c.b; a *= c.a; return *this; }
    ColorRGBAf& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& c, float s) { return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s); }
inline ColorRGBAf operator*(float s, const ColorRGBAf& c) { return c * s; }

inline ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t)
{
    return ColorRGBAf(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                      from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t);
}

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // From the little-endian word r | g << 8 | b << 16 | a << 24.
    explicit constexpr ColorRGBA32(uint32_t rgba)
        : r(static_cast<uint8_t>(rgba)), g(static_cast<uint8_t>(rgba >> 8)),
          b(static_cast<uint8_t>(rgba >> 16)), a(static_cast<uint8_t>(rgba >> 24)) {}
    // Each channel clamped to 0..1, scaled by 255 and rounded to nearest.
    explicit ColorRGBA32(const ColorRGBAf& c);

    constexpr uint32_t GetUInt32() const
    {
        return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
               static_cast<uint32_t>(a) << 24;
    }
    void SetUInt32(uint32_t rgba) { *this = ColorRGBA32(rgba); }

    constexpr bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    // Serialized as type "ColorRGBA", node version 2, holding the 4-byte word
    // "rgba". The bytes stay in memory order r, g, b, a in every stream: a
    // byte-swapping reader swaps the word back after reading it.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t rgba = GetUInt32();
        transfer.Transfer(rgba, "rgba");
        if (transfer.ConvertEndianess())
            rgba = (rgba >> 24) | ((rgba >> 8) & 0xFF00u) | ((rgba << 8) & 0xFF0000u) | (rgba << 24);
        SetUInt32(rgba);
    }
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is a packed 4-byte colour");

// Packs a float colour into four bytes r, g, b, a: each channel clamped to
// 0..1, then channel * 255 + 0.5 truncated (NaN gives 0). The same rule as
// the ColorRGBA32 constructor from a float colour.
void ColorToPackedColor(const ColorRGBAf& color, uint8_t* outBytes);

// Parses a rich-text colour string. out is set to opaque white before
// anything else, so it is white whenever the result is false.
bool ParseHtmlColor(const char* text, ColorRGBA32& out);

// sRGB to linear and back (IEC 61966-2-1), extended past 1 by the 2.2 and 1/2.2
// powers; 1 maps to 1 exactly, and encoding maps 0 and below to 0.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
