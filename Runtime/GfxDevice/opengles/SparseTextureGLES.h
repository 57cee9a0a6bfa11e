#pragma once

// Sparse textures of the OpenGL ES device: per texture ID what turns a tile
// request into GL page commitments and region uploads (size, page size, the
// number of sparse levels, the format row). The entries live in one
// process-wide table, emptied by the runtime's clean-up.
//
// Threads: the thread that owns the GL context; no lock.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/EnumTranslationGLES.h"

class GfxDeviceGLES;

struct SparseTextureInfoGLES
{
    int32_t width;
    int32_t height;
    int32_t tileWidth;
    int32_t tileHeight;
    int32_t sparseLevels;  // levels from here on form the mip tail, committed at creation
    int32_t formatRow;
};

// Creates the sparse texture (replacing any entry of the ID) and answers its
// tile size; 1 x 1 with no entry kept when GL refuses the size or the
// device has no sparse textures.
GfxTileSize NewSparseTextureGLES(GfxDeviceGLES& device, GfxTextureId texture, int width, int height,
                                 FormatIndexGLES formatRow, int mipCount);
// Commits (with data) or decommits (without) the tile's page on a sparse
// level and uploads the data clipped to the level; mip-tail levels upload
// without committing. A tile outside its level, or an ID without an entry,
// does nothing. `dataSize` must hold the clipped tile.
void LoadSparseTextureTileGLES(GfxDeviceGLES& device, GfxTextureId texture, int tileX, int tileY, int mip,
                               const void* data, size_t dataSize);
// Whether an entry was removed.
bool ForgetSparseTextureGLES(GfxTextureId texture);
// The entry of an ID, or null.
const SparseTextureInfoGLES* FindSparseTextureGLES(GfxTextureId texture);
