// GUIClipStack: the clip rectangles that GUI windows and groups open, the GUI
// matrix with its inverse, and the mouse position of the current event as it
// arrived. Every operation takes the current event, whose mouse position and
// delta it rewrites into the coordinates of the innermost clip; on repaint
// events it also loads the device projection that maps those coordinates
// onto the screen, and the clip-texture matrix with which the GUI shaders cut
// away pixels outside the clip (GUIClipTexture.h).
//
// Entry 0 is the root that Begin pushes: rectangle (-10000, -10000, 40000,
// 40000) with scroll offset (10000, 10000), so local coordinates equal display
// coordinates. Entry rectangles are absolute and already cut by their parent;
// the scroll offset moves the content inside. A point's local coordinates are
// the inverse matrix applied to it (with the perspective divide; (0, 0) when
// |w| <= 1e-7), minus the innermost rectangle's origin and scroll offset.
//
// Between GUI calls the stack is empty. Misuse is logged as an error ("GUIClip
// pushing empty stack not allowed.", "Invalid GUIClip stack popping", the two
// "GUI Error: ..." balance messages, the singular-matrix message) and
// otherwise ignored, so the stack and the matrices stay consistent. The
// messages are the system's own, typos included. Main thread only.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Transform/RectTransform.h"

struct InputEventRecord;

struct GUIClipEntry
{
    Rectf rect;
    Vector2f scrollOffset;
    Vector2f renderOffset;
};

class GUIClipStack
{
public:
    // pixelsPerPoint: the owning display state's value, read when a repaint
    // loads the projection (null reads 1).
    explicit GUIClipStack(const float* pixelsPerPoint = nullptr);

    // Start of a GUI call: remembers the event's mouse position, makes the
    // matrix the identity and pushes the root.
    void Begin(InputEventRecord& event);
    // End of a GUI call, with the balance check (none for ignore and used
    // events): the root is removed and the event gets its display mouse
    // position and delta back.
    void End(InputEventRecord& event);
    // Empties the stack without checks (after a managed exception).
    void Reset();
    // Opens a clip; rect is in the innermost clip's local coordinates.
    void Push(InputEventRecord& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    // Closes the innermost clip; the root stays.
    void Pop(InputEventRecord& event);
    // Replaces the GUI matrix; a singular one is refused and the old kept.
    void SetMatrix(InputEventRecord& event, const Matrix4x4f& matrix);

    // Display coordinates to the innermost clip's; (0, 0) on an empty stack.
    Vector2f ToLocal(const Vector2f& point) const;

    // The innermost clip in its own local coordinates.
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsMouseInside() const { return m_MouseInside; }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_Inverse; }
    size_t GetCount() const { return m_Entries.size(); }
    const GUIClipEntry* GetTopEntry() const { return m_Entries.empty() ? nullptr : &m_Entries.back(); }
    const Vector2f& GetAbsoluteMouse() const { return m_AbsoluteMouse; }

private:
    // Everything derived from the innermost entry: the event's mouse values,
    // the visible rectangle and, on repaint, the projection and the clip
    // texture's matrix.
    void Apply(InputEventRecord& event, const GUIClipEntry& entry);
    void LoadProjection(const GUIClipEntry& entry);

    dynamic_array<GUIClipEntry> m_Entries;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_Inverse;
    Vector2f m_AbsoluteMouse;
    Vector2f m_AbsolutePreviousMouse;
    Rectf m_VisibleRect;
    bool m_MouseInside;
    const float* m_PixelsPerPoint;
};

// The matrix applied to (x, y, 0) with the divide by w; (0, 0) when |w| is
// 1e-7 or less.
Vector2f GUIMultiplyPointPerspective(const Matrix4x4f& matrix, const Vector2f& point);
