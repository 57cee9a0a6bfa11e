// Textures, renderbuffers and samplers of GLInterfaceGLES: GL texture
// objects of every dimension with the allocation path the device needs
// (immutable storage, compressed images, plain images), whole-level and
// region uploads, image copies, sampling state on textures and sampler
// objects, sparse storage and renderbuffers. Every operation that binds a
// texture binds it at the active unit through the state cache and binds the
// previous texture there again, so the cache stays true.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <algorithm>

namespace
{
// Binds a texture at the active unit for the length of one operation.
class ScopedTextureBindingGLES
{
public:
    // The active unit can be negative before the first reset, so it is clamped to a valid index
    // before the old binding is read. The initialisers run in the order the members are declared,
    // so m_Unit must stay declared ahead of the two members that use it, and all three are read
    // before the new texture replaces the binding.
    ScopedTextureBindingGLES(GLInterfaceGLES& gl, GLuint texture, int dimension)
        : m_GL(gl)
        , m_Unit(std::clamp(gl.GetActiveTextureUnit(), 0, static_cast<int>(GLInterfaceGLES::kMaxTextureUnits) - 1))
        , m_Previous(gl.GetBoundTexture(m_Unit))
        , m_PreviousDimension(ValidDimension(gl.GetBoundTextureDimension(m_Unit)))
    {
        gl.BindTexture(texture, dimension);
    }
    // Restores at whatever unit is active now, so code inside the scope must not change the active
    // unit.
    ~ScopedTextureBindingGLES() { m_GL.BindTexture(m_Previous, m_PreviousDimension); }
    // A copy would restore the old binding a second time, possibly after something else was bound.
    ScopedTextureBindingGLES(const ScopedTextureBindingGLES&) = delete;
    ScopedTextureBindingGLES& operator=(const ScopedTextureBindingGLES&) = delete;

private:
    // Before the first state reset a unit records no dimension; its texture
    // is 0 then, bound back as 2D.
    static int ValidDimension(int dimension)
    {
        // Relies on the dimension constants from 2D to 2D array being consecutive.
        return dimension >= kGLTexDim2D && dimension <= kGLTexDim2DArray ? dimension : kGLTexDim2D;
    }

    GLInterfaceGLES& m_GL;
    int m_Unit;
    GLuint m_Previous;
    int m_PreviousDimension;
};

// Dimensions whose images have layers: 3D and 2D arrays.
bool HasLayers(int dimension)
{
    // Cube maps are not included: their faces go through the 2D calls.
    return dimension == kGLTexDim3D || dimension == kGLTexDim2DArray;
}

// The number of levels of an m x m texture: floor(log2 m) + 1.
int MipCountOfSquare(int size)
{
    // For 16 the loop passes 8, 4, 2, 1 and returns 5. A size of 1 or less returns 1.
    int count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

// Typed as GLenum because face indices are added to GL_TEXTURE_CUBE_MAP_POSITIVE_X, whose six face
// targets have consecutive values.
const GLenum kCubeFaces = 6;
}

// Yields just a name. GL gives the texture its type when it is first bound to a target, which
// CreateTexture does.
GLuint GLInterfaceGLES::GenTexture()
{
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    return texture;
}

// Works out how many levels stay at or above the smallest size the format can use. It looks at the
// level count alone and so takes the chain to run down to 1 x 1.
int GLInterfaceGLES::UsableMipCount(FormatIndexGLES format, int dimension, int mipCount) const
{
    // With one level or none there is nothing to cut, and the count is returned unchanged.
    if (mipCount < 2)
        return mipCount;
    int minimumSize;
    switch (format)
    {
        case 40: case 41: case 44: case 45:  // 2-bit PVRTC
            minimumSize = 16;
            break;
        case 42: case 43: case 46: case 47:  // 4-bit PVRTC
            // The smaller minimum holds for 2D textures alone; the other dimensions use 16, as the
            // 2-bit formats do.
            minimumSize = dimension == kGLTexDim2D ? 8 : 16;
            break;
        default:
            // A minimum of 1 has one level, so the formula below then keeps the full count.
            minimumSize = (m_Translation->GetFormatDesc(format).flags & kGLFormatETCBlock) != 0 ? 4 : 1;
            break;
    }
    const int levelsOfMinimum = MipCountOfSquare(minimumSize);
    // A 256 x 256 ETC texture has 9 levels and a minimum of 4, which is 3 levels: 9 + 1 - 3 = 7
    // are usable, the last being 256 >> 6 = 4 wide. When the minimum has more levels than the
    // texture, as with 2 levels against the 4 of size 8, level 0 alone is kept.
    return levelsOfMinimum > mipCount ? 1 : mipCount + 1 - levelsOfMinimum;
}

// Allocates the texture without contents and returns the usable level count, which can be lower
// than the one requested. Callers should upload and sample by the returned number.
int GLInterfaceGLES::CreateTexture(GLuint texture, int dimension, FormatIndexGLES format, int mipCount, int width,
                                   int height, int depth)
{
    const GfxDeviceCaps& caps = *m_Caps;
    const GraphicsCapsGLES& gles = caps.gles;
    const GLenum target = m_Translation->GetTextureTarget(dimension);
    const FormatDescGLES& desc = m_Translation->GetFormatDesc(format);
    const int usable = UsableMipCount(format, dimension, mipCount);
    // Where a maximum level can be set every requested level is allocated
    // and the level range hides the unusable ones.
    const int allocated = gles.hasTextureMaxLevel ? mipCount : usable;

    // Lives until the function ends, so each of the returns below also puts the previous texture
    // back.
    ScopedTextureBindingGLES binding(*this, texture, dimension);
    if (gles.hasTextureStorage)
    {
        // Immutable storage cannot be allocated a second time, so a texture that already has it is
        // left as it is. The variable starts at 0 so that a query that writes nothing counts as
        // not immutable.
        GLint immutable = 0;
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable == 1)
            return usable;
    }

