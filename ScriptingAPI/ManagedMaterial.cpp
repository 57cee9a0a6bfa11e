#include "ScriptingAPI/ManagedMaterial.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedGameObject.h"

using namespace QuarnEngine;

namespace
{
typedef Shader* ShaderFindCall(ManagedString* name);
typedef Bool ShaderBoolCall(Shader* self);
typedef int32_t PropertyToIDCall(ManagedString* name);
typedef void SetShaderCall(Material* self, Shader* shader);
typedef void ColorCall(Material* self, int32_t nameID, Color* color);
typedef void SetTextureCall(Material* self, int32_t nameID, Texture* texture);
typedef Texture* GetTextureCall(Material* self, int32_t nameID);
typedef void SetFloatCall(Material* self, int32_t nameID, float value);
typedef Bool HasPropertyCall(Material* self, int32_t nameID);
typedef void CreateWithShaderCall(Material* self, Shader* shader);
typedef void CreateWithMaterialCall(Material* self, Material* source);
typedef void KeywordCall(Material* self, ManagedString* keyword);
typedef void BlockCall(MaterialPropertyBlock* self);

ManagedString* MainColorProperty()
{
    return mr::StringFromUtf8("_Color");
}

ManagedString* MainTextureProperty()
{
    return mr::StringFromUtf8("_MainTex");
}

void MaterialPropertyBlockConstructEntry(ManagedObject* self)
{
    static_cast<MaterialPropertyBlock*>(self)->Construct();
}
}  // namespace

// --- Shader ---

Shader* Shader::Find(ManagedString* name)
{
    return quarnapi::InternalCall<"QuarnEngine.Shader::Find(System.String)", ShaderFindCall>()(name);
}

Bool Shader::get_isSupported()
{
    return quarnapi::InternalCall<"QuarnEngine.Shader::get_isSupported()", ShaderBoolCall>()(this);
}

int32_t Shader::PropertyToID(ManagedString* name)
{
    return quarnapi::InternalCall<"QuarnEngine.Shader::PropertyToID(System.String)", PropertyToIDCall>()(name);
}

// --- Material ---

void Material::Construct(Shader* shader)
{
    quarnapi::ComponentConstruct(this);
    Internal_CreateWithShader(this, shader);
}

void Material::Construct(Material* source)
{
    quarnapi::ComponentConstruct(this);
    Internal_CreateWithMaterial(this, source);
}

Color Material::get_color()
{
    return GetColor(MainColorProperty());
}

void Material::set_color(Color value)
{
    SetColor(MainColorProperty(), value);
}

Texture* Material::get_mainTexture()
{
    return GetTexture(MainTextureProperty());
}

void Material::set_mainTexture(Texture* value)
{
    SetTexture(MainTextureProperty(), value);
}

Color Material::GetColor(ManagedString* propertyName)
{
    return GetColor(Shader::PropertyToID(propertyName));
}

Color Material::GetColor(int32_t nameID)
{
    return quarnapi::CallForResult(&Material::INTERNAL_CALL_GetColor, this, nameID);
}

void Material::SetColor(ManagedString* propertyName, Color color)
{
    SetColor(Shader::PropertyToID(propertyName), color);
}

void Material::SetColor(int32_t nameID, Color color)
{
    INTERNAL_CALL_SetColor(this, nameID, color);
}

Texture* Material::GetTexture(ManagedString* propertyName)
{
    return GetTexture(Shader::PropertyToID(propertyName));
}

void Material::SetTexture(ManagedString* propertyName, Texture* texture)
{
    SetTexture(Shader::PropertyToID(propertyName), texture);
}

void Material::SetFloat(ManagedString* propertyName, float value)
{
    SetFloat(Shader::PropertyToID(propertyName), value);
}

void Material::SetInt(ManagedString* propertyName, int32_t value)
{
    SetFloat(Shader::PropertyToID(propertyName), static_cast<float>(value));
}

Bool Material::HasProperty(ManagedString* propertyName)
{
    return HasProperty(Shader::PropertyToID(propertyName));
}

