/*
 * Hands out copies of a material that carry given stencil settings, and shares one copy among
 * callers asking for the same combination. Acquire searches a class-wide list of entries and
 * either raises an entry's count or builds, configures and appends a new variant; Release lowers
 * the count and destroys the variant when it reaches zero. Each successful Acquire therefore needs
 * one matching Release. The property names passed to the material calls are managed strings built
 * once by the static initialiser. UIObjectCleanup supplies the destroy calls, choosing between
 * immediate and deferred destruction by the state of the application.
 */
#include "UI/Graphics/StencilMaterialCache.h"

#include <string>

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace QuarnEngine::UI
{
// PropertyName looks these constants up by address, so code in this file should pass the constants
// themselves and not a literal with the same text.
const char* const kStencilProperty = "_Stencil";
const char* const kStencilOpProperty = "_StencilOp";
const char* const kStencilCompProperty = "_StencilComp";
const char* const kStencilReadMaskProperty = "_StencilReadMask";
const char* const kStencilWriteMaskProperty = "_StencilWriteMask";
const char* const kColorMaskProperty = "_ColorMask";
const char* const kUseAlphaClipProperty = "_UseUIAlphaClip";
const char* const kAlphaClipKeyword = "QUARN_UI_ALPHACLIP";

namespace
{
constexpr int32_t kVariantHideFlags = 61;

// The six properties a material must have to be given stencil settings, in
// the order they are tested and set.
const char* const kStencilProperties[] = {kStencilProperty,         kStencilOpProperty,        kStencilCompProperty,
                                          kStencilReadMaskProperty, kStencilWriteMaskProperty, kColorMaskProperty};

// Asks the object's own conversion to Bool instead of testing the pointer, so the engine decides
// what counts as a live object.
bool StencilLive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// The property names as managed strings, made by the class-wide
// initialiser (they are used on every acquisition).
ManagedString* PropertyName(const char* name)
{
    // The two arrays below are parallel: a name and its string must sit at the same index, and the
    // loop bound of 8 must follow any change in their length.
    StencilMaterialCache::Statics& statics = mr::StaticsOf<StencilMaterialCache, StencilMaterialCache::Statics>();
    ManagedString* const strings[] = {statics.stencilName,   statics.stencilOpName,    statics.stencilCompName,
                                      statics.readMaskName,  statics.writeMaskName,    statics.colorMaskName,
                                      statics.alphaClipName, statics.alphaClipKeyword};
    const char* const names[] = {kStencilProperty,          kStencilOpProperty, kStencilCompProperty,  kStencilReadMaskProperty,
                                 kStencilWriteMaskProperty, kColorMaskProperty, kUseAlphaClipProperty, kAlphaClipKeyword};
    for (int i = 0; i < 8; ++i)
        if (names[i] == name)
            return strings[i];
    // A pointer that matches none of the eight still gives a string with the right text, but a new
    // one is made on every call.
    return mr::StringFromUtf8(name);
}

// A null managed name becomes an empty string, so the callers can concatenate the result without a
// check.
std::string NameOf(Object* object)
{
    ManagedString* name = object->get_name();
    return name != nullptr ? mr::StringToUtf8(name) : std::string();
}

StencilMaterialCache::Statics& CacheStatics()
{
    return mr::StaticsOf<StencilMaterialCache, StencilMaterialCache::Statics>();
}
}  // namespace

// Acquire calls this itself after mr::New and then overwrites the value, so the default matters
// only for entries made some other way.
void StencilMaterialEntry::Construct(ManagedObject* self)
{
    static_cast<StencilMaterialEntry*>(self)->compareFunction = kStencilCompareAlways;
}

// Both the entry list and the name strings must exist before Acquire or Release runs, since
// neither checks them for null.
void StencilMaterialCache::InitStatics()
{
    Statics& statics = *static_cast<Statics*>(mr::ClassOf<StencilMaterialCache>()->staticData);
    statics.entries = mr::New<StencilMaterialList>();
    statics.stencilName = mr::StringFromUtf8(kStencilProperty);
    statics.stencilOpName = mr::StringFromUtf8(kStencilOpProperty);
    statics.stencilCompName = mr::StringFromUtf8(kStencilCompProperty);
    statics.readMaskName = mr::StringFromUtf8(kStencilReadMaskProperty);
    statics.writeMaskName = mr::StringFromUtf8(kStencilWriteMaskProperty);
    statics.colorMaskName = mr::StringFromUtf8(kColorMaskProperty);
    statics.alphaClipName = mr::StringFromUtf8(kUseAlphaClipProperty);
    statics.alphaClipKeyword = mr::StringFromUtf8(kAlphaClipKeyword);
}

StencilMaterialList* StencilMaterialCache::GetEntries()
{
    return CacheStatics().entries;
}

// The result is either the base itself or a counted variant, and callers can tell them apart only
// by comparing pointers. The entry is identified by the base and the six integers together; a
// difference in one of them gives a separate variant.
Material* StencilMaterialCache::Acquire(Material* baseMaterial, int32_t stencilId, int32_t operation,
                                        int32_t compareFunction, int32_t colourWriteMask, int32_t readMask,
                                        int32_t writeMask)
{
    // Both conditions must hold. Id 0 with colour mask 15 changes nothing and returns the base,
    // while id 0 with colour mask 0 goes on to a variant because colour writes still have to be
    // turned off.
    if (stencilId <= 0 && colourWriteMask == kColourMaskAll)
        return baseMaterial;
    if (!StencilLive(baseMaterial))
        return baseMaterial;
    // Checked before the list is touched, so a material that cannot take the settings leaves no
    // entry behind. The loop stops at the first missing property, which gives at most one warning
    // per call.
    for (const char* property : kStencilProperties)
    {
        if (!baseMaterial->HasProperty(PropertyName(property)).IsTrue())
        {
            const std::string text = "Material " + NameOf(baseMaterial) +
                                     " cannot take stencil settings for masking: its shader has no " + property +
                                     " property";
            ScriptDebug::ReportWarningWithContext(mr::StringFromUtf8(text.c_str()), baseMaterial);
            return baseMaterial;
        }
    }
    StencilMaterialList* entries = GetEntries();
    for (int32_t i = 0; i < entries->size; ++i)
    {
        StencilMaterialEntry* entry = entries->items->Data()[i];
        // The alpha clip flag is not compared because it follows from the operation and write
        // mask, which are.
        if (Object::op_Equality(entry->baseMaterial, baseMaterial).IsTrue() && entry->stencilId == stencilId &&
            entry->operation == operation && entry->compareFunction == compareFunction &&
            entry->readMask == readMask && entry->writeMask == writeMask && entry->colourMask == colourWriteMask)
        {
            ++entry->count;
            return entry->stencilMaterial;
        }
    }

    StencilMaterialEntry* entry = mr::New<StencilMaterialEntry>();
    StencilMaterialEntry::Construct(entry);
    // The new entry starts at 1 for the caller that caused it. A second identical Acquire makes it
    // 2, and two Releases are then needed to destroy the variant.
    entry->count = 1;
    entry->baseMaterial = baseMaterial;
    Material* variant = quarnapi::NewMaterial(baseMaterial);
    variant->set_hideFlags(static_cast<HideFlags>(kVariantHideFlags));
    entry->stencilMaterial = variant;
    entry->stencilId = stencilId;
    entry->operation = operation;
    entry->compareFunction = compareFunction;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colourMask = colourWriteMask;
    // Replace (2) with write mask 255 turns clipping on; keep (0) with any mask, or any operation
    // with write mask 0, leaves it off because the stencil buffer would not be written.
    const bool alphaClip = operation != kStencilKeep && writeMask > 0;
    entry->useAlphaClip = ::Bool::From(alphaClip);

    // For id 1, replace, always, masks of 255, colour mask 15 and a base named Base, this reads
    // "Stencil Id:1, Op:2, Comp:8, WriteMask:255, ReadMask:255, ColorMask:15, AlphaClip:True
    // (Base)".
    const std::string name = "Stencil Id:" + std::to_string(stencilId) + ", Op:" + std::to_string(operation) +
                             ", Comp:" + std::to_string(compareFunction) + ", WriteMask:" + std::to_string(writeMask) +
                             ", ReadMask:" + std::to_string(readMask) + ", ColorMask:" + std::to_string(colourWriteMask) +
                             ", AlphaClip:" + (alphaClip ? "True" : "False") + " (" + NameOf(baseMaterial) + ")";
    variant->set_name(mr::StringFromUtf8(name.c_str()));
    variant->SetInt(PropertyName(kStencilProperty), stencilId);
    variant->SetInt(PropertyName(kStencilOpProperty), operation);
    variant->SetInt(PropertyName(kStencilCompProperty), compareFunction);
    variant->SetInt(PropertyName(kStencilReadMaskProperty), readMask);
    variant->SetInt(PropertyName(kStencilWriteMaskProperty), writeMask);
    variant->SetInt(PropertyName(kColorMaskProperty), colourWriteMask);
    // This property is optional, unlike the six tested above: a shader without it still gets a
    // variant, and the keyword below is switched either way.
    if (variant->HasProperty(PropertyName(kUseAlphaClipProperty)).IsTrue())
        variant->SetInt(PropertyName(kUseAlphaClipProperty), alphaClip ? 1 : 0);
    // The variant begins as a copy of the base, so the keyword is set explicitly in both
    // directions and does not depend on what the base had.
    if (alphaClip)
        variant->EnableKeyword(PropertyName(kAlphaClipKeyword));
    else
        variant->DisableKeyword(PropertyName(kAlphaClipKeyword));
    entries->Add(entry);
    return variant;
}

// Uses 255 for both the read and write mask, so it shares entries with callers of the longer
// overload that pass 255 themselves. With that write mask, alpha clip depends on the operation
// alone.
Material* StencilMaterialCache::Acquire(Material* baseMaterial, int32_t stencilId, int32_t operation,
                                        int32_t compareFunction, int32_t colourWriteMask)
{
    return Acquire(baseMaterial, stencilId, operation, compareFunction, colourWriteMask, 255, 255);
}

// Ignores its arguments and never touches the list, so there is nothing to release afterwards.
Material* StencilMaterialCache::Acquire(Material*, int32_t)
{
    return nullptr;
}

// Finds the entry by the variant's pointer, not by the base. A material that is no entry's
// variant, such as a plain base returned by Acquire, runs through the loop without effect.
void StencilMaterialCache::Release(Material* material)
{
    if (material == nullptr)
        return;
    StencilMaterialList* entries = GetEntries();
    for (int32_t i = 0; i < entries->size; ++i)
    {
        StencilMaterialEntry* entry = entries->items->Data()[i];
        if (entry->stencilMaterial != material)
            continue;
        if (--entry->count == 0)
        {
            // The variant is destroyed while the entry is still in the list; dropping the base and
            // removing the entry follow.
            UIObjectCleanup::DestroyNowInEditor(entry->stencilMaterial);
            entry->baseMaterial = nullptr;
            entries->RemoveAt(i);
        }
        // Leaving here is what makes RemoveAt inside the loop harmless: the shifted indices are
        // not used again.
        return;
    }
}

// Holders may still have pointers to the destroyed variants. A later Release of one finds no entry
// and does nothing.
void StencilMaterialCache::ReleaseAll()
{
    StencilMaterialList* entries = GetEntries();
    for (int32_t i = 0; i < entries->size; ++i)
    {
        StencilMaterialEntry* entry = entries->items->Data()[i];
        UIObjectCleanup::DestroyNowInEditor(entry->stencilMaterial);
        entry->baseMaterial = nullptr;
    }
    // Cleared once after the loop, so the indices stay valid while the variants are being
    // destroyed.
    entries->Clear();
}

// Outside play mode the object is gone when this returns; while playing it remains until the
// deferred destroy takes effect, so callers should not rely on either timing.
void UIObjectCleanup::DestroyDeferredWhenPlaying(Object* object)
{
    if (object == nullptr)
        return;
    if (Application::get_isPlaying().IsTrue())
    {
        // The class is compared exactly, so a component or other object passed here is not
        // detached. Detaching takes the game object out of its parent's children at once, although
        // its destruction is still pending.
        if (object->klass == mr::ClassOf<GameObject>())
            static_cast<GameObject*>(object)->get_transform()->SetParent(nullptr);
        Object::Destroy(object, 0.0f);
    }
    else
    {
        Object::DestroyImmediate(object, ::Bool::From(false));
    }
}

// Tests for the editor, not for play mode, so it destroys at once even while playing in the
// editor. Stencil variants go through here.
void UIObjectCleanup::DestroyNowInEditor(Object* object)
{
    if (object == nullptr)
        return;
    if (Application::get_isEditor().IsTrue())
        Object::DestroyImmediate(object, ::Bool::From(false));
    else
        Object::Destroy(object, 0.0f);
}

// The list of entries is a generic instantiation and is registered as a class of its own, next to
// its element type.
void AddStencilMaterialClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<StencilMaterialEntry>();
    assembly.Add<StencilMaterialList>();
    assembly.Add<StencilMaterialCache>();
    assembly.Add<UIObjectCleanup>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::StencilMaterialEntry)
{
    typedef QuarnEngine::UI::StencilMaterialEntry E;
    builder.Name("QuarnEngine.UI", "StencilMaterialEntry").Attributes(kTypeAttrNotPublic);
    builder.Constructor(&E::Construct);
    builder.Field("baseMaterial", &E::baseMaterial).Field("stencilMaterial", &E::stencilMaterial);
    builder.Field("count", &E::count).Field("stencilId", &E::stencilId).Field("operation", &E::operation);
    builder.Field("compareFunction", &E::compareFunction).Field("readMask", &E::readMask);
    builder.Field("writeMask", &E::writeMask).Field("useAlphaClip", &E::useAlphaClip);
    builder.Field("colourMask", &E::colourMask);
}

