// The native bodies of QuarnEngine.GUILayer's hit test and of
// QuarnEngine.GUITexture's colour and texture. The receiver is required
// (null or destroyed raises NullReferenceException with an empty message).
//
//   GUILayer INTERNAL_CALL_HitTest   the front-most GUI element of the
//                                    layer's camera under the screen point
//                                    (x and y of the position; pixels), or
//                                    null
//   GUITexture INTERNAL_get_color,   the element's four colour floats; the
//   INTERNAL_set_color               setter marks the element for redraw
//   GUITexture set_texture           the texture with its data size and its
//                                    mip reduction (the global one for a
//                                    texture of more than one mip level,
//                                    else 0); null keeps no texture and the
//                                    global reduction
#pragma once

struct ColorRGBAf;
struct ManagedObject;
struct Vector3f;

ManagedObject* GUILayerHitTest(ManagedObject* self, const Vector3f* screenPosition);
void GUITextureGetColor(ManagedObject* self, ColorRGBAf* out);
void GUITextureSetColor(ManagedObject* self, const ColorRGBAf* color);
void GUITextureSetTexture(ManagedObject* self, ManagedObject* texture);
