// Test support for shader assets written by the data builder: the stored
// bytes read into a shader as a file load does. Included by tests only.
#pragma once

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <cstdint>
#include <vector>

namespace shadertest
{
// The asset's stored bytes read into `shader` (read, PostReadData,
// AwakeFromLoad with `mode`).
inline void ReadShaderAsset(const ShaderAssetDesc& desc, Shader& shader, AwakeFromLoadMode mode)
{
    const std::vector<uint8_t> bytes = WriteShaderAsset(desc);
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    shader.Transfer_BinaryRead(transfer);
    transfer.GetCachedReader().End();
    shader.PostReadData();
    shader.AwakeFromLoad(mode);
}

// A new registered shader holding the asset, loaded as from a file. The
// caller deletes it.
inline Shader* NewShaderFromAsset(const ShaderAssetDesc& desc)
{
    Shader* shader = QUARN_NEW(Shader, kMemShader)(kMemShader, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(shader);
    ReadShaderAsset(desc, *shader, kAwakeFromLoadFromFile);
    return shader;
}
}  // namespace shadertest
