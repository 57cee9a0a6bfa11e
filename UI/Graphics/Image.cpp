/*
 * Draws a sprite in the user interface as a plain, nine-slice, tiled or partly filled mesh, and
 * gives it a layout size and an alpha hit test. When the mesh is due, OnPopulateMeshImage checks
 * that a sprite is live and hands over to one Build method; those methods read the sprite without
 * checking again. They share GetOverrideSprite for the sprite in effect, the pixel-snapped
 * rectangle for the area, and PixelsPerUnitRatio to turn sprite pixels into local units. Setters
 * store a value and mark the graphic dirty, so drawing follows later from the stored fields.
 * Interface calls pass through small adapters into the object's own function table, and the block
 * at the end registers fields, methods and tables with the managed runtime.
 */
#include "UI/Graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Graphics/PropertyAssign.h"
#include "UI/Graphics/VertexHelper.h"
#include "UI/Layout/LayoutInterfaces.h"

namespace QuarnEngine::UI
{
namespace
{
// pi / 2 as a 32-bit float.
const float kQuarterTurn = 1.5707964f;
// Fills below this count as empty, both for a whole filled image and for a single radial piece.
const float kSmallestFill = 0.001f;

// Asks Object's own conversion whether the object counts as existing, rather than comparing the
// pointer with null, so the tests in this code follow the engine's rule.
bool ImageLive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// The cast is unchecked: self must already be an Image, which holds for calls arriving through
// Image's own tables.
Image* ImageSelf(ManagedObject* self)
{
    return static_cast<Image*>(self);
}

// Clamped to [0, 1]; NaN gives 0.
float Unit(float t)
{
    // Written as a negated comparison because NaN fails every ordering test and so lands in this
    // branch.
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

// The fraction is clamped, so the result does not run past a or b; the alpha hit test relies on
// this to stay inside the sprite's part of the texture. A NaN fraction gives a.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * Unit(t);
}

// The inverse of Lerp, clamped to 0 to 1. Equal ends give 0 instead of a division by zero.
float InverseLerp(float a, float b, float value)
{
    if (a == b)
        return 0.0f;
    return Unit((value - a) / (b - a));
}

// a - floor(a / length) * length; 0 for an empty length.
float Repeat(float a, float length)
{
    if (length == 0.0f)
        return 0.0f;
    // Floor rather than truncation keeps negative input in range: for a = -10 and length = 80 the
    // floor is -1, which gives 70.
    return a - std::floor(a / length) * length;
}

// A zero divisor gives 0, so an image with no width or height maps a point to 0 instead of
// infinity.
float Quotient(float a, float b)
{
    return b == 0.0f ? 0.0f : a / b;
}

// Divides without a zero check. Callers pass the result of PixelsPerUnitRatio, which replaces 0 by
// 1.
Vector4 Scaled(Vector4 v, float divisor)
{
    return Vector4(v.x / divisor, v.y / divisor, v.z / divisor, v.w / divisor);
}

// Corner order is lower left, upper left, upper right, lower right. CutRadial and SubQuad number
// corners the same way, so a change here has to be made there too.
void EmitQuad(VertexHelper* builder, Vector2 posMin, Vector2 posMax, Color32 colour, Vector2 uvMin, Vector2 uvMax)
{
    // The count is read before any vertex is appended, since the triangle indices are relative to
    // this quad's first vertex.
    const int32_t s = builder->VertexCount();
    builder->AppendVertex(Vector3(posMin.x, posMin.y, 0.0f), colour, Vector2(uvMin.x, uvMin.y));
    builder->AppendVertex(Vector3(posMin.x, posMax.y, 0.0f), colour, Vector2(uvMin.x, uvMax.y));
    builder->AppendVertex(Vector3(posMax.x, posMax.y, 0.0f), colour, Vector2(uvMax.x, uvMax.y));
    builder->AppendVertex(Vector3(posMax.x, posMin.y, 0.0f), colour, Vector2(uvMax.x, uvMin.y));
    builder->AppendTriangle(s, s + 1, s + 2);
    builder->AppendTriangle(s + 2, s + 3, s);
}

// Takes the four corners as they are, so a quad cut by CutRadial can be passed in. Two corners may
// then coincide, and one of the two triangles simply has no area.
void EmitQuad(VertexHelper* builder, const Vector3* positions, Color32 colour, const Vector3* uvs)
{
    const int32_t s = builder->VertexCount();
    for (int32_t i = 0; i < 4; ++i)
        builder->AppendVertex(positions[i], colour, Vector2(uvs[i].x, uvs[i].y));
    builder->AppendTriangle(s, s + 1, s + 2);
    builder->AppendTriangle(s + 2, s + 3, s);
}

// Cuts a quad along a ray from the given corner, with c the ray's extent in x and s in y. Without
// invert the part between the horizontal edge and the ray stays; with invert, the part between the
// ray and the vertical edge. Corners move in place. It runs on positions and on UVs with the same
// c and s, which keeps the picture unstretched.
void CutQuadCorner(Vector3* p, float c, float s, bool invert, int32_t corner)
{
    const int32_t i0 = corner;
    const int32_t i1 = (corner + 1) % 4;
    const int32_t i2 = (corner + 2) % 4;
    const int32_t i3 = (corner + 3) % 4;
    // Going round the quad, the neighbour that shares the pivot's vertical edge comes next for
    // even corners and last for odd ones, so the two cases move different indices.
    if ((corner & 1) == 1)
    {
        if (s > c)
        {
            // Dividing by the larger component stretches the ray until it meets the far edge. At
            // 67.5 degrees c is 0.383 and s is 0.924, so c becomes 0.414 and s becomes 1: the ray
            // leaves through the horizontal far edge at 41.4 percent of the width.
            c /= s;
            s = 1.0f;
            if (invert)
            {
                p[i1].x = Lerp(p[i0].x, p[i2].x, c);
                p[i2].x = p[i1].x;
            }
        }
        else if (c > s)
        {
            s /= c;
            c = 1.0f;
            if (!invert)
            {
                p[i2].y = Lerp(p[i0].y, p[i2].y, s);
                p[i3].y = p[i2].y;
            }
        }
        else
        {
            c = 1.0f;
            s = 1.0f;
        }
        // The remaining neighbour slides along its axis onto the ray. When the ray ends on the
        // edge this corner moves towards, it meets the opposite corner and the quad becomes a
        // triangle.
        if (!invert)
            p[i3].x = Lerp(p[i0].x, p[i2].x, c);
        else
            p[i1].y = Lerp(p[i0].y, p[i2].y, s);
    }
    else
    {
        // For corner 0 of a unit quad with invert, c = 0.414 and s = 1: corners 2 and 3 move to x
        // = 0.414, then corner 3 rises to y = 1. What is left is the triangle (0, 0), (0, 1),
        // (0.414, 1).
        if (c > s)
        {
            s /= c;
            c = 1.0f;
            if (!invert)
            {
                p[i1].y = Lerp(p[i0].y, p[i2].y, s);
                p[i2].y = p[i1].y;
            }
        }
        else if (s > c)
        {
            c /= s;
            s = 1.0f;
            if (invert)
            {
                p[i2].x = Lerp(p[i0].x, p[i2].x, c);
                p[i3].x = p[i2].x;
            }
        }
        else
        {
            c = 1.0f;
            s = 1.0f;
        }
        if (invert)
            p[i3].y = Lerp(p[i0].y, p[i2].y, s);
        else
            p[i1].x = Lerp(p[i0].x, p[i2].x, c);
    }
}

// The sub-quad of the fractions (fx0, fy0)-(fx1, fy1) of the quad v and of
// the UV rectangle t, corner order as the quad's.
void SubQuad(Vector4 v, Vector4 t, float fx0, float fx1, float fy0, float fy1, Vector3* points, Vector3* uvs)
{
    // Both v and t hold a minimum corner in x, y and a maximum corner in z, w. Using the same
    // fractions for both keeps each piece showing its own part of the sprite.
    const float x0 = Lerp(v.x, v.z, fx0), x1 = Lerp(v.x, v.z, fx1);
    const float y0 = Lerp(v.y, v.w, fy0), y1 = Lerp(v.y, v.w, fy1);
    points[0] = Vector3(x0, y0, 0.0f);
    points[1] = Vector3(x0, y1, 0.0f);
    points[2] = Vector3(x1, y1, 0.0f);
    points[3] = Vector3(x1, y0, 0.0f);
    const float u0 = Lerp(t.x, t.z, fx0), u1 = Lerp(t.x, t.z, fx1);
    const float w0 = Lerp(t.y, t.w, fy0), w1 = Lerp(t.y, t.w, fy1);
    uvs[0] = Vector3(u0, w0, 0.0f);
    uvs[1] = Vector3(u0, w1, 0.0f);
    uvs[2] = Vector3(u1, w1, 0.0f);
    uvs[3] = Vector3(u1, w0, 0.0f);
}

// --- Table entries ---

void NoImageOp(Image*) {}
float ImageZero(Image*) { return 0.0f; }
float ImageNoValue(Image*) { return -1.0f; }
int32_t ImageNoPriority(Image*) { return 0; }

// The adapters below look up the table on the object itself, so a derived class that replaces a
// slot is also reached through the interface.
void InputHorizontal(ManagedObject* self) { ImageSelf(self)->ImageTable()->ComputeHorizontalInput(ImageSelf(self)); }
void InputVertical(ManagedObject* self) { ImageSelf(self)->ImageTable()->ComputeVerticalInput(ImageSelf(self)); }
float InputMinWidth(ManagedObject* self) { return ImageSelf(self)->ImageTable()->GetMinWidth(ImageSelf(self)); }
float InputPreferredWidth(ManagedObject* self) { return ImageSelf(self)->ImageTable()->GetPreferredWidth(ImageSelf(self)); }
float InputFlexibleWidth(ManagedObject* self) { return ImageSelf(self)->ImageTable()->GetFlexibleWidth(ImageSelf(self)); }
float InputMinHeight(ManagedObject* self) { return ImageSelf(self)->ImageTable()->GetMinHeight(ImageSelf(self)); }
float InputPreferredHeight(ManagedObject* self) { return ImageSelf(self)->ImageTable()->GetPreferredHeight(ImageSelf(self)); }
float InputFlexibleHeight(ManagedObject* self) { return ImageSelf(self)->ImageTable()->GetFlexibleHeight(ImageSelf(self)); }
int32_t InputPriority(ManagedObject* self) { return ImageSelf(self)->ImageTable()->GetLayoutPriority(ImageSelf(self)); }

const ILayoutInputVTable kImageInputTable = {
    &InputHorizontal,     &InputVertical,      &InputMinWidth,        &InputPreferredWidth, &InputFlexibleWidth,
    &InputMinHeight,      &InputPreferredHeight, &InputFlexibleHeight, &InputPriority,
};

::Bool FilterEntry(ManagedObject* self, Vector2 screenPoint, Camera* eventCamera)
{
    return ImageSelf(self)->IsLocationValid(screenPoint, eventCamera);
}
const IRaycastLocationFilterVTable kImageFilterTable = {&FilterEntry};

void BeforeSerializeEntry(ManagedObject* self) { ImageSelf(self)->ImageTable()->OnBeforeSerialize(ImageSelf(self)); }
void AfterDeserializeEntry(ManagedObject* self) { ImageSelf(self)->OnAfterDeserialize(); }
const ISerializationCallbackReceiverVTable kImageSerializationTable = {&BeforeSerializeEntry, &AfterDeserializeEntry};

// Image's function table. The base table is copied in first and the slots below are then replaced;
// copying it later would put the base drawing functions back.
const ImageVTable kImageTable = [] {
    ImageVTable table = {};
    static_cast<MaskableCanvasGraphicVTable&>(table) = MaskableCanvasGraphic::MakeTable();
    table.GetMaterial = &Image::GetMaterialImage;
    table.GetPrimaryTexture = &Image::GetPrimaryTextureImage;
    table.ApplyMaterial = &Image::ApplyMaterialImage;
    table.OnPopulateMesh = &Image::OnPopulateMeshImage;
    table.SnapToNativeSize = &Image::SnapToNativeSizeImage;
    table.OnBeforeSerialize = &NoImageOp;
    table.OnAfterDeserialize = &Image::OnAfterDeserializeBase;
    table.ComputeHorizontalInput = &NoImageOp;
    table.ComputeVerticalInput = &NoImageOp;
    table.GetMinWidth = &ImageZero;
    table.GetPreferredWidth = &Image::GetPreferredWidthBase;
    // Flexible width and height report -1, while the minimum sizes report 0; only the preferred
    // sizes depend on the sprite.
    table.GetFlexibleWidth = &ImageNoValue;
    table.GetMinHeight = &ImageZero;
    table.GetPreferredHeight = &Image::GetPreferredHeightBase;
    table.GetFlexibleHeight = &ImageNoValue;
    table.GetLayoutPriority = &ImageNoPriority;
    table.IsLocationValid = &Image::IsLocationValidBase;
    return table;
}();

// The statics live in storage owned by the runtime's class record, so Image must be registered
// before this is called.
Image::Statics& ImageStatics()
{
    return *static_cast<Image::Statics*>(mr::ClassOf<Image>()->staticData);
}
}  // namespace

// --- Shared helpers ---

Vector4 FitBordersToRect(Vector4 border, Rect rect)
{
    // Each axis is handled alone. Borders of 30 and 10 in a width of 20 get the factor 20 / 40 =
    // 0.5 and become 15 and 5, so they meet without overlapping and keep their proportion. A sum
    // of 0 is skipped because it would be the divisor.
    const float combinedX = border.x + border.z;
    if (combinedX != 0.0f && rect.GetWidth() < combinedX)
    {
        const float factor = rect.GetWidth() / combinedX;
        border.x *= factor;
        border.z *= factor;
    }
    const float combinedY = border.y + border.w;
    if (combinedY != 0.0f && rect.GetHeight() < combinedY)
    {
        const float factor = rect.GetHeight() / combinedY;
        border.y *= factor;
        border.w *= factor;
    }
    return border;
}

// Cuts a quad and its UVs to a quarter-turn sweep about one corner. False means there is nothing
// to draw and the arrays are untouched; true means they hold the shape to emit. Callers pass the
// clockwise flag as invert.
bool CutRadial(Vector3* points, Vector3* uvs, float fill, bool invert, int32_t corner)
{
    // The negated test also sends NaN this way.
    if (!(fill >= kSmallestFill))
        return false;
    // The angle is measured from the horizontal edge. A clockwise sweep starts at the vertical
    // edge for corners 0 and 2 but at the horizontal edge for corners 1 and 3, so the flag flips
    // for odd corners.
    if ((corner & 1) == 1)
        invert = !invert;
    // A nearly full sweep leaves the quad whole. The inverted direction needs no such case: a fill
    // of 1 gives angle 0 there, which moves no corner.
    if (!invert && fill > 0.999f)
        return true;
    float a = Unit(fill);
    // An inverted cut keeps the part beyond the ray, so the ray stands at the unfilled share: a
    // fill of 0.25 puts it at 0.75 of a quarter turn, 67.5 degrees, leaving 22.5 degrees up to the
    // vertical edge.
    if (invert)
        a = 1.0f - a;
    a *= kQuarterTurn;
    const float c = std::cos(a);
    const float s = std::sin(a);
    CutQuadCorner(points, c, s, invert, corner);
    CutQuadCorner(uvs, c, s, invert, corner);
    return true;
}

// --- Construction ---

void Image::Construct(ManagedObject* self)
{
    Image* image = ImageSelf(self);
    // Image's own fields are set before the base constructor runs, so code reached from there
    // already finds these defaults.
    image->imageType = kImageSimple;
    image->preserveAspect = ::Bool::From(false);
    image->fillCenter = ::Bool::From(true);
    image->fillMethod = kFillRadialFull;
    // Full by default, so changing the type to filled shows the whole sprite until an amount is
    // set.
    image->fillAmount = 1.0f;
    image->fillClockwise = ::Bool::From(true);
    image->fillOrigin = 0;
    // At 0 the alpha test is off and IsLocationValidBase accepts any point without reading the
    // texture.
    image->alphaHitTestMinimumThreshold = 0.0f;
    MaskableCanvasGraphic::Construct(self);
    // Comes after the base constructor, so false is the value that remains whatever the base has
    // set.
    image->SetUsesLegacyMeshPath(::Bool::From(false));
}

void Image::InitStatics()
{
    // Starts empty; GetAlphaSplitDefaultMaterial fetches the material on first use.
    ImageStatics().alphaSplitDefaultMaterial = nullptr;
}

// Returns one material shared by all images. The live test, rather than a one-time flag, lets it
// be fetched again if the cached object no longer exists.
Material* Image::GetAlphaSplitDefaultMaterial()
{
    Statics& statics = ImageStatics();
    if (!ImageLive(statics.alphaSplitDefaultMaterial))
        statics.alphaSplitDefaultMaterial = Canvas::GetETC1SupportedCanvasMaterial();
    return statics.alphaSplitDefaultMaterial;
}

// --- Properties ---

void Image::SetSprite(Sprite* value)
{
    // The sprite decides the texture, possibly the material, and the mesh, so everything is marked
    // dirty; the shape setters below mark the geometry alone.
    if (PropertyAssign::AssignReference(sprite, value).IsTrue())
        MarkAllDirty();
}

// The sprite in effect: the override while it is live, otherwise the assigned one. Drawing, sizing
// and hit testing all ask here, so they agree. The result can still be null.
Sprite* Image::GetOverrideSprite()
{
    return ImageLive(overrideSprite) ? overrideSprite : sprite;
}

// Passing null removes the override, and GetOverrideSprite then falls back to the assigned sprite.
void Image::SetOverrideSprite(Sprite* value)
{
    if (PropertyAssign::AssignReference(overrideSprite, value).IsTrue())
        MarkAllDirty();
}

void Image::SetImageType(int32_t value)
{
    if (PropertyAssign::AssignValue(imageType, value).IsTrue())
        MarkGeometryDirty();
}

void Image::SetPreserveAspect(::Bool value)
{
    if (PropertyAssign::AssignValue(preserveAspect, value).IsTrue())
        MarkGeometryDirty();
}

void Image::SetFillCenter(::Bool value)
{
    if (PropertyAssign::AssignValue(fillCenter, value).IsTrue())
        MarkGeometryDirty();
}

void Image::SetFillMethod(int32_t value)
{
    if (PropertyAssign::AssignValue(fillMethod, value).IsTrue())
    {
        MarkGeometryDirty();
        // An origin means something different for each method: linear fills use 0 and 1, radial
        // ones 0 to 3. A changed method therefore starts again at 0, and a caller setting both
        // must set the method first.
        fillOrigin = 0;
    }
}

void Image::SetFillAmount(float value)
{
    // The value is clamped before it is compared, so setting 1.5 on an image that is already full
    // changes nothing.
    if (PropertyAssign::AssignValue(fillAmount, Unit(value)).IsTrue())
        MarkGeometryDirty();
}

void Image::SetFillClockwise(::Bool value)
{
    if (PropertyAssign::AssignValue(fillClockwise, value).IsTrue())
        MarkGeometryDirty();
}

void Image::SetFillOrigin(int32_t value)
{
    if (PropertyAssign::AssignValue(fillOrigin, value).IsTrue())
        MarkGeometryDirty();
}

// --- Derived values ---

float Image::PixelsPerUnitRatio()
{
    // Sprite pixels per local unit of the canvas, with 100 standing in for a missing sprite or
    // canvas. A sprite at 200 on a canvas at 100 gives 2, so a border of 20 pixels is drawn 10
    // units wide.
    Sprite* drawn = GetOverrideSprite();
    const float spritePixels = ImageLive(drawn) ? drawn->get_pixelsPerUnit() : 100.0f;
    Canvas* canvas = GetCanvas();
    const float reference = ImageLive(canvas) ? canvas->get_referencePixelsPerUnit() : 100.0f;
    const float ratio = spritePixels / reference;
    // Callers divide by this ratio, so zero, infinity and NaN are replaced by 1.
    if (ratio == 0.0f || !std::isfinite(ratio))
        return 1.0f;
    return ratio;
}

::Bool Image::HasBorder()
{
    // No sprite counts as no border. The squares are summed so that one nonzero side is enough,
    // whatever its sign.
    Sprite* drawn = GetOverrideSprite();
    if (!ImageLive(drawn))
        return ::Bool::From(false);
    const Vector4 b = drawn->get_border();
    return ::Bool::From(b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f);
}

// Returns the drawn area as minimum x, minimum y, maximum x, maximum y, not as a position and
// size. It needs a live sprite.
Vector4 Image::ComputeDrawRect(bool shouldPreserveAspect)
{
    Sprite* drawn = GetOverrideSprite();
    const Vector4 padding = Sprites::DataUtility::GetPadding(drawn);
    const Rect spriteRect = drawn->get_rect();
    const Vector2 size(spriteRect.GetWidth(), spriteRect.GetHeight());
    const Rect snapped = GetPixelSnappedRect();
    float rx = snapped.GetX(), ry = snapped.GetY(), rw = snapped.GetWidth(), rh = snapped.GetHeight();
    const float w = static_cast<float>(Mathf::RoundToInteger(size.x));
    const float h = static_cast<float>(Mathf::RoundToInteger(size.y));
    // Padding becomes a fraction of the sprite size, so it scales with the rectangle. A sprite 100
    // wide with padding 10 on the left and 20 on the right gives 0.1 and 0.8; in a rectangle 200
    // wide starting at 0 it is drawn from 20 to 160.
    const float fx0 = w != 0.0f ? padding.x / w : 0.0f;
    const float fy0 = h != 0.0f ? padding.y / h : 0.0f;
    const float fx1 = w != 0.0f ? (w - padding.z) / w : 1.0f;
    const float fy1 = h != 0.0f ? (h - padding.w) / h : 1.0f;
    if (shouldPreserveAspect && size.x * size.x + size.y * size.y > 0.0f)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = rw / rh;
        const Vector2 pivot = GetRectTransform()->get_pivot();
        // The sprite is relatively wider than the rectangle, so the width stays and the height
        // shrinks. A 200 by 100 sprite in a 100 by 100 rectangle becomes 50 high, and a pivot of
        // 0.5 moves it up by 25; the pivot decides how the spare room is shared.
        if (spriteRatio > rectRatio)
        {
            const float h0 = rh;
            rh = rw * (1.0f / spriteRatio);
            ry += (h0 - rh) * pivot.y;
        }
        else
        {
            const float w0 = rw;
            rw = rh * spriteRatio;
            rx += (w0 - rw) * pivot.x;
        }
    }
    // The padding fractions are applied last, to the rectangle already fitted to the aspect.
    return Vector4(rx + rw * fx0, ry + rh * fy0, rx + rw * fx1, ry + rh * fy1);
}

