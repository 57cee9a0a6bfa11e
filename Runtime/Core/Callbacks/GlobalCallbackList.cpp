#include "Runtime/Core/Callbacks/GlobalCallbackList.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"

void ReportGlobalCallbackListFull()
{
    DebugLog("Callback registration failed. Increase kMaxCallback.", 0, "", 0, 17, 0);
}

namespace
{
// Constant-initialised: the lists exist before any static initialiser runs
// and are never destroyed.
constinit EngineEventCallbackTable s_EngineEventCallbackTable;
}

EngineEventCallbackTable& GetEngineEventCallbackTable()
{
    return s_EngineEventCallbackTable;
}
