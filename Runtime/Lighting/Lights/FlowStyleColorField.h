// A float colour serialized as "ColorRGBA" of four floats whose type-tree
// node is in flow style, as the light and the render settings store theirs.
#pragma once

#include "Runtime/Core/Math/Color.h"

#include <cstdint>

struct FlowStyleColorField
{
    static constexpr uint32_t kFlowStyleFlag = 0x200000u;

    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsBuildingTypeTree())
            transfer.GetCurrentNode()->m_MetaFlag |= kFlowStyleFlag;
        transfer.Transfer(value->r, "r");
        transfer.Transfer(value->g, "g");
        transfer.Transfer(value->b, "b");
        transfer.Transfer(value->a, "a");
    }
    ColorRGBAf* value;
};