void Material::set_shader(Shader* value)
{
    quarnapi::InternalCall<"QuarnEngine.Material::set_shader(QuarnEngine.Shader)", SetShaderCall>()(this, value);
}

void Material::INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color)
{
    quarnapi::InternalCall<"QuarnEngine.Material::INTERNAL_CALL_SetColor(QuarnEngine.Material,System.Int32,QuarnEngine.Color&)",
                           ColorCall>()(self, nameID, &color);
}

void Material::INTERNAL_CALL_GetColor(Material* self, int32_t nameID, Color& color)
{
    quarnapi::InternalCall<"QuarnEngine.Material::INTERNAL_CALL_GetColor(QuarnEngine.Material,System.Int32,QuarnEngine.Color&)",
                           ColorCall>()(self, nameID, &color);
}

void Material::SetTexture(int32_t nameID, Texture* texture)
{
    quarnapi::InternalCall<"QuarnEngine.Material::SetTexture(System.Int32,QuarnEngine.Texture)", SetTextureCall>()(this, nameID,
                                                                                                                   texture);
}

Texture* Material::GetTexture(int32_t nameID)
{
    return quarnapi::InternalCall<"QuarnEngine.Material::GetTexture(System.Int32)", GetTextureCall>()(this, nameID);
}

void Material::SetFloat(int32_t nameID, float value)
{
    quarnapi::InternalCall<"QuarnEngine.Material::SetFloat(System.Int32,System.Single)", SetFloatCall>()(this, nameID, value);
}

Bool Material::HasProperty(int32_t nameID)
{
    return quarnapi::InternalCall<"QuarnEngine.Material::HasProperty(System.Int32)", HasPropertyCall>()(this, nameID);
}

void Material::Internal_CreateWithShader(Material* self, Shader* shader)
{
    quarnapi::InternalCall<"QuarnEngine.Material::Internal_CreateWithShader(QuarnEngine.Material,QuarnEngine.Shader)",
                           CreateWithShaderCall>()(self, shader);
}

void Material::Internal_CreateWithMaterial(Material* self, Material* source)
{
    quarnapi::InternalCall<"QuarnEngine.Material::Internal_CreateWithMaterial(QuarnEngine.Material,QuarnEngine.Material)",
                           CreateWithMaterialCall>()(self, source);
}

void Material::EnableKeyword(ManagedString* keyword)
{
    quarnapi::InternalCall<"QuarnEngine.Material::EnableKeyword(System.String)", KeywordCall>()(this, keyword);
}

void Material::DisableKeyword(ManagedString* keyword)
{
    quarnapi::InternalCall<"QuarnEngine.Material::DisableKeyword(System.String)", KeywordCall>()(this, keyword);
}

// --- MaterialPropertyBlock ---

void MaterialPropertyBlock::Construct()
{
    InitBlock();
}

void MaterialPropertyBlock::InitBlock()
{
    quarnapi::InternalCall<"QuarnEngine.MaterialPropertyBlock::InitBlock()", BlockCall>()(this);
}

void MaterialPropertyBlock::DestroyBlock()
{
    quarnapi::InternalCall<"QuarnEngine.MaterialPropertyBlock::DestroyBlock()", BlockCall>()(this);
}

