/*
 * Keeps one class-wide list of clippers and runs it by interface call, one clipper after another,
 * and holds the rectangle arithmetic that turns a chain of mask rectangles into one clip
 * rectangle. Register and Unregister are static and reach the shared instance themselves, while
 * ApplyAllClipping runs on the instance it is called on. IntersectRects narrows the overlap pair
 * by pair, and ValidatedClipRect then decides whether the result can clip at all.
 */
#include "UI/Graphics/RectClipperRegistry.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace QuarnEngine::UI
{
namespace
{
RectClipperRegistry::Statics& RegistryStatics()
{
    return mr::StaticsOf<RectClipperRegistry, RectClipperRegistry::Statics>();
}
}  // namespace

RectClipperRegistry* RectClipperRegistry::get_Instance()
{
    // The instance is stored only after its list exists, so if either allocation raises, the
    // static stays null and the next call starts over.
    RectClipperRegistry::Statics& statics = RegistryStatics();
    if (statics.instance == nullptr)
    {
        RectClipperRegistry* registry = mr::New<RectClipperRegistry>();
        registry->clippers = ClipperList::New();
        statics.instance = registry;
    }
    return statics.instance;
}

void RectClipperRegistry::Register(IRectClipper* clipper)
{
    if (clipper == nullptr)
        return;
    get_Instance()->clippers->AddUnique(clipper);
}

void RectClipperRegistry::Unregister(IRectClipper* clipper)
{
    get_Instance()->clippers->Remove(clipper);
}

void RectClipperRegistry::ApplyAllClipping()
{
    for (int32_t i = 0; i < clippers->get_Count(); ++i)
    {
        IRectClipper* clipper = clippers->At(i);
        try
        {
            // The table is looked up from each clipper's own class, so clippers of unrelated
            // classes can share the list.
            mr::InterfaceTableOf<IRectClipperVTable>(clipper, mr::ClassOf<IRectClipper>())->ApplyClipping(clipper);
        }
        catch (const mr::RaisedException& raised)
        {
            Object* context = static_cast<Object*>(mr::IsInstance(clipper, mr::ClassOf<Object>()));
            ScriptDebug::ReportExceptionWithContext(static_cast<System::Exception*>(raised.Exception()), context);
        }
    }
}

// Takes the larger minimum and the smaller maximum on each axis. For (0, 0, 10, 10) and (2, 3, 4,
// 20), x runs from 2 to min(10, 6) = 6 and y from 3 to min(10, 23) = 10, giving (2, 3, 4, 7).
Rect RectClipMath::IntersectRects(Rect a, Rect b)
{
    const float xMin = a.m_XMin > b.m_XMin ? a.m_XMin : b.m_XMin;
    const float aXMax = a.m_XMin + a.m_Width;
    const float bXMax = b.m_XMin + b.m_Width;
    const float xMax = aXMax < bXMax ? aXMax : bXMax;
    const float yMin = a.m_YMin > b.m_YMin ? a.m_YMin : b.m_YMin;
    const float aYMax = a.m_YMin + a.m_Height;
    const float bYMax = b.m_YMin + b.m_Height;
    const float yMax = aYMax < bYMax ? aYMax : bYMax;
    if (xMax >= xMin && yMax >= yMin)
        return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
    // Intersecting the zero rectangle with anything gives the zero rectangle again, so a chain
    // that has once come apart cannot regain a size from a later mask.
    return Rect(0.0f, 0.0f, 0.0f, 0.0f);
}

Rect RectClipMath::ValidatedClipRect(Rect r, Bool& valid)
{
    // Negative sizes are refused along with zero ones, and valid is written on both paths, so the
    // caller's earlier value never survives.
    if (r.m_Width <= 0.0f || r.m_Height <= 0.0f)
    {
        valid = Bool::From(false);
        return Rect(0.0f, 0.0f, 0.0f, 0.0f);
    }
    valid = Bool::From(true);
    const float xMax = r.m_XMin + r.m_Width;
    const float yMax = r.m_YMin + r.m_Height;
    return Rect(r.m_XMin, r.m_YMin, xMax - r.m_XMin, yMax - r.m_YMin);
}

void AddRectClipperClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<IRectClipper>();
    AddIndexedUniqueListClasses<IRectClipper*>(assembly);
    assembly.Add<RectClipperRegistry>();
    assembly.Add<RectClipMath>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::IRectClipper)
{
    builder.Name("QuarnEngine.UI", "IRectClipper").Interface().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.Virtual("ApplyClipping", &QuarnEngine::UI::IRectClipperVTable::ApplyClipping, kMethodAttrPublic | kMethodAttrAbstract);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::RectClipperRegistry)
{
    typedef QuarnEngine::UI::RectClipperRegistry R;
    builder.Name("QuarnEngine.UI", "RectClipperRegistry").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Statics<R::Statics>();
    builder.StaticField("instance", &R::Statics::instance);
    builder.Field("clippers", &R::clippers);
    builder.Method("get_Instance", &R::get_Instance, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("Register", &R::Register).Method("Unregister", &R::Unregister);
    builder.Method("ApplyAllClipping", &R::ApplyAllClipping);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::RectClipMath)
{
    typedef QuarnEngine::UI::RectClipMath M;
    // Abstract together with sealed is how managed metadata marks a static class.
    builder.Name("QuarnEngine.UI", "RectClipMath").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    builder.Method("IntersectRects", &M::IntersectRects);
}
