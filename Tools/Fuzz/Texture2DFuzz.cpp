// libFuzzer target for the Texture2D reader on the null device: the input
// is the stored object (after one option byte that picks the reader: plain,
// byte-swapped, or tree-guided in either byte order, and whether the file
// is a built-in resource file). Whatever was read must be a store whose
// storage holds its images; the target then writes the texture and checks
// that it reads back as itself, rebuilds its mips, applies its settings,
// uploads and unloads it.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes stored textures (uncompressed with and without mips, 16-bit,
// compressed, streamed and empty) for every reader there, then runs as usual.
//
// Built and run by run-texture2d-fuzz.sh.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
enum Reader
{
    kReaderBinary,
    kReaderSwapped,
    kReaderTypeTree,
    kReaderTypeTreeSwapped,
};

Texture2D* NewTexture()
{
    return QUARN_NEW(Texture2D, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
}

const TypeTree& StoredTree()
{
    static TypeTree* tree = [] {
        TypeTree* built = new TypeTree();
        Texture2D* shape = NewTexture();
        BuildObjectTypeTree(*shape, *built, kNoTransferOptions);
        DestroyUnregisteredObject(shape);
        return built;
    }();
    return *tree;
}

void Read(const uint8_t* data, size_t size, Reader reader, TransferOptions options, Texture2D& texture)
{
    MemoryCacheReader source(data, size);
    switch (reader)
    {
        case kReaderBinary:
        {
            BinaryReadTransfer transfer(options);
            transfer.GetCachedReader().Init(&source, 0, size);
            texture.Transfer_BinaryRead(transfer);
            transfer.GetCachedReader().End();
            break;
        }
        case kReaderSwapped:
        {
            SwappedBinaryReadTransfer transfer(options);
            transfer.GetCachedReader().Init(&source, 0, size);
            texture.Transfer_SwappedBinaryRead(transfer);
            transfer.GetCachedReader().End();
            break;
        }
        case kReaderTypeTree:
        case kReaderTypeTreeSwapped:
        {
            TypeTreeReadTransfer transfer(StoredTree().Root(), 0, static_cast<int32_t>(size),
                                          options | (reader == kReaderTypeTreeSwapped ? kSwapEndianess : 0));
            transfer.GetCachedReader().Init(&source, 0, size);
            texture.Transfer_TypeTreeRead(transfer);
            transfer.GetCachedReader().End();
            break;
        }
    }
}

std::vector<uint8_t> Write(Texture2D& texture)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(&sink);
    texture.Transfer_BinaryWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CheckStore(const Texture2D& texture)
{
    const SharedTextureData* store = texture.GetTextureData();
    if (store == nullptr)
        return;
    if (store->HasStorage() && store->GetStorageSize() < store->GetImagesSize())
        Fail("the storage is smaller than its images");
    if (texture.GetWidth() < 0 || texture.GetWidth() > 16384 || texture.GetHeight() < 0 || texture.GetHeight() > 16384)
        Fail("a size out of range was kept");
    for (int image = 0; image < store->GetImageCount(); ++image)
    {
        for (int level = 0; level < store->GetMipCount(); ++level)
        {
            ImageRef view;
            if (!store->GetImageRef(image, level, view))
                continue;
            const uint8_t* end = view.GetImageData() + static_cast<size_t>(view.GetRowBytes()) * view.GetHeight();
            if (view.GetImageData() < store->GetData() || end > store->GetData() + store->GetStorageSize())
                Fail("a mip level lies outside the storage");
        }
    }
}

bool SameTexture(const Texture2D& a, const Texture2D& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetMipmapCount() != b.GetMipmapCount() ||
        a.GetImageCount() != b.GetImageCount() || a.IsReadable() != b.IsReadable())
        return false;
    const SharedTextureData* sa = a.GetTextureData();
    const SharedTextureData* sb = b.GetTextureData();
    if ((sa == nullptr) != (sb == nullptr))
        return false;
    if (sa == nullptr || !sa->HasStorage() || a.GetStreamData().path.size() != 0)
        return true;
    return sb->HasStorage() && std::memcmp(sa->GetData(), sb->GetData(), sa->GetImagesSize()) == 0;
}

int Quiet(int, const char*, va_list)
{
    return 0;
}

void WriteSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        int width;
        int height;
        TextureFormat format;
        int flags;
        bool streamed;
    };
    const Seed seeds[] = {
        {"rgba32", 4, 4, kTexFormatRGBA32, 0, false},
        {"rgb565-mips", 8, 8, kTexFormatRGB565, Texture2D::kCreateMipmaps, false},
        {"dxt1-mips", 8, 8, kTexFormatDXT1, Texture2D::kCreateMipmaps, false},
        {"argbfloat", 2, 3, kTexFormatARGBFloat, 0, false},
        {"streamed", 16, 16, kTexFormatRGBA32, 0, true},
        {"empty", 0, 0, kTexFormatRGBA32, 0, false},
    };
    int written = 0;
    for (const Seed& seed : seeds)
    {
        Texture2D* texture = NewTexture();
        texture->SetName(seed.name);
        if (seed.width > 0)
            texture->InitTexture(seed.width, seed.height, seed.format, seed.flags, 1, -1, nullptr);
        if (texture->GetTextureData() != nullptr && texture->GetTextureData()->HasStorage())
        {
            SharedTextureData* store = texture->GetTextureDataForWriting();
            for (size_t i = 0; i < store->GetStorageSize(); ++i)
                store->GetData()[i] = static_cast<uint8_t>(i * 31 + 7);
        }
        if (seed.streamed)
        {
            StreamingInfo info;
            info.offset = 64;
            info.size = 1024;
            info.path = "sharedassets0.assets.resS";
            texture->SetStreamData(info);
            texture->SetIsReadable(false);
        }
        const std::vector<uint8_t> little = Write(*texture);
        std::vector<uint8_t> big = little;
        SerializedFileBuilder::SwapObjectData(StoredTree(), big);
        DestroyUnregisteredObject(texture);
        for (int reader = 0; reader < 4; ++reader)
        {
            const bool bigEndian = reader == kReaderSwapped || reader == kReaderTypeTreeSwapped;
            std::vector<uint8_t> bytes;
            bytes.push_back(static_cast<uint8_t>(reader));
            bytes.insert(bytes.end(), (bigEndian ? big : little).begin(), (bigEndian ? big : little).end());
            const std::string path = std::string(folder) + "/seed-" + seed.name + "-reader" + std::to_string(reader) + ".bin";
            FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr)
                continue;
            written += std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() ? 1 : 0;
            std::fclose(file);
        }
    }
    std::fprintf(stderr, "Wrote %d seed files to %s\n", written, folder);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Thread::SetMainThreadID();
    InitMainThreadMemory();
    ExecuteRuntimeInitializations();
    static NullGfxDevice* device = new NullGfxDevice();
    SetGfxDevice(device);
    CreateTextureIdMap();
    (void)StoredTree();
    if (const char* folder = std::getenv("QUARN_FUZZ_WRITE_SEEDS"))
        WriteSeeds(folder);
    // Refusals log; the console would slow every run down.
    SetConsolePrintHook(&Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const Reader reader = static_cast<Reader>(control & 3);
    const TransferOptions options = (control & 4) != 0 ? kSerializedFileOptionBuiltinResources : 0;

    Texture2D* texture = NewTexture();
    Read(data + 1, size - 1, reader, options, *texture);
    CheckStore(*texture);
    // A stored texture may legitimately ask for storage of up to 2 GiB (a
    // readable one without bytes); the steps below are left out for stores
    // above 16 MiB to keep runs short.
    const SharedTextureData* store = texture->GetTextureData();
    if (store != nullptr && store->GetStorageSize() > (16u << 20))
    {
        DestroyUnregisteredObject(texture);
        return 0;
    }

    // A written texture reads back as itself.
    {
        const std::vector<uint8_t> written = Write(*texture);
        Texture2D* again = NewTexture();
        Read(written.data(), written.size(), kReaderBinary, options, *again);
        if (!SameTexture(*texture, *again))
            Fail("a written texture did not read back as itself");
        DestroyUnregisteredObject(again);
    }

    texture->RebuildMipMap();
    CheckStore(*texture);
    texture->ApplySettings();
    texture->UploadTexture((control & 8) != 0);
    texture->UnloadFromGfxDevice(true);
    DestroyUnregisteredObject(texture);
    return 0;
}