// Turns a point measured from the rectangle's lower left corner into sprite pixels, undoing the
// layout of the mesh type. It needs a live sprite.
Vector2 Image::MapLocalToSprite(Vector2 local, Rect rect)
{
    Sprite* drawn = GetOverrideSprite();
    const Rect spriteRect = drawn->get_rect();
    // These types stretch the whole sprite over the rectangle, so one proportion per axis is
    // enough. The preserved aspect plays no part here.
    if (imageType == kImageSimple || imageType == kImageFilled)
        return Vector2(Quotient(local.x * spriteRect.GetWidth(), rect.GetWidth()),
                       Quotient(local.y * spriteRect.GetHeight(), rect.GetHeight()));
    const Vector4 border = drawn->get_border();
    const Vector4 fitted = FitBordersToRect(Scaled(border, PixelsPerUnitRatio()), rect);
    float point[2] = {local.x, local.y};
    const float rectSize[2] = {rect.GetWidth(), rect.GetHeight()};
    const float spriteSize[2] = {spriteRect.GetWidth(), spriteRect.GetHeight()};
    const float near[2] = {fitted.x, fitted.y}, far[2] = {fitted.z, fitted.w};
    const float borderNear[2] = {border.x, border.y}, borderFar[2] = {border.z, border.w};
    for (int32_t i = 0; i < 2; ++i)
    {
        // A point within the near border keeps its coordinate.
        if (point[i] <= near[i])
            continue;
        // In the far border the distance to the far edge is kept: with a rectangle of 300 and a
        // sprite of 100, point 290 becomes 290 - 200 = 90.
        if (rectSize[i] - point[i] <= far[i])
            point[i] -= rectSize[i] - spriteSize[i];
        else if (imageType == kImageSliced)
            point[i] = Lerp(borderNear[i], spriteSize[i] - borderFar[i],
                            InverseLerp(near[i], rectSize[i] - far[i], point[i]));
        else
            point[i] = Repeat(point[i] - near[i], spriteSize[i] - borderNear[i] - borderFar[i]) + borderNear[i];
    }
    return Vector2(point[0], point[1]);
}

