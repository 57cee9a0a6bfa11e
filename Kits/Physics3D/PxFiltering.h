#pragma once

// What decides which shape pairs collide and what the kit reports about
// them: the four-word filter records of shapes, the attributes of the
// objects in a pair, the pair flags a filter shader answers and the filter
// flags it returns.
//
// The scene's filter shader is called once for every new pair of shapes
// whose bounds began to overlap (and again after resetFiltering), on the
// thread running the broad phase of the step (a dispatcher worker). It must
// only read data that nobody changes during the step.

#include "Kits/Physics3D/PxFoundation.h"

namespace physx
{
struct PxFilterData
{
    PxFilterData() : word0(0), word1(0), word2(0), word3(0) {}
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    void setToDefault() { *this = PxFilterData(); }
    bool operator==(const PxFilterData& o) const
    {
        return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
    }
    bool operator!=(const PxFilterData& o) const { return !(*this == o); }

    PxU32 word0, word1, word2, word3;
};

struct PxFilterObjectType
{
    enum Enum
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1,
        eMAX_TYPE_COUNT = 16
    };
};

struct PxFilterObjectFlag
{
    enum Enum
    {
        eKINEMATIC = 16,
        eTRIGGER = 32
    };
};

// The object type in the low four bits, then eKINEMATIC and eTRIGGER.
typedef PxU32 PxFilterObjectAttributes;

inline PxFilterObjectType::Enum PxGetFilterObjectType(PxFilterObjectAttributes attributes)
{
    return static_cast<PxFilterObjectType::Enum>(attributes & 15u);
}
inline bool PxFilterObjectIsKinematic(PxFilterObjectAttributes attributes)
{
    return (attributes & PxFilterObjectFlag::eKINEMATIC) != 0;
}
inline bool PxFilterObjectIsTrigger(PxFilterObjectAttributes attributes)
{
    return (attributes & PxFilterObjectFlag::eTRIGGER) != 0;
}

// What a filter shader answers for a pair. eDEFAULT keeps the pair with the
// pair flags set; eKILL drops it until its bounds stop overlapping and meet
// again (or resetFiltering); eSUPPRESS keeps it without contacts or reports
// until resetFiltering asks the shader again. Other bits are ignored.
struct PxFilterFlag
{
    enum Enum
    {
        eDEFAULT = 0,
        eKILL = 1,
        eSUPPRESS = 2
    };
};
typedef PxFlags<PxFilterFlag::Enum, PxU16> PxFilterFlags;

// What the kit does with a kept pair. A trigger pair is always tested for
// overlap; the report flags pick which of its changes are reported. Any
// other pair gets contacts only with eDETECT_DISCRETE_CONTACT or
// eDETECT_CCD_CONTACT, and the solver uses them only with eSOLVE_CONTACT.
// eDETECT_CCD_CONTACT also has the swept test of the step keep a body with
// the continuous flag from passing through the other shape (scene flag
// eENABLE_CCD).
struct PxPairFlag
{
    enum Enum
    {
        eSOLVE_CONTACT = 1,
        eNOTIFY_TOUCH_FOUND = 4,
        eNOTIFY_TOUCH_PERSISTS = 8,
        eNOTIFY_TOUCH_LOST = 16,
        eNOTIFY_CONTACT_POINTS = 512,
        eDETECT_DISCRETE_CONTACT = 1024,
        eDETECT_CCD_CONTACT = 2048,
        eCONTACT_DEFAULT = eSOLVE_CONTACT | eDETECT_DISCRETE_CONTACT,
        eTRIGGER_DEFAULT = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST | eDETECT_DISCRETE_CONTACT
    };
};
typedef PxFlags<PxPairFlag::Enum, PxU16> PxPairFlags;

typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                  PxPairFlags& pairFlags);

// The kit's own shader: trigger pairs get eTRIGGER_DEFAULT, others
// eCONTACT_DEFAULT; nothing is suppressed.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                              PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                              PxPairFlags& pairFlags);
}  // namespace physx
