#include "Runtime/Mono/ManagedAssemblyImages.h"

#include <atomic>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"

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