// Abstract together with sealed is how managed metadata expresses a static class. The casts on
// Acquire pick one overload each, since the bare name would be ambiguous.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::StencilMaterialCache)
{
    typedef QuarnEngine::UI::StencilMaterialCache C;
    typedef QuarnEngine::Material M;
    builder.Name("QuarnEngine.UI", "StencilMaterialCache").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    builder.Statics<C::Statics>();
    builder.StaticConstructor(&C::InitStatics);
    builder.StaticField("entries", &C::Statics::entries);
    builder.StaticField("stencilName", &C::Statics::stencilName).StaticField("stencilOpName", &C::Statics::stencilOpName);
    builder.StaticField("stencilCompName", &C::Statics::stencilCompName).StaticField("readMaskName", &C::Statics::readMaskName);
    builder.StaticField("writeMaskName", &C::Statics::writeMaskName).StaticField("colorMaskName", &C::Statics::colorMaskName);
    builder.StaticField("alphaClipName", &C::Statics::alphaClipName);
    builder.StaticField("alphaClipKeyword", &C::Statics::alphaClipKeyword);
    builder.Method("Acquire", static_cast<M* (*)(M*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(&C::Acquire));
    builder.Method("Acquire", static_cast<M* (*)(M*, int32_t, int32_t, int32_t, int32_t)>(&C::Acquire));
    builder.Method("Acquire", static_cast<M* (*)(M*, int32_t)>(&C::Acquire))
        .Attribute<System::ObsoleteAttribute>("Use Material.Add instead.");
    builder.Method("Release", &C::Release).Method("ReleaseAll", &C::ReleaseAll);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::UIObjectCleanup)
{
    typedef QuarnEngine::UI::UIObjectCleanup U;
    builder.Name("QuarnEngine.UI", "UIObjectCleanup").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    builder.Method("DestroyDeferredWhenPlaying", &U::DestroyDeferredWhenPlaying);
    builder.Method("DestroyNowInEditor", &U::DestroyNowInEditor);
}
