// The stored form of a Light, version 7: after the Behaviour part, 120 bytes
// in a binary stream:
//
//     0 m_Type            36 m_Shadows (7 x 4)     96 m_RenderMode
//     4 m_Color (4 x 4)   64 m_Cookie (4 + 8)     100 m_CullingMask
//    20 m_Intensity       76 m_DrawHalo, padding  104 m_Lightmapping
//    24 m_Range           80 m_BakedIndex         108 m_AreaSize (2 x 4)
//    28 m_SpotAngle       84 m_Flare (4 + 8)      116 m_BounceIntensity
//    32 m_CookieSize
//
// Data of older versions, read through its type tree: up to version 2 the
// cookie size is twice the spot angle; up to version 6 "m_ActuallyLightmapped"
// stands for the baked index (true -1, false -2); up to version 5 the
// intensity is doubled, and in linear colour space then taken to gamma
// space. m_Flare and m_BounceIntensity are members of the light, the rest
// live in its record. Derived values are recomputed by the light's awake.
#include "Runtime/Lighting/Lights/Light.h"

#include "Runtime/Camera/ObjectReference.h"
#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/Lighting/Lights/FlowStyleColorField.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
const TransferMetaFlags kHideInEditorFlag = 0x800;
const TransferMetaFlags kBakedIndexFlags = 0x800001;
const uint32_t kFlowStyleFlag = 0x200000u;
const int kLightVersion = 7;

struct TextureReferenceTag { static constexpr const char* kTypeString = "PPtr<Texture>"; };
struct FlareReferenceTag { static constexpr const char* kTypeString = "PPtr<Flare>"; };

// "Vector2f" of two floats, its node in flow style.
struct LightVector2Field
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsBuildingTypeTree())
            transfer.GetCurrentNode()->m_MetaFlag |= kFlowStyleFlag;
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
    }
    Vector2f* value;
};
}  // namespace

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    // Only reading and remapping change the record: it is made private first,
    // and the other transfers leave it alone (jobs may be reading it).
    const bool changes = transfer.IsReading() || transfer.IsRemapPPtrTransfer();
    if (changes)
        UnshareLightData();
    SharedLightData& data = *m_SharedData;

    Super::Transfer(transfer);
    transfer.SetVersion(kLightVersion);

    transfer.Transfer(data.m_Type, "m_Type", kHideInEditorFlag);
    FlowStyleColorField color{&data.m_Color};
    transfer.Transfer(color, "m_Color", kHideInEditorFlag);
    transfer.Transfer(data.m_Intensity, "m_Intensity");
    transfer.Transfer(data.m_Range, "m_Range", kHideInEditorFlag);
    transfer.Transfer(data.m_SpotAngle, "m_SpotAngle", kHideInEditorFlag);
    if (transfer.IsVersionSmallerOrEqual(2))
        data.m_CookieSize = 2.0f * data.m_SpotAngle;
    else
        transfer.Transfer(data.m_CookieSize, "m_CookieSize");

    transfer.Transfer(data.m_Shadows, "m_Shadows");
    ObjectReference<TextureReferenceTag> cookie(data.m_Cookie);
    transfer.Transfer(cookie, "m_Cookie");
    if (changes)
        data.m_Cookie = cookie.instanceID;
    bool drawHalo = data.m_DrawHalo != 0;
    transfer.Transfer(drawHalo, "m_DrawHalo", kHideInEditorFlag);
    if (changes)
        data.m_DrawHalo = drawHalo ? 1 : 0;
    transfer.Align();

    if (transfer.IsVersionSmallerOrEqual(6))
    {
        bool lightmapped = data.m_BakedIndex >= 0;
        transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
        data.m_BakedIndex = lightmapped ? -1 : -2;
    }
    else
    {
        transfer.Transfer(data.m_BakedIndex, "m_BakedIndex", kBakedIndexFlags);
    }
    transfer.Align();

    ObjectReference<FlareReferenceTag> flare(m_Flare);
    transfer.Transfer(flare, "m_Flare");
    m_Flare = flare.instanceID;
    transfer.Transfer(data.m_RenderMode, "m_RenderMode");
    BitField cullingMask(data.m_CullingMask);
    transfer.Transfer(cullingMask, "m_CullingMask");
    if (changes)
        data.m_CullingMask = cullingMask.m_Bits;
    transfer.Transfer(data.m_Lightmapping, "m_Lightmapping");
    LightVector2Field areaSize{&data.m_AreaSize};
    transfer.Transfer(areaSize, "m_AreaSize");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");

    if (transfer.IsVersionSmallerOrEqual(5))
    {
        data.m_Intensity *= 2.0f;
        if (GetActiveColorSpace() == 1)
            data.m_Intensity = LinearToGammaSpace(data.m_Intensity);
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Light)