// --- Meshes ---

void Image::BuildSimpleMesh(VertexHelper* builder, bool shouldPreserveAspect)
{
    const Vector4 v = ComputeDrawRect(shouldPreserveAspect);
    const Vector4 uv = Sprites::DataUtility::GetOuterUV(GetOverrideSprite());
    const Color32 colour = Color32::FromColor(GetColour());
    builder->Reset();
    EmitQuad(builder, Vector2(v.x, v.y), Vector2(v.z, v.w), colour, Vector2(uv.x, uv.y), Vector2(uv.z, uv.w));
}

// Lays out a grid of three by three cells whose corners keep their size while the cells between
// them stretch.
void Image::BuildSlicedMesh(VertexHelper* builder)
{
    // Without borders there is nothing to slice, so one quad is drawn, and the aspect setting is
    // not applied.
    if (!HasBorder().IsTrue())
    {
        BuildSimpleMesh(builder, false);
        return;
    }
    Sprite* drawn = GetOverrideSprite();
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(drawn);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(drawn);
    const float ratio = PixelsPerUnitRatio();
    const Vector4 m = Scaled(Sprites::DataUtility::GetPadding(drawn), ratio);
    const Rect r = GetPixelSnappedRect();
    // The borders are fitted to the rectangle, so the inner grid lines do not cross when it is
    // smaller than the borders together.
    const Vector4 b = FitBordersToRect(Scaled(drawn->get_border(), ratio), r);
    // Grid lines from left to right: the outer pair is set in by the padding, the inner pair by
    // the border. A rectangle from 0 to 100 with borders of 10 and no padding gives 0, 10, 90,
    // 100. The entries of u and v pair with x and y by index.
    const float x[4] = {m.x + r.GetX(), b.x + r.GetX(), r.GetWidth() - b.z + r.GetX(), r.GetWidth() - m.z + r.GetX()};
    const float y[4] = {m.y + r.GetY(), b.y + r.GetY(), r.GetHeight() - b.w + r.GetY(), r.GetHeight() - m.w + r.GetY()};
    const float u[4] = {outer.x, inner.x, inner.z, outer.z};
    const float v[4] = {outer.y, inner.y, inner.w, outer.w};
    builder->Reset();
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t k = 0; k < 3; ++k)
        {
            // Cell (1, 1) is the centre; leaving it out gives a frame of eight quads.
            if (!fillCenter.IsTrue() && c == 1 && k == 1)
                continue;
            EmitQuad(builder, Vector2(x[c], y[k]), Vector2(x[c + 1], y[k + 1]), Color32::FromColor(GetColour()),
                     Vector2(u[c], v[k]), Vector2(u[c + 1], v[k + 1]));
        }
}

