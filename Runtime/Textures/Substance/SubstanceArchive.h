// SubstanceArchive: the asset that holds a procedural package. Procedural
// materials name it; of it they need only the package's shared data
// (SubstancePackageData: the assembly bytes and the linked data stored per
// prototype name).
//
// Stored form, after m_Name: "m_PackageData" (a "vector" of "UInt8": the
// package bytes, read by Kits/Substance), then alignment to 4. The shared
// data is made from the bytes at the first request after a read.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeMacros.h"

class SubstancePackageData;

enum : int32_t
{
    kClassIDSubstanceArchive = 321,
};

class SubstanceArchive : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject, kClassIDSubstanceArchive)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    // The package's shared data; null when the archive holds no bytes. The
    // archive keeps one reference; callers retain their own.
    SubstancePackageData* GetPackageData();
    // Replaces the bytes (and drops the shared data made from the old ones).
    void SetPackageBytes(const uint8_t* bytes, size_t size);
    const dynamic_array<uint8_t>& GetPackageBytes() const { return m_PackageData; }

    static void RegisterClass();

private:
    void DropPackageData();

    dynamic_array<uint8_t> m_PackageData;
    SubstancePackageData* m_Shared;
};
