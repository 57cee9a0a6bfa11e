#include "Runtime/Mono/ManagedAssemblyImages.h"

#include <atomic>
#include <cstring>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Mono/CoreManagedClasses.h"

namespace
{
dynamic_array<ManagedImage*>& Images()
{
    static dynamic_array<ManagedImage*>* images = new dynamic_array<ManagedImage*>(kMemScriptManager);
    return *images;
}

// The list's memory goes back before the memory manager shuts down.
void FreeImageList(void*)
{
    Images().clear_dealloc();
}
[[maybe_unused]] const int s_ImageListCleanupRegistered = RegisterRuntimeInitCleanupStatic(0, nullptr, &FreeImageList, 0, nullptr);

// The length of the name without a ".dll" or ".exe" ending.
size_t StemLength(const char* name)
{
    const size_t length = std::strlen(name);
    if (length > 4 && (std::strcmp(name + length - 4, ".dll") == 0 || std::strcmp(name + length - 4, ".exe") == 0))
        return length - 4;
    return length;
}

bool SameAssemblyName(const char* a, const char* b)
{
    const size_t stem = StemLength(a);
    return stem == StemLength(b) && std::strncmp(a, b, stem) == 0;
}

ManagedImage* ReadImage(const dynamic_array<ManagedImage*>& images, int index)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    ManagedImage* image = images[index];
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return image;
}
}

void SetManagedAssemblyImages(ManagedImage* const* images, int count)
{
    dynamic_array<ManagedImage*>& list = Images();
    list.clear();
    if (images == nullptr || count <= 0)
        return;
    list.assign(images, images + count);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

int GetManagedAssemblyImageCount()
{
    return static_cast<int>(Images().size());
}

ManagedImage* GetManagedAssemblyImage(int index)
{
    const dynamic_array<ManagedImage*>& images = Images();
    if (index < 0 || static_cast<size_t>(index) >= images.size())
        return nullptr;
    return ReadImage(images, index);
}

int GetManagedAssemblyIndex(const ManagedImage* image)
{
    if (image == nullptr)
        return -1;
    const dynamic_array<ManagedImage*>& images = Images();
    for (size_t i = 0; i < images.size(); ++i)
    {
        if (ReadImage(images, static_cast<int>(i)) == image)
            return static_cast<int>(i);
    }
    return -1;
}

ManagedClass* FindClassInManagedAssemblies(const char* nameSpace, const char* name)
{
    if (ManagedClass* klass = mr::ImageFindClass(mr::CoreLibraryImage(), nameSpace, name))
        return klass;
    const dynamic_array<ManagedImage*>& images = Images();
    for (size_t i = 0; i < images.size(); ++i)
    {
        ManagedImage* image = ReadImage(images, static_cast<int>(i));
        if (image == nullptr)
            continue;
        if (ManagedClass* klass = mr::ImageFindClass(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

ManagedImage* FindManagedAssemblyImageByName(const char* assemblyName)
{
    if (assemblyName == nullptr || assemblyName[0] == '\0')
        return nullptr;
    ManagedImage* core = mr::CoreLibraryImage();
    if (core != nullptr && SameAssemblyName(mr::ImageGetName(core), assemblyName))
        return core;
    const dynamic_array<ManagedImage*>& images = Images();
    // The engine's API assembly is the list's first entry, whatever its file
    // (a test lists a stand-in of the engine's classes there).
    if (SameAssemblyName(kEngineAssemblyName, assemblyName) && !images.empty())
    {
        if (ManagedImage* engine = ReadImage(images, 0))
            return engine;
    }
    for (size_t i = 0; i < images.size(); ++i)
    {
        ManagedImage* image = ReadImage(images, static_cast<int>(i));
        if (image != nullptr && SameAssemblyName(mr::ImageGetName(image), assemblyName))
            return image;
    }
    return nullptr;
}
