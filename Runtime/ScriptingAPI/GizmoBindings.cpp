/*
 * Accepts gizmo calls without reading their arguments, so forward-declared types suffice.
 */
#include "Runtime/ScriptingAPI/GizmoBindings.h"

void GizmosDrawLine(const Vector3f*, const Vector3f*) {}

void GizmosDrawSphere(const Vector3f*, float) {}

void GizmosSetColor(const ColorRGBAf*) {}
