#pragma once

// RectInt: an integer rectangle given by its lower corner and size (pixel
// rectangles such as viewports and scissor boxes). A plain value; the size
// is not kept non-negative. (The float rectangle Rectf, with its stored
// form, is declared with RectTransform.)

struct RectInt
{
    int x, y, width, height;

    constexpr RectInt() : x(0), y(0), width(0), height(0) {}
    constexpr RectInt(int inX, int inY, int inWidth, int inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    int GetXMax() const { return x + width; }
    int GetYMax() const { return y + height; }

    bool operator==(const RectInt& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const RectInt& r) const { return !(*this == r); }
};

// Replaces a by its intersection with b: the larger origins, and sizes that
// reach the nearer far edge, never below 0. Far edges are computed in 64
// bits, so no size or origin overflows.
inline void IntersectRectInt(RectInt& a, const RectInt& b)
{
    const long long x = a.x > b.x ? a.x : b.x;
    const long long y = a.y > b.y ? a.y : b.y;
    const long long aRight = static_cast<long long>(a.x) + a.width, bRight = static_cast<long long>(b.x) + b.width;
    const long long aTop = static_cast<long long>(a.y) + a.height, bTop = static_cast<long long>(b.y) + b.height;
    const long long width = (aRight < bRight ? aRight : bRight) - x;
    const long long height = (aTop < bTop ? aTop : bTop) - y;
    a.x = static_cast<int>(x);
    a.y = static_cast<int>(y);
    a.width = width > 0 ? static_cast<int>(width) : 0;
    a.height = height > 0 ? static_cast<int>(height) : 0;
}
