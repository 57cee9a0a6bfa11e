// The native bodies of CanvasRenderer's vertex-stream conversions. Each takes
// managed generic lists as plain objects and fills its target lists in
// place: a list whose backing array is shorter than the element count n gets
// a new array of exactly n elements of its element class, elements 0..n-1
// are written, the count becomes n and the list's version goes up by 1.
//
// A null list raises ArgumentNullException naming it; a list whose elements are not
// of the expected size raises ArgumentException, as does an index of the
// index list outside a source list (nothing is written then).
#pragma once

struct ManagedObject;

// n = the vertex list's count; positions, normals, colours, first and second
// texture coordinates and tangents are filled from the UI vertices.
void CanvasRendererSplitUIVertexStreamsInternal(ManagedObject* vertices, ManagedObject* positions, ManagedObject* colors,
                                                ManagedObject* uv0, ManagedObject* uv1, ManagedObject* normals,
                                                ManagedObject* tangents);
// The index list becomes 0, 1, ..., n-1 for the vertex list's count n.
void CanvasRendererSplitIndiciesStreamsInternal(ManagedObject* vertices, ManagedObject* indices);
// n = the index list's count; vertex j takes every channel from element
// indices[j] of the source lists.
void CanvasRendererCreateUIVertexStreamInternal(ManagedObject* vertices, ManagedObject* positions, ManagedObject* colors,
                                                ManagedObject* uv0, ManagedObject* uv1, ManagedObject* normals,
                                                ManagedObject* tangents, ManagedObject* indices);
