/*
 * Supplies the defaults, equality and hashing of the records that describe a control's look and
 * navigation, and registers them and their enumerations with the managed runtime.
 * TransitionColors, SpriteState and Navigation are plain values compared field by field, while
 * AnimationTriggers is a heap object filled by its registered constructor. Sprites and neighbours
 * are compared through one shared helper, so both records follow the same object rule. The type
 * definitions in the second half map each C++ member to the name under which the runtime and
 * stored data know it.
 */
#include "UI/Controls/ControlRecords.h"

#include <cstring>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "UI/Controls/Selectable.h"

namespace QuarnEngine::UI
{
// AnimationTriggers::Construct copies these into new objects as managed strings; changing one here
// alters the default of objects constructed afterwards, not names already held.
const char* const kNormalTriggerName = "Normal";
const char* const kHighlightedTriggerName = "Highlighted";
const char* const kPressedTriggerName = "Pressed";
const char* const kDisabledTriggerName = "Disabled";

namespace
{
Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return Color32::ToColor(Color32(r, g, b, a));
}

bool SameObject(Object* a, Object* b)
{
    // A plain pointer comparison would tell a destroyed object from null, and records that the
    // engine regards as equal would differ.
    return Object::CompareEngineObjects(a, b).IsTrue();
}

int32_t FloatBits(float value)
{
    int32_t bits;
    // Copying the bytes keeps the exact bit pattern, where a cast to int32_t would drop the
    // fraction: 0.1f would become 0. For 1.0f the result is 0x3F800000. memcpy also avoids reading
    // a float through an int pointer, which the language does not allow.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
}  // namespace

TransitionColors TransitionColors::GetDefault()
{
    // The record is not zeroed first, so both floats hold no defined value until assigned below. A
    // field added to the struct needs its own line here.
    TransitionColors colors;
    colors.m_NormalColor = FromBytes(255, 255, 255, 255);
    colors.m_HighlightedColor = FromBytes(245, 245, 245, 255);
    colors.m_PressedColor = FromBytes(200, 200, 200, 255);
    // The disabled tint has the same red, green and blue as the pressed one; only the alpha of 128
    // sets them apart.
    colors.m_DisabledColor = FromBytes(200, 200, 200, 128);
    colors.m_TintMultiplier = 1.0f;
    colors.m_FadeDuration = 0.1f;
    return colors;
}

bool TransitionColors::Equals(const TransitionColors& other) const
{
    // Every field takes part, so a field added to the record must be added here and considered in
    // GetHashCode.
    return m_NormalColor == other.m_NormalColor && m_HighlightedColor == other.m_HighlightedColor &&
           m_PressedColor == other.m_PressedColor && m_DisabledColor == other.m_DisabledColor &&
           m_TintMultiplier == other.m_TintMultiplier && m_FadeDuration == other.m_FadeDuration;
}

::Bool TransitionColors::Equals(ManagedObject* other) const
{
    // Null is answered before the class is asked for. The class must match exactly, so a box of
    // some other type is never read as colours.
    if (other == nullptr || mr::ObjectGetClass(other) != mr::ClassOf<TransitionColors>())
        return ::Bool::From(false);
    // The boxed value is compared in place through a reference; no copy of the record is made
    // here.
    return ::Bool::From(Equals(*static_cast<const TransitionColors*>(mr::ObjectUnbox(other))));
}

int32_t TransitionColors::GetHashCode() const
{
    int32_t hash = m_NormalColor.GetHashCode();
    // Multiplying by 31 before each addition makes the order of the fields count: field hashes 1
    // and 2 give 1 * 31 + 2 = 33, but swapped they give 2 * 31 + 1 = 63.
    hash = hash * 31 + m_HighlightedColor.GetHashCode();
    hash = hash * 31 + m_PressedColor.GetHashCode();
    hash = hash * 31 + m_DisabledColor.GetHashCode();
    hash = hash * 31 + FloatBits(m_TintMultiplier);
    return hash * 31 + FloatBits(m_FadeDuration);
}

bool operator==(const TransitionColors& a, const TransitionColors& b) { return a.Equals(b); }
// Defined as the negation of the same Equals, so the two operators cannot disagree.
bool operator!=(const TransitionColors& a, const TransitionColors& b) { return !a.Equals(b); }

bool SpriteState::Equals(const SpriteState& other) const
{
    // Each sprite is compared only with its counterpart, and the first mismatch ends the test. A
    // destroyed pressed sprite on one side and null on the other still count as a match.
    return SameObject(m_HighlightedSprite, other.m_HighlightedSprite) && SameObject(m_PressedSprite, other.m_PressedSprite) &&
           SameObject(m_DisabledSprite, other.m_DisabledSprite);
}

void AnimationTriggers::Construct(ManagedObject* self)
{
    AnimationTriggers* triggers = static_cast<AnimationTriggers*>(self);
    // All four names are set here, so a new object has a trigger name for each SelectionState.
    triggers->m_NormalTrigger = mr::StringFromUtf8(kNormalTriggerName);
    triggers->m_HighlightedTrigger = mr::StringFromUtf8(kHighlightedTriggerName);
    triggers->m_PressedTrigger = mr::StringFromUtf8(kPressedTriggerName);
    triggers->m_DisabledTrigger = mr::StringFromUtf8(kDisabledTriggerName);
}

AnimationTriggers* AnimationTriggers::New()
{
    // The names come from the constructor that the type definition below registers; without that
    // registration nothing in this method would set them.
    return static_cast<AnimationTriggers*>(mr::ObjectNewConstructed(mr::ClassOf<AnimationTriggers>()));
}

Navigation Navigation::GetDefault()
{
    // The empty braces set the four neighbours to null. They also leave the mode at 0, which is
    // None, so Automatic has to be assigned explicitly.
    Navigation navigation = {};
    navigation.m_Mode = NavigationMode::Automatic;
    return navigation;
}

bool Navigation::Equals(const Navigation& other) const
{
    // The neighbours count whatever the mode is: two Automatic records with different m_SelectOnUp
    // are unequal. Passing a Selectable as an Object needs its full definition, hence the include
    // of Selectable.h; the records' header only declares it.
    return m_Mode == other.m_Mode && SameObject(m_SelectOnUp, other.m_SelectOnUp) &&
           SameObject(m_SelectOnDown, other.m_SelectOnDown) && SameObject(m_SelectOnLeft, other.m_SelectOnLeft) &&
           SameObject(m_SelectOnRight, other.m_SelectOnRight);
}

void AddControlRecordClasses(mr::AssemblyBuilder& assembly)
{
    // Each type defined below is listed here once; a new record or enumeration needs both a
    // definition and a line in this list.
    assembly.Add<SelectionState>();
    assembly.Add<TransitionKind>();
    assembly.Add<NavigationMode>();
    assembly.Add<ControlDirection>();
    assembly.Add<TransitionColors>();
    assembly.Add<SpriteState>();
    assembly.Add<AnimationTriggers>();
    assembly.Add<Navigation>();
}
}  // namespace QuarnEngine::UI

