/*
 * Keeps the GUI's nested clips and rewrites the current event to match the innermost one. Begin
 * stores the mouse in display coordinates and pushes the root; Push, Pop and SetMatrix then change
 * the stack or the matrix and finish in Apply, which derives the event's mouse values, the visible
 * rectangle and the repaint projection afresh. Because Apply starts from the stored display
 * position, not from the event's last rewritten one, errors don't pile up over nested clips, and
 * End can hand the original values back.
 */
#include "Runtime/IMGUI/GUIClipStack.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/IMGUI/GUIClipTexture.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Spans -10000 to 30000 on both axes, so clips that start left of or above the display are not cut
// by the root.
const Rectf kRootRect{-10000.0f, -10000.0f, 40000.0f, 40000.0f};
const Vector2f kRootScroll(10000.0f, 10000.0f);

void LogClipError(const char* message)
{
    DebugLog(message, 0, __FILE__, __LINE__, kLogModeError);
}
}  // namespace

Vector2f GUIMultiplyPointPerspective(const Matrix4x4f& m, const Vector2f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    // Points this close to w = 0 have no usable projection; the check keeps the divides below
    // finite.
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    return Vector2f(x / w, y / w);
}

GUIClipStack::GUIClipStack(const float* pixelsPerPoint)
    : m_Entries(kMemEditorGui),
      m_AbsoluteMouse(0.0f, 0.0f),
      m_AbsolutePreviousMouse(0.0f, 0.0f),
      m_VisibleRect{0.0f, 0.0f, 0.0f, 0.0f},
      m_MouseInside(false),
      m_PixelsPerPoint(pixelsPerPoint)
{
    m_Matrix.SetIdentity();
    m_Inverse.SetIdentity();
}

void GUIClipStack::Begin(InputEventRecord& event)
{
    m_AbsoluteMouse = event.mousePosition;
    // Kept as a position so that it can pass through the same transform as the mouse: mouse x 100
    // with delta 4 gives 96.
    m_AbsolutePreviousMouse = Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
    m_Matrix.SetIdentity();
    m_Inverse.SetIdentity();
    m_Entries.clear();
    m_Entries.push_back(GUIClipEntry{kRootRect, kRootScroll, Vector2f(0.0f, 0.0f)});
    Apply(event, m_Entries.back());
}

