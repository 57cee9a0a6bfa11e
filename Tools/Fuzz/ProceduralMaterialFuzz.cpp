// libFuzzer target for the procedural material and procedural texture
// readers: the input is the stored object after one option byte (bits 0-1
// the reader: plain, byte-swapped, or tree-guided in either byte order; bit
// 2 the class: ProceduralMaterial or ProceduralTexture). What was read must
// keep its promises: every input dirty and no permanent hint, the flags
// without the legacy and stale-cache bits, baked data exactly the size its
// parameters give (or none); the object then writes, reads back to the same
// bytes, and a texture extracts its pixels and uploads on the null device.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes a material with inputs of every kind and a texture with baked data
// for every reader there, then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Substance/ProceduralTexture.h"
#include "Runtime/Textures/Substance/SubstanceArchive.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
TypeTree* gMaterialTree = nullptr;
TypeTree* gTextureTree = nullptr;

void CheckMaterial(const ProceduralMaterial& material)
{
    const ProceduralMaterialData& data = material.GetData();
    if ((data.m_Flags & 0x20001u) != 0 || (data.m_Flags & kProceduralRegenerateAll) == 0)
        Fail("the flags kept what reading replaces");
    for (const SubstanceInput& input : data.m_Inputs)
    {
        if ((input.flags & kInputDirty) == 0 || (input.flags & kInputAlwaysHint) != 0)
            Fail("an input read is not dirty, or a permanent hint");
    }
    if (data.m_PrototypeName.empty() && material.GetName()[0] != 0)
        Fail("an empty prototype name was kept");
}

void CheckTexture(const ProceduralTexture& texture)
{
    const std::vector<uint8_t>& baked = texture.GetBakedData();
    const TextureParameters& p = texture.GetBakedParameters();
    if (baked.empty())
        return;
    const int expected = CalculateMipMapsSize(p.width, p.height, static_cast<TextureFormat>(p.textureFormat), p.mipLevels);
    if (expected <= 0 || static_cast<size_t>(expected) != baked.size())
        Fail("baked data that does not match its parameters was kept");
    if (static_cast<uint32_t>(texture.GetOutputInfo().format) > 3)
        Fail("an output format code above 3 was kept");
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    ProceduralMaterial* material = CreateObjectOfClass<ProceduralMaterial>(kClassIDProceduralMaterial);
    material->SetName("Seed");
    for (int32_t type : {0, 3, 4, 5, 7, 10})
    {
        SubstanceInput input;
        input.name = "input" + std::to_string(type);
        input.internalType = type;
        input.componentLabels = {"x", "y"};
        input.enumValues = {{1, "One"}, {2, "Two"}};
        input.alteredTexturesUID = {1, 2, 3};
        material->GetData().m_Inputs.push_back(input);
    }
    material->GetTextures().push_back(PPtr<ProceduralTexture>::FromInstanceID(3));
    written += WriteReaderSeeds(folder, "material", WriteObject(*material));
    DeleteObject(material);

    ProceduralTexture* texture = CreateObjectOfClass<ProceduralTexture>(kClassIDProceduralTexture);
    std::vector<uint8_t> pixels(static_cast<size_t>(CalculateMipMapsSize(8, 8, kTexFormatRGBA32, 4)), 0x5A);
    texture->SetBakedData(pixels.data(), pixels.size(), TextureParameters{8, 8, 4, kTexFormatRGBA32});
    texture->GetOutputInfo().format = 1;
    written += WriteReaderSeeds(folder, "texture", WriteObject(*texture), nullptr, 4);
    DeleteObject(texture);
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        RegisterClasses({&Texture::RegisterClass, &Texture2D::RegisterClass, &Material::RegisterClass,
                         &ProceduralTexture::RegisterClass, &ProceduralMaterial::RegisterClass,
                         &SubstanceArchive::RegisterClass});
        static NullGfxDevice* device = new NullGfxDevice();
        SetGfxDevice(device);
        gMaterialTree = NewObjectTypeTree<ProceduralMaterial>(kClassIDProceduralMaterial);
        gTextureTree = NewObjectTypeTree<ProceduralTexture>(kClassIDProceduralTexture);
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Reader reader = ReaderFromBits(data[0]);
    if ((data[0] & 4) == 0)
    {
        ProceduralMaterial* material = CreateObjectOfClass<ProceduralMaterial>(kClassIDProceduralMaterial);
        ReadObject(*material, *gMaterialTree, data + 1, size - 1, reader);
        CheckMaterial(*material);
        const std::vector<uint8_t> written = WriteObject(*material);
        ProceduralMaterial* again = CreateObjectOfClass<ProceduralMaterial>(kClassIDProceduralMaterial);
        ReadObject(*again, *gMaterialTree, written.data(), written.size(), kReaderBinary);
        CheckMaterial(*again);
        if (WriteObject(*again) != written)
            Fail("a written procedural material did not read back as itself");
        DeleteObject(again);
        DeleteObject(material);
        return 0;
    }
    ProceduralTexture* texture = CreateObjectOfClass<ProceduralTexture>(kClassIDProceduralTexture);
    ReadObject(*texture, *gTextureTree, data + 1, size - 1, reader);
    CheckTexture(*texture);
    const std::vector<uint8_t> written = WriteObject(*texture);
    ProceduralTexture* again = CreateObjectOfClass<ProceduralTexture>(kClassIDProceduralTexture);
    ReadObject(*again, *gTextureTree, written.data(), written.size(), kReaderBinary);
    CheckTexture(*again);
    if (WriteObject(*again) != written)
        Fail("a written procedural texture did not read back as itself");
    DeleteObject(again);
    ImageBuffer image(4, 4, kTexFormatRGBA32);
    texture->ExtractImage(image, 1, 0);
    texture->AwakeFromLoad(kAwakeFromLoadFromFile);
    std::vector<uint8_t> pixels(64 * 64 * 4, 7);
    SubstanceOutputRecord record;
    record.pixels = pixels.data();
    record.width = 64;
    record.height = 64;
    record.format = data[0] >> 3;
    record.mipCount = 1;
    texture->UploadGeneratedOutput(record);
    texture->UnloadFromDevice();
    DeleteObject(texture);
    return 0;
}
