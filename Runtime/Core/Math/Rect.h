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
