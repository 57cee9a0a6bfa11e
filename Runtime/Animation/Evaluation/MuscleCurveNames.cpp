/*
 * Maps the 155 muscle curve slots to their names and finds a slot again from the CRC-32 of its
 * name. Building writes the names by slot, hashes them into a second array and sorts that array,
 * so a lookup is a binary search. Until the table is built, lookups find nothing. The initialise
 * and cleanup functions tie the table into the animator class setup by installing the lookup and
 * withdrawing it.
 */
#include "Runtime/Animation/Evaluation/MuscleCurveNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Animation/Evaluation/AvatarConstant.h"
#include "Runtime/Core/Process/CRC32.h"

namespace motari
{
namespace animation
{
namespace
{
constexpr size_t kMuscleCurveNameBytes = 128;

// The keys are sorted by hash, which loses their slot order, so each one carries its slot along.
struct MuscleCurveKey
{
    int32_t slot;
    uint32_t hash;
};

struct MuscleCurveNameTable
{
    char names[kMuscleCurveSlotCount][kMuscleCurveNameBytes];
    MuscleCurveKey keys[kMuscleCurveSlotCount];
    bool built;
};

// Zero-initialised at program start: every name empty, not built.
MuscleCurveNameTable s_MuscleCurveNames;

// Slots 0 to 13: seven motion names, then seven root names, each translation before rotation.
const char* const kMotionRootNames[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                          "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                          "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
// Human bones 5, 6, 17 and 18.
const char* const kGoalBoneNames[kGoalCount] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};
// Human bones 7, 8, 9, 1, 2, 11 and 12.
const char* const kTDoFBoneNames[kTDoFCount] = {"Spine",         "Chest",        "Neck",         "LeftUpperLeg",
                                                "RightUpperLeg", "LeftShoulder", "RightShoulder"};
const char* const kCurveFingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kCurveFingerDegreeNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const char* const kAxisSuffixes[4] = {".x", ".y", ".z", ".w"};

void WriteCurveName(int32_t slot, const char* first, const char* second = "", const char* third = "",
                    const char* fourth = "")
{
    // snprintf truncates to 127 characters and always ends with NUL.
    std::snprintf(s_MuscleCurveNames.names[slot], kMuscleCurveNameBytes, "%s%s%s%s", first, second, third, fourth);
}

uint32_t HashCurveName(const char* name)
{
    return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
}
}  // namespace

// The block bases follow from the counts: 14 + 4 goals * 7 = 42, and 20 finger names per hand lead
// from 94 to 114 and 134. A repeated call writes the same slots again. The table is filled without
// a lock, so no lookup may run meanwhile.
void BuildMuscleCurveNameTable()
{
    for (int32_t i = 0; i < 14; ++i)
        WriteCurveName(i, kMotionRootNames[i]);
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        for (int32_t axis = 0; axis < 3; ++axis)
            WriteCurveName(14 + 7 * g + axis, kGoalBoneNames[g], "T", kAxisSuffixes[axis]);
        // The rotation follows the three translation names of the same goal: LeftHandQ.x is 17 + 7
        // * 2 + 0 = 31.
        for (int32_t axis = 0; axis < 4; ++axis)
            WriteCurveName(17 + 7 * g + axis, kGoalBoneNames[g], "Q", kAxisSuffixes[axis]);
    }
    for (int32_t m = 0; m < kBodyDoFCount; ++m)
        WriteCurveName(42 + m, MuscleName(m).c_str());
    for (int32_t side = 0; side < 2; ++side)
    {
        const char* prefix = side == 0 ? "LeftHand." : "RightHand.";
        const int32_t base = side == 0 ? 94 : 114;
        for (int32_t f = 0; f < 5; ++f)
        {
            // Four degrees per finger: the right hand's Little.3 Stretched is 114 + 4 * 4 + 3 =
            // 133.
            for (int32_t d = 0; d < 4; ++d)
                WriteCurveName(base + 4 * f + d, prefix, kCurveFingerNames[f], ".", kCurveFingerDegreeNames[d]);
        }
    }
    for (int32_t k = 0; k < kTDoFCount; ++k)
    {
        for (int32_t axis = 0; axis < 3; ++axis)
            WriteCurveName(134 + 3 * k + axis, kTDoFBoneNames[k], "TDOF", kAxisSuffixes[axis]);
    }
    // Hashing has to wait until all the names are written, as it reads them back from the table.
    for (int32_t i = 0; i < kMuscleCurveSlotCount; ++i)
        s_MuscleCurveNames.keys[i] = MuscleCurveKey{i, HashCurveName(s_MuscleCurveNames.names[i])};
    std::sort(std::begin(s_MuscleCurveNames.keys), std::end(s_MuscleCurveNames.keys),
              [](const MuscleCurveKey& a, const MuscleCurveKey& b) { return a.hash < b.hash; });
    // Set last, so that a first build opens the lookup only after the keys are sorted.
    s_MuscleCurveNames.built = true;
}

bool IsMuscleCurveNameTableBuilt()
{
    return s_MuscleCurveNames.built;
}

int32_t FindMuscleCurveSlot(uint32_t hash)
{
    if (!s_MuscleCurveNames.built)
        return -1;
    const MuscleCurveKey* begin = std::begin(s_MuscleCurveNames.keys);
    const MuscleCurveKey* end = std::end(s_MuscleCurveNames.keys);
    const MuscleCurveKey* found =
        std::lower_bound(begin, end, hash, [](const MuscleCurveKey& key, uint32_t h) { return key.hash < h; });
    // lower_bound gives the first key whose hash is not smaller, which may be a different hash or
    // the end, so both are checked before the slot is used.
    return found != end && found->hash == hash ? found->slot : -1;
}

const char* GetMuscleCurveName(int32_t slot)
{
    if (slot < 0 || slot >= kMuscleCurveSlotCount)
        return "";
    // Before the first build this is an empty string, because the table starts zeroed.
    return s_MuscleCurveNames.names[slot];
}

void InitializeAnimatorClassTables()
{
    BuildHumanNameLists();
    BuildMuscleCurveNameTable();
    // Installed after the table is built, so a caller going through the lookup finds it ready.
    SetAnimatedValueIndexLookup(&FindMuscleCurveSlot);
    RegisterAvatarConstantNameConversions();
}

void CleanupAnimatorClassTables()
{
    // Withdrawn only while it is still this function; a lookup that other code has installed since
    // then stays in place.
    if (GetAnimatedValueIndexLookup() == &FindMuscleCurveSlot)
        SetAnimatedValueIndexLookup(nullptr);
    FreeHumanNameLists();
}
}  // namespace animation
}  // namespace motari
