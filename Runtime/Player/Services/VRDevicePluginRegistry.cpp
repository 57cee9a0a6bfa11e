/*
 * Filters and stores the device descriptors that plug-ins announce. A call through the interface
 * table reads the enabled names from the build settings, then hands them with the descriptor to
 * the one shared registry. There the record is copied, checked for a terminated name and matched
 * against the list before the table is touched, so a refused call leaves the table as it was.
 */
#include "Runtime/Player/Services/VRDevicePluginRegistry.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Player/Services/BuildSettings.h"

namespace
{
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNameIgnoringCase(const char* a, const std::string& b)
{
    size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i)
    {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    // Both names must end together: "Cardboar" against "Cardboard" leaves the loop at i = 8 with
    // one letter of b unread, so it is no match.
    return a[i] == '\0' && i == b.size();
}

void InterfaceRegisterDevice(const void* descriptor)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    const std::vector<std::string> enabled = settings != nullptr ? settings->enabledVRDevices : std::vector<std::string>();
    // The result is dropped because the interface function returns void; a plug-in is not told
    // whether its descriptor was kept.
    GetVRDevicePluginRegistry().RegisterDevice(descriptor, enabled);
}

// No VR module is part of this player.
int32_t InterfaceGetVRModuleValue()
{
    return 0;
}
}  // namespace

VRDevicePluginRegistry::VRDevicePluginRegistry() : m_Devices(kMemVR) {}

bool VRDevicePluginRegistry::RegisterDevice(const void* descriptor, const std::vector<std::string>& enabledDevices)
{
    if (descriptor == nullptr)
        return false;
    VRDeviceDescriptorRecord record;
    // Reads all 304 bytes however short the name is, so the caller must supply a full-sized
    // record.
    std::memcpy(record.bytes, descriptor, kVRDeviceDescriptorSize);
    // The name must end inside the record, or no compare below could stop.
    if (std::memchr(record.bytes, '\0', kVRDeviceDescriptorSize) == nullptr)
        return false;
    const std::string name = record.Name();

    bool enabled = false;
    for (const std::string& device : enabledDevices)
        enabled = enabled || SameNameIgnoringCase(record.Name(), device);
    if (!enabled)
        return false;

    for (auto it = m_Devices.begin(); it != m_Devices.end(); ++it)
    {
        if (SameNameIgnoringCase(it->Name(), name))
        {
            // The erase invalidates the iterator, so the loop must end here. One removal is
            // enough, since each insertion first clears its own name.
            m_Devices.erase(it);
            break;
        }
    }
    m_Devices.push_back(record);
    return true;
}

VRDevicePluginRegistry& GetVRDevicePluginRegistry()
{
    static VRDevicePluginRegistry registry;
    return registry;
}

const IVRDevicePluginInterface& GetVRDevicePluginInterface()
{
    static const IVRDevicePluginInterface table = {&InterfaceRegisterDevice, &InterfaceGetVRModuleValue};
    return table;
}
