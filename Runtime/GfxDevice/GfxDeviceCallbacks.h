#pragma once

// Three process-wide callback lists of the graphics device module, empty at
// static initialisation. The text-rendering module registers one callback
// into each of the first two at its start-up; the camera manager and the UI
// canvas module register one each into the third and remove them at
// shut-down. The first two run, in that order, after every texture was
// uploaded to the device again (Texture::SetGlobalMipReduction with its
// re-upload, Texture::ReloadAll with load): the text module then drops its
// generators and resets every dynamic font texture. Nothing invokes the
// third yet.

#include "Runtime/Core/Callbacks/GlobalCallbackList.h"

GlobalCallbackList<>& GetGfxDeviceCallbackList1();
GlobalCallbackList<>& GetGfxDeviceCallbackList2();
GlobalCallbackList<>& GetGfxDeviceCallbackList3();
