/*
 * Stores the hooks and the frame counter as process-wide state. Hooks without arguments sit in an
 * array indexed by slot, while the two display hooks have members of their own because their
 * signature differs. Each setter refuses the other kind, so array entries 43 and 44 stay null.
 */
#include "Runtime/Player/Services/PlayerLoopHookTable.h"

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Constant-initialised: every slot is empty before any start-up code runs.
constinit PlayerLoopHookTable s_HookTable;
uint32_t s_FrameIndex = 0;

bool IsDisplaySlot(int32_t slot)
{
    return slot == kHookCanvasOverlayDraw || slot == kHookIMGUIDraw;
}

bool RefuseSlot(int32_t slot, const char* kind)
{
    LogFormat(kLogModeError, 0, "Player loop hook slot %d cannot hold %s.", static_cast<int>(slot), kind);
    return false;
}
}  // namespace

bool PlayerLoopHookTable::SetHook(int32_t slot, PlayerLoopHook hook)
{
    // The cast lets one comparison catch both ends: slot -1 becomes 4294967295, which is above 49.
    if (static_cast<uint32_t>(slot) >= kPlayerLoopHookCount || slot == kHookUnused || IsDisplaySlot(slot))
        return RefuseSlot(slot, "a hook without arguments");
    m_Hooks[slot] = hook;
    return true;
}

bool PlayerLoopHookTable::SetDisplayHook(int32_t slot, PlayerLoopDisplayHook hook)
{
    if (slot == kHookCanvasOverlayDraw)
        m_CanvasOverlayDraw = hook;
    else if (slot == kHookIMGUIDraw)
        m_IMGUIDraw = hook;
    else
        return RefuseSlot(slot, "a display hook");
    return true;
}

bool PlayerLoopHookTable::IsSet(int32_t slot) const
{
    if (slot == kHookCanvasOverlayDraw)
        return m_CanvasOverlayDraw != nullptr;
    if (slot == kHookIMGUIDraw)
        return m_IMGUIDraw != nullptr;
    return static_cast<uint32_t>(slot) < kPlayerLoopHookCount && m_Hooks[slot] != nullptr;
}

PlayerLoopHookTable& GetPlayerLoopHookTable()
{
    return s_HookTable;
}

uint32_t GetPlayerLoopFrameIndex()
{
    return s_FrameIndex;
}

uint32_t AdvancePlayerLoopFrameIndex()
{
    // Returns the new value, so the first call gives 1; after 4294967295 the counter wraps to 0.
    return ++s_FrameIndex;
}
