#pragma once

// Windows and views of the shell: the stand-ins for the platform's window
// and view objects that the display code needs. A window covers a screen (or
// no screen while hidden); a view has bounds in points and a content scale
// factor; a rendering view owns a drawable layer whose pixel size follows
// its bounds times its content scale and whose frames go to the host. Both
// are reference-counted: whoever keeps one retains it.
//
// Main thread only.

#include <cstdint>

#include "Kits/Shell/ShellTouch.h"

class ShellScreen;
struct GLESDrawableLayer;

class QuarnView;

class QuarnWindow
{
public:
    // A window of the bounds (points) on the screen; held by its creator.
    QuarnWindow(ShellScreen* screen, float width, float height);
    void Retain() { ++m_References; }
    void Release();

    ShellScreen* GetScreen() const { return m_Screen; }
    void SetScreen(ShellScreen* screen) { m_Screen = screen; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsKeyAndVisible() const { return m_KeyAndVisible; }
    void MakeKeyAndVisible();
    // The view added to the window (retained), null when none.
    void AddSubview(QuarnView* view);
    QuarnView* GetSubview() const { return m_Subview; }

    // Use Release.
    ~QuarnWindow();

private:

    ShellScreen* m_Screen;
    float m_Width;
    float m_Height;
    bool m_Hidden;
    bool m_KeyAndVisible;
    QuarnView* m_Subview;
    int m_References;
};

// Touches land on views (ShellView): a view sits at its window's origin.
class QuarnView : public ShellView
{
public:
    // A view of the bounds (points); a rendering view gets a drawable layer
    // presenting to the host. Held by its creator.
    QuarnView(float width, float height, bool rendering);
    void Retain() { ++m_References; }
    void Release();

    bool IsRenderingView() const { return m_Layer != nullptr; }
    float GetBoundsWidth() const override { return m_Width; }
    float GetBoundsHeight() const override { return m_Height; }
    // Resizes the view; the layer's pixel size follows.
    void SetBounds(float width, float height);
    float GetContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(float scale);
    // The drawable layer of a rendering view (null for a plain view).
    GLESDrawableLayer* GetLayer() const { return m_Layer; }

    // Use Release.
    ~QuarnView();

private:
    void UpdateLayerSize();

    float m_Width;
    float m_Height;
    float m_ContentScale;
    GLESDrawableLayer* m_Layer;
    int m_References;
};
