// The stencil variants of materials that masks and masked graphics draw
// with, and the UI layer's two destroy operations.
//
//   StencilMaterialCache  one class-wide table of rows (base material,
//                         variant, count, stencil id, operation, compare
//                         function, read and write masks, alpha clip, colour
//                         mask), shared by every holder of the same
//                         combination. Acquire returns the base itself for an
//                         id <= 0 with colour mask 15, for no base, and for a
//                         base whose shader lacks one of the six stencil
//                         properties (the first missing one warned about with
//                         the material as context); else it counts a
//                         matching row, or makes a variant (a copy of the
//                         base, hide flags 61, named after its settings, the
//                         six properties set, alpha clip on when the
//                         operation is not keep and the write mask is
//                         positive). Release counts down and destroys the
//                         variant at 0; a material it does not know is
//                         ignored. ReleaseAll destroys every variant and
//                         empties the table without asking the counts.
//   UIObjectCleanup       DestroyDeferredWhenPlaying (a plain game object
//                         detached from its parent first, destroyed at the
//                         frame's end while playing, at once otherwise) and
//                         DestroyNowInEditor (at once in the editor, at the
//                         frame's end in the player).
//
// Stencil encodings: operations keep 0, zero 1, replace 2, increment
// saturating 3, decrement saturating 4, invert 5, increment wrapping 6,
// decrement wrapping 7; compare functions disabled 0, never 1, less 2, equal
// 3, less or equal 4, greater 5, not equal 6, greater or equal 7, always 8.
// Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct Material;
}

namespace QuarnEngine::UI
{
enum StencilOperation : int32_t
{
    kStencilKeep = 0,
    kStencilZero = 1,
    kStencilReplace = 2,
};

enum StencilCompare : int32_t
{
    kStencilCompareEqual = 3,
    kStencilCompareAlways = 8,
};

enum : int32_t
{
    kColourMaskNone = 0,
    kColourMaskAll = 15,
};

// The UI shaders' stencil, colour-mask and alpha-clip properties and the
// alpha-clip keyword.
extern const char* const kStencilProperty;           // "_Stencil"
extern const char* const kStencilOpProperty;         // "_StencilOp"
extern const char* const kStencilCompProperty;       // "_StencilComp"
extern const char* const kStencilReadMaskProperty;   // "_StencilReadMask"
extern const char* const kStencilWriteMaskProperty;  // "_StencilWriteMask"
extern const char* const kColorMaskProperty;         // "_ColorMask"
extern const char* const kUseAlphaClipProperty;      // "_UseUIAlphaClip"
extern const char* const kAlphaClipKeyword;          // "QUARN_UI_ALPHACLIP"

struct StencilMaterialEntry : ManagedObject
{
    Material* baseMaterial;
    Material* stencilMaterial;
    int32_t count;
    int32_t stencilId;
    int32_t operation;
    int32_t compareFunction;
    int32_t readMask;
    int32_t writeMask;
    ::Bool useAlphaClip;
    int32_t colourMask;

    static void Construct(ManagedObject* self);
};

typedef System::Collections::Generic::List<StencilMaterialEntry*> StencilMaterialList;

struct StencilMaterialCache : ManagedObject
{
    struct Statics
    {
        StencilMaterialList* entries;
        // The property and keyword names of the UI shaders.
        ManagedString* stencilName;
        ManagedString* stencilOpName;
        ManagedString* stencilCompName;
        ManagedString* readMaskName;
        ManagedString* writeMaskName;
        ManagedString* colorMaskName;
        ManagedString* alphaClipName;
        ManagedString* alphaClipKeyword;
    };

    static void InitStatics();
    static StencilMaterialList* GetEntries();

    static Material* Acquire(Material* baseMaterial, int32_t stencilId, int32_t operation, int32_t compareFunction,
                             int32_t colourWriteMask, int32_t readMask, int32_t writeMask);
    static Material* Acquire(Material* baseMaterial, int32_t stencilId, int32_t operation, int32_t compareFunction,
                             int32_t colourWriteMask);
    // Obsolete ("Use Material.Add instead."): none.
    static Material* Acquire(Material* baseMaterial, int32_t stencilId);
    static void Release(Material* material);
    static void ReleaseAll();
};

struct UIObjectCleanup : ManagedObject
{
    static void DestroyDeferredWhenPlaying(Object* object);
    static void DestroyNowInEditor(Object* object);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::StencilMaterialEntry);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::StencilMaterialCache);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::UIObjectCleanup);

namespace QuarnEngine::UI
{
void AddStencilMaterialClasses(mr::AssemblyBuilder& assembly);
}
