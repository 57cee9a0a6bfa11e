// What the shader fuzz targets share on top of FuzzSupport.h.
#pragma once

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace fuzzsupport
{
// Tags, keywords and property names registered by earlier inputs pile up in
// the process-wide registries: start each afresh before it fills (and let
// the messages logged once log again with the new keywords).
inline void ResetShaderRegistriesWhenFull()
{
    if (GetShaderTagCount() > 20000)
    {
        DestroyShaderTagRegistry();
        CreateShaderTagRegistry();
    }
    ShaderKeywordRegistry* keywords = ShaderKeywordRegistry::Get();
    if (keywords != nullptr && keywords->GetKeywordCount() >= kMaxShaderKeywords - 8)
    {
        ShaderKeywordRegistry::Destroy();
        ShaderKeywordRegistry::Create();
        ClearLogOnceMessages();
    }
    PropertyNameRegistry& names = GetPropertyNameRegistry();
    if (names.GetOwnNameCount() > 20000)
    {
        names.Cleanup();
        names.Initialize();
    }
}
}  // namespace fuzzsupport
