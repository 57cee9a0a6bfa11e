// AssetBundleManagerInterface: what scene loading needs from the asset-bundle
// system without depending on it. The bundle manager installs itself when it
// comes up; while no implementation is installed no bundle is loaded, and
// callers treat a null interface as "no bundles".
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class InternedString;

class AssetBundleManagerInterface
{
public:
    virtual ~AssetBundleManagerInterface() {}

    // The path of the scene data of that name in a loaded bundle; "" when none.
    virtual std::string GetScenePathFromBundles(const std::string& sceneName) = 0;

    // Rewrites the preload list from its IDs and the objects of the bundles
    // named in dependencies.
    virtual void CompletePreloadList(dynamic_array<InstanceID>& preloadList, const std::vector<InternedString>& dependencies) = 0;
};

// Installs the implementation (null removes it) and returns the previous one.
AssetBundleManagerInterface* SetAssetBundleManagerInterface(AssetBundleManagerInterface* bundleInterface);
// Null while no bundle system is installed: no bundles are loaded.
AssetBundleManagerInterface* GetAssetBundleManagerInterface();
