// PreloadData: the small asset that tells a scene load or an asset bundle
// which objects to load before anything else (m_Assets, in their stored
// order) and which asset bundles the content depends on (m_Dependencies). A
// scene's preload file stores it as the object with local identifier 1.
#pragma once

#include <vector>

#include "Runtime/Core/BaseClasses/InternedString.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeMacros.h"

class PreloadData : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(PreloadData, NamedObject, CLASS_PreloadData)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode);
    ~PreloadData() override;

    // The unused-asset collection does not follow a preload table's
    // references: it lists objects, it does not keep them alive.
    bool ClassQueryFlag() const override { return true; }

    static void RegisterClass();

    dynamic_array<PPtr<Object>> m_Assets;
    std::vector<InternedString> m_Dependencies;
};
