/*
 * Supplies the graph value names together with their CRC-32 hashes. The hashes are computed once,
 * when the first caller asks for the table, and both accessors then read the same static storage.
 * An entry's index is its place in the name list.
 */
#include "Runtime/Animation/Evaluation/GraphValueNames.h"

#include <cstring>

#include "Runtime/Core/Process/CRC32.h"

namespace motari
{
namespace animation
{
namespace
{
// The order is a contract: the header's constants 43, 92, 95 and 99 are positions in this list, so
// a name inserted in the middle would shift them. A list shorter than the count would leave null
// names at the end, which strlen cannot take.
const char* const kGraphValueNames[kGraphValueNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB",
    "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime",
    "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight",
    "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition",
    "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight",
    "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT",
    "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX",
    "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT",
    "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT",
    "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX",
    "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY",
    "ScaleZ", "DynamicCurve",
};

struct GraphValueNameStorage
{
    GraphValueName entries[kGraphValueNameCount];

    GraphValueNameStorage()
    {
        for (uint32_t i = 0; i < kGraphValueNameCount; ++i)
        {
            const char* name = kGraphValueNames[i];
            // The hash covers the characters without the closing NUL. The name pointer refers to a
            // string literal, so it needs no copy and stays valid for the whole run.
            entries[i] = GraphValueName{CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name))), name};
        }
    }
};
}  // namespace

const GraphValueName* GetGraphValueNameTable()
{
    // A function-local static is initialised exactly once, also when two
    // threads arrive together; the loser waits for the built table.
    static const GraphValueNameStorage s_Table;
    return s_Table.entries;
}

uint32_t GetGraphValueNameHash(uint32_t index)
{
    // The index is not checked here. The first call may build the whole table.
    return GetGraphValueNameTable()[index].hash;
}
}  // namespace animation
}  // namespace motari
