// The clip texture of the immediate-mode GUI's shaders: the GUI materials
// multiply their output by the alpha of a small texture looked up through
// the clip-texture matrix, so that a pixel is visible only where the matrix
// maps it inside the current clip rectangle.
//
// The matrix of a rectangle (x, y, w, h) in the current clip's local
// coordinates maps (px, py, pz, 1) to (sx px + 0.0625 - x sx, sy py + 0.0625
// - y sy, 1, 1) with sx = 0.875 / w, sy = 0.875 / h: the rectangle's corners
// land on 0.0625 and 0.9375, the edges of the texture's opaque inside. It is
// written at once into the device's built-in "quarn_GUIClipTextureMatrix".
//
// An empty rectangle (width or height 0 or less) gets a matrix that sends
// every point to (-1, -1), outside the texture, where it reads the clamped
// transparent border: nothing shows. (Dividing by a zero size would fill the
// matrix with infinities, and infinity times 0 gives NaN.) Main thread only.
#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Transform/RectTransform.h"

Matrix4x4f ComputeGUIClipTextureMatrix(const Rectf& rect);
// Computes it and stores it in the device's built-in matrix (nothing without
// a device).
void LoadGUIClipTextureMatrix(const Rectf& rect);
