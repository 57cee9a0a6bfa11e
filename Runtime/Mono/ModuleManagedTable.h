// The table of managed classes and methods an engine module calls back
// (canvas, audio, animation, text, immediate-mode GUI, web requests), each
// looked up by name in the engine's API assembly "QuarnEngine.dll":
//
//   struct AudioScriptMethods
//   {
//       static constexpr ManagedMemberName kEntries[] = {
//           {"QuarnEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged"},
//           {"QuarnEngine", "WebCamDevice", nullptr, true},
//       };
//   };
//   ManagedMethod* changed = ModuleManagedTable<AudioScriptMethods>::Method(0);
//   if (changed != nullptr) ...  // callers test an entry before invoking it
//
// The record is built on first use: a block under the scripting-manager label
// holding one pointer per entry, each filled with the logged look-ups of the
// bridge (a missing method logs "Unable to find method %s in [%s]%s.%s", a
// missing class "Unable to find type [%s]%s.%s", an optional class logs
// nothing) and left null when missing. The first build joins the bridge's
// managed-class callbacks: when the managed classes are dropped the record is
// freed, so that the next use builds it again, and when they are looked up
// again it is built anew. Main thread.
#pragma once

#include <cstddef>
#include <iterator>

struct ManagedClass;
struct ManagedMethod;

struct ManagedMemberName
{
    const char* nameSpace;
    const char* className;
    // Null: the entry is the class itself.
    const char* methodName;
    // A class looked up without logging when missing.
    bool optional = false;
};

namespace moduletable
{
// A new record for the entries (the logged look-ups above).
void** BuildRecord(const ManagedMemberName* entries, size_t count);
void FreeRecord(void** record);
// Adds the build and clear functions to the bridge's managed-class callbacks.
void JoinManagedClassCallbacks(void (*build)(), void (*clear)());
}

template<class Module>
class ModuleManagedTable
{
public:
    static constexpr size_t kCount = std::size(Module::kEntries);

    // The record, built first when there is none; never null.
    static void* const* Get()
    {
        if (s_Record == nullptr)
            Build();
        return s_Record;
    }
    static ManagedMethod* Method(size_t index) { return static_cast<ManagedMethod*>(Get()[index]); }
    static ManagedClass* Class(size_t index) { return static_cast<ManagedClass*>(Get()[index]); }
    static bool IsBuilt() { return s_Record != nullptr; }

    // A fresh record replaces the current one.
    static void Build()
    {
        void** previous = s_Record;
        s_Record = moduletable::BuildRecord(Module::kEntries, kCount);
        moduletable::FreeRecord(previous);
        if (!s_JoinedCallbacks)
        {
            s_JoinedCallbacks = true;
            moduletable::JoinManagedClassCallbacks(&Build, &Clear);
        }
    }
    // Frees the record; the next use builds it again.
    static void Clear()
    {
        moduletable::FreeRecord(s_Record);
        s_Record = nullptr;
    }

private:
    static inline void** s_Record = nullptr;
    static inline bool s_JoinedCallbacks = false;
};
