/*
 * Turns the text of a touch script into steps in frame order and, as a separate pass, checks their
 * points against a screen's size. The file reader loads the bytes up to a limit and hands them to
 * the parser, which splits each line into fields, converts them strictly and collects the steps in
 * a local list. The caller's list grows only once the whole text is accepted. The first bad line
 * ends the work, and its number leads the message.
 */
#include "Kits/Shell/HeadlessTouchTimeline.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The index of a name is the phase value stored in the step, so the order here has to match the
// kShellTouch constants.
const char* const kPhaseNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
// Keeps a very long line of the file from filling the message.
const size_t kMaxShownField = 40;

std::string AtLine(int line, const std::string& reason) { return "line " + std::to_string(line) + ": " + reason; }

// A field as the message shows it: at most 40 bytes, control bytes as '?'.
std::string Shown(const std::string& field)
{
    std::string shown;
    for (size_t i = 0; i < field.size() && i < kMaxShownField; ++i)
    {
        // Unsigned, because a plain char may be negative for bytes from 0x80 on, which would then
        // count as control bytes.
        const unsigned char c = static_cast<unsigned char>(field[i]);
        shown += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    if (field.size() > kMaxShownField)
        shown += "...";
    return shown;
}

// Taking '\r' as a separator makes the line ends of CRLF files vanish.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// A run of separators counts as one, so "13,,1" gives two fields. No field is ever empty, which
// the parser relies on when it looks at the first character of fields[0].
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && IsSeparator(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsSeparator(line[i]))
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// A whole decimal integer from `minimum` to 2147483647.
bool WholeNumber(const std::string& field, long minimum, int& out)
{
    // Eleven characters hold a sign and the ten digits of 2147483647. Leading zeros count too.
    if (field.empty() || field.size() > 11 || field.find('\0') != std::string::npos)
        return false;
    for (size_t i = 0; i < field.size(); ++i)
    {
        if ((field[i] < '0' || field[i] > '9') && !(i == 0 && (field[i] == '-' || field[i] == '+') && field.size() > 1))
            return false;
    }
    // strtol sets errno only on failure, so an old value must be cleared first. 3000000000 is
    // refused by the range check where long has 64 bits, and through errno where it has 32.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(field.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || value < minimum || value > 2147483647L)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool FiniteNumber(const std::string& field, float& out)
{
    if (field.empty() || field.size() > 32 || field.find('\0') != std::string::npos)
        return false;
    // strtod alone would also take "nan", "inf", hexadecimal and leading spaces; this list leaves
    // only decimal notation.
    for (char c : field)
    {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    // The check of end refuses text made of allowed characters in a wrong order: "1-2" stops at
    // the '-'. The limit of 1.0e9 refuses 1e40, which is finite as a double but too large for the
    // float.
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1.0e9)
        return false;
    out = static_cast<float>(value);
    return true;
}
}  // namespace

bool ParseHeadlessTouchTimeline(const char* text, size_t size, int fingers, std::vector<HeadlessTimelineStep>& out,
                                std::string& outError)
{
    if (fingers < 1)
        fingers = 1;
    std::vector<HeadlessTimelineStep> steps;
    int lineNumber = 0;
    int lastFrame = 0;
    int lastFrameLine = 0;
    size_t at = 0;
    while (at < size)
    {
        size_t end = at;
        while (end < size && text[end] != '\n')
            ++end;
        const std::string line(text + at, end - at);
        // Steps over the '\n'. For a last line without one, this passes size and ends the loop;
        // after a final '\n' it equals size, so no extra empty line is counted.
        at = end + 1;
        ++lineNumber;
        // Tested before comments are skipped, so a NUL in a comment is refused as well.
        if (line.find('\0') != std::string::npos)
        {
            outError = AtLine(lineNumber, "the line holds a NUL byte");
            return false;
        }
        const std::vector<std::string> fields = Fields(line);
        // Skipped lines are already counted. '#' starts a comment only at the first field; after a
        // step it just makes too many fields.
        if (fields.empty() || fields[0][0] == '#')
            continue;
        if (fields.size() != 5)
        {
            outError = AtLine(lineNumber, "a step is \"frame finger phase x y\", not \"" + Shown(line) + "\"");
            return false;
        }
        HeadlessTimelineStep step;
        step.line = lineNumber;
        int finger = 0;
        if (!WholeNumber(fields[0], 1, step.step.frame))
        {
            outError = AtLine(lineNumber, "the frame \"" + Shown(fields[0]) + "\" is not a whole number from 1");
            return false;
        }
        if (!WholeNumber(fields[1], 0, finger) || finger < 1 || finger > fingers)
        {
            outError = AtLine(lineNumber, "the finger \"" + Shown(fields[1]) + "\" is not from 1 to the " +
                                              std::to_string(fingers) + " fingers tracked");
            return false;
        }
        int phase = -1;
        for (int i = 0; i < 5; ++i)
        {
            if (fields[2] == kPhaseNames[i])
                phase = i;
        }
        if (phase < 0)
        {
            outError = AtLine(lineNumber, "unknown touch phase \"" + Shown(fields[2]) +
                                              "\" (began, moved, stationary, ended or cancelled)");
            return false;
        }
        if (!FiniteNumber(fields[3], step.step.change.x) || !FiniteNumber(fields[4], step.step.change.y))
        {
            outError = AtLine(lineNumber, "the point \"" + Shown(fields[3]) + " " + Shown(fields[4]) +
                                              "\" is not two finite numbers of pixels");
            return false;
        }
        // Equal frames pass, since several changes may belong to one frame. Starting from 0 lets
        // the first step have any frame.
        if (step.step.frame < lastFrame)
        {
            outError = AtLine(lineNumber, "frame " + std::to_string(step.step.frame) + " comes after frame " +
                                              std::to_string(lastFrame) + " of line " + std::to_string(lastFrameLine));
            return false;
        }
        lastFrame = step.step.frame;
        lastFrameLine = lineNumber;
        step.step.change.id = finger;
        step.step.change.phase = phase;
        // Script time runs at 60 frames per second: frame 12 is stamped 0.2.
        step.step.change.timestamp = step.step.frame / 60.0;
        steps.push_back(step);
    }
    out.insert(out.end(), steps.begin(), steps.end());
    return true;
}

bool ReadHeadlessTouchTimeline(const char* path, int fingers, std::vector<HeadlessTimelineStep>& out,
                               std::string& outError)
{
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr)
    {
        outError = "the file cannot be read (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    std::string text;
    char buffer[8192];
    size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        text.append(buffer, got);
        // Checked after each piece, so at most one buffer more than the limit is held. A file of
        // exactly the limit passes.
        if (text.size() > kHeadlessTimelineMaxBytes)
        {
            tooLarge = true;
            break;
        }
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before the stream is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge)
    {
        outError = "the file is larger than " + std::to_string(kHeadlessTimelineMaxBytes) + " bytes";
        return false;
    }
    if (failed)
    {
        outError = "the file cannot be read";
        return false;
    }
    return ParseHeadlessTouchTimeline(text.data(), text.size(), fingers, out, outError);
}

bool CheckHeadlessTouchTimelineBounds(const std::vector<HeadlessTimelineStep>& steps, float width, float height,
                                      std::string& outError)
{
    for (const HeadlessTimelineStep& step : steps)
    {
        const float x = step.step.change.x;
        const float y = step.step.change.y;
        // The far sides are exclusive: at width 256, 255.9 is on the screen and 256 is off it.
        if (x < 0.0f || y < 0.0f || x >= width || y >= height)
        {
            char text[160];
            std::snprintf(text, sizeof(text), "the point (%g, %g) is off the %g x %g screen", x, y, width, height);
            outError = AtLine(step.line, text);
            return false;
        }
    }
    return true;
}