// Repeats the sprite's middle over the area within the borders, then repeats the edge strips along
// the sides and draws each corner once. Positions are measured from the rectangle's own corner
// until the quad helper adds its offset.
void Image::BuildTiledMesh(VertexHelper* builder)
{
    Sprite* drawn = GetOverrideSprite();
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(drawn);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(drawn);
    const Vector2 uvMin(inner.x, inner.y);
    const Vector2 uvMax(inner.z, inner.w);
    const Vector4 border = drawn->get_border();
    const Rect spriteRect = drawn->get_rect();
    const Rect r = GetPixelSnappedRect();
    const float ratio = PixelsPerUnitRatio();
    // One tile is the part of the sprite between its borders, in local units.
    float tileW = (spriteRect.GetWidth() - border.x - border.z) / ratio;
    float tileH = (spriteRect.GetHeight() - border.y - border.w) / ratio;
    const Vector4 b = FitBordersToRect(Scaled(border, ratio), r);
    const float xMin = b.x, xMax = r.GetWidth() - b.z;
    const float yMin = b.y, yMax = r.GetHeight() - b.w;
    builder->Reset();
    // A sprite whose borders leave no middle, or a NaN size, gets a single tile spanning the whole
    // inner area; a step of 0 would not advance.
    if (!(tileW > 0.0f))
        tileW = xMax - xMin;
    if (!(tileH > 0.0f))
        tileH = yMax - yMin;

    // The quads the steps would give, counted in double; grown by one
    // factor until they fit one mesh.
    const bool centre = fillCenter.IsTrue();
    const bool edges = HasBorder().IsTrue();
    // Must match what is emitted below: one quad per centre tile, two per row, two per column and
    // four corners. An inner area of 200 by 100 with tiles of 50 has 4 columns and 2 rows: 8 for
    // the centre and 8 + 4 + 4 = 16 for the edges, 24 together.
    auto quads = [&](float stepX, float stepY) {
        const double columns = xMax > xMin && stepX > 0.0f ? std::ceil((double(xMax) - xMin) / stepX) : 0.0;
        const double rows = yMax > yMin && stepY > 0.0f ? std::ceil((double(yMax) - yMin) / stepY) : 0.0;
        return (centre ? columns * rows : 0.0) + (edges ? 2.0 * columns + 2.0 * rows + 4.0 : 0.0);
    };
    double count = quads(tileW, tileH);
    if (count > kMaxTiledQuads)
    {
        // The flag is kept on the image, so the warning is not repeated at each rebuild of the
        // mesh.
        if (!tileLimitWarned.IsTrue())
        {
            tileLimitWarned = ::Bool::From(true);
            const std::string text = "Image: its tiles would need " + std::to_string(static_cast<long long>(count)) +
                                     " quads, more than one mesh holds (" + std::to_string(kMaxTiledQuads) +
                                     "); the tiles are drawn larger.";
            ScriptDebug::ReportWarningWithContext(mr::StringFromUtf8(text.c_str()), this);
        }
        while (count > kMaxTiledQuads)
        {
            // Centre tiles grow with columns times rows, so the square root is the growth needed
            // per side: four times too many quads doubles both sides. Rounding up to whole tiles
            // can leave the count above the limit, and the floor of 1.01 makes each pass move on.
            // One factor for both sides keeps the tile's shape.
            const float factor = static_cast<float>(std::max(std::sqrt(count / kMaxTiledQuads), 1.01));
            tileW *= factor;
            tileH *= factor;
            count = quads(tileW, tileH);
        }
    }

    const float ox = r.GetX(), oy = r.GetY();
    auto quad = [&](float x1, float y1, float x2, float y2, Vector2 uv1, Vector2 uv2) {
        EmitQuad(builder, Vector2(x1 + ox, y1 + oy), Vector2(x2 + ox, y2 + oy), Color32::FromColor(GetColour()), uv1, uv2);
    };
    // Rows bottom to top (each cut at yMax with its UV in proportion), the
    // body called per row; stops when the coordinate no longer advances.
    auto eachRow = [&](auto&& body) {
        Vector2 clipped = uvMax;
        for (float y1 = yMin; y1 < yMax;)
        {
            float y2 = y1 + tileH;
            if (y2 > yMax)
            {
                // With yMin 0, yMax 100 and tiles of 40, the last row runs from 80 to 100 and
                // takes 20 / 40, half, of the UV height, so the picture is cut off and not
                // squeezed.
                clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                y2 = yMax;
            }
            body(y1, y2, clipped);
            const float next = y1 + tileH;
            if (!(next > y1))
                break;
            y1 = next;
        }
    };
    // The same walk along x, from left to right, cutting the last tile at xMax.
    auto eachColumn = [&](auto&& body) {
        Vector2 clipped = uvMax;
        for (float x1 = xMin; x1 < xMax;)
        {
            float x2 = x1 + tileW;
            if (x2 > xMax)
            {
                clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                x2 = xMax;
            }
            body(x1, x2, clipped);
            const float next = x1 + tileW;
            if (!(next > x1))
                break;
            x1 = next;
        }
    };
    if (centre)
        eachRow([&](float y1, float y2, Vector2 rowClip) {
            eachColumn([&](float x1, float x2, Vector2 columnClip) {
                // Each tile takes its x cut from the column and its y cut from the row, so the
                // tile in the upper right corner can be cut on both axes.
                quad(x1, y1, x2, y2, uvMin, Vector2(columnClip.x, rowClip.y));
            });
        });
    // Without borders the strips and corners would have no area.
    if (!edges)
        return;
    const float width = r.GetWidth(), height = r.GetHeight();
    eachRow([&](float y1, float y2, Vector2 clipped) {
        // The side strips keep the border's full width in UV and are cut only in height, by the
        // same row walk as the centre, so their seams line up with the tiles.
        quad(0.0f, y1, xMin, y2, Vector2(outer.x, uvMin.y), Vector2(uvMin.x, clipped.y));
        quad(xMax, y1, width, y2, Vector2(uvMax.x, uvMin.y), Vector2(outer.z, clipped.y));
    });
    eachColumn([&](float x1, float x2, Vector2 clipped) {
        quad(x1, 0.0f, x2, yMin, Vector2(uvMin.x, outer.y), Vector2(clipped.x, uvMin.y));
        quad(x1, yMax, x2, height, Vector2(uvMin.x, uvMax.y), Vector2(clipped.x, outer.w));
    });
    // The corners are drawn once and uncut, between the outer and inner UV limits.
    quad(0.0f, 0.0f, xMin, yMin, Vector2(outer.x, outer.y), Vector2(uvMin.x, uvMin.y));
    quad(xMax, 0.0f, width, yMin, Vector2(uvMax.x, outer.y), Vector2(outer.z, uvMin.y));
    quad(0.0f, yMax, xMin, height, Vector2(outer.x, uvMax.y), Vector2(uvMin.x, outer.w));
    quad(xMax, yMax, width, height, Vector2(uvMax.x, uvMax.y), Vector2(outer.z, outer.w));
}

