// AABB: an axis-aligned box as a centre and a half-size (extent). The zero
// box (centre and extent 0) is what an empty mesh or submesh reports.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() : m_Center(), m_Extent() {}
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    // The box from a minimum and a maximum corner.
    static AABB FromMinMax(const Vector3f& minimum, const Vector3f& maximum)
    {
        return AABB((maximum + minimum) * 0.5f, (maximum - minimum) * 0.5f);
    }

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    bool operator==(const AABB& other) const { return m_Center == other.m_Center && m_Extent == other.m_Extent; }
    bool operator!=(const AABB& other) const { return !(*this == other); }
};
