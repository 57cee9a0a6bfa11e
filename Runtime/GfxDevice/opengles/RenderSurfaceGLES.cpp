/*
 * Keeps the texture records behind the texture IDs: the functions fetch the shared map, turn away
 * a missing map or ID 0, then look up, add, update or remove one record. Records are allocated and
 * freed here under kMemGfxDevice, while the GL textures they name are neither created nor deleted.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

TextureRecordGLES* FindTextureRecordGLES(GfxTextureId texture)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || texture == 0)
        return nullptr;
    return static_cast<TextureRecordGLES*>(map->Lookup(texture));
}

TextureRecordGLES* FindOrCreateTextureRecordGLES(GfxTextureId texture)
{
    if (TextureRecordGLES* record = FindTextureRecordGLES(texture))
        return record;
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || texture == 0)
        return nullptr;
    TextureRecordGLES* record = QUARN_NEW(TextureRecordGLES, kMemGfxDevice)();
    map->ReserveForInsert(1);
    // A refused insert leaves the new record without an owner, so it is freed here.
    if (!map->Insert(texture, record).second)
    {
        QUARN_DELETE(record, kMemGfxDevice);
        return nullptr;
    }
    return record;
}

uint32_t GetTextureNameGLES(GfxTextureId texture)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    return record != nullptr ? record->texture : 0;
}

bool RegisterTextureGLES(GfxTextureId texture, uint32_t glName, int dimension, int width, int height)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || texture == 0)
        return false;
    // An existing record is updated in place, so pointers to it stay valid, and its depth, mip
    // count and format row keep their values.
    TextureRecordGLES* record = static_cast<TextureRecordGLES*>(map->Lookup(texture));
    if (record == nullptr)
    {
        record = QUARN_NEW(TextureRecordGLES, kMemGfxDevice)();
        map->ReserveForInsert(1);
        if (!map->Insert(texture, record).second)
        {
            QUARN_DELETE(record, kMemGfxDevice);
            return false;
        }
    }
    record->texture = glName;
    record->dimension = dimension;
    record->width = width;
    record->height = height;
    return true;
}

void UnregisterTextureGLES(GfxTextureId texture)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || texture == 0)
        return;
    TextureRecordGLES* record = static_cast<TextureRecordGLES*>(map->Lookup(texture));
    if (record == nullptr)
        return;
    // The entry goes before the record is freed, so the map holds no dangling pointer.
    map->Erase(texture);
    QUARN_DELETE(record, kMemGfxDevice);
}