// Draws the share of the sprite given by fillAmount. Linear fills shorten one quad; radial fills
// split the area into one, two or four pieces, each swept by CutRadial about the point they share.
void Image::BuildFilledMesh(VertexHelper* builder, bool shouldPreserveAspect)
{
    // Comes before the early return, so an empty fill still resets the builder.
    builder->Reset();
    if (!(fillAmount >= kSmallestFill))
        return;
    Vector4 v = ComputeDrawRect(shouldPreserveAspect);
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(GetOverrideSprite());
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;
    if (fillMethod == kFillHorizontal)
    {
        // Positions and UVs shrink by the same share, so the sprite is revealed, not squashed.
        // With x from 0 to 200 and a fill of 0.25, origin 1 keeps 150 to 200 and any other origin
        // keeps 0 to 50.
        const float f = (tx1 - tx0) * fillAmount;
        if (fillOrigin == 1)
        {
            v.x = v.z - (v.z - v.x) * fillAmount;
            tx0 = tx1 - f;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * fillAmount;
            tx1 = tx0 + f;
        }
    }
    else if (fillMethod == kFillVertical)
    {
        const float f = (ty1 - ty0) * fillAmount;
        if (fillOrigin == 1)
        {
            v.y = v.w - (v.w - v.y) * fillAmount;
            ty0 = ty1 - f;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * fillAmount;
            ty1 = ty0 + f;
        }
    }
    Vector3 points[4] = {Vector3(v.x, v.y, 0.0f), Vector3(v.x, v.w, 0.0f), Vector3(v.z, v.w, 0.0f), Vector3(v.z, v.y, 0.0f)};
    Vector3 uvs[4] = {Vector3(tx0, ty0, 0.0f), Vector3(tx0, ty1, 0.0f), Vector3(tx1, ty1, 0.0f), Vector3(tx1, ty0, 0.0f)};
    const bool clockwise = fillClockwise.IsTrue();
    // A full image needs no cut whatever the method, and the linear methods have already been cut
    // above.
    if (fillAmount >= 1.0f || fillMethod == kFillHorizontal || fillMethod == kFillVertical)
    {
        EmitQuad(builder, points, Color32::FromColor(GetColour()), uvs);
        return;
    }
    const Vector4 texture(tx0, ty0, tx1, ty1);
    if (fillMethod == kFillRadialQuarter)
    {
        // The origin is used directly as the pivot corner and indexes the four points, so values
        // outside 0 to 3 draw nothing.
        if (fillOrigin < 0 || fillOrigin > 3)
            return;
        if (CutRadial(points, uvs, fillAmount, clockwise, fillOrigin))
            EmitQuad(builder, points, Color32::FromColor(GetColour()), uvs);
    }
    else if (fillMethod == kFillRadialHalf)
    {
        if (fillOrigin < 0)
            return;
        for (int32_t side = 0; side < 2; ++side)
        {
            // Chooses which half is side 0, so that a clockwise sweep always fills side 0 first.
            // For origin 0 that is the left half, for origin 2 the right one.
            const int32_t even = fillOrigin > 1 ? 1 : 0;
            float fx0, fx1, fy0, fy1;
            if (fillOrigin == 0 || fillOrigin == 2)
            {
                fy0 = 0.0f;
                fy1 = 1.0f;
                fx0 = side == even ? 0.0f : 0.5f;
                fx1 = side == even ? 0.5f : 1.0f;
            }
            else
            {
                fx0 = 0.0f;
                fx1 = 1.0f;
                fy0 = side == even ? 0.5f : 0.0f;
                fy1 = side == even ? 1.0f : 0.5f;
            }
            // Both arrays are filled afresh for each side, because CutRadial changes them in
            // place.
            SubQuad(v, texture, fx0, fx1, fy0, fy1, points, uvs);
            // Each half covers half of the amount. Clockwise at 0.75, side 0 gets 1.5, clamped to
            // 1, and side 1 gets 0.5; counterclockwise the two swap.
            const float value = Unit(clockwise ? fillAmount * 2.0f - static_cast<float>(side)
                                               : fillAmount * 2.0f - static_cast<float>(1 - side));
            // The pivot is the corner where both halves touch the middle of the origin's edge. For
            // origin 0 the left half turns about its lower right corner (3) and the right half
            // about its lower left (0).
            if (CutRadial(points, uvs, value, clockwise, (side + fillOrigin + 3) % 4))
                EmitQuad(builder, points, Color32::FromColor(GetColour()), uvs);
        }
    }
    else if (fillMethod == kFillRadialFull)
    {
        for (int32_t q = 0; q < 4; ++q)
        {
            // Quarters run clockwise from the lower left: lower left, upper left, upper right,
            // lower right.
            const float fx0 = q < 2 ? 0.0f : 0.5f, fx1 = q < 2 ? 0.5f : 1.0f;
            const float fy0 = q == 0 || q == 3 ? 0.0f : 0.5f, fy1 = q == 0 || q == 3 ? 0.5f : 1.0f;
            SubQuad(v, texture, fx0, fx1, fy0, fy1, points, uvs);
            // The quarter's place in the clockwise order after shifting by the origin. With origin
            // 0, clockwise and a fill of 0.6, the values are 2.4 - k: quarters 0 and 1 are full,
            // quarter 2 gets 0.4, and quarter 3 is clamped to 0 and skipped.
            const int32_t k = (q + fillOrigin) % 4;
            const float value = Unit(clockwise ? fillAmount * 4.0f - static_cast<float>(k)
                                               : fillAmount * 4.0f - static_cast<float>(3 - k));
            // The corner opposite the quarter's own outer corner is the image's centre, which all
            // four pieces turn about.
            if (CutRadial(points, uvs, value, clockwise, (q + 2) % 4))
                EmitQuad(builder, points, Color32::FromColor(GetColour()), uvs);
        }
    }
}

