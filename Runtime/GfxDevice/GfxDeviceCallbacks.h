#pragma once

// Three process-wide callback lists of the graphics device module, empty at
// static initialisation. The text-rendering module registers one callback
// into each of the first two at its start-up; the camera manager and the UI
// canvas module register one each into the third and remove them at
// shut-down. Nothing invokes them yet; registration and removal are what
// their users rely on.

#include "Runtime/Core/Callbacks/GlobalCallbackList.h"

GlobalCallbackList<>& GetGfxDeviceCallbackList1();
GlobalCallbackList<>& GetGfxDeviceCallbackList2();
GlobalCallbackList<>& GetGfxDeviceCallbackList3();
