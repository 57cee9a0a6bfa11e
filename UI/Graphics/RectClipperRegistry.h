// Rectangular clipping's registry and its rectangle math.
//
//   IRectClipper         one operation, ApplyClipping: computes the clipper's
//                        rectangle and applies it to what it clips
//   RectClipperRegistry  the clippers (made on first use: the first
//                        registration or the first frame's rebuild), run by
//                        the canvas rebuild queue once a frame between its
//                        layout and graphic passes (CanvasRebuildQueue.h).
//                        Register ignores null and keeps one entry per
//                        clipper; Unregister removes it (the last clipper
//                        moves into its place, so the order is the order of
//                        registration only until the first removal).
//                        ApplyAllClipping walks them by index, reading Count
//                        again before every step: a clipper registered
//                        during the walk runs in it. A clipper that raises
//                        is logged and the rest still run.
//   RectClipMath         IntersectRects (a, b): the overlap, the zero
//                        rectangle when they do not meet; touching rectangles
//                        give a rectangle of zero width or height.
//                        IntersectMaskRects (masks, out valid): the overlap
//                        of the masks' rectangles in canvas space (each
//                        mask's GetClipRectInCanvas); valid only when it has
//                        a positive width and height, else the zero
//                        rectangle; an empty list is not valid, a null one
//                        raises NullReferenceException.
//
// Main thread only, inside the frame's rebuild.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/MathValues.h"
#include "UI/Graphics/IndexedUniqueList.h"

namespace QuarnEngine::UI
{
struct IRectClipper : ManagedObject {};
struct IRectClipperVTable
{
    void (*ApplyClipping)(ManagedObject* self);
};

typedef IndexedUniqueList<IRectClipper*> ClipperList;

struct RectClipperRegistry : ManagedObject
{
    ClipperList* clippers;

    struct Statics
    {
        RectClipperRegistry* instance;
    };

    static RectClipperRegistry* get_Instance();
    static void Register(IRectClipper* clipper);
    static void Unregister(IRectClipper* clipper);
    void ApplyAllClipping();
};

struct RectClipMath : ManagedObject
{
    static Rect IntersectRects(Rect a, Rect b);

    // Over a list of masks (the rect mask class: GetClipRectInCanvas gives
    // its rectangle in canvas space).
    template<class Mask>
    static Rect IntersectMaskRects(System::Collections::Generic::List<Mask*>* masks, Bool& valid)
    {
        mr::CheckNull(masks);
        if (masks->get_Count() == 0)
        {
            valid = Bool::From(false);
            return Rect(0.0f, 0.0f, 0.0f, 0.0f);
        }
        Rect r = mr::CheckNull(masks->get_Item(0))->GetClipRectInCanvas();
        for (int32_t i = 0; i < masks->get_Count(); ++i)
            r = IntersectRects(r, mr::CheckNull(masks->get_Item(i))->GetClipRectInCanvas());
        return ValidatedClipRect(r, valid);
    }

    // The rectangle spanned by the corners (x, y) and (x + width, y +
    // height) when both sizes are positive (valid); else the zero rectangle.
    static Rect ValidatedClipRect(Rect r, Bool& valid);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::IRectClipper);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::RectClipperRegistry);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::RectClipMath);

namespace QuarnEngine::UI
{
void AddRectClipperClasses(mr::AssemblyBuilder& assembly);
}
