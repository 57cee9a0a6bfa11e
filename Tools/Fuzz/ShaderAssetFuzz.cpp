// libFuzzer target for the shader asset on the null device: the input is one
// option byte (bits 0-1 pick the reader: plain, byte-swapped, or tree-guided
// in either byte order) and the stored shader (text, compressed program blob,
// dependencies). The shader is read, parsed and built with whatever blob it
// carries; every blob entry is then asked for and checked to lie inside the
// blob, and the blob must be gone after the parse.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes the built-in shaders (text and blob) for every reader there, then
// runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"
#include "Tools/Fuzz/FuzzSupport.h"
#include "Tools/Fuzz/ShaderFuzzSupport.h"

using namespace fuzzsupport;

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what, "ShaderAssetFuzz");
}

// The stored layout (the writer's tree equals the engine's).
const TypeTree& StoredShaderTree()
{
    static TypeTree* tree = nullptr;
    if (tree == nullptr)
    {
        tree = new TypeTree();
        WriteShaderAsset(ShaderAssetDesc(), tree);
    }
    return *tree;
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    for (const BuiltinShaderInfo& info : GetBuiltinShaders())
    {
        ShaderAssetDesc desc;
        if (!MakeBuiltinShader(info.shaderName, desc))
            continue;
        TypeTree tree;
        const std::vector<uint8_t> little = WriteShaderAsset(desc, &tree);
        std::string base = info.shaderName;
        for (char& c : base)
            c = (c == '/' || c == ' ') ? '_' : c;
        for (int reader = 0; reader < kReaderCount; ++reader)
        {
            std::vector<uint8_t> bytes = little;
            if (ReaderIsBigEndian((Reader)reader) && !SerializedFileBuilder::SwapObjectData(tree, bytes))
                continue;
            bytes.insert(bytes.begin(), (uint8_t)reader);
            written += WriteSeedFile(std::string(folder) + "/" + base + "-" + std::to_string(reader), bytes) ? 1 : 0;
        }
    }
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
        StoredShaderTree();
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ResetShaderRegistriesWhenFull();
    Shader* shader = QUARN_NEW(Shader, kMemShader)(kMemShader, ObjectCreationMode::CreateDefault);
    ReadObject(*shader, StoredShaderTree(), data + 1, size - 1, ReaderFromBits(data[0]));
    shader->PostReadData();

    const dynamic_array<uint8_t>& blob = shader->GetSubProgramBlob();
    Check(blob.size() <= Shader::kMaxSubProgramBlobSize, "a blob above the ceiling");
    for (int32_t index = -1; index < 64; ++index)
    {
        const uint8_t* entry = nullptr;
        uint32_t entrySize = 0;
        if (shader->GetSubProgramBlobEntry(index, entry, entrySize))
            Check(entry >= blob.data() && entry + entrySize <= blob.data() + blob.size(), "an entry outside the blob");
        else
            Check(entry == nullptr && entrySize == 0, "a missing entry with data");
    }

    shader->AwakeFromLoad(0);
    Check(shader->GetSubProgramBlob().empty(), "the blob outlived the parse");
    Check(!shader->IsSupported() || shader->GetRuntimeShader()->GetSubShaderCount() > 0,
          "a supported shader without subshaders");
    int passIndex = 0;
    for (int i = 0; shader->GetRuntimeShader() != nullptr && i < shader->GetRuntimeShader()->GetSubShaderCount(); ++i)
        shader->GetShadowCasterPass(i, passIndex);
    shader->IsBatchingDisabled(1.0f);
    shader->MainThreadCleanup();
    QUARN_DELETE(shader, kMemShader);
    SetCurrentShaderName("");
    return 0;
}
