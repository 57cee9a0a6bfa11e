// Test support for the settings managers: stored forms written by hand in
// either byte order, reading an object through a stored type tree, a
// preference store of integers, and recording stand-ins for the graphics
// layers the settings push to. Included by tests only.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"

namespace settingstest
{
// A stored form built value by value, independently of any class routine.
class StreamBuilder
{
public:
    explicit StreamBuilder(bool bigEndian) : m_BigEndian(bigEndian) {}

    void Int(int32_t value) { Word(static_cast<uint32_t>(value), 4); }
    void UInt(uint32_t value) { Word(value, 4); }
    void Long(int64_t value) { Word(static_cast<uint64_t>(value), 8); }
    void Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Word(bits, 4);
    }
    void Byte(uint8_t value) { bytes.push_back(value); }
    void Bool(bool value) { bytes.push_back(value ? 1 : 0); }
    void Pad()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    // Byte count, bytes, pad.
    void String(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        Pad();
    }
    void Strings(const std::vector<std::string>& texts)
    {
        Int(static_cast<int32_t>(texts.size()));
        for (const std::string& text : texts)
            String(text);
    }
    void Hash(const Hash128& hash) { bytes.insert(bytes.end(), hash.bytes, hash.bytes + 16); }
    // A reference written outside a serialized file: the instance ID as
    // m_FileID and 0 as m_PathID.
    void Reference(int32_t instanceID)
    {
        Int(instanceID);
        Long(0);
    }

    std::vector<uint8_t> bytes;

private:
    void Word(uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            const int shift = m_BigEndian ? 8 * (size - 1 - i) : 8 * i;
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
    }

    bool m_BigEndian;
};

// Reads the object from bytes stored with the given type tree, the way the
// persistent manager does for files that carry type trees (it resets the
// object first when the layouts differ; callers do that themselves).
inline bool ReadObjectWithTypeTree(const TypeTree& storedTree, const std::vector<uint8_t>& bytes, Object& object)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(storedTree.Root(), 0, static_cast<int32_t>(bytes.size()));
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    object.Transfer_TypeTreeRead(transfer);
    return !transfer.GetCachedReader().HasFailed();
}

// The direct children of a type-tree node, in order.
inline std::vector<TypeTreeIterator> ChildrenOf(const TypeTreeIterator& node)
{
    std::vector<TypeTreeIterator> children;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        children.push_back(child);
    return children;
}

// A preference store holding integers only, installed for its lifetime.
class ScopedIntegerPreferences : public PlayerPrefsBackend
{
public:
    ScopedIntegerPreferences() : m_Previous(PlayerPrefs::GetBackend()) { PlayerPrefs::SetBackend(this); }
    ~ScopedIntegerPreferences() override { PlayerPrefs::SetBackend(m_Previous); }
    ScopedIntegerPreferences(const ScopedIntegerPreferences&) = delete;
    ScopedIntegerPreferences& operator=(const ScopedIntegerPreferences&) = delete;

    std::string GetString(const std::string& key, const std::string& defaultValue) override { return defaultValue; }
    bool SetString(const std::string& key, const std::string& value) override { return false; }
    int GetInt(const std::string& key, int defaultValue) override
    {
        const auto found = integers.find(key);
        return found != integers.end() ? found->second : defaultValue;
    }
    float GetFloat(const std::string& key, float defaultValue) override { return defaultValue; }
    bool SetInt(const std::string& key, int value) override
    {
        integers[key] = value;
        return true;
    }
    bool SetFloat(const std::string& key, float value) override { return false; }
    void Sync() override {}

    std::map<std::string, int> integers;

private:
    PlayerPrefsBackend* m_Previous;
};

// Stand-ins for the graphics device, texture and camera layers, installed
// for their lifetime; they record what the settings push.
class ScopedGraphicsLayers : public GraphicsDeviceQueryInterface,
                             public TextureSettingsInterface,
                             public LODGroupManagerInterface
{
public:
    ScopedGraphicsLayers()
        : m_PreviousDevice(SetGraphicsDeviceQueryInterface(this)),
          m_PreviousTextures(SetTextureSettingsInterface(this)),
          m_PreviousLODGroups(SetLODGroupManagerInterface(this))
    {
    }
    ~ScopedGraphicsLayers() override
    {
        SetGraphicsDeviceQueryInterface(m_PreviousDevice);
        SetTextureSettingsInterface(m_PreviousTextures);
        SetLODGroupManagerInterface(m_PreviousLODGroups);
    }
    ScopedGraphicsLayers(const ScopedGraphicsLayers&) = delete;
    ScopedGraphicsLayers& operator=(const ScopedGraphicsLayers&) = delete;

    bool HasGfxDevice() override { return hasDevice; }
    bool HasSRGBSupport() override { return srgb; }
    void SetGlobalAnisotropicMode(int32_t mode) override { calls.push_back("aniso " + std::to_string(mode)); }
    void SetGlobalMipReduction(int32_t levels, bool reupload) override
    {
        calls.push_back("mips " + std::to_string(levels) + (reupload ? " reupload" : ""));
    }
    void SetLODBias(float bias) override { calls.push_back("bias " + std::to_string(bias)); }
    void SetMaximumLODLevel(int32_t level) override { calls.push_back("maxlod " + std::to_string(level)); }

    bool hasDevice = true;
    bool srgb = false;
    std::vector<std::string> calls;

private:
    GraphicsDeviceQueryInterface* m_PreviousDevice;
    TextureSettingsInterface* m_PreviousTextures;
    LODGroupManagerInterface* m_PreviousLODGroups;
};
}  // namespace settingstest
