#include "ScriptingAPI/ManagedTexture.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedGameObject.h"

using namespace QuarnEngine;

namespace
{
const char* const kTextureSizeFixedMessage =
    "Setting the size of a texture is not supported: the size is fixed when the texture is created.";
// TextureFormat.RGBA32 and RenderTextureFormat.Default.
const int32_t kDefaultTextureFormat = 4;
const int32_t kDefaultRenderTextureFormat = 7;

typedef int32_t TextureSizeCall(Texture* texture);
typedef void TexelSizeCall(Texture* self, Vector2* value);
typedef void CreateTexture2DCall(Texture2D* self, int32_t width, int32_t height, int32_t format, Bool mipmap,
                                 Bool linear, void* nativeTexture);
typedef Texture2D* WhiteTextureCall();
typedef void PixelBilinearCall(Texture2D* self, float u, float v, Color* value);
typedef void SetPixelsCall(Texture2D* self, int32_t x, int32_t y, int32_t width, int32_t height,
                           ManagedArrayOf<Color>* colors, int32_t mipLevel);
typedef ManagedArrayOf<Color>* GetPixelsCall(Texture2D* self, int32_t x, int32_t y, int32_t width, int32_t height,
                                             int32_t mipLevel);
typedef void ApplyCall(Texture2D* self, Bool updateMipmaps, Bool makeNoLongerReadable);
typedef void ReadPixelsCall(Texture2D* self, Rect* source, int32_t destX, int32_t destY, Bool recalculateMipMaps);
typedef void CreateRenderTextureCall(RenderTexture* self);
typedef int32_t RenderTextureSizeCall(RenderTexture* texture);
typedef void RenderTextureSetIntCall(RenderTexture* texture, int32_t value);
typedef void RenderTextureSetBoolCall(RenderTexture* texture, Bool value);
typedef void SetActiveCall(RenderTexture* value);
typedef int32_t ColorSpaceCall();
typedef void DrawTextureCall(InternalDrawTextureArguments* arguments);
typedef void BlitCall(Texture* source, RenderTexture* dest);
typedef void BlitMaterialCall(Texture* source, RenderTexture* dest, Material* mat, int32_t pass, Bool setRT);

[[noreturn]] void RaiseTextureSizeFixed()
{
    mr::Raise(mr::ExceptionNew(mr::ClassOf<System::NotSupportedException>(), kTextureSizeFixedMessage));
}

// The size of a mip level: max(size >> (mipLevel mod 32), 1).
int32_t MipSize(int32_t size, int32_t mipLevel)
{
    const int32_t shifted = size >> (mipLevel & 31);
    return shifted > 1 ? shifted : 1;
}
}  // namespace

// --- Texture ---

int32_t Texture::get_width()
{
    if (RenderTexture* target = static_cast<RenderTexture*>(mr::IsInstance(this, mr::ClassOf<RenderTexture>())))
        return target->get_width();
    return Internal_GetWidth(this);
}

void Texture::set_width(int32_t value)
{
    RenderTexture* target = static_cast<RenderTexture*>(mr::IsInstance(this, mr::ClassOf<RenderTexture>()));
    if (target == nullptr)
        RaiseTextureSizeFixed();
    target->set_width(value);
}

int32_t Texture::get_height()
{
    if (RenderTexture* target = static_cast<RenderTexture*>(mr::IsInstance(this, mr::ClassOf<RenderTexture>())))
        return target->get_height();
    return Internal_GetHeight(this);
}

void Texture::set_height(int32_t value)
{
    RenderTexture* target = static_cast<RenderTexture*>(mr::IsInstance(this, mr::ClassOf<RenderTexture>()));
    if (target == nullptr)
        RaiseTextureSizeFixed();
    target->set_height(value);
}

Vector2 Texture::get_texelSize()
{
    return quarnapi::GetThroughAddress(this, &Texture::INTERNAL_get_texelSize);
}

int32_t Texture::Internal_GetWidth(Texture* texture)
{
    return quarnapi::InternalCall<"QuarnEngine.Texture::Internal_GetWidth(QuarnEngine.Texture)", TextureSizeCall>()(
        texture);
}

int32_t Texture::Internal_GetHeight(Texture* texture)
{
    return quarnapi::InternalCall<"QuarnEngine.Texture::Internal_GetHeight(QuarnEngine.Texture)", TextureSizeCall>()(
        texture);
}

