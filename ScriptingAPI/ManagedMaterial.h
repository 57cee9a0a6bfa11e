// QuarnEngine.Shader, QuarnEngine.Material and
// QuarnEngine.MaterialPropertyBlock as scripts see them. Properties are
// named by text or by the ID Shader.PropertyToID gives: every by-name member
// converts the name first and calls its by-ID twin (there is no by-name
// internal call), so scripts that set a property every frame cache the ID.
// Integers are stored as floats. A property block owns one native sheet
// from its constructor to its finalizer, which releases it (on the main
// thread). Main thread only, but for the finalizer.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct Shader : Object
{
    // Internal calls.
    static Shader* Find(ManagedString* name);
    Bool get_isSupported();
    static int32_t PropertyToID(ManagedString* name);
};

struct Material : Object
{
    // The main colour and main texture are the properties "_Color" and
    // "_MainTex", the names the program's shaders give them.
    // new Material(shader), new Material(source).
    void Construct(Shader* shader);
    void Construct(Material* source);

    Color get_color();
    void set_color(Color value);
    Texture* get_mainTexture();
    void set_mainTexture(Texture* value);

    Color GetColor(ManagedString* propertyName);
    Color GetColor(int32_t nameID);
    void SetColor(ManagedString* propertyName, Color color);
    void SetColor(int32_t nameID, Color color);
    Texture* GetTexture(ManagedString* propertyName);
    void SetTexture(ManagedString* propertyName, Texture* texture);
    void SetFloat(ManagedString* propertyName, float value);
    void SetInt(ManagedString* propertyName, int32_t value);
    Bool HasProperty(ManagedString* propertyName);

    // Internal calls.
    void set_shader(Shader* value);
    static void INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color);
    static void INTERNAL_CALL_GetColor(Material* self, int32_t nameID, Color& color);
    void SetTexture(int32_t nameID, Texture* texture);
    Texture* GetTexture(int32_t nameID);
    void SetFloat(int32_t nameID, float value);
    Bool HasProperty(int32_t nameID);
    static void Internal_CreateWithShader(Material* self, Shader* shader);
    static void Internal_CreateWithMaterial(Material* self, Material* source);
    void EnableKeyword(ManagedString* keyword);
    void DisableKeyword(ManagedString* keyword);
};

struct MaterialPropertyBlock : ManagedObject
{
    // The native sheet, or null.
    void* m_Ptr;

    void Construct();

    // Internal calls.
    void InitBlock();
    void DestroyBlock();
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Shader);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Material);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::MaterialPropertyBlock);

namespace quarnapi
{
// new Material(shader) and new Material(source), as scripts write them.
QuarnEngine::Material* NewMaterial(QuarnEngine::Shader* shader);
QuarnEngine::Material* NewMaterial(QuarnEngine::Material* source);
QuarnEngine::MaterialPropertyBlock* NewMaterialPropertyBlock();
// The block's finalizer: DestroyBlock, then the base finalizer, then
// DestroyBlock's exception again.
void MaterialPropertyBlockFinalize(ManagedObject* self);
void AddMaterialClasses(mr::AssemblyBuilder& assembly);
}
