// Native bodies of the internal calls of QuarnEngine.Display. A managed
// Display holds a native display handle; the sizes come from that display's
// render surface, which the shell makes when it is missing. The shell (above
// this layer) installs the look-up with SetScriptDisplayServices; while none
// is installed, or for a handle the shell does not know, both sizes are 0.
//
//   "QuarnEngine.Display::GetSystemExtImpl"     the surface's system (screen)
//                                               width and height
//   "QuarnEngine.Display::GetRenderingExtImpl"  the surface's rendering width
//                                               and height
//   "QuarnEngine.Display::RelativeMouseAtImpl"  not supported here: 0, 0 and
//                                               display 0
//
// Main thread.
#pragma once

#include <cstdint>

struct ScriptDisplayServices
{
    // Each writes both sizes; the surface is made when missing.
    void (*getSystemSize)(void* nativeDisplay, int32_t* outWidth, int32_t* outHeight);
    void (*getRenderingSize)(void* nativeDisplay, int32_t* outWidth, int32_t* outHeight);
};

// Null uninstalls; returns the previous services. The caller keeps them alive.
const ScriptDisplayServices* SetScriptDisplayServices(const ScriptDisplayServices* services);
const ScriptDisplayServices* GetScriptDisplayServices();

void DisplayGetSystemExtImpl(void* nativeDisplay, int32_t& outWidth, int32_t& outHeight);
void DisplayGetRenderingExtImpl(void* nativeDisplay, int32_t& outWidth, int32_t& outHeight);
int32_t DisplayRelativeMouseAtImpl(int32_t x, int32_t y, int32_t& outX, int32_t& outY);