// --- Overrides ---

Material* Image::GetMaterialImage(CanvasGraphic* self)
{
    Image* image = ImageSelf(self);
    if (ImageLive(image->assignedMaterial))
        return image->assignedMaterial;
    Sprite* drawn = image->GetOverrideSprite();
    if (ImageLive(drawn) && ImageLive(drawn->get_associatedAlphaSplitTexture()))
        return GetAlphaSplitDefaultMaterial();
    return image->GetDefaultMaterial();
}

// The sprite's texture comes first, then the material's main texture, then the base graphic's
// choice, so an image without a sprite can still show its material.
Texture* Image::GetPrimaryTextureImage(CanvasGraphic* self)
{
    Image* image = ImageSelf(self);
    Sprite* drawn = image->GetOverrideSprite();
    if (ImageLive(drawn))
        return drawn->get_texture();
    Material* material = image->GetMaterial();
    if (ImageLive(material))
    {
        Texture* main = material->get_mainTexture();
        if (ImageLive(main))
            return main;
    }
    return CanvasGraphic::GetPrimaryTextureBase(self);
}

void Image::ApplyMaterialImage(CanvasGraphic* self)
{
    // The base applies the material before the alpha texture is dealt with on the same renderer.
    CanvasGraphic::ApplyMaterialBase(self);
    Image* image = ImageSelf(self);
    Sprite* drawn = image->GetOverrideSprite();
    CanvasRenderer* renderer = image->GetCanvasRenderer();
    if (!ImageLive(renderer))
        return;
    if (!ImageLive(drawn))
    {
        // With no sprite, an alpha texture set for an earlier one must not stay on the renderer.
        renderer->SetAlphaTexture(nullptr);
        return;
    }
    Texture2D* alpha = drawn->get_associatedAlphaSplitTexture();
    if (ImageLive(alpha))
        renderer->SetAlphaTexture(alpha);
}

