// The native bodies of QuarnEngine.Gizmos' internal calls: gizmos are an
// editor's drawing aid, so in the player each call returns at once.
#pragma once

struct Vector3f;
struct ColorRGBAf;

void GizmosDrawLine(const Vector3f* from, const Vector3f* to);
void GizmosDrawSphere(const Vector3f* center, float radius);
void GizmosSetColor(const ColorRGBAf* color);
