// libFuzzer target for the sprite reader: the input is a stored sprite after
// one option byte that picks the reader (plain, byte-swapped, or tree-guided
// in either byte order). Whatever was read must be either a sprite that
// failed its checks (and then hands out no geometry) or one whose indices
// lie below its vertex count in whole triangles; the target then writes its
// vertices for every vertex format as the renderer does, traces its mesh's
// boundary and its bounds, writes it, reads the written bytes back and
// checks that they give the same bytes again.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes a quad sprite and a polygon sprite for every little-endian reader
// there, then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteShape.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
Sprite* CreateSprite()
{
    return CreateObjectOfClass<Sprite>(CLASS_Sprite);
}

const TypeTree& StoredTree()
{
    static TypeTree* tree = NewObjectTypeTree<Sprite>(CLASS_Sprite);
    return *tree;
}

void CheckSprite(Sprite& sprite)
{
    SharedSpriteRenderData* data = sprite.RetainDrawableData();
    if (data == nullptr)
        return;
    if (!sprite.IsValid())
        Fail("an invalid sprite handed out geometry");
    const size_t vertexCount = data->vertices.size();
    if (data->indices.size() % 3 != 0)
        Fail("a drawable sprite has a partial triangle");
    for (uint16_t index : data->indices)
        if (index >= vertexCount)
            Fail("an index refers past the last vertex");

    // Every vertex format, as the renderer writes them.
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const uint8_t colour[4] = {255, 128, 0, 255};
    std::vector<uint8_t> vertices(vertexCount * 52 + 1);
    std::vector<uint16_t> indices(data->indices.size() + 1);
    for (int format = 0; format < static_cast<int>(Quarn::kSpriteFormatCount); ++format)
        Quarn::WriteSpriteVertices(Quarn::GetSpriteFormatChannelMask(format), matrix, *data, colour, vertices.data(),
                                   indices.data(), 7);
    dynamic_array<Vector2f> path(kMemTempAlloc);
    Quarn::BuildOutlineFromMesh(data->indices.data(), data->indices.size(), data->vertices.data(), vertexCount, path);
    data->Release();
    (void)sprite.GetBounds(Vector2f(0, 0), true, false);
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    for (int polygon = 0; polygon < 2; ++polygon)
    {
        Sprite* sprite = CreateSprite();
        SharedSpriteRenderData& shared = sprite->GetRenderData().GetSharedData();
        sprite->GetRenderData().GenerateQuad(Rectf{0, 0, 64, 32}, Vector2f(0, 0), 100.0f);
        if (polygon != 0)
        {
            shared.vertices.push_back(SpriteVertex{Vector3f(0.5f, 0.5f, 0), Vector2f(0, 0)});
            const uint16_t more[3] = {1, 4, 3};
            for (uint16_t index : more)
                shared.indices.push_back(index);
        }
        // Little-endian readers only: the writer has no big-endian form.
        written += WriteReaderSeeds(folder, "polygon" + std::to_string(polygon), WriteObject(*sprite));
        DeleteObject(sprite);
    }
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        RegisterClasses({&Sprite::RegisterClass});
        (void)StoredTree();
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Reader reader = ReaderFromBits(data[0]);
    Sprite* sprite = CreateSprite();
    ReadObject(*sprite, StoredTree(), data + 1, size - 1, reader);
    sprite->Validate();
    CheckSprite(*sprite);

    // A written sprite reads back to the same bytes.
    const std::vector<uint8_t> written = WriteObject(*sprite);
    Sprite* again = CreateSprite();
    ReadObject(*again, StoredTree(), written.data(), written.size(), kReaderBinary);
    CheckSprite(*again);
    if (WriteObject(*again) != written)
        Fail("a written sprite did not read back as itself");
    DeleteObject(again);
    DeleteObject(sprite);
    return 0;
}