    // GL's default minifying filter needs mipmaps and would leave a single-level texture
    // incomplete, so a filter that fits the level count is set from the start.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (gles.isNotES2)
        gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    if (caps.hasMipMaxLevel)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, usable - 1);

    // One call allocates the levels for good, and for a cube map it covers all six faces. Contents
    // can then arrive through sub-image calls alone, which is why the upload functions test the
    // same format flag.
    if ((desc.flags & kGLFormatImmutable) != 0)
    {
        if (HasLayers(dimension))
            gl.glTexStorage3D(target, allocated, desc.internalFormat, width, height, depth);
        else
            gl.glTexStorage2D(target, allocated, desc.internalFormat, width, height);
        return usable;
    }

    if ((desc.flags & kGLFormatCompressed) != 0)
    {
        // There is no compressed 3D image call in the table: 3D and array
        // textures of compressed formats only exist with texture storage.
        if (dimension == kGLTexDim2D)
            gl.glCompressedTexImage2D(target, 0, desc.internalFormat, width, height, 0, 0, nullptr);
        else if (dimension == kGLTexDimCube)
        {
            for (GLenum face = 0; face < kCubeFaces; ++face)
                gl.glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, desc.internalFormat, width, height,
                                          0, 0, nullptr);
        }
    }
    else
    {
        // OpenGL ES 2.0 takes the unsized external format as internal format.
        const GLint internal = static_cast<GLint>(GetContextLevel() == 1 ? desc.externalFormat : desc.internalFormat);
        // The image calls in this branch define level 0 alone, with null data, so its contents are
        // undefined until an upload.
        if (dimension == kGLTexDim2D)
            gl.glTexImage2D(target, 0, internal, width, height, 0, desc.externalFormat, desc.type, nullptr);
        else if (dimension == kGLTexDimCube)
        {
            for (GLenum face = 0; face < kCubeFaces; ++face)
                gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, width, height, 0,
                                desc.externalFormat, desc.type, nullptr);
        }
        else if (HasLayers(dimension))
            gl.glTexImage3D(target, 0, internal, width, height, depth, 0, desc.externalFormat, desc.type, nullptr);
    }
    // For plain images this brings the lower levels into existence; their contents are meaningless
    // until they are uploaded or generated again.
    if (mipCount >= 2)
        gl.glGenerateMipmap(target);
    return usable;
}

// The caller receives the name and releases it with DeleteTexture. outMipCount may be null when
// the usable count is of no interest.
GLuint GLInterfaceGLES::GenAndCreateTexture(int dimension, FormatIndexGLES format, int mipCount, int width, int height,
                                            int depth, int* outMipCount)
{
    const GLuint texture = GenTexture();
    const int usable = CreateTexture(texture, dimension, format, mipCount, width, height, depth);
    if (outMipCount != nullptr)
        *outMipCount = usable;
    return texture;
}