void Texture::INTERNAL_get_texelSize(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.Texture::INTERNAL_get_texelSize(QuarnEngine.Vector2&)", TexelSizeCall>()(
        this, &value);
}

// --- Texture2D ---

void Texture2D::Construct(int32_t width, int32_t height)
{
    Construct(width, height, kDefaultTextureFormat, Bool::From(true));
}

void Texture2D::Construct(int32_t width, int32_t height, int32_t format, Bool mipmap)
{
    quarnapi::ComponentConstruct(this);
    Internal_Create(this, width, height, format, mipmap, Bool::From(false), nullptr);
}

Color Texture2D::GetPixelBilinear(float u, float v)
{
    return quarnapi::CallForResult(&Texture2D::INTERNAL_CALL_GetPixelBilinear, this, u, v);
}

void Texture2D::SetPixels(ManagedArrayOf<Color>* colors)
{
    SetPixels(colors, 0);
}

void Texture2D::SetPixels(ManagedArrayOf<Color>* colors, int32_t mipLevel)
{
    SetPixels(0, 0, MipSize(get_width(), mipLevel), MipSize(get_height(), mipLevel), colors, mipLevel);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ManagedArrayOf<Color>* colors)
{
    SetPixels(x, y, blockWidth, blockHeight, colors, 0);
}

ManagedArrayOf<Color>* Texture2D::GetPixels()
{
    return GetPixels(0);
}

ManagedArrayOf<Color>* Texture2D::GetPixels(int32_t mipLevel)
{
    return GetPixels(0, 0, MipSize(get_width(), mipLevel), MipSize(get_height(), mipLevel), mipLevel);
}

ManagedArrayOf<Color>* Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
{
    return GetPixels(x, y, blockWidth, blockHeight, 0);
}

void Texture2D::Apply()
{
    Apply(Bool::From(true), Bool::From(false));
}

void Texture2D::Apply(Bool updateMipmaps)
{
    Apply(updateMipmaps, Bool::From(false));
}

void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY)
{
    ReadPixels(source, destX, destY, Bool::From(true));
}

void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY, Bool recalculateMipMaps)
{
    INTERNAL_CALL_ReadPixels(this, source, destX, destY, recalculateMipMaps);
}

void Texture2D::Internal_Create(Texture2D* self, int32_t width, int32_t height, int32_t format, Bool mipmap,
                                Bool linear, void* nativeTexture)
{
    quarnapi::InternalCall<"QuarnEngine.Texture2D::Internal_Create(QuarnEngine.Texture2D,System.Int32,System.Int32,"
                           "QuarnEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)",
                           CreateTexture2DCall>()(self, width, height, format, mipmap, linear, nativeTexture);
}

Texture2D* Texture2D::get_whiteTexture()
{
    return quarnapi::InternalCall<"QuarnEngine.Texture2D::get_whiteTexture()", WhiteTextureCall>()();
}

void Texture2D::INTERNAL_CALL_GetPixelBilinear(Texture2D* self, float u, float v, Color& value)
{
    quarnapi::InternalCall<"QuarnEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(QuarnEngine.Texture2D,System.Single,"
                           "System.Single,QuarnEngine.Color&)",
                           PixelBilinearCall>()(self, u, v, &value);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ManagedArrayOf<Color>* colors,
                          int32_t mipLevel)
{
    quarnapi::InternalCall<"QuarnEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
                           "QuarnEngine.Color[],System.Int32)",
                           SetPixelsCall>()(this, x, y, blockWidth, blockHeight, colors, mipLevel);
}

ManagedArrayOf<Color>* Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                            int32_t mipLevel)
{
    return quarnapi::InternalCall<"QuarnEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,"
                                  "System.Int32,System.Int32)",
                                  GetPixelsCall>()(this, x, y, blockWidth, blockHeight, mipLevel);
}

void Texture2D::Apply(Bool updateMipmaps, Bool makeNoLongerReadable)
{
    quarnapi::InternalCall<"QuarnEngine.Texture2D::Apply(System.Boolean,System.Boolean)", ApplyCall>()(
        this, updateMipmaps, makeNoLongerReadable);
}

