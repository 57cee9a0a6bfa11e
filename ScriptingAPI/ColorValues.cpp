/*
 * Implements the arithmetic, conversions, equality, hashing and text of Color, Color32 and Bounds.
 * Two kinds of equality live side by side: the operators compare through the vector types' own
 * operators, while Equals takes a boxed value of the exact class and compares channel by channel
 * with NaN equal to itself. Float to byte conversions all end in TruncateToByte, after the input
 * or the factor has been clamped.
 */
#include <bit>
#include <cmath>

#include "Kits/BaseLib/StringFormat.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ValueText.h"

namespace QuarnEngine
{
namespace
{
// Float equality in which NaN equals NaN.
bool ChannelSame(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool VectorSame(Vector3 a, Vector3 b)
{
    return ChannelSame(a.x, b.x) && ChannelSame(a.y, b.y) && ChannelSame(a.z, b.z);
}

// Only a boxed value of exactly this class counts.
template<class T>
const T* ExactBoxed(ManagedObject* object)
{
    // The null test must come first, since the class is read from the object.
    if (object == nullptr || mr::ObjectGetClass(object) != mr::ClassOf<T>())
        return nullptr;
    return static_cast<const T*>(mr::ObjectUnbox(object));
}

// Truncation toward zero, NaN giving 0, then the low 8 bits.
uint8_t TruncateToByte(float value)
{
    if (std::isnan(value))
        return 0;
    // The value must fit an int32, which the clamped callers ensure. Going through uint32 makes
    // the mask well defined for negatives: -1 would give 255, and 256 would give 0.
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu);
}

// A NaN channel stays NaN through the unit clamp and so ends as 0.
uint8_t ChannelToByte(float channel)
{
    return TruncateToByte(Mathf::ClampUnit(channel) * 255.0f);
}

// The difference is taken as int32 because it can be negative: from 200 to 10 at 0.5 it is -190 *
// 0.5 + 200 = 105. Halves are cut, so 0 to 255 at 0.5 gives 127.
uint8_t LerpByte(uint8_t a, uint8_t b, float t)
{
    return TruncateToByte(static_cast<float>(static_cast<int32_t>(b) - static_cast<int32_t>(a)) * t + static_cast<float>(a));
}
}  // namespace

// --- Color ---

Color Color::Lerp(Color a, Color b, float t)
{
    t = Mathf::ClampUnit(t);
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

int32_t Color::GetHashCode() const { return ToVector4().GetHashCode(); }

Bool Color::Equals(ManagedObject* other) const
{
    const Color* c = ExactBoxed<Color>(other);
    return Bool::From(c != nullptr && ChannelSame(r, c->r) && ChannelSame(g, c->g) && ChannelSame(b, c->b) && ChannelSame(a, c->a));
}

ManagedString* Color::ToString() const
{
    const quarnapi::ValueTextItem items[4] = {{r, nullptr}, {g, nullptr}, {b, nullptr}, {a, nullptr}};
    return quarnapi::FormatValueText("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", items, 4);
}

Color operator*(Color color, float d) { return Color(color.r * d, color.g * d, color.b * d, color.a * d); }
// Inherits the tolerance of Vector4's operator, so two colours can be == and still fail Equals.
bool operator==(Color a, Color b) { return a.ToVector4() == b.ToVector4(); }
bool operator!=(Color a, Color b) { return !(a == b); }

// --- Color32 ---

Color32 Color32::FromColor(Color color)
{
    return Color32(ChannelToByte(color.r), ChannelToByte(color.g), ChannelToByte(color.b), ChannelToByte(color.a));
}

Color Color32::ToColor(Color32 color)
{
    // Dividing by 255 maps the byte 255 to exactly 1.
    return Color(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

Color32 Color32::Lerp(Color32 a, Color32 b, float t)
{
    t = Mathf::ClampUnit(t);
    return Color32(LerpByte(a.r, b.r, t), LerpByte(a.g, b.g, t), LerpByte(a.b, b.b, t), LerpByte(a.a, b.a, t));
}

ManagedString* Color32::ToString() const
{
    // Bytes are boxed as integers, so they print without decimals.
    const uint8_t channels[4] = {r, g, b, a};
    ManagedArrayOf<ManagedObject*>* arguments =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 4));
    for (int i = 0; i < 4; ++i)
        arguments->Data()[i] = mr::ValueBox(mr::ClassOf<uint8_t>(), &channels[i]);
    return baselib::StringFormat(mr::StringFromUtf8("RGBA({0}, {1}, {2}, {3})"), arguments);
}

// --- Bounds ---

Bounds::Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extents(size * 0.5f) {}

Vector3 Bounds::GetSize() const { return m_Extents * 2.0f; }
void Bounds::SetSize(Vector3 value) { m_Extents = value * 0.5f; }
Vector3 Bounds::GetMin() const { return m_Center - m_Extents; }
Vector3 Bounds::GetMax() const { return m_Center + m_Extents; }

void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    // The extents must be set first because the centre is computed from them. For min 1 and max 5
    // they become 2, and the centre 1 + 2 = 3.
    m_Extents = (max - min) * 0.5f;
    m_Center = min + m_Extents;
}

void Bounds::Encapsulate(Vector3 point)
{
    // Both corners are computed before SetMinMax changes a member, so the old box is read whole.
    SetMinMax(Vector3::ComponentMin(GetMin(), point), Vector3::ComponentMax(GetMax(), point));
}

int32_t Bounds::GetHashCode() const
{
    const uint32_t center = static_cast<uint32_t>(m_Center.GetHashCode());
    const uint32_t extents = static_cast<uint32_t>(m_Extents.GetHashCode());
    // The shift is done unsigned, so high bits drop off without signed overflow.
    return static_cast<int32_t>(center ^ (extents << 2));
}

Bool Bounds::Equals(ManagedObject* other) const
{
    const Bounds* bounds = ExactBoxed<Bounds>(other);
    return Bool::From(bounds != nullptr && VectorSame(m_Center, bounds->m_Center) && VectorSame(m_Extents, bounds->m_Extents));
}

// The centre and the extents each in Vector3's own text form.
ManagedString* Bounds::ToString() const
{
    // The 0.0f only fills the number's place; these items carry text.
    const quarnapi::ValueTextItem items[2] = {{0.0f, m_Center.ToString()}, {0.0f, m_Extents.ToString()}};
    return quarnapi::FormatValueText("Center: {0}, Extents: {1}", items, 2);
}

bool operator==(const Bounds& a, const Bounds& b) { return a.m_Center == b.m_Center && a.m_Extents == b.m_Extents; }
bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }
}  // namespace QuarnEngine