// faceOrSlice is the face for a cube map and the first layer for a 2D array; the other dimensions
// ignore it. Face 2, for example, selects GL_TEXTURE_CUBE_MAP_POSITIVE_X + 2, the positive Y face.
void GLInterfaceGLES::UploadTextureLevel(GLuint texture, int dimension, int faceOrSlice, FormatIndexGLES format,
                                         int level, int width, int height, int depth, int imageSize, const void* data)
{
    const FormatDescGLES& desc = m_Translation->GetFormatDesc(format);
    const GLenum target = dimension == kGLTexDimCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + faceOrSlice
                                                     : m_Translation->GetTextureTarget(dimension);
    // Must come from the same format the texture was created with: immutable levels accept
    // sub-image calls and reject being defined anew.
    const bool storage = (desc.flags & kGLFormatImmutable) != 0;
    ScopedTextureBindingGLES binding(*this, texture, dimension);

    if ((desc.flags & kGLFormatCompressed) != 0)
    {
        if (!storage)
            gl.glCompressedTexImage2D(target, level, desc.internalFormat, width, height, 0, imageSize, data);
        if (dimension == kGLTexDim2DArray)
            gl.glCompressedTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, depth, desc.internalFormat,
                                         imageSize, data);
        else if (storage)
            gl.glCompressedTexSubImage2D(target, level, 0, 0, width, height, desc.internalFormat, imageSize, data);
        return;
    }

    // An array level is filled layer by layer, and defining the image again would discard the
    // layers already uploaded. So even without immutable storage the level has to exist before
    // this call.
    if (dimension == kGLTexDim2DArray)
    {
        gl.glTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, depth, desc.externalFormat, desc.type, data);
        return;
    }
    if (storage)
    {
        if (dimension == kGLTexDim3D)
            gl.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.externalFormat, desc.type, data);
        else
            gl.glTexSubImage2D(target, level, 0, 0, width, height, desc.externalFormat, desc.type, data);
        return;
    }
    // Chosen as in CreateTexture, because levels with differing internal formats would leave the
    // texture incomplete.
    const GLint internal = static_cast<GLint>(GetContextLevel() == 1 ? desc.externalFormat : desc.internalFormat);
    // Defines the level anew, so it needs no earlier allocation. Cube faces take the 2D call, with
    // the face target selected above.
    if (dimension == kGLTexDim3D)
        gl.glTexImage3D(target, level, internal, width, height, depth, 0, desc.externalFormat, desc.type, data);
    else
        gl.glTexImage2D(target, level, internal, width, height, 0, desc.externalFormat, desc.type, data);
}

// Overwrites part of a level that must already exist. z and depth count for uncompressed 3D
// textures alone, and imageSize for compressed formats alone.
void GLInterfaceGLES::UploadTextureRegion(GLuint texture, int dimension, FormatIndexGLES format, int level, int x,
                                          int y, int z, int width, int height, int depth, int imageSize,
                                          const void* data)
{
    const FormatDescGLES& desc = m_Translation->GetFormatDesc(format);
    const GLenum target = m_Translation->GetTextureTarget(dimension);
    ScopedTextureBindingGLES binding(*this, texture, dimension);
    if ((desc.flags & kGLFormatCompressed) != 0)
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, desc.internalFormat, imageSize, data);
    else if (dimension == kGLTexDim3D)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, desc.externalFormat, desc.type, data);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, desc.externalFormat, desc.type, data);
}

// Copies by texture name, so no binding changes and the state cache is not involved.
void GLInterfaceGLES::CopyTextureRegion(GLuint source, int sourceDimension, int sourceElement, int sourceLevel,
                                        int sourceX, int sourceY, int sourceZ, GLuint destination,
                                        int destinationDimension, int destinationElement, int destinationLevel,
                                        int destinationX, int destinationY, int destinationZ, int elementCount,
                                        int mipCount, int width, int height, int depth)
{
    // Without image copies the function returns having copied nothing and reports no failure, so
    // callers need to check the capability themselves.
    if (!m_Caps->gles.hasCopyImage)
        return;
    const GLenum sourceTarget = m_Translation->GetTextureTarget(sourceDimension);
    const GLenum destinationTarget = m_Translation->GetTextureTarget(destinationDimension);
    // In a 3D texture the copy starts at the z offset, and in the others at the element index. GL
    // takes both through the same layer argument.
    const int firstSourceLayer = sourceDimension == kGLTexDim3D ? sourceZ : sourceElement;
    const int firstDestinationLayer = destinationDimension == kGLTexDim3D ? destinationZ : destinationElement;
    for (int element = 0; element < elementCount; ++element)
    {
        for (int mip = 0; mip < mipCount; ++mip)
        {
            // Depth shrinks with the level for 3D textures, so 8 becomes 2 at level 2, while for
            // other dimensions it is a layer count and stays the same. The lower bound of 1
            // matters for uneven sizes: a 64 x 16 copy at level 5 is 2 x 1, not 2 x 0.
            const int mipDepth = destinationDimension == kGLTexDim3D ? std::max(1, depth >> mip) : depth;
            gl.glCopyImageSubData(source, sourceTarget, sourceLevel + mip, sourceX, sourceY, firstSourceLayer + element,
                                  destination, destinationTarget, destinationLevel + mip, destinationX, destinationY,
                                  firstDestinationLayer + element, std::max(1, width >> mip),
                                  std::max(1, height >> mip), mipDepth);
        }
    }
}

