// The muscle clip curve slots: the 155 fixed curves a built clip may carry
// besides its generic ones (motion 0-6, root 7-13, the four goals 14-41, body
// muscles 42-93, finger muscles 94-133, translation degrees of freedom
// 134-154), each with its fixed attribute name and that name's CRC-32.
// ClipMuscleConstant::m_IndexArray is indexed by slot.
//
// The table is built once by the animator's class start-up and only read
// afterwards, so job threads may look slots up without a lock.
#pragma once

#include <cstdint>

namespace motari
{
namespace animation
{
enum : int32_t
{
    kMuscleCurveSlotCount = 155,
    // Slots up to this one are root motion; every later slot is part of the
    // humanoid pose.
    kLastRootMotionSlot = 13,
};

// Fills the names and their hashes. Building again rewrites the same table.
void BuildMuscleCurveNameTable();
bool IsMuscleCurveNameTableBuilt();

// The slot whose name has this CRC-32, or -1 (also while the table is not
// built).
int32_t FindMuscleCurveSlot(uint32_t hash);

// The slot's name; "" for a slot out of range or while the table is not
// built.
const char* GetMuscleCurveName(int32_t slot);

// The animator class's start-up: the human name lists, this table, and the
// table installed as the clips' animated value lookup (their humanoid test),
// and the avatar constant's former field names.
// Clean-up removes the lookup and frees the name lists.
void InitializeAnimatorClassTables();
void CleanupAnimatorClassTables();
}  // namespace animation
}  // namespace motari
