/*
 * Keeps the registered plugins in one list, in order of registration. Registration and removal go
 * by name, queries by index from 0 to the count minus one. Removing a plugin moves the later ones
 * down by one, so an index holds only until the next removal.
 */
#include "Runtime/Player/Services/NativePlugins.h"

#include <string>
#include <vector>

namespace
{
struct NativePlugin
{
    std::string name;
    NativePluginAudioEffectDefinitionsFunction audioEffectDefinitions;
};

// The list is built on first use, so a plugin may register even from a static initialiser in
// another source file.
std::vector<NativePlugin>& Plugins()
{
    static std::vector<NativePlugin> plugins;
    return plugins;
}
}  // namespace

bool RegisterNativePlugin(const char* name, NativePluginAudioEffectDefinitionsFunction audioEffectDefinitions)
{
    if (name == nullptr)
        return false;
    for (const NativePlugin& plugin : Plugins())
    {
        if (plugin.name == name)
            return false;
    }
    Plugins().push_back(NativePlugin{name, audioEffectDefinitions});
    return true;
}

bool UnregisterNativePlugin(const char* name)
{
    std::vector<NativePlugin>& plugins = Plugins();
    for (size_t i = 0; name != nullptr && i < plugins.size(); ++i)
    {
        if (plugins[i].name == name)
        {
            plugins.erase(plugins.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

int32_t GetNativePluginCount()
{
    return static_cast<int32_t>(Plugins().size());
}

int32_t GetNativePluginAudioEffectDefinitions(int32_t index, AudioEffectDefinition*** definitions)
{
    // Cleared before the checks, so that the early returns leave null behind.
    if (definitions != nullptr)
        *definitions = nullptr;
    if (index < 0 || index >= GetNativePluginCount() || definitions == nullptr)
        return 0;
    const NativePlugin& plugin = Plugins()[static_cast<size_t>(index)];
    if (plugin.audioEffectDefinitions == nullptr)
        return 0;
    const int32_t count = plugin.audioEffectDefinitions(definitions);
    // A count without an array, or an array without a positive count, is reported as nothing
    // offered.
    if (count <= 0 || *definitions == nullptr)
    {
        *definitions = nullptr;
        return 0;
    }
    return count;
}
