// The registry through which a linked-in native plug-in announces a VR
// device. A plug-in hands over a device descriptor, a record of
// kVRDeviceDescriptorSize bytes whose first member is the device's
// NUL-terminated name; the rest is the plug-in's own and is kept as it came.
// A descriptor is kept only when the project enabled a device of that name
// in its build settings (ASCII letter case ignored), one per name: a second
// registration of a name replaces the first and moves to the end. Nothing in
// the player reads the table back, and no VR module exists, so the module
// query answers 0.
//
// Plug-ins reach the registry through its interface table
// {RegisterDevice, GetVRModuleValue}, known by the 128-bit identifier below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"

constexpr size_t kVRDeviceDescriptorSize = 304;
constexpr uint64_t kVRDevicePluginInterfaceIdHigh = 0x3C1FEEFF22F14E65ull;
constexpr uint64_t kVRDevicePluginInterfaceIdLow = 0x80CCBA4F19682DF3ull;

struct VRDeviceDescriptorRecord
{
    unsigned char bytes[kVRDeviceDescriptorSize];
    const char* Name() const { return reinterpret_cast<const char*>(bytes); }
};

struct IVRDevicePluginInterface
{
    void (*RegisterDevice)(const void* descriptor);
    int32_t (*GetVRModuleValue)();
};

class VRDevicePluginRegistry
{
public:
    VRDevicePluginRegistry();

    // Copies the descriptor when its name is among the enabled ones (ASCII
    // case ignored), after removing an earlier descriptor of that name. A
    // null descriptor, or one with no NUL within its record, is refused and
    // changes nothing. True when the descriptor was kept.
    bool RegisterDevice(const void* descriptor, const std::vector<std::string>& enabledDevices);

    size_t Count() const { return m_Devices.size(); }
    const VRDeviceDescriptorRecord& At(size_t index) const { return m_Devices[index]; }
    void Clear() { m_Devices.clear_dealloc(); }

private:
    dynamic_array<VRDeviceDescriptorRecord> m_Devices;
};

// The process-wide registry, emptied and freed at exit.
VRDevicePluginRegistry& GetVRDevicePluginRegistry();

// The interface table handed to plug-ins: RegisterDevice checks against the
// loaded build settings' enabledVRDevices (none enabled before they are
// loaded) and fills the process-wide registry; GetVRModuleValue answers 0.
const IVRDevicePluginInterface& GetVRDevicePluginInterface();
