#pragma once

// SharedMaterialData: what a draw needs of a material, in one reference-
// counted record: the shader it was built for, a property sheet with every
// shader property resolved (labelled Material), the material's keywords,
// two derived keys (the shadow-caster pass state and the render state) and
// the override tags.
//
// The material owns one reference and is the only writer: before every
// write it makes the record unique (Material::MakeDataUnique), so a record
// that a renderer node, a job or the render thread retained never changes
// under it. Retaining adds a count (AddRef); the last Release (label
// Material) destroys it.
//
// Pass activation from a retained record (ActivatePass below) reads the
// record only and never rebuilds it; it is what render code that holds
// retained records uses. Activation through the material itself, which may
// rebuild first, is Material::ActivatePass (Material.h).

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>
#include <utility>

class GrabPassTextureCache;
class Shader;
struct ShaderChannelBindings;
struct ShaderPassContext;

namespace Tintwork
{
class Pass;
class SubProgram;
}

// (tag ID, value ID) pairs of the shader tag registry, sorted by tag ID,
// tag IDs unique.
typedef dynamic_array<std::pair<int32_t, int32_t>> OverrideTagMap;

class SharedMaterialData : public ThreadSharedObject
{
public:
    enum Flags : uint8_t
    {
        // The sheet holds the shader's resolved properties.
        kFlagBuilt = 1,
        // The derived keys are stale.
        kFlagNeedsRefresh = 2,
    };

    // Count 1, no shader, empty sheet, no keywords, keys 0, flags 0, owner
    // 0, no tags.
    SharedMaterialData();
    // Count 1; everything else copied (the sheet under the label Material).
    explicit SharedMaterialData(const SharedMaterialData& source);
    ~SharedMaterialData() override;

    SharedMaterialData& operator=(const SharedMaterialData&) = delete;

    // A new record under the label Material (16-byte aligned), empty or a
    // copy; release it with Release(kMemMaterial).
    static SharedMaterialData* Create();
    static SharedMaterialData* CreateCopy(const SharedMaterialData& source);

    bool IsBuilt() const { return (flags & kFlagBuilt) != 0; }
    bool NeedsRefresh() const { return (flags & kFlagNeedsRefresh) != 0; }

    // The value ID of an override tag, or -1.
    int32_t GetOverrideTag(int32_t tagID) const;

    // Makes the pass current with this record's sheet and state key: the
    // record's keywords are OR-ed into the context's for the call only; a
    // grab pass grabs through the cache when one is given. outSubPrograms
    // (six entries, may be null) receives the programs bound. Returns the
    // vertex program's channel bindings (null for a pass that binds none).
    // Reads the record only: any thread that retained it and owns the
    // device.
    const ShaderChannelBindings* ActivatePass(ShaderPassContext& context, Shader* shader, Tintwork::Pass& pass,
                                              GrabPassTextureCache* grabCache,
                                              Tintwork::SubProgram** outSubPrograms) const;

    Shader* shader;
    ShaderPropertySheet properties;
    ShaderKeywordMask keywords;
    uint32_t shadowCasterKey;
    uint32_t stateKey;
    uint8_t flags;
    // The material that last built the record (render loops sort by it).
    InstanceID owner;
    OverrideTagMap overrideTags;
};
