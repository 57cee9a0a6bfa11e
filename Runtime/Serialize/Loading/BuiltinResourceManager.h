// BuiltinResourceCatalog: names the objects of the engine's built-in
// resource file (default shaders, the default font, primitive meshes, the
// default GUI skin). Each entry maps (name, class ID) to the instance ID of
// the object with a fixed local identifier in "Library/quarn default
// resources"; the objects load on demand through the persistent manager.
// The same name may stand for objects of several classes ("Arial.ttf" is a
// material, a font and a texture), so every lookup names the class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class Object;

struct BuiltinResourceEntry
{
    const char* name;
    int32_t classID;
    int64_t localIdentifier;
    InstanceID instanceID;
};

class BuiltinResourceCatalog
{
public:
    BuiltinResourceCatalog();

    // Registers every built-in object under the resource file's path, sorts
    // the entries and makes the catalog available. Run once during graphics
    // start-up, after the persistent manager exists.
    void Initialize();
    // 0 when there is no entry of exactly that name and class; never loads.
    InstanceID GetInstanceID(int32_t classID, const char* name) const;
    // The object, loaded when needed; null (with an error for a name the
    // catalog should have) when it is missing or not of the class.
    Object* GetResource(int32_t classID, const char* name) const;
    // Destroys every built-in object that is alive and empties the catalog.
    void UnloadAll();

    bool IsAvailable() const { return m_Available; }
    const std::string& GetResourceFilePath() const { return m_ResourceFilePath; }
    const std::vector<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }

private:
    std::vector<BuiltinResourceEntry> m_Entries;
    std::string m_ResourceFilePath;
    bool m_Available;
};

BuiltinResourceCatalog& GetBuiltinResourceCatalog();

// The typed form of GetResource.
template<class T>
T* GetBuiltinResource(const char* name)
{
    return static_cast<T*>(GetBuiltinResourceCatalog().GetResource(T::kClassID, name));
}
