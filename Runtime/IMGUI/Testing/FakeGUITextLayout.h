// Test support: a text layout of fixed metrics in place of the text
// module's, installed while it lives. Every character advances 8 points and
// every line is 10 points high; with a wrap width above 0 a line holds
// floor(wrap / 8) characters (at least one) and breaks there, inside words
// too. The cursor in front of character i sits at (column * 8, row * 10)
// from the rectangle's top left; the index at a point is the nearest such
// cursor. Nothing is drawn. It records the settings of its last request.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/IMGUI/GUITextGenerator.h"

namespace imguitest
{
class FakeGUITextLayout : public GUITextLayout
{
public:
    enum
    {
        kAdvance = 8,
        kLineHeight = 10,
    };

    FakeGUITextLayout() : m_Previous(SetGUITextLayout(this)) {}
    ~FakeGUITextLayout() override { SetGUITextLayout(m_Previous); }
    FakeGUITextLayout(const FakeGUITextLayout&) = delete;
    FakeGUITextLayout& operator=(const FakeGUITextLayout&) = delete;

    bool IsAvailable() const override { return available; }

    const void* Generate(const GUITextSettings& settings, Vector2f& outSize) override
    {
        outSize = Vector2f(0.0f, 0.0f);
        last = settings;
        lastText = settings.text != nullptr ? *settings.text : std::u16string();
        ++requests;
        if (!available || settings.text == nullptr)
            return nullptr;
        m_PerLine = PerLine(settings.wrapWidth);
        m_Length = static_cast<int>(settings.text->size());
        const int lines = std::max(1, (m_Length + m_PerLine - 1) / m_PerLine);
        const int widest = std::min(m_Length, m_PerLine);
        outSize = Vector2f(static_cast<float>(widest * kAdvance), static_cast<float>(lines * kLineHeight));
        return this;
    }
    Vector2f GetCursorPosition(const void*, const Rectf& rect, int32_t index) override
    {
        index = std::clamp(index, 0, m_Length);
        const int row = index / m_PerLine;
        const int column = index % m_PerLine;
        return Vector2f(rect.x + static_cast<float>(column * kAdvance), rect.y + static_cast<float>(row * kLineHeight));
    }
    int32_t GetCursorIndex(const void*, const Rectf& rect, const Vector2f& point) override
    {
        const int row = std::max(0, static_cast<int>(std::floor((point.y - rect.y) / kLineHeight)));
        const int column = std::max(0, static_cast<int>(std::floor((point.x - rect.x) / kAdvance + 0.5f)));
        return std::min(m_Length, row * m_PerLine + std::min(column, m_PerLine));
    }
    Vector2f GetDrawOffset(const void*, const Rectf& rect) override { return Vector2f(rect.x, rect.y); }
    Mesh* GetMesh(const void*) override { return nullptr; }
    int32_t GetCharacterIndexAtWidth(TextRenderingPrivate::Font*, const std::u16string& text, int32_t, int32_t,
                                     float width) override
    {
        lastFitWidth = width;
        const int fit = static_cast<int>(std::floor(width / kAdvance));
        return std::clamp(fit, 0, static_cast<int>(text.size()));
    }

    bool available = true;
    GUITextSettings last;
    std::u16string lastText;
    int requests = 0;
    float lastFitWidth = 0.0f;

private:
    static int PerLine(float wrapWidth)
    {
        if (!(wrapWidth > 0.0f))
            return 1 << 20;
        return std::max(1, static_cast<int>(std::floor(wrapWidth / kAdvance)));
    }

    GUITextLayout* m_Previous;
    int m_PerLine = 1 << 20;
    int m_Length = 0;
};
}  // namespace imguitest
