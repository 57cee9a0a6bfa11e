#include "Runtime/Serialize/Loading/AssetBundleManagerInterface.h"

#include <atomic>

namespace
{
// Read by the loading thread while a scene loads, so the pointer is atomic.
std::atomic<AssetBundleManagerInterface*> s_AssetBundleManagerInterface{nullptr};
}

AssetBundleManagerInterface* SetAssetBundleManagerInterface(AssetBundleManagerInterface* bundleInterface)
{
    return s_AssetBundleManagerInterface.exchange(bundleInterface);
}

AssetBundleManagerInterface* GetAssetBundleManagerInterface()
{
    return s_AssetBundleManagerInterface.load();
}
