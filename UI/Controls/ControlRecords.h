// The records that configure how a selectable control shows its state and
// how it navigates, and the small enumerations the controls share.
//
//   TransitionColors   normal, highlighted, pressed and disabled tints (from
//                      the bytes 255, 245, 200 and 200 with alpha 128 for
//                      disabled), the multiplier 1 and the fade 0.1 s.
//                      Equal when each colour pair is equal under the
//                      colour's tolerant == (squared difference below
//                      9.99999944e-11) and both floats are exactly equal
//   SpriteState        the highlighted, pressed and disabled sprites; equal
//                      under the engine-object rule (a destroyed sprite
//                      equals null)
//   AnimationTriggers  a reference object with the four trigger names
//                      ("Normal", "Highlighted", "Pressed", "Disabled"); a
//                      selectable holds it by reference, so renaming a
//                      trigger refreshes nothing
//   Navigation         the mode and the four explicit neighbours; equal
//                      when the modes are and the neighbours are under the
//                      engine-object rule
//
// The records are stored by their field names; data written under the
// earlier names ("normalColor", "m_SelectedColor", "m_SelectedSprite",
// "m_SelectedTrigger", "mode", "selectOnUp" ...) is read into the same
// fields. Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedSprite.h"

namespace QuarnEngine::UI
{
struct Selectable;

enum class SelectionState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};

enum class TransitionKind : int32_t
{
    None = 0,
    ColorTint = 1,
    SpriteSwap = 2,
    Animation = 3,
};

// Automatic is the union of the Horizontal and Vertical bits.
enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};

// The direction of a slider or a scrollbar: horizontal for 0 and 1,
// reversed for 1 and 3.
enum class ControlDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};
inline bool IsHorizontal(ControlDirection direction)
{
    return direction == ControlDirection::LeftToRight || direction == ControlDirection::RightToLeft;
}
inline bool IsReversed(ControlDirection direction)
{
    return direction == ControlDirection::RightToLeft || direction == ControlDirection::TopToBottom;
}

struct TransitionColors
{
    Color m_NormalColor;
    Color m_HighlightedColor;
    Color m_PressedColor;
    Color m_DisabledColor;
    float m_TintMultiplier;
    float m_FadeDuration;

    static TransitionColors GetDefault();

    Color get_normalColor() const { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() const { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() const { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() const { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_tintMultiplier() const { return m_TintMultiplier; }
    void set_tintMultiplier(float value) { m_TintMultiplier = value; }
    float get_fadeDuration() const { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }

    bool Equals(const TransitionColors& other) const;
    // False unless the object is a boxed TransitionColors.
    ::Bool Equals(ManagedObject* other) const;
    int32_t GetHashCode() const;
};
bool operator==(const TransitionColors& a, const TransitionColors& b);
bool operator!=(const TransitionColors& a, const TransitionColors& b);

struct SpriteState
{
    Sprite* m_HighlightedSprite;
    Sprite* m_PressedSprite;
    Sprite* m_DisabledSprite;

    Sprite* get_highlightedSprite() const { return m_HighlightedSprite; }
    void set_highlightedSprite(Sprite* value) { m_HighlightedSprite = value; }
    Sprite* get_pressedSprite() const { return m_PressedSprite; }
    void set_pressedSprite(Sprite* value) { m_PressedSprite = value; }
    Sprite* get_disabledSprite() const { return m_DisabledSprite; }
    void set_disabledSprite(Sprite* value) { m_DisabledSprite = value; }

    bool Equals(const SpriteState& other) const;
};

struct AnimationTriggers : ManagedObject
{
    ManagedString* m_NormalTrigger;
    ManagedString* m_HighlightedTrigger;
    ManagedString* m_PressedTrigger;
    ManagedString* m_DisabledTrigger;

    // The four default names.
    static void Construct(ManagedObject* self);
    static AnimationTriggers* New();

    ManagedString* get_normalTrigger() const { return m_NormalTrigger; }
    void set_normalTrigger(ManagedString* value) { m_NormalTrigger = value; }
    ManagedString* get_highlightedTrigger() const { return m_HighlightedTrigger; }
    void set_highlightedTrigger(ManagedString* value) { m_HighlightedTrigger = value; }
    ManagedString* get_pressedTrigger() const { return m_PressedTrigger; }
    void set_pressedTrigger(ManagedString* value) { m_PressedTrigger = value; }
    ManagedString* get_disabledTrigger() const { return m_DisabledTrigger; }
    void set_disabledTrigger(ManagedString* value) { m_DisabledTrigger = value; }
};

struct Navigation
{
    NavigationMode m_Mode;
    Selectable* m_SelectOnUp;
    Selectable* m_SelectOnDown;
    Selectable* m_SelectOnLeft;
    Selectable* m_SelectOnRight;

    // Automatic, no neighbours.
    static Navigation GetDefault();

    NavigationMode get_mode() const { return m_Mode; }
    void set_mode(NavigationMode value) { m_Mode = value; }
    Selectable* get_selectOnUp() const { return m_SelectOnUp; }
    void set_selectOnUp(Selectable* value) { m_SelectOnUp = value; }
    Selectable* get_selectOnDown() const { return m_SelectOnDown; }
    void set_selectOnDown(Selectable* value) { m_SelectOnDown = value; }
    Selectable* get_selectOnLeft() const { return m_SelectOnLeft; }
    void set_selectOnLeft(Selectable* value) { m_SelectOnLeft = value; }
    Selectable* get_selectOnRight() const { return m_SelectOnRight; }
    void set_selectOnRight(Selectable* value) { m_SelectOnRight = value; }

    bool Equals(const Navigation& other) const;
};

// The fixed trigger names.
extern const char* const kNormalTriggerName;       // "Normal"
extern const char* const kHighlightedTriggerName;  // "Highlighted"
extern const char* const kPressedTriggerName;      // "Pressed"
extern const char* const kDisabledTriggerName;     // "Disabled"
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::SelectionState);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::TransitionKind);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::NavigationMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ControlDirection);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::TransitionColors);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::SpriteState);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::AnimationTriggers);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Navigation);

namespace QuarnEngine::UI
{
void AddControlRecordClasses(mr::AssemblyBuilder& assembly);
}
