// Native bodies of the internal calls of QuarnEngine.Resources (static) and
// QuarnEngine.TextAsset (target required).
//
//   Resources:
//     Load (path, type)             a null type raises NullReferenceException
//                                   "(null)"; the path with '\' read as '/'
//                                   and ASCII capitals lower-cased; the
//                                   resource catalogue's entries of that path
//                                   in their stored order, each live or
//                                   loadable one after its dependencies
//                                   (scripts first, then all, depth first):
//                                   the first whose wrapper is of the type, or,
//                                   for a game object, its first component of
//                                   the type (inactive included); null when
//                                   none or there is no catalogue, without a
//                                   message
//     GetBuiltinResource (type, path)
//                                   a null type raises NullReferenceException
//                                   "(null)", an empty path ArgumentException
//                                   "Invalid path"; the built-in resource of
//                                   the type's engine class and that name when
//                                   its wrapper is of the type, else null
//     UnloadAsset (asset)           nothing for null or a destroyed object; an
//                                   object not loaded from a file logs
//                                   "UnloadAsset can only be used on assets;",
//                                   a game object, component or asset bundle
//                                   "UnloadAsset may only be used on individual
//                                   assets and can not be used on GameObject's
//                                   / Components or AssetBundles" (both errors
//                                   with its instance ID); any other asset is
//                                   unloaded at once and can be loaded again
//     UnloadUnusedAssets ()         queues the collection of unused assets on
//                                   the loading queue; a new AsyncOperation
//                                   holding the operation
//
//   TextAsset:
//     get_text                      the contents up to the first zero byte,
//                                   read as UTF-8 (malformed sequences become
//                                   U+FFFD)
//     get_bytes                     a new byte array of every byte
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"

ManagedObject* ResourcesLoad(ManagedString* path, ManagedObject* type);
ManagedObject* ResourcesGetBuiltinResource(ManagedObject* type, ManagedString* path);
void ResourcesUnloadAsset(ManagedObject* asset);
ManagedObject* ResourcesUnloadUnusedAssets();

ManagedString* TextAssetGetText(ManagedObject* self);
ManagedArray* TextAssetGetBytes(ManagedObject* self);
