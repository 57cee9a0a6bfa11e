#pragma once

// ShaderVariantCollection: shader variants (a shader, a pass type and a
// keyword set) to make ready before they are first drawn, so that creating
// their GPU programs causes no hitch during play. Warming a collection up
// makes each listed variant's pass current once and draws one degenerate
// triangle (three zeroed 60-byte vertices of the channels 0-4 and 7) with
// it, so that the device creates and links everything.
//
// The graphics settings warm up their preloaded collections when graphics
// start. Loading and saving collections is not part of this class. Main
// thread.

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>
#include <map>
#include <vector>

class Shader;

class ShaderVariantCollection
{
public:
    struct Variant
    {
        ShaderKeywordMask keywords;
        // A ShaderLightMode (0-12); larger values are skipped.
        int32_t passType;
    };
    typedef std::map<PPtr<Shader>, std::vector<Variant>> ShaderMap;

    // The vertex layout of the warm-up triangle.
    enum : uint32_t
    {
        kWarmUpChannelMask = 159,
        kWarmUpVertexStride = 60,
    };

    void AddVariant(PPtr<Shader> shader, const Variant& variant) { m_Shaders[shader].push_back(variant); }
    const ShaderMap& GetShaders() const { return m_Shaders; }
    bool IsWarmedUp() const { return m_WarmedUp; }

    // Once per collection. Outside a frame it starts one (and finishes it
    // at the end, or at once when the device is not usable). For each
    // variant: the first subshader within the global maximum LOD that has a
    // pass of the variant's type gives its first such pass; a normal pass is
    // made current with the variant's keywords and the shader's defaults
    // and the triangle drawn. Grab passes, unresolved shaders and missing
    // passes draw nothing; the null device (renderer 4) gets no triangle.
    void WarmUp();

private:
    ShaderMap m_Shaders;
    bool m_WarmedUp = false;
};