namespace
{
typedef QuarnEngine::Serialization::FormerlySerializedAsAttribute FormerName;
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::SelectionState)
{
    typedef QuarnEngine::UI::SelectionState S;
    builder.Name("QuarnEngine.UI", "SelectionState").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // The names are given by hand next to the values, so an enumerator added in the header is not
    // registered until it is added here too.
    builder.Value("Normal", S::Normal).Value("Highlighted", S::Highlighted).Value("Pressed", S::Pressed).Value("Disabled", S::Disabled);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::TransitionKind)
{
    typedef QuarnEngine::UI::TransitionKind K;
    builder.Name("QuarnEngine.UI", "TransitionKind").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("None", K::None).Value("ColorTint", K::ColorTint).Value("SpriteSwap", K::SpriteSwap).Value("Animation", K::Animation);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::NavigationMode)
{
    typedef QuarnEngine::UI::NavigationMode M;
    builder.Name("QuarnEngine.UI", "NavigationMode").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("None", M::None).Value("Horizontal", M::Horizontal).Value("Vertical", M::Vertical);
    // Explicit has a bit of its own: 4 & 1 and 4 & 2 are both 0, so it includes neither axis,
    // while Automatic, 3, includes both.
    builder.Value("Automatic", M::Automatic).Value("Explicit", M::Explicit);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ControlDirection)
{
    typedef QuarnEngine::UI::ControlDirection D;
    builder.Name("QuarnEngine.UI", "ControlDirection").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // IsHorizontal and IsReversed name the directions they accept, so a fifth direction would
    // count as vertical and not reversed until they are extended.
    builder.Value("LeftToRight", D::LeftToRight).Value("RightToLeft", D::RightToLeft);
    builder.Value("BottomToTop", D::BottomToTop).Value("TopToBottom", D::TopToBottom);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::TransitionColors)
{
    typedef QuarnEngine::UI::TransitionColors T;
    builder.Name("QuarnEngine.UI", "TransitionColors").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("m_NormalColor", &T::m_NormalColor).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("normalColor");
    // Two earlier names are attached, so data stored under either one reaches this single field.
    builder.Field("m_HighlightedColor", &T::m_HighlightedColor)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<FormerName>("highlightedColor")
        .Attribute<FormerName>("m_SelectedColor");
    builder.Field("m_PressedColor", &T::m_PressedColor).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("pressedColor");
    builder.Field("m_DisabledColor", &T::m_DisabledColor).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("disabledColor");
    // This field has no earlier name attached, unlike the others in the record; renaming it would
    // call for a FormerName with the present one.
    builder.Field("m_TintMultiplier", &T::m_TintMultiplier).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_FadeDuration", &T::m_FadeDuration).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("fadeDuration");
    builder.Method("GetDefault", &T::GetDefault);
    // The strings follow the get_ and set_ convention of managed property accessors. Nothing
    // checks them against the member pointers, so each pair has to be kept in step by hand.
    builder.Method("get_normalColor", &T::get_normalColor).Method("set_normalColor", &T::set_normalColor);
    builder.Method("get_highlightedColor", &T::get_highlightedColor).Method("set_highlightedColor", &T::set_highlightedColor);
    builder.Method("get_pressedColor", &T::get_pressedColor).Method("set_pressedColor", &T::set_pressedColor);
    builder.Method("get_disabledColor", &T::get_disabledColor).Method("set_disabledColor", &T::set_disabledColor);
    builder.Method("get_tintMultiplier", &T::get_tintMultiplier).Method("set_tintMultiplier", &T::set_tintMultiplier);
    builder.Method("get_fadeDuration", &T::get_fadeDuration).Method("set_fadeDuration", &T::set_fadeDuration);
    builder.Method("GetHashCode", &T::GetHashCode);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::SpriteState)
{
    typedef QuarnEngine::UI::SpriteState S;
    builder.Name("QuarnEngine.UI", "SpriteState").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    // There is no sprite for the normal state; the record covers only the other three.
    builder.Field("m_HighlightedSprite", &S::m_HighlightedSprite)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<FormerName>("highlightedSprite")
        .Attribute<FormerName>("m_SelectedSprite");
    builder.Field("m_PressedSprite", &S::m_PressedSprite).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("pressedSprite");
    builder.Field("m_DisabledSprite", &S::m_DisabledSprite).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("disabledSprite");
    builder.Method("get_highlightedSprite", &S::get_highlightedSprite).Method("set_highlightedSprite", &S::set_highlightedSprite);
    builder.Method("get_pressedSprite", &S::get_pressedSprite).Method("set_pressedSprite", &S::set_pressedSprite);
    builder.Method("get_disabledSprite", &S::get_disabledSprite).Method("set_disabledSprite", &S::set_disabledSprite);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::AnimationTriggers)
{
    typedef QuarnEngine::UI::AnimationTriggers A;
    builder.Name("QuarnEngine.UI", "AnimationTriggers").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    // This is the link that New depends on for the default trigger names.
    builder.Constructor(&A::Construct);
    builder.Field("m_NormalTrigger", &A::m_NormalTrigger).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("normalTrigger");
    builder.Field("m_HighlightedTrigger", &A::m_HighlightedTrigger)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<FormerName>("highlightedTrigger")
        .Attribute<FormerName>("m_SelectedTrigger");
    builder.Field("m_PressedTrigger", &A::m_PressedTrigger).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("pressedTrigger");
    builder.Field("m_DisabledTrigger", &A::m_DisabledTrigger).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("disabledTrigger");
    builder.Method("get_normalTrigger", &A::get_normalTrigger).Method("set_normalTrigger", &A::set_normalTrigger);
    builder.Method("get_highlightedTrigger", &A::get_highlightedTrigger).Method("set_highlightedTrigger", &A::set_highlightedTrigger);
    builder.Method("get_pressedTrigger", &A::get_pressedTrigger).Method("set_pressedTrigger", &A::set_pressedTrigger);
    builder.Method("get_disabledTrigger", &A::get_disabledTrigger).Method("set_disabledTrigger", &A::set_disabledTrigger);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Navigation)
{
    typedef QuarnEngine::UI::Navigation N;
    builder.Name("QuarnEngine.UI", "Navigation").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    // The stored name is this string, not the C++ member name. If the string changes, the old one
    // must be added as a FormerName or existing data will no longer reach the field.
    builder.Field("m_Mode", &N::m_Mode).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("mode");
    builder.Field("m_SelectOnUp", &N::m_SelectOnUp).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("selectOnUp");
    builder.Field("m_SelectOnDown", &N::m_SelectOnDown).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("selectOnDown");
    builder.Field("m_SelectOnLeft", &N::m_SelectOnLeft).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("selectOnLeft");
    builder.Field("m_SelectOnRight", &N::m_SelectOnRight).Attribute<QuarnEngine::SerializeField>().Attribute<FormerName>("selectOnRight");
    // GetDefault is static, so this is an ordinary function pointer, while the accessors below are
    // pointers to members and need a record to act on.
    builder.Method("GetDefault", &N::GetDefault);
    builder.Method("get_mode", &N::get_mode).Method("set_mode", &N::set_mode);
    builder.Method("get_selectOnUp", &N::get_selectOnUp).Method("set_selectOnUp", &N::set_selectOnUp);
    builder.Method("get_selectOnDown", &N::get_selectOnDown).Method("set_selectOnDown", &N::set_selectOnDown);
    builder.Method("get_selectOnLeft", &N::get_selectOnLeft).Method("set_selectOnLeft", &N::set_selectOnLeft);
    builder.Method("get_selectOnRight", &N::get_selectOnRight).Method("set_selectOnRight", &N::set_selectOnRight);
}