void Texture2D::INTERNAL_CALL_ReadPixels(Texture2D* self, Rect& source, int32_t destX, int32_t destY,
                                         Bool recalculateMipMaps)
{
    quarnapi::InternalCall<"QuarnEngine.Texture2D::INTERNAL_CALL_ReadPixels(QuarnEngine.Texture2D,QuarnEngine.Rect&,"
                           "System.Int32,System.Int32,System.Boolean)",
                           ReadPixelsCall>()(self, &source, destX, destY, recalculateMipMaps);
}

// --- RenderTexture ---

void RenderTexture::Construct(int32_t width, int32_t height, int32_t depth)
{
    quarnapi::ComponentConstruct(this);
    Internal_CreateRenderTexture(this);
    set_width(width);
    set_height(height);
    set_depth(depth);
    set_format(kDefaultRenderTextureFormat);
    Internal_SetSRGBReadWrite(this, Bool::From(QualitySettings::get_activeColorSpace() == 1));
}

int32_t RenderTexture::get_width()
{
    return Internal_GetWidth(this);
}

void RenderTexture::set_width(int32_t value)
{
    Internal_SetWidth(this, value);
}

int32_t RenderTexture::get_height()
{
    return Internal_GetHeight(this);
}

void RenderTexture::set_height(int32_t value)
{
    Internal_SetHeight(this, value);
}

void RenderTexture::Internal_CreateRenderTexture(RenderTexture* self)
{
    quarnapi::InternalCall<"QuarnEngine.RenderTexture::Internal_CreateRenderTexture(QuarnEngine.RenderTexture)",
                           CreateRenderTextureCall>()(self);
}

int32_t RenderTexture::Internal_GetWidth(RenderTexture* texture)
{
    return quarnapi::InternalCall<"QuarnEngine.RenderTexture::Internal_GetWidth(QuarnEngine.RenderTexture)",
                                  RenderTextureSizeCall>()(texture);
}

int32_t RenderTexture::Internal_GetHeight(RenderTexture* texture)
{
    return quarnapi::InternalCall<"QuarnEngine.RenderTexture::Internal_GetHeight(QuarnEngine.RenderTexture)",
                                  RenderTextureSizeCall>()(texture);
}

void RenderTexture::Internal_SetWidth(RenderTexture* texture, int32_t width)
{
    quarnapi::InternalCall<"QuarnEngine.RenderTexture::Internal_SetWidth(QuarnEngine.RenderTexture,System.Int32)",
                           RenderTextureSetIntCall>()(texture, width);
}

void RenderTexture::Internal_SetHeight(RenderTexture* texture, int32_t height)
{
    quarnapi::InternalCall<"QuarnEngine.RenderTexture::Internal_SetHeight(QuarnEngine.RenderTexture,System.Int32)",
                           RenderTextureSetIntCall>()(texture, height);
}

void RenderTexture::set_depth(int32_t bits)
{
    quarnapi::InternalCall<"QuarnEngine.RenderTexture::set_depth(System.Int32)", RenderTextureSetIntCall>()(this, bits);
}

void RenderTexture::set_format(int32_t format)
{
    quarnapi::InternalCall<"QuarnEngine.RenderTexture::set_format(QuarnEngine.RenderTextureFormat)",
                           RenderTextureSetIntCall>()(this, format);
}

void RenderTexture::Internal_SetSRGBReadWrite(RenderTexture* texture, Bool sRGB)
{
    quarnapi::InternalCall<"QuarnEngine.RenderTexture::Internal_SetSRGBReadWrite(QuarnEngine.RenderTexture,"
                           "System.Boolean)",
                           RenderTextureSetBoolCall>()(texture, sRGB);
}

void RenderTexture::set_active(RenderTexture* value)
{
    quarnapi::InternalCall<"QuarnEngine.RenderTexture::set_active(QuarnEngine.RenderTexture)", SetActiveCall>()(value);
}

// --- Graphics ---

void Graphics::DrawTexture(Rect screenRect, Texture* texture)
{
    DrawTexture(screenRect, texture, nullptr);
}

void Graphics::DrawTexture(Rect screenRect, Texture* texture, Material* mat)
{
    DrawTexture(screenRect, texture, Rect(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, Color::White(), mat);
}

void Graphics::DrawTexture(Rect screenRect, Texture* texture, Rect sourceRect, int32_t leftBorder, int32_t rightBorder,
                           int32_t topBorder, int32_t bottomBorder, Color color, Material* mat)
{
    InternalDrawTextureArguments arguments{screenRect, texture,      sourceRect, leftBorder, rightBorder,
                                           topBorder,  bottomBorder, Color32::FromColor(color), mat};
    DrawTexture(arguments);
}

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* mat)
{
    Blit(source, dest, mat, -1);
}

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* mat, int32_t pass)
{
    Internal_BlitMaterial(source, dest, mat, pass, Bool::From(true));
}

