// The native records behind the immediate-mode GUI's managed GUIStyle and
// RectOffset: a managed style or offset object points to one of these in its
// first field. The GUI module owns the objects; the scripting bridge copies
// whole records in and out when it serializes script fields of these classes.
//
// Stored layout (every transfer function, by the routines below):
//   RectOffset     "m_Left", "m_Right", "m_Top", "m_Bottom"          int each
//   GUIStyleState  "m_Background" PPtr<Texture2D>, "m_TextColor" ColorRGBA
//   GUIStyle       "m_Name" string (aligned), the eight states, the four
//                  offsets, "m_Font" PPtr<Font>, "m_FontSize",
//                  "m_FontStyle", "m_Alignment" int, "m_WordWrap",
//                  "m_RichText" bool (aligned), "m_TextClipping",
//                  "m_ImagePosition" int, "m_ContentOffset" Vector2f,
//                  "m_FixedWidth", "m_FixedHeight" float, "m_StretchWidth",
//                  "m_StretchHeight" bool (aligned)
// The flags are single bytes stored as type "bool"; references are kept as
// instance IDs and stored as PPtr pairs.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Serialize/SerializeTraits.h"

// A one-byte flag stored under the type name "bool". Kept as a byte so that
// any stored value (a "bool" byte of 2, say) is held as it is.
struct GUIStyleFlag
{
    uint8_t value;
};

template<>
struct SerializeTraits<GUIStyleFlag> : SerializeTraitsBasic<GUIStyleFlag>
{
    static const char* GetTypeString() { return CommonString::gLiteral_bool; }
};

// References kept as instance IDs, stored as PPtr pairs.
struct GUIStyleTextureReference
{
    InstanceID id;

    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(id);
    }
};

struct GUIStyleFontReference
{
    InstanceID id;

    static const char* GetTypeString() { return "PPtr<Font>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(id);
    }
};

struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};

struct GUIStyleState
{
    InstanceID m_Background = kInstanceIDNone;
    ColorRGBAf m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);

    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GUIStyleTextureReference background{m_Background};
        transfer.Transfer(background, "m_Background");
        m_Background = background.id;
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
};

// Two floats stored as "Vector2f" with the flow-style meta flag.
struct GUIStyleOffset
{
    float x = 0.0f;
    float y = 0.0f;

    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsBuildingTypeTree())
            transfer.GetCurrentNode()->m_MetaFlag |= 0x200000u;
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// A new style: empty name, states without background and with black opaque
// text, zero offsets, no font, rich text and horizontal stretch on.
struct GUIStyle
{
    enum { kStateCount = 8, kOffsetCount = 4 };

    GUIStyle() : m_Name(kMemString) {}

    SmallString m_Name;
    // m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover,
    // m_OnActive, m_OnFocused.
    GUIStyleState m_States[kStateCount];
    // m_Border, m_Margin, m_Padding, m_Overflow.
    RectOffset m_Offsets[kOffsetCount];
    InstanceID m_Font = kInstanceIDNone;
    int32_t m_Alignment = 0;
    uint8_t m_WordWrap = 0;
    uint8_t m_RichText = 1;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    GUIStyleOffset m_ContentOffset;
    // Not serialized.
    GUIStyleOffset m_ClipOffset;
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    uint8_t m_StretchWidth = 1;
    uint8_t m_StretchHeight = 0;

    static const char* const kStateNames[kStateCount];
    static const char* const kOffsetNames[kOffsetCount];

    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    for (int i = 0; i < kStateCount; ++i)
        transfer.Transfer(m_States[i], kStateNames[i]);
    for (int i = 0; i < kOffsetCount; ++i)
        transfer.Transfer(m_Offsets[i], kOffsetNames[i]);
    GUIStyleFontReference font{m_Font};
    transfer.Transfer(font, "m_Font");
    m_Font = font.id;
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    GUIStyleFlag wordWrap{m_WordWrap};
    GUIStyleFlag richText{m_RichText};
    transfer.Transfer(wordWrap, "m_WordWrap");
    transfer.Transfer(richText, "m_RichText");
    transfer.Align();
    m_WordWrap = wordWrap.value;
    m_RichText = richText.value;
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset");
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    GUIStyleFlag stretchWidth{m_StretchWidth};
    GUIStyleFlag stretchHeight{m_StretchHeight};
    transfer.Transfer(stretchWidth, "m_StretchWidth");
    transfer.Transfer(stretchHeight, "m_StretchHeight");
    transfer.Align();
    m_StretchWidth = stretchWidth.value;
    m_StretchHeight = stretchHeight.value;
}