// Lower levels are computed from the base level, so that one must be uploaded before this is
// called.
void GLInterfaceGLES::GenerateMipmaps(GLuint texture, int dimension)
{
    ScopedTextureBindingGLES binding(*this, texture, dimension);
    gl.glGenerateMipmap(m_Translation->GetTextureTarget(dimension));
}

// Clears the texture out of the cached units before deleting it. GL may reuse the name, and a unit
// still recording it would make a later bind of the new texture look redundant.
void GLInterfaceGLES::DeleteTexture(GLuint& texture)
{
    if (!IsValidGLName(texture))
        return;
    // Remembered because binding at a unit makes that unit the active one; it is selected again
    // after the loop.
    const int active = m_ActiveTextureUnit;
    // Keeps the loop inside m_TextureUnits when the capabilities report more units than the cache
    // stores.
    const int units = std::clamp(m_Caps->maxTextureImageUnits, 0, static_cast<int>(kMaxTextureUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        if (m_TextureUnits[unit].texture == texture)
            BindTextureAtUnit(unit, 0, m_TextureUnits[unit].dimension);
    }
    // ActiveTexture issues its call whenever the cache is not valid.
    if (active >= 0)
        ActiveTexture(active);
    gl.glDeleteTextures(1, &texture);
    texture = kInvalidGLName;
}

// Sets parameters on whatever texture is bound to this dimension's target at the active unit; it
// binds nothing itself, so the caller must have done so.
void GLInterfaceGLES::ApplyTextureSampling(int dimension, int filter, int wrap, int anisotropy, bool hasMipmaps,
                                           int compareMode, float mipBias, int sRGBDecode)
{
    const GfxDeviceCaps& caps = *m_Caps;
    const GLenum target = m_Translation->GetTextureTarget(dimension);
    const GLint wrapMode = static_cast<GLint>(EnumTranslationGLES::GetWrapMode(wrap));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (caps.has3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(EnumTranslationGLES::GetMagFilter(filter)));
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                       static_cast<GLint>(EnumTranslationGLES::GetMinFilter(filter, hasMipmaps)));
    // The request is limited to what the device supports: 16 on a device with a maximum of 8 sets
    // 8. A value of 0 or less leaves the texture's current setting alone.
    if (anisotropy > 0 && caps.hasAnisotropicFiltering)
        gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           static_cast<GLfloat>(std::min(anisotropy, caps.maxAnisotropy)));
    // OpenGL ES has no texture parameter for this bias, so below level 5 mipBias has no effect.
    if (GetContextLevel() >= 5)
        gl.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
    if (caps.hasShadowSamplers)
    {
        // 0 switches depth comparison on and 1 switches it off. Other values leave the mode as it
        // was.
        if (compareMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (compareMode == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    // Values other than 0 and 1 leave the decode setting untouched.
    if (caps.gles.hasSRGBDecode && (sRGBDecode == 0 || sRGBDecode == 1))
        gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT,
                           static_cast<GLint>(EnumTranslationGLES::GetSRGBDecode(sRGBDecode)));
}

// Acts on the bound texture, like the sampling function above. The channels are set one at a time
// because OpenGL ES lacks the combined RGBA swizzle parameter.
void GLInterfaceGLES::ApplyTextureSwizzle(int dimension, int swizzleRow)
{
    const GLenum target = m_Translation->GetTextureTarget(dimension);
    const GLenum* sources = EnumTranslationGLES::GetSwizzle(swizzleRow);
    const GLenum names[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    for (int i = 0; i < 4; ++i)
        gl.glTexParameteri(target, names[i], static_cast<GLint>(sources[i]));
}

// Sampler parameters are set by name, so nothing has to be bound. The caller owns the returned
// name and releases it with DeleteSampler.
GLuint GLInterfaceGLES::CreateSampler(int filter, int wrap, int anisotropy)
{
    const GfxDeviceCaps& caps = *m_Caps;
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    const GLint wrapMode = static_cast<GLint>(EnumTranslationGLES::GetWrapMode(wrap));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapMode);
    if (caps.has3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapMode);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(EnumTranslationGLES::GetMagFilter(filter)));
    // Passing false asks for the minifying filter without mipmaps, so a texture read through this
    // sampler uses its base level.
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                           static_cast<GLint>(EnumTranslationGLES::GetMinFilter(filter, false)));
    if (anisotropy > 0 && caps.hasAnisotropicFiltering)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisotropy));
    return sampler;
}

