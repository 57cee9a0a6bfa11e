// Native bodies of the internal calls of QuarnEngine.SystemInfo and
// QuarnEngine.LayerMask:
//
//   "QuarnEngine.SystemInfo::get_operatingSystem"   "%s %s" of system name
//                                                   and version
//   "QuarnEngine.SystemInfo::get_graphicsDeviceName" the renderer text of the
//                                                   graphics capabilities
//   "QuarnEngine.SystemInfo::get_supportsImageEffects"
//                                                   render textures and
//                                                   non-power-of-two render
//                                                   textures (level above 0)
//   "QuarnEngine.SystemInfo::get_deviceUniqueIdentifier"  the vendor
//                                                   identifier
//   "QuarnEngine.SystemInfo::get_deviceName"        the device's name
//   "QuarnEngine.SystemInfo::get_deviceModel"       the hardware model
//   "QuarnEngine.SystemInfo::get_deviceType"        1 (hand-held)
//   "QuarnEngine.LayerMask::NameToLayer"            the tag manager's layer
//                                                   of the name; -1 for an
//                                                   unknown name (or no tag
//                                                   manager)
//
// Main thread.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

ManagedString* SystemInfoGetOperatingSystem();
ManagedString* SystemInfoGetGraphicsDeviceName();
Bool SystemInfoGetSupportsImageEffects();
ManagedString* SystemInfoGetDeviceUniqueIdentifier();
ManagedString* SystemInfoGetDeviceName();
ManagedString* SystemInfoGetDeviceModel();
int32_t SystemInfoGetDeviceType();
int32_t LayerMaskNameToLayer(ManagedString* layerName);
