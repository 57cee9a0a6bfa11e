// Plane and Ray: the shapes of the plane, ray and culling tests.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

// A plane: points p with Dot(normal, p) + distance = 0; a point is inside
// (in front) when that is >= 0. The normal of a frustum plane points to the
// inside of the frustum.
struct Plane
{
    Vector3f normal;
    float distance;

    float GetDistanceToPoint(const Vector3f& point) const { return Dot(normal, point) + distance; }
};

// A ray: origin and direction (the tests here do not need it normalised).
struct Ray
{
    Vector3f origin;
    Vector3f direction;
};
