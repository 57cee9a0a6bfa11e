/*
 * Creates and copies the material records that draws use, looks up their override tags and
 * activates passes from them. Activation is const: it lends the record's keywords to the caller's
 * context for one call and then puts the context back, so the record can be shared while it runs.
 */
#include "Runtime/Materials/SharedMaterialData.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <algorithm>
#include <cstring>

SharedMaterialData::SharedMaterialData()
    : shader(nullptr),
      properties(kMemMaterial),
      shadowCasterKey(0),
      stateKey(0),
      flags(0),
      owner(kInstanceIDNone),
      overrideTags(kMemMaterial)
{
}

SharedMaterialData::SharedMaterialData(const SharedMaterialData& source)
    : ThreadSharedObject(),
      shader(source.shader),
      properties(kMemMaterial, source.properties),
      keywords(source.keywords),
      shadowCasterKey(source.shadowCasterKey),
      stateKey(source.stateKey),
      flags(source.flags),
      owner(source.owner),
      overrideTags(kMemMaterial)
{
    overrideTags.assign(source.overrideTags.begin(), source.overrideTags.end());
}

SharedMaterialData::~SharedMaterialData() = default;

SharedMaterialData* SharedMaterialData::Create()
{
    return QUARN_NEW_ALIGNED(SharedMaterialData, kMemMaterial, 16)();
}

SharedMaterialData* SharedMaterialData::CreateCopy(const SharedMaterialData& source)
{
    return QUARN_NEW_ALIGNED(SharedMaterialData, kMemMaterial, 16)(source);
}

int32_t SharedMaterialData::GetOverrideTag(int32_t tagID) const
{
    // The binary search relies on the tags being sorted by ID. With tags 3 and 7, asking for 5
    // stops at 7, which does not match, and gives -1.
    const auto found = std::lower_bound(overrideTags.begin(), overrideTags.end(), tagID,
                                        [](const std::pair<int32_t, int32_t>& entry, int32_t id) { return entry.first < id; });
    return found != overrideTags.end() && found->first == tagID ? found->second : -1;
}

const ShaderChannelBindings* SharedMaterialData::ActivatePass(ShaderPassContext& context, Shader* drawShader,
                                                              Tintwork::Pass& pass, GrabPassTextureCache* grabCache,
                                                              Tintwork::SubProgram** outSubPrograms) const
{
    // The whole mask is saved because a union cannot be undone by removing the record's keywords:
    // one that the context already had would be lost too.
    const ShaderKeywordMask saved = context.keywords;
    context.keywords.Union(keywords);
    // Zeroed, so a program kind that the pass leaves unset is reported as null. The copy below
    // writes kProgramKindCount pointers, and the caller's array must have room for all of them.
    Tintwork::SubProgram* bound[Tintwork::kProgramKindCount] = {};
    const ShaderChannelBindings* bindings =
        pass.MakeCurrent((int32_t)stateKey, &properties, context, drawShader, grabCache, bound);
    if (outSubPrograms != nullptr)
        std::memcpy(outSubPrograms, bound, sizeof(bound));
    context.keywords = saved;
    return bindings;
}