void Graphics::DrawTexture(InternalDrawTextureArguments& arguments)
{
    quarnapi::InternalCall<"QuarnEngine.Graphics::DrawTexture(QuarnEngine.InternalDrawTextureArguments&)",
                           DrawTextureCall>()(&arguments);
}

void Graphics::Blit(Texture* source, RenderTexture* dest)
{
    quarnapi::InternalCall<"QuarnEngine.Graphics::Blit(QuarnEngine.Texture,QuarnEngine.RenderTexture)", BlitCall>()(
        source, dest);
}

void Graphics::Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* mat, int32_t pass, Bool setRT)
{
    quarnapi::InternalCall<"QuarnEngine.Graphics::Internal_BlitMaterial(QuarnEngine.Texture,QuarnEngine.RenderTexture,"
                           "QuarnEngine.Material,System.Int32,System.Boolean)",
                           BlitMaterialCall>()(source, dest, mat, pass, setRT);
}

// --- QualitySettings ---

int32_t QualitySettings::get_activeColorSpace()
{
    return quarnapi::InternalCall<"QuarnEngine.QualitySettings::get_activeColorSpace()", ColorSpaceCall>()();
}

namespace quarnapi
{
QuarnEngine::Texture2D* NewTexture2D(int32_t width, int32_t height, int32_t format, Bool mipmap)
{
    Texture2D* texture = mr::New<Texture2D>();
    texture->Construct(width, height, format, mipmap);
    return texture;
}

QuarnEngine::RenderTexture* NewRenderTexture(int32_t width, int32_t height, int32_t depth)
{
    RenderTexture* texture = mr::New<RenderTexture>();
    texture->Construct(width, height, depth);
    return texture;
}
}  // namespace quarnapi

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Texture)
{
    typedef QuarnEngine::Texture T;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Texture").Base<Object>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Method("get_width", &T::get_width, kAccessor).Method("set_width", &T::set_width, kAccessor);
    builder.Method("get_height", &T::get_height, kAccessor).Method("set_height", &T::set_height, kAccessor);
    builder.Method("get_texelSize", &T::get_texelSize, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetWidth", &T::Internal_GetWidth, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetHeight", &T::Internal_GetHeight, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_texelSize", &T::INTERNAL_get_texelSize, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Texture2D)
{
    typedef QuarnEngine::Texture2D T;
    typedef ManagedArrayOf<Color>* Colors;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Texture2D").Base<Texture>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method(".ctor", static_cast<void (T::*)(int32_t, int32_t)>(&T::Construct), kAccessor);
    builder.Method(".ctor", static_cast<void (T::*)(int32_t, int32_t, int32_t, Bool)>(&T::Construct), kAccessor);
    builder.Method("GetPixelBilinear", &T::GetPixelBilinear, kPublic);
    builder.Method("SetPixels", static_cast<void (T::*)(Colors)>(&T::SetPixels), kPublic);
    builder.Method("SetPixels", static_cast<void (T::*)(Colors, int32_t)>(&T::SetPixels), kPublic);
    builder.Method("SetPixels", static_cast<void (T::*)(int32_t, int32_t, int32_t, int32_t, Colors)>(&T::SetPixels), kPublic);
    builder.Method("GetPixels", static_cast<Colors (T::*)()>(&T::GetPixels), kPublic);
    builder.Method("GetPixels", static_cast<Colors (T::*)(int32_t)>(&T::GetPixels), kPublic);
    builder.Method("GetPixels", static_cast<Colors (T::*)(int32_t, int32_t, int32_t, int32_t)>(&T::GetPixels), kPublic);
    builder.Method("Apply", static_cast<void (T::*)()>(&T::Apply), kPublic);
    builder.Method("Apply", static_cast<void (T::*)(Bool)>(&T::Apply), kPublic);
    builder.Method("ReadPixels", static_cast<void (T::*)(Rect, int32_t, int32_t)>(&T::ReadPixels), kPublic);
    builder.Method("ReadPixels", static_cast<void (T::*)(Rect, int32_t, int32_t, Bool)>(&T::ReadPixels), kPublic);
    QUARN_INTERNAL_CALL_METHOD("Internal_Create", &T::Internal_Create, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_whiteTexture", &T::get_whiteTexture, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetPixelBilinear", &T::INTERNAL_CALL_GetPixelBilinear, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("SetPixels",
                               static_cast<void (T::*)(int32_t, int32_t, int32_t, int32_t, Colors, int32_t)>(&T::SetPixels),
                               kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetPixels",
                               static_cast<Colors (T::*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(&T::GetPixels),
                               kPublic);
    QUARN_INTERNAL_CALL_METHOD("Apply", static_cast<void (T::*)(Bool, Bool)>(&T::Apply), kPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ReadPixels", &T::INTERNAL_CALL_ReadPixels, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RenderTexture)
{
    typedef QuarnEngine::RenderTexture T;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "RenderTexture").Base<Texture>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method(".ctor", &T::Construct, kAccessor);
    builder.Method("get_width", &T::get_width, kAccessor).Method("set_width", &T::set_width, kAccessor);
    builder.Method("get_height", &T::get_height, kAccessor).Method("set_height", &T::set_height, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_CreateRenderTexture", &T::Internal_CreateRenderTexture, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetWidth", &T::Internal_GetWidth, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetHeight", &T::Internal_GetHeight, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_SetWidth", &T::Internal_SetWidth, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_SetHeight", &T::Internal_SetHeight, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("set_depth", &T::set_depth, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_format", &T::set_format, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_SetSRGBReadWrite", &T::Internal_SetSRGBReadWrite, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("set_active", &T::set_active, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::InternalDrawTextureArguments)
{
    typedef QuarnEngine::InternalDrawTextureArguments A;
    builder.Name("QuarnEngine", "InternalDrawTextureArguments")
        .Attributes(kTypeAttrNotPublic | kTypeAttrSealed | kTypeAttrSequentialLayout);
    builder.Field("screenRect", &A::screenRect, kFieldAttrPublic).Field("texture", &A::texture, kFieldAttrPublic);
    builder.Field("sourceRect", &A::sourceRect, kFieldAttrPublic);
    builder.Field("leftBorder", &A::leftBorder, kFieldAttrPublic).Field("rightBorder", &A::rightBorder, kFieldAttrPublic);
    builder.Field("topBorder", &A::topBorder, kFieldAttrPublic).Field("bottomBorder", &A::bottomBorder, kFieldAttrPublic);
    builder.Field("color", &A::color, kFieldAttrPublic).Field("mat", &A::mat, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Graphics)
{
    typedef QuarnEngine::Graphics G;
    const uint32_t kPublic = kMethodAttrPublic;
    builder.Name("QuarnEngine", "Graphics").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("DrawTexture", static_cast<void (*)(Rect, Texture*)>(&G::DrawTexture), kPublic);
    builder.Method("DrawTexture", static_cast<void (*)(Rect, Texture*, Material*)>(&G::DrawTexture), kPublic);
    builder.Method("DrawTexture",
                   static_cast<void (*)(Rect, Texture*, Rect, int32_t, int32_t, int32_t, int32_t, Color, Material*)>(
                       &G::DrawTexture),
                   kPublic);
    builder.Method("Blit", static_cast<void (*)(Texture*, RenderTexture*, Material*)>(&G::Blit), kPublic);
    builder.Method("Blit", static_cast<void (*)(Texture*, RenderTexture*, Material*, int32_t)>(&G::Blit), kPublic);
    QUARN_INTERNAL_CALL_METHOD("DrawTexture", static_cast<void (*)(InternalDrawTextureArguments&)>(&G::DrawTexture),
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Blit", static_cast<void (*)(Texture*, RenderTexture*)>(&G::Blit), kPublic);
    QUARN_INTERNAL_CALL_METHOD("Internal_BlitMaterial", &G::Internal_BlitMaterial, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::QualitySettings)
{
    typedef QuarnEngine::QualitySettings Q;
    builder.Name("QuarnEngine", "QualitySettings").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    QUARN_INTERNAL_CALL_METHOD("get_activeColorSpace", &Q::get_activeColorSpace,
                               kMethodAttrPublic | kMethodAttrSpecialName);
}

namespace quarnapi
{
void AddTextureClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::InternalDrawTextureArguments>();
    assembly.Add<QuarnEngine::Graphics>();
    assembly.Add<QuarnEngine::QualitySettings>();
}
}
