#include "Runtime/Core/Process/ApplicationInfo.h"

#include "Runtime/Core/Process/RuntimeStatic.h"

namespace
{
RuntimeStatic<ApplicationInfo> s_ApplicationInfo(kMemManager, 16, nullptr, nullptr,
                                                 kRuntimeStaticCreateAtInitialization, 0);
}

ApplicationInfo& GetApplicationInfo()
{
    // Normally created by the initialisation pass; a read before it creates
    // the record rather than hand out nothing.
    return *s_ApplicationInfo.Get();
}
