/*
 * Passes two size queries on through a borrowed table of function pointers kept in one file-level
 * variable, and answers with zeros while the table or the wanted entry is missing.
 */
#include "Runtime/ScriptingAPI/DisplayBindings.h"

namespace
{
const ScriptDisplayServices* s_Services = nullptr;
}

const ScriptDisplayServices* SetScriptDisplayServices(const ScriptDisplayServices* services)
{
    const ScriptDisplayServices* previous = s_Services;
    // Only the pointer is stored, so replacing a table frees nothing.
    s_Services = services;
    return previous;
}

const ScriptDisplayServices* GetScriptDisplayServices()
{
    return s_Services;
}

void DisplayGetSystemExtImpl(void* nativeDisplay, int32_t& outWidth, int32_t& outHeight)
{
    // Zeroed first because the call below can be skipped, and the caller's variables would then
    // stay unset.
    outWidth = 0;
    outHeight = 0;
    if (s_Services != nullptr && s_Services->getSystemSize != nullptr)
        s_Services->getSystemSize(nativeDisplay, &outWidth, &outHeight);
}

void DisplayGetRenderingExtImpl(void* nativeDisplay, int32_t& outWidth, int32_t& outHeight)
{
    outWidth = 0;
    outHeight = 0;
    if (s_Services != nullptr && s_Services->getRenderingSize != nullptr)
        s_Services->getRenderingSize(nativeDisplay, &outWidth, &outHeight);
}

int32_t DisplayRelativeMouseAtImpl(int32_t x, int32_t y, int32_t& outX, int32_t& outY)
{
    outX = 0;
    outY = 0;
    return 0;
}