void Image::OnPopulateMeshImage(CanvasGraphic* self, VertexHelper* builder)
{
    Image* image = ImageSelf(self);
    // This check is the one the Build methods depend on: they read the sprite's rectangle, border
    // and UVs directly. Without a sprite the base graphic's mesh is used.
    if (!ImageLive(image->GetOverrideSprite()))
    {
        CanvasGraphic::OnPopulateMeshBase(self, builder);
        return;
    }
    switch (image->imageType)
    {
        // Only the simple and filled types take the aspect setting; the other two fill the whole
        // rectangle.
        case kImageSimple: image->BuildSimpleMesh(builder, image->preserveAspect.IsTrue()); break;
        case kImageSliced: image->BuildSlicedMesh(builder); break;
        case kImageTiled: image->BuildTiledMesh(builder); break;
        case kImageFilled: image->BuildFilledMesh(builder, image->preserveAspect.IsTrue()); break;
        // An unknown type value resets the builder and adds no quads.
        default: builder->Reset(); break;
    }
}

void Image::SnapToNativeSizeImage(CanvasGraphic* self)
{
    Image* image = ImageSelf(self);
    Sprite* drawn = image->GetOverrideSprite();
    if (!ImageLive(drawn))
        return;
    const float ratio = image->PixelsPerUnitRatio();
    const Rect spriteRect = drawn->get_rect();
    RectTransform* rect = mr::CheckNull(image->GetRectTransform());
    // Both anchors are brought to one point first, so that the size delta stands for the full
    // size. A sprite 200 pixels wide with a ratio of 2 becomes 100 units wide.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(spriteRect.GetWidth() / ratio, spriteRect.GetHeight() / ratio));
    image->MarkAllDirty();
}

// Loaded values are written straight into the fields and bypass the setters, so the ranges are
// restored here: an origin of 0 or 1 for linear fills, 0 to 3 for the others, and an amount from 0
// to 1. An origin out of range becomes 0, not the nearest allowed value.
void Image::OnAfterDeserializeBase(Image* self)
{
    if (self->fillOrigin < 0)
        self->fillOrigin = 0;
    else if (((self->fillMethod == kFillHorizontal || self->fillMethod == kFillVertical) && self->fillOrigin > 1) ||
             self->fillOrigin > 3)
        self->fillOrigin = 0;
    self->fillAmount = Unit(self->fillAmount);
}

float Image::GetPreferredWidthBase(Image* self)
{
    Sprite* drawn = self->GetOverrideSprite();
    if (!ImageLive(drawn))
        return 0.0f;
    const float ratio = self->PixelsPerUnitRatio();
    // Sliced and tiled images can cover any size, so they ask for DataUtility's minimum size; the
    // other types ask for the sprite's full width. Either is divided by the ratio to give local
    // units, and no sprite gives 0.
    if (self->imageType == kImageSliced || self->imageType == kImageTiled)
        return Sprites::DataUtility::GetMinSize(drawn).x / ratio;
    return drawn->get_rect().GetWidth() / ratio;
}

// Follows the same rules as the width and has to be changed together with it.
float Image::GetPreferredHeightBase(Image* self)
{
    Sprite* drawn = self->GetOverrideSprite();
    if (!ImageLive(drawn))
        return 0.0f;
    const float ratio = self->PixelsPerUnitRatio();
    if (self->imageType == kImageSliced || self->imageType == kImageTiled)
        return Sprites::DataUtility::GetMinSize(drawn).y / ratio;
    return drawn->get_rect().GetHeight() / ratio;
}

::Bool Image::IsLocationValidBase(Image* self, Vector2 screenPoint, Camera* eventCamera)
{
    // Decides whether a screen point counts as a hit by comparing the sprite's alpha there with
    // the threshold. The cheap answers come first, and where there is no sprite or no usable
    // texture the point is accepted.
    const float threshold = self->alphaHitTestMinimumThreshold;
    if (threshold <= 0.0f)
        return ::Bool::From(true);
    if (threshold > 1.0f)
        return ::Bool::From(false);
    Sprite* drawn = self->GetOverrideSprite();
    if (!ImageLive(drawn))
        return ::Bool::From(true);
    RectTransform* rectTransform = self->GetRectTransform();
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform, screenPoint, eventCamera, local).IsTrue())
        return ::Bool::From(false);
    const Rect r = self->GetPixelSnappedRect();
    const Vector2 pivot = rectTransform->get_pivot();
    // The local point is measured from the pivot, while MapLocalToSprite expects it from the lower
    // left corner. With a pivot of 0.5 and a width of 200, -100 becomes 0.
    local.x += pivot.x * r.GetWidth();
    local.y += pivot.y * r.GetHeight();
    const Rect spriteRect = drawn->get_rect();
    const Rect textureRect = drawn->get_textureRect();
    Texture2D* texture = drawn->get_texture();
    // These sizes are divisors below or, for the sprite, would leave nothing to map onto, so an
    // empty one is answered here as a hit.
    if (spriteRect.GetWidth() == 0.0f || spriteRect.GetHeight() == 0.0f || textureRect.GetWidth() == 0.0f ||
        textureRect.GetHeight() == 0.0f || !ImageLive(texture))
        return ::Bool::From(true);
    const Vector2 p = self->MapLocalToSprite(local, r);
    const float nx = p.x / textureRect.GetWidth();
    const float ny = p.y / textureRect.GetHeight();
    // The point goes from a share of the sprite's area to a texture pixel and then to a UV. With
    // the area starting at 64 and 32 wide, p.x = 8 gives 0.25, pixel 72, and in a texture 256 wide
    // u = 0.28125.
    const float u = Lerp(textureRect.GetX(), textureRect.GetXMax(), nx) / static_cast<float>(texture->get_width());
    const float v = Lerp(textureRect.GetY(), textureRect.GetYMax(), ny) / static_cast<float>(texture->get_height());
    Color sample;
    ManagedObject* raised = nullptr;
    // Reading the pixel can raise a managed exception. CatchInto returns true when the read went
    // through, so the lines after this one handle a failure.
    if (mr::CatchInto(&raised, [&] { sample = texture->GetPixelBilinear(u, v); }))
        return ::Bool::From(sample.a >= threshold);
    // Only QuarnException and its subclasses are turned into a logged error; anything else raised
    // goes on to the caller.
    if (mr::IsInstance(raised, mr::ClassOf<QuarnException>()) == nullptr)
        mr::Raise(raised);
    ManagedString* message = mr::ExceptionGetMessage(raised);
    // The message may be null, and a std::string must not be built from a null pointer.
    const std::string text = "Image: the alpha hit test could not read the sprite's texture: " +
                             (message != nullptr ? mr::StringToUtf8(message) : std::string()) +
                             " The point counts as a hit.";
    ScriptDebug::ReportErrorWithContext(mr::StringFromUtf8(text.c_str()), self);
    return ::Bool::From(true);
}

void AddImageClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<Image>();
}

// The tables have internal linkage in the unnamed namespace; this and the three functions below
// hand out their addresses. The tables are constants with static lifetime, so the pointers stay
// valid.
const ImageVTable* ImageClassTable()
{
    return &kImageTable;
}
const ILayoutInputVTable* ImageInputTable()
{
    return &kImageInputTable;
}
const IRaycastLocationFilterVTable* ImageFilterTable()
{
    return &kImageFilterTable;
}
const ISerializationCallbackReceiverVTable* ImageSerializationTable()
{
    return &kImageSerializationTable;
}
}  // namespace QuarnEngine::UI

// Describes Image to the managed runtime. The strings are the names the runtime sees, and the
// member pointers tie them to this class, so a renamed member must be changed here while the
// string can stay.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Image)
{
    typedef QuarnEngine::UI::Image I;
    typedef QuarnEngine::UI::ImageVTable V;
    builder.Name("QuarnEngine.UI", "Image").Base<QuarnEngine::UI::MaskableCanvasGraphic>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Image", 11);
    builder.VTable(QuarnEngine::UI::ImageClassTable());
    builder.Constructor(&I::Construct);
    builder.Statics<I::Statics>();
    builder.StaticConstructor(&I::InitStatics);
    builder.StaticField("alphaSplitDefaultMaterial", &I::Statics::alphaSplitDefaultMaterial);
    builder.Implements<QuarnEngine::ISerializationCallbackReceiver>(QuarnEngine::UI::ImageSerializationTable());
    builder.Implements<QuarnEngine::UI::ILayoutInput>(QuarnEngine::UI::ImageInputTable());
    builder.Implements<QuarnEngine::IRaycastLocationFilter>(QuarnEngine::UI::ImageFilterTable());
    // Serialized data is keyed by this string, not by the C++ member name. Changing it would lose
    // saved values unless the old name is added as a further alias, as is done for m_Frame.
    builder.Field("m_Sprite", &I::sprite)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("m_Frame");
    // Registered without SerializeField, unlike m_Sprite; the hit-test threshold and the warning
    // flag are treated the same way.
    builder.Field("overrideSpriteValue", &I::overrideSprite);
    builder.Field("m_Type", &I::imageType).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_PreserveAspect", &I::preserveAspect).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_FillCenter", &I::fillCenter).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_FillMethod", &I::fillMethod).Attribute<QuarnEngine::SerializeField>();
    // The range attribute concerns the inspector; in code the limits are kept by SetFillAmount and
    // OnAfterDeserializeBase.
    builder.Field("m_FillAmount", &I::fillAmount)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::InspectorRangeAttribute>(0.0f, 1.0f);
    builder.Field("m_FillClockwise", &I::fillClockwise).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_FillOrigin", &I::fillOrigin).Attribute<QuarnEngine::SerializeField>();
    builder.Field("alphaHitTestMinimumThresholdValue", &I::alphaHitTestMinimumThreshold);
    builder.Field("tileLimitWarned", &I::tileLimitWarned);
    builder.Method("GetSprite", &I::GetSprite).Method("SetSprite", &I::SetSprite);
    builder.Method("GetOverrideSprite", &I::GetOverrideSprite).Method("SetOverrideSprite", &I::SetOverrideSprite);
    builder.Method("GetImageType", &I::GetImageType).Method("SetImageType", &I::SetImageType);
    builder.Method("GetPreserveAspect", &I::GetPreserveAspect).Method("SetPreserveAspect", &I::SetPreserveAspect);
    builder.Method("GetFillCenter", &I::GetFillCenter).Method("SetFillCenter", &I::SetFillCenter);
    builder.Method("GetFillMethod", &I::GetFillMethod).Method("SetFillMethod", &I::SetFillMethod);
    builder.Method("GetFillAmount", &I::GetFillAmount).Method("SetFillAmount", &I::SetFillAmount);
    builder.Method("GetFillClockwise", &I::GetFillClockwise).Method("SetFillClockwise", &I::SetFillClockwise);
    builder.Method("GetFillOrigin", &I::GetFillOrigin).Method("SetFillOrigin", &I::SetFillOrigin);
    builder.Method("GetAlphaHitTestMinimumThreshold", &I::GetAlphaHitTestMinimumThreshold);
    builder.Method("SetAlphaHitTestMinimumThreshold", &I::SetAlphaHitTestMinimumThreshold);
    builder.Method("GetEventAlphaThreshold", &I::GetEventAlphaThreshold)
        .Attribute<System::ObsoleteAttribute>("eventAlphaThreshold has been deprecated. Use alphaHitTestMinimumThreshold instead.");
    builder.Method("SetEventAlphaThreshold", &I::SetEventAlphaThreshold)
        .Attribute<System::ObsoleteAttribute>("eventAlphaThreshold has been deprecated. Use alphaHitTestMinimumThreshold instead.");
    builder.Method("GetAlphaSplitDefaultMaterial", &I::GetAlphaSplitDefaultMaterial);
    builder.Method("PixelsPerUnitRatio", &I::PixelsPerUnitRatio).Method("HasBorder", &I::HasBorder);
    // Virtual entries name slots of the function table instead of fixed functions, so a call by
    // name reaches a derived class's replacement.
    builder.Virtual("OnBeforeSerialize", &V::OnBeforeSerialize).Virtual("OnAfterDeserialize", &V::OnAfterDeserialize);
    builder.Virtual("ComputeHorizontalInput", &V::ComputeHorizontalInput);
    builder.Virtual("ComputeVerticalInput", &V::ComputeVerticalInput);
    builder.Virtual("GetMinWidth", &V::GetMinWidth).Virtual("GetPreferredWidth", &V::GetPreferredWidth);
    builder.Virtual("GetFlexibleWidth", &V::GetFlexibleWidth).Virtual("GetMinHeight", &V::GetMinHeight);
    builder.Virtual("GetPreferredHeight", &V::GetPreferredHeight).Virtual("GetFlexibleHeight", &V::GetFlexibleHeight);
    builder.Virtual("GetLayoutPriority", &V::GetLayoutPriority).Virtual("IsLocationValid", &V::IsLocationValid);
}
