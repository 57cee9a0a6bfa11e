#pragma once

// The game view: its size in points and content scale, the orientation its
// content is shown in, and the re-creation of the main display's surface
// when the view's size or the engine's wishes (rendering size, samples,
// colour space, depth and stencil) change. It reports its pixel size and
// orientation to the engine and draws a frame at once (without presenting
// it) after a re-creation once the game runs.
//
// Main thread only.

#include <cstdint>

#include "Kits/Shell/ShellViewSystem.h"

class QuarnAppController;

class QuarnGameView : public ShellLayoutView
{
public:
    // A view of the bounds (points) at the content scale; it reports its
    // size to the engine at once.
    QuarnGameView(QuarnAppController& app, double width, double height, double scale);

    double GetBoundsWidth() const { return m_BoundsWidth; }
    double GetBoundsHeight() const { return m_BoundsHeight; }
    // A new size (a window resized): the next layout pass marks the
    // surface for re-creation.
    void SetBounds(double width, double height);
    double GetContentScaleFactor() const { return m_Scale; }
    void SetContentScaleFactor(double scale) { m_Scale = scale > 0.0 ? scale : 1.0; }

    // Stores the size; tells the engine the pixel size (points times the
    // content scale) and the content orientation, and keeps the orientation
    // the engine answers.
    void OnUpdateSurfaceSize(double width, double height);
    // A size change marks the surface for re-creation; the size goes to the
    // engine; the views over the game view are laid out.
    void LayoutSubviews() override;
    // The content orientation for a rotation: the target when coming from
    // nothing (0), else turned by the rotation between the two.
    void WillRotateToOrientation(int32_t to, int32_t from);
    // A marked surface is re-created, then a running, unpaused game draws a
    // frame.
    void DidRotate();
    // Re-creates the surface when it is marked or differs from the engine's
    // wishes (the sample count counts only when MSAA is supported).
    void RecreateGLESSurfaceIfNeeded();
    // Once rendering started: the surface is re-created with the engine's
    // wishes, and a running game draws one frame (not presented) unless
    // paused. The mark is cleared in every case.
    void RecreateGLESSurface();

    int32_t ContentOrientation() const { return m_CurOrientation; }
    bool IsMarkedForRecreate() const { return m_RecreateView; }
    double GetSurfaceWidth() const { return m_SurfaceSize[0]; }
    double GetSurfaceHeight() const { return m_SurfaceSize[1]; }

private:
    struct Wishes;
    void ReadWishes(Wishes& wishes) const;

    QuarnAppController& m_App;
    double m_BoundsWidth;
    double m_BoundsHeight;
    double m_Scale;
    double m_SurfaceSize[2];
    int32_t m_CurOrientation;
    bool m_RecreateView;
};