namespace quarnapi
{
Material* NewMaterial(Shader* shader)
{
    Material* material = mr::New<Material>();
    material->Construct(shader);
    return material;
}

Material* NewMaterial(Material* source)
{
    Material* material = mr::New<Material>();
    material->Construct(source);
    return material;
}

MaterialPropertyBlock* NewMaterialPropertyBlock()
{
    MaterialPropertyBlock* block = mr::New<MaterialPropertyBlock>();
    block->Construct();
    return block;
}

void MaterialPropertyBlockFinalize(ManagedObject* self)
{
    ManagedObject* raised = nullptr;
    try
    {
        static_cast<MaterialPropertyBlock*>(self)->DestroyBlock();
    }
    catch (const mr::RaisedException& exception)
    {
        raised = exception.Exception();
    }
    if (ManagedClass* base = mr::ClassOf<ManagedObject>(); base != nullptr && base->finalizer != nullptr)
        base->finalizer(self);
    if (raised != nullptr)
        mr::Raise(raised);
}
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Shader)
{
    typedef QuarnEngine::Shader S;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Shader").Base<Object>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    QUARN_INTERNAL_CALL_METHOD("Find", &S::Find, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("get_isSupported", &S::get_isSupported, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("PropertyToID", &S::PropertyToID, kMethodAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Material)
{
    typedef QuarnEngine::Material M;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Material").Base<Object>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Method(".ctor", static_cast<void (M::*)(Shader*)>(&M::Construct), kAccessor);
    builder.Method(".ctor", static_cast<void (M::*)(Material*)>(&M::Construct), kAccessor);
    builder.Method("get_color", &M::get_color, kAccessor).Method("set_color", &M::set_color, kAccessor);
    builder.Method("get_mainTexture", &M::get_mainTexture, kAccessor).Method("set_mainTexture", &M::set_mainTexture, kAccessor);
    builder.Method("GetColor", static_cast<Color (M::*)(ManagedString*)>(&M::GetColor), kPublic);
    builder.Method("GetColor", static_cast<Color (M::*)(int32_t)>(&M::GetColor), kPublic);
    builder.Method("SetColor", static_cast<void (M::*)(ManagedString*, Color)>(&M::SetColor), kPublic);
    builder.Method("SetColor", static_cast<void (M::*)(int32_t, Color)>(&M::SetColor), kPublic);
    builder.Method("GetTexture", static_cast<Texture* (M::*)(ManagedString*)>(&M::GetTexture), kPublic);
    builder.Method("SetTexture", static_cast<void (M::*)(ManagedString*, Texture*)>(&M::SetTexture), kPublic);
    builder.Method("SetFloat", static_cast<void (M::*)(ManagedString*, float)>(&M::SetFloat), kPublic);
    builder.Method("SetInt", &M::SetInt, kPublic);
    builder.Method("HasProperty", static_cast<Bool (M::*)(ManagedString*)>(&M::HasProperty), kPublic);
    QUARN_INTERNAL_CALL_METHOD("set_shader", &M::set_shader, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_SetColor", &M::INTERNAL_CALL_SetColor, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetColor", &M::INTERNAL_CALL_GetColor, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("SetTexture", static_cast<void (M::*)(int32_t, Texture*)>(&M::SetTexture), kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetTexture", static_cast<Texture* (M::*)(int32_t)>(&M::GetTexture), kPublic);
    QUARN_INTERNAL_CALL_METHOD("SetFloat", static_cast<void (M::*)(int32_t, float)>(&M::SetFloat), kPublic);
    QUARN_INTERNAL_CALL_METHOD("HasProperty", static_cast<Bool (M::*)(int32_t)>(&M::HasProperty), kPublic);
    QUARN_INTERNAL_CALL_METHOD("Internal_CreateWithShader", &M::Internal_CreateWithShader, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_CreateWithMaterial", &M::Internal_CreateWithMaterial, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("EnableKeyword", &M::EnableKeyword, kPublic);
    QUARN_INTERNAL_CALL_METHOD("DisableKeyword", &M::DisableKeyword, kPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::MaterialPropertyBlock)
{
    typedef QuarnEngine::MaterialPropertyBlock B;
    builder.Name("QuarnEngine", "MaterialPropertyBlock").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("m_Ptr", &B::m_Ptr, kFieldAttrPrivate);
    builder.Constructor(&MaterialPropertyBlockConstructEntry).Finalizer(&quarnapi::MaterialPropertyBlockFinalize);
    builder.Method(".ctor", &B::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    QUARN_INTERNAL_CALL_METHOD("InitBlock", &B::InitBlock, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("DestroyBlock", &B::DestroyBlock, kMethodAttrPrivate);
}

namespace quarnapi
{
void AddMaterialClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::Shader>();
    assembly.Add<QuarnEngine::Material>();
    assembly.Add<QuarnEngine::MaterialPropertyBlock>();
}
}
