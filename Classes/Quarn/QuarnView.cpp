/*
 * Implements a reference-counted window and view, where the window holds one reference on its
 * single subview. A rendering view also owns a GLES drawable layer, whose pixel size is recomputed
 * whenever the bounds or content scale change.
 */
#include "Classes/Quarn/QuarnView.h"

#include "Kits/GLES/GLESDrawable.h"
#include "Kits/Shell/ShellHost.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cmath>

QuarnWindow::QuarnWindow(ShellScreen* screen, float width, float height)
    : m_Screen(screen), m_Width(width), m_Height(height), m_Hidden(true), m_KeyAndVisible(false), m_Subview(nullptr),
      m_References(1)
{
}

QuarnWindow::~QuarnWindow()
{
    if (m_Subview != nullptr)
        m_Subview->Release();
}

void QuarnWindow::Release()
{
    // The object starts with one reference, held by its creator. The last Release deletes it, so
    // no member may be touched afterwards.
    if (--m_References == 0)
        QUARN_DELETE(this, kMemDefault);
}

void QuarnWindow::MakeKeyAndVisible()
{
    m_Hidden = false;
    m_KeyAndVisible = true;
}

void QuarnWindow::AddSubview(QuarnView* view)
{
    // Adding the current subview again takes no extra reference. Otherwise the new view is
    // retained before the old one is released, and null simply detaches the old one.
    if (view == m_Subview)
        return;
    if (view != nullptr)
        view->Retain();
    if (m_Subview != nullptr)
        m_Subview->Release();
    m_Subview = view;
}

QuarnView::QuarnView(float width, float height, bool rendering)
    : m_Width(width), m_Height(height), m_ContentScale(1.0f), m_Layer(nullptr), m_References(1)
{
    if (rendering)
    {
        m_Layer = GLESCreateDrawableLayer();
        GLESSetDrawablePresenter(m_Layer, ShellHostPresentFrame, nullptr);
        UpdateLayerSize();
    }
}

QuarnView::~QuarnView() { GLESDestroyDrawableLayer(m_Layer); }

void QuarnView::Release()
{
    if (--m_References == 0)
        QUARN_DELETE(this, kMemDefault);
}

void QuarnView::SetBounds(float width, float height)
{
    m_Width = width;
    m_Height = height;
    UpdateLayerSize();
}

void QuarnView::SetContentScaleFactor(float scale)
{
    m_ContentScale = scale;
    UpdateLayerSize();
}

void QuarnView::UpdateLayerSize()
{
    // Views made without rendering have no layer, so their bounds and scale are only stored.
    if (m_Layer == nullptr)
        return;
    // Points become whole pixels by rounding to nearest, halves away from zero: 33 points at scale
    // 1.5 is 49.5, giving 50.
    GLESSetDrawableSize(m_Layer, static_cast<int>(std::lround(m_Width * m_ContentScale)),
                        static_cast<int>(std::lround(m_Height * m_ContentScale)));
}
