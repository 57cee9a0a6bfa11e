// Registration words and small helpers shared by the game core's files.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedMetadata.h"

namespace gamecore
{
inline constexpr uint32_t kGameClass = kTypeAttrPublic;
inline constexpr uint32_t kGameSealedClass = kTypeAttrPublic | kTypeAttrSealed;
inline constexpr uint32_t kGameStaticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed;
inline constexpr uint32_t kGamePublic = kMethodAttrPublic;
inline constexpr uint32_t kGamePrivate = kMethodAttrPrivate;
inline constexpr uint32_t kGameConstructor = kMethodAttrPublic | kMethodAttrSpecialName;
}
