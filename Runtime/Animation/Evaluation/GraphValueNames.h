// The graph value names: 103 short names of generic operands, blend, damping
// and transition quantities, foot and root stabilisation quantities and the
// generic transform components (PositionX .. ScaleZ), each with its CRC-32,
// so that other code compares attribute hashes with an entry by index
// instead of hashing the name again (43 GravityWeight, 92-101 PositionX ..
// ScaleZ).
#pragma once

#include <cstdint>

namespace motari
{
namespace animation
{
enum : uint32_t
{
    kGraphValueNameCount = 103,
    kGraphValueGravityWeight = 43,
    kGraphValuePositionX = 92,
    kGraphValueQuaternionX = 95,
    kGraphValueScaleX = 99,
};

struct GraphValueName
{
    uint32_t hash;
    const char* name;
};

// The table, built on the first call (once, also when threads race) and
// never freed.
const GraphValueName* GetGraphValueNameTable();
// The hash of entry index; the caller keeps index below 103.
uint32_t GetGraphValueNameHash(uint32_t index);
}  // namespace animation
}  // namespace motari
