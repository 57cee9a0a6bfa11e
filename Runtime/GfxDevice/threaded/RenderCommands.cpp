/*
 * The command table macro is expanded several times here to build a shape array per command, an
 * entry table indexed by id, and a list of ids checked at compile time. The three lookup functions
 * test the id's range, then index the entry table by the distance from the first id.
 */
#include "Runtime/GfxDevice/threaded/RenderCommands.h"

namespace
{
// The shape notation of RenderCommands.h, each entry followed by a comma.
#define U4 {kRenderUnitFixed, 4, 4, 0, 0, 0},
#define W8 {kRenderUnitFixed, 8, 8, 0, 0, 0},
#define PAIR {kRenderUnitFixed, 4, 8, 0, 0, 0},
#define BLK(n) {kRenderUnitFixed, 4, n, 0, 0, 0},
#define BLK8(n) {kRenderUnitFixed, 8, n, 0, 0, 0},
// The capture offset goes in the size field and the width in slot2; the final 1 is the multiplier,
// which CAPX lets the table choose.
#define CAP(s, o, w) {kRenderUnitCapture, 0, o, s, w, 1},
#define CAPX(s, o, w, m) {kRenderUnitCapture, 0, o, s, w, m},
#define MUL(a, b) {kRenderUnitMultiply, 0, 0, a, b, 0},
#define ARR(e, s) {kRenderUnitArray, 4, e, s, 0, 0},
#define ARR8(e, s) {kRenderUnitArray, 8, e, s, 0, 0},
#define BYTES(s) {kRenderUnitBytes, 4, 0, s, 0, 0},
#define LARGE {kRenderUnitLarge, 4, 0, 0, 0, 0},
#define UPLOAD(s, f) {kRenderUnitUpload, 4, 0, s, f, 0},
#define IF(s, n) {kRenderUnitIf, 0, 0, s, 0, n},
#define REPEAT(s, n) {kRenderUnitRepeat, 0, 0, s, 0, n},
#define STAGES {kRenderUnitStages, 4, 0, 0, 0, 0},
#define PATCHES {kRenderUnitPatches, 4, 0, 0, 0, 0},
// Strips the parentheses around a shape, which are there so that its commas don't split the macro
// argument.
#define QUARN_UNPAREN(...) __VA_ARGS__

// Every notation macro ends with a comma, so the end entry can follow directly, and an empty shape
// () yields just that entry.
#define QUARN_RENDER_SHAPE(id, name, flags, shape) \
    const RenderUnitShape kShape##id[] = {QUARN_UNPAREN shape{kRenderUnitEnd, 0, 0, 0, 0, 0}};
QUARN_RENDER_COMMANDS(QUARN_RENDER_SHAPE)
#undef QUARN_RENDER_SHAPE

#undef QUARN_UNPAREN
#undef PATCHES
#undef STAGES
#undef REPEAT
#undef IF
#undef UPLOAD
#undef LARGE
#undef BYTES
#undef ARR8
#undef ARR
#undef MUL
#undef CAPX
#undef CAP
#undef BLK8
#undef BLK
#undef PAIR
#undef W8
#undef U4

struct CommandEntry
{
    const char* name;
    uint8_t flags;
    const RenderUnitShape* shape;
};

const CommandEntry kCommands[kRenderCommandCount] = {
#define QUARN_RENDER_ENTRY(id, name, flags, shape) {#name, (uint8_t)(flags), kShape##id},
    QUARN_RENDER_COMMANDS(QUARN_RENDER_ENTRY)
#undef QUARN_RENDER_ENTRY
};

// The table lists every id from 10001 to 10176 once, in order: an id's entry
// is found by its offset from the first.
constexpr uint32_t kIds[] = {
#define QUARN_RENDER_ID(id, name, flags, shape) id,
    QUARN_RENDER_COMMANDS(QUARN_RENDER_ID)
#undef QUARN_RENDER_ID
};
// Without this order the lookups would return another command's entry.
constexpr bool IdsInOrder()
{
    for (int i = 0; i < kRenderCommandCount; ++i)
    {
        if (kIds[i] != (uint32_t)(kRenderCommandFirst + i))
            return false;
    }
    return true;
}
static_assert(sizeof(kIds) / sizeof(kIds[0]) == kRenderCommandCount && IdsInOrder(),
              "the table holds every id from 10001 to 10176 in order");

const RenderUnitShape kEmptyShape[] = {{kRenderUnitEnd, 0, 0, 0, 0, 0}};
}  // namespace

uint8_t GetRenderCommandFlags(uint32_t id)
{
    // Id 10027, for example, reads entry 26. Ids outside the table count as having no writer.
    return IsRenderCommandId(id) ? kCommands[id - kRenderCommandFirst].flags : (uint8_t)kRenderCmdNoWriter;
}

const char* GetRenderCommandName(uint32_t id)
{
    return IsRenderCommandId(id) ? kCommands[id - kRenderCommandFirst].name : nullptr;
}

const RenderUnitShape* GetRenderCommandShape(uint32_t id)
{
    // Outside the table the result is an end entry, not null, so a caller can walk it without a
    // check.
    return IsRenderCommandId(id) ? kCommands[id - kRenderCommandFirst].shape : kEmptyShape;
}