void GLInterfaceGLES::DeleteSampler(GLuint& sampler)
{
    if (!IsValidGLName(sampler))
        return;
    // GL unbinds a deleted sampler from every unit; the cache follows, so a
    // later sampler that gets the same name is bound again.
    for (TextureUnitGLES& unit : m_TextureUnits)
    {
        if (unit.sampler == sampler)
            unit.sampler = 0;
    }
    gl.glDeleteSamplers(1, &sampler);
    sampler = kInvalidGLName;
}

// Expects a new texture, not yet allocated, to be bound at the active unit for this dimension. On
// success the address space is reserved, but apart from the mip tail no page has memory until
// CommitSparsePage supplies it.
bool GLInterfaceGLES::CreateSparseTexture(int dimension, FormatIndexGLES format, int mipCount, int width, int height,
                                          int& outTileWidth, int& outTileHeight, int& outSparseLevels)
{
    const GLenum target = m_Translation->GetTextureTarget(dimension);
    const FormatDescGLES& desc = m_Translation->GetFormatDesc(format);
    GLint tileWidth = 0;
    GLint tileHeight = 0;
    gl.glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &tileWidth);
    gl.glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &tileHeight);
    // Written before the size check, so the caller learns the tile size even when creation fails;
    // the level count is then 0.
    outTileWidth = tileWidth;
    outTileHeight = tileHeight;
    outSparseLevels = 0;

    // A page size of 0xFFFFFFFF accepts any size.
    auto sideFails = [](GLint tile, int side) {
        // A page size of 0 means the query gave no answer, and any side other than 0 is refused,
        // which also avoids dividing by zero. With a page of 128, a side of 512 passes, while 500
        // leaves 116 and fails.
        const uint32_t page = static_cast<uint32_t>(tile);
        if (page == 0)
            return side != 0;
        return page != 0xFFFFFFFFu && static_cast<uint32_t>(side) % page != 0;
    };
    if (sideFails(tileWidth, width) || sideFails(tileHeight, height))
    {
        LogFormat(kLogModeError, 0,
                  "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                  "trying to create texture of size %ix%i",
                  tileWidth, tileHeight, width, height);
        return false;
    }

    // Has to precede the allocation, because the sparse setting cannot change once storage is
    // immutable.
    gl.glTexParameteri(target, GL_TEXTURE_SPARSE_ARB, GL_TRUE);
    gl.glTexStorage2D(target, mipCount, desc.internalFormat, width, height);
    GLint sparseLevels = 0;
    gl.glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_ARB, &sparseLevels);
    outSparseLevels = sparseLevels;
    // If, say, 3 of 10 levels of a 512 x 512 texture are sparse, the tail begins at level 3 and is
    // committed with a 64 x 64 region.
    if (sparseLevels < mipCount)
    {
        // The mip tail cannot be committed page by page: commit it now.
        const int shift = std::clamp(static_cast<int>(sparseLevels), 0, 31);
        gl.glTexPageCommitment(target, sparseLevels, 0, 0, 0, std::max(1, width >> shift), std::max(1, height >> shift),
                               1, GL_TRUE);
    }
    return true;
}

// The sparse texture must be bound at the active unit. Offsets and sizes have to be multiples of
// the page size, except where the region ends at the level's edge. Releasing a page loses its
// contents.
void GLInterfaceGLES::CommitSparsePage(int dimension, int level, int x, int y, int z, int width, int height, int depth,
                                       bool commit)
{
    gl.glTexPageCommitment(m_Translation->GetTextureTarget(dimension), level, x, y, z, width, height, depth,
                           commit ? GL_TRUE : GL_FALSE);
}

// The renderbuffer binding is set directly in GL and left at 0 afterwards, so no caller may count
// on one staying bound across this call.
GLuint GLInterfaceGLES::CreateRenderbuffer(int samples, FormatIndexGLES format, int width, int height)
{
    const GLenum internal = m_Translation->GetFormatDesc(format).internalFormat;
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // One sample, or a device without multisampled targets, gets ordinary storage, so the result
    // can have fewer samples than requested.
    if (samples > 1 && m_Caps->hasMultisampleRenderTargets)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

void GLInterfaceGLES::DeleteRenderbuffer(GLuint& renderbuffer)
{
    if (!IsValidGLName(renderbuffer))
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    // Marks the caller's variable so that a second delete stops at the check above.
    renderbuffer = kInvalidGLName;
}