void GUIClipStack::End(InputEventRecord& event)
{
    // The type is read at the end of the call, so an event that became kUsed on the way skips the
    // balance messages too.
    const bool checked = event.type != InputEventRecord::kIgnore && event.type != InputEventRecord::kUsed;
    if (m_Entries.empty())
    {
        if (checked)
            LogClipError("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
        return;
    }
    if (checked && m_Entries.size() > 1)
        LogClipError("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    // The next Begin empties whatever is left.
    m_Entries.pop_back();
    event.mousePosition = m_AbsoluteMouse;
    // For a scroll wheel event this difference gives back the wheel amount that Begin subtracted.
    event.delta = Vector2f(m_AbsoluteMouse.x - m_AbsolutePreviousMouse.x, m_AbsoluteMouse.y - m_AbsolutePreviousMouse.y);
}

void GUIClipStack::Reset()
{
    m_Entries.clear();
}

void GUIClipStack::Push(InputEventRecord& event, const Rectf& r, const Vector2f& scrollOffset,
                        const Vector2f& renderOffset, bool resetOffset)
{
    if (m_Entries.empty())
    {
        LogClipError("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry parent = m_Entries.back();
    Vector2f scroll = scrollOffset;
    // From the parent's local coordinates to absolute ones. Directly under the root, r.x = 20
    // gives 20 - 10000 + 10000 = 20.
    float x = r.x + parent.rect.x + parent.scrollOffset.x;
    float y = r.y + parent.rect.y + parent.scrollOffset.y;
    // Cut off on the left or top: the scroll offset takes the cut so that
    // the content keeps its place.
    if (x < parent.rect.x)
    {
        // With a parent at x 100 and no scroll, r.x = -30 and width 80 give x = 70. The scroll
        // becomes -30, x becomes 100 and, if the parent reaches that far, the width is 50. The
        // first visible column then has local x 100 - 100 + 30 = 30, just as if nothing had been
        // cut.
        scroll.x += x - parent.rect.x;
        x = parent.rect.x;
    }
    if (y < parent.rect.y)
    {
        scroll.y += y - parent.rect.y;
        y = parent.rect.y;
    }
    // Measured from the uncut r, so a cut on the left does not move the right edge.
    const float right = std::min(parent.scrollOffset.x + parent.rect.x + r.x + r.width, parent.rect.x + parent.rect.width);
    const float bottom =
        std::min(parent.scrollOffset.y + parent.rect.y + r.y + r.height, parent.rect.y + parent.rect.height);
    // A clip wholly beyond its parent gets width 0, not a negative one: x 150 against a right edge
    // of 100 gives 150 - 150.
    float width = std::max(x, right) - x;
    float height = std::max(y, bottom) - y;

    GUIClipEntry entry;
    if (!resetOffset)
    {
        entry.rect = Rectf{x, y, width, height};
        entry.scrollOffset = scroll;
        entry.renderOffset = Vector2f(parent.renderOffset.x + renderOffset.x, parent.renderOffset.y + renderOffset.y);
    }
    else
    {
        // The matrix translation divided by its scale.
        const float tx = 1.0f / (m_Matrix.Get(0, 0) + 1e-6f);
        // The added 1e-6 keeps a scale of 0 from dividing by zero.
        const float ty = 1.0f / (m_Matrix.Get(1, 1) + 1e-6f);
        // Replaces the caller's scroll offset and any cut taken up above.
        scroll = Vector2f(tx * m_Matrix.Get(0, 3), ty * m_Matrix.Get(1, 3));
        // Shrinks or grows the rectangle about its centre. At scale 2, tx is about 0.5, so a width
        // of 200 becomes 100 and x moves right by 50.
        x += width * (1.0f - tx) * 0.5f;
        y += height * (1.0f - ty) * 0.5f;
        width *= tx;
        height *= ty;
        entry.rect = Rectf{x, y, width, height};
        entry.scrollOffset = scroll;
        // The parent's render offset is left out. LoadProjection subtracts this from the
        // rectangle's origin, which leaves minus the scroll and the passed offset.
        entry.renderOffset = Vector2f(x + scroll.x + renderOffset.x, y + scroll.y + renderOffset.y);
    }
    m_Entries.push_back(entry);
    Apply(event, m_Entries.back());
}

void GUIClipStack::Pop(InputEventRecord& event)
{
    if (m_Entries.size() < 2)
    {
        LogClipError("Invalid GUIClip stack popping");
        return;
    }
    m_Entries.pop_back();
    // The parent's mouse values were not saved; they are computed again from the display position.
    Apply(event, m_Entries.back());
}

void GUIClipStack::SetMatrix(InputEventRecord& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverted into a local first, so m_Matrix and m_Inverse change together or not at all.
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        LogClipError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                     "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_Inverse = inverse;
    // Open clips keep their rectangles; only the values derived from the matrix are renewed.
    if (!m_Entries.empty())
        Apply(event, m_Entries.back());
}

Vector2f GUIClipStack::ToLocal(const Vector2f& point) const
{
    if (m_Entries.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = m_Entries.back();
    const Vector2f q = GUIMultiplyPointPerspective(m_Inverse, point);
    return Vector2f(q.x - top.rect.x - top.scrollOffset.x, q.y - top.rect.y - top.scrollOffset.y);
}

void GUIClipStack::Apply(InputEventRecord& event, const GUIClipEntry& entry)
{
    // ToLocal reads the top of the stack, so entry must be the innermost one.
    event.mousePosition = ToLocal(m_AbsoluteMouse);
    const Vector2f inverse = GUIMultiplyPointPerspective(m_Inverse, m_AbsoluteMouse);
    // Tested in the space of the entry rectangles, before origin and scroll are subtracted. The
    // right and bottom edges are excluded, so touching clips don't both hold the mouse and an
    // empty clip never does.
    m_MouseInside = entry.rect.x <= inverse.x && inverse.x < entry.rect.x + entry.rect.width &&
                    entry.rect.y <= inverse.y && inverse.y < entry.rect.y + entry.rect.height;
    // A scroll wheel's delta is the wheel amount, not a movement.
    if (event.type != InputEventRecord::kScrollWheel)
    {
        // Origin and scroll cancel in the difference, but the matrix scale stays: at scale 2, a
        // movement of 10 becomes 5.
        const Vector2f previous = ToLocal(m_AbsolutePreviousMouse);
        event.delta = Vector2f(event.mousePosition.x - previous.x, event.mousePosition.y - previous.y);
    }
    m_VisibleRect = Rectf{-entry.scrollOffset.x, -entry.scrollOffset.y, entry.rect.width, entry.rect.height};
    if (event.type == InputEventRecord::kRepaint)
    {
        LoadProjection(entry);
        LoadGUIClipTextureMatrix(m_VisibleRect);
    }
}

void GUIClipStack::LoadProjection(const GUIClipEntry& entry)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    float targetWidth = 0.0f;
    float targetHeight = 0.0f;
    RenderTexture* target = RenderTexture::GetActive(0);
    if (target != nullptr)
    {
        targetWidth = static_cast<float>(target->GetWidth());
        targetHeight = static_cast<float>(target->GetHeight());
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        targetWidth = static_cast<float>(screen->GetWidth());
        targetHeight = static_cast<float>(screen->GetHeight());
    }
    // Both sizes are divisors below.
    if (targetWidth <= 0.0f || targetHeight <= 0.0f)
        return;

    // The clip's size cancels against the ortho extent below. With an identity matrix and k = 1,
    // local x lands on pixel x + rect.x + scrollOffset.x - renderOffset.x; for the cut clip at 100
    // with scroll -30, local 30 lands on 100.
    const Vector3f scale(std::max(entry.rect.width, 0.0f) / targetWidth, std::max(entry.rect.height, 0.0f) / targetHeight,
                         1.0f);
    const Vector2f a =
        GUIMultiplyPointPerspective(m_Matrix, Vector2f(entry.rect.x - entry.renderOffset.x, entry.rect.y - entry.renderOffset.y));
    Matrix4x4f n;
    n.SetScale(scale);
    n.SetPosition(Vector3f(scale.x * a.x, scale.y * a.y, 0.0f));

    // Covers the whole target, not the clip; cutting is left to the clip texture's matrix.
    device.SetViewportRect(0, 0, static_cast<int>(std::floor(targetWidth + 0.5f)),
                           static_cast<int>(std::floor(targetHeight + 0.5f)));

    const Vector2f b = GUIMultiplyPointPerspective(m_Matrix, Vector2f(-entry.scrollOffset.x, -entry.scrollOffset.y));
    const float left = scale.x * b.x;
    const float top = scale.y * b.y;
    const float k = m_PixelsPerPoint != nullptr && *m_PixelsPerPoint > 0.0f ? *m_PixelsPerPoint : 1.0f;
    Matrix4x4f projection;
    // Dividing the extent by k enlarges the content: at k = 2, a point at 100 lands on pixel 200.
    // The larger value is passed as the bottom, so y grows downwards.
    projection.SetOrtho(left, left + entry.rect.width / k, top + entry.rect.height / k, top, -1.0f, 100.0f);
    projection = projection * (n * m_Matrix);
    if (GetGraphicsCapabilities().usesHalfTexelOffset)
    {
        // Half a pixel towards the texel centres; render textures are drawn
        // the other way up.
        const bool flip = target != nullptr;
        // Clip space is 2 wide, so half a pixel on a target 1000 wide is 0.001.
        projection.Get(0, 3) -= 0.5f * 2.0f / targetWidth;
        projection.Get(1, 3) += (flip ? 0.5f : -0.5f) * 2.0f / targetHeight;
    }
    device.SetCameraProjection(projection);
    // The GUI matrix is already part of the projection; a view carrying it too would apply it
    // twice.
    device.SetCameraViewMatrix(Matrix4x4f::identity);
}
