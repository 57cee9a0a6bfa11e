/*
 * Defines the field names that GUIStyle::Transfer pairs by index with m_States and m_Offsets, so
 * their order matters.
 */
#include "Runtime/Player/Services/GUIStyleRecords.h"

const char* const GUIStyle::kStateNames[kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                         "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
const char* const GUIStyle::kOffsetNames[kOffsetCount] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};
