// The loaded images of the build's managed assemblies, in the order of the
// scripting manager's assembly list: index 0 is the engine's API assembly,
// and an entry is null for an empty name or an assembly that did not load.
// The scripting manager sets the list when it loads its assemblies and
// clears it when it goes away; until then it is empty. The class search by
// namespace and name (MonoManager::FindClass) and the engine's own exception
// class read it.
//
// Set on the main thread while no script runs; read from any thread (the
// loading thread reads script classes), each entry between full barriers.
#pragma once

struct ManagedClass;
struct ManagedImage;

// Copies the list; count 0 (or null images) empties it.
void SetManagedAssemblyImages(ManagedImage* const* images, int count);
int GetManagedAssemblyImageCount();
// Null outside the list.
ManagedImage* GetManagedAssemblyImage(int index);
// The image's index in the list; -1 when it is not listed (null included).
int GetManagedAssemblyIndex(const ManagedImage* image);

// The class of that namespace and simple name in the core library, else in
// the first listed image that has it, skipping null entries; null when none
// has it. Nested names ("Outer/Inner") are FindManagedClass's to split.
ManagedClass* FindClassInManagedAssemblies(const char* nameSpace, const char* name);
// The core library or the listed image of that assembly name ("Game.dll"
// and "Game" name the same one; the engine's API assembly is the first
// entry); null for a null or empty name and for an assembly that is not
// loaded.
ManagedImage* FindManagedAssemblyImageByName(const char* assemblyName);
