/*
 * Finds problems in Markdown text by splitting it into lines, giving each line a kind, then
 * walking the lines with those kinds at hand. The paragraph check adds up runs of text lines; the
 * link check scans whatever is not code and looks each relative target up on disk. A heading
 * fragment is compared with a set built by putting the linked page through the same split and
 * classification. Nothing is kept between calls but compiled regular expressions.
 */
#include "Tools/DocsCheck/DocsCheck.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace docscheck
{
namespace fs = std::filesystem;

namespace
{
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
    {
        // Text read in binary keeps the '\r' of a CRLF ending. Dropping it keeps it out of the
        // line length and lets an otherwise empty line count as blank.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

bool StartsFence(const std::string& line)
{
    // Four or more spaces would make an indented block, so only an indent of 0 to 3 spaces can
    // open or close a fence.
    const size_t first = line.find_first_not_of(' ');
    return first != std::string::npos && first < 4 &&
           (line.compare(first, 3, "```") == 0 || line.compare(first, 3, "~~~") == 0);
}

bool IsListItem(const std::string& line)
{
    // The whitespace after the marker is required: "- a" and "2) b" start items, "-5" and
    // "**bold**" do not.
    static const std::regex kItem(R"(^\s*([-*+]|\d+[.)])\s)");
    return std::regex_search(line, kItem);
}

// What each line of a page is, for the paragraph count and the link scan.
enum LineKind
{
    kBlank,
    kCode,
    kHeading,
    kTable,
    kText,
};

std::vector<LineKind> Classify(const std::vector<std::string>& lines)
{
    std::vector<LineKind> kinds(lines.size(), kText);
    bool fenced = false;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (StartsFence(line))
        {
            kinds[i] = kCode;
            fenced = !fenced;
            continue;
        }
        // The order of these tests matters. Inside a fence a '#' or '|' line stays code, and blank
        // lines are gone before the last two tests index the first character that is not a space.
        // An indented line is code only after a blank or code line; after text it continues the
        // paragraph.
        if (fenced)
            kinds[i] = kCode;
        else if (IsBlank(line))
            kinds[i] = kBlank;
        else if ((line.rfind("    ", 0) == 0 || line.rfind("\t", 0) == 0) &&
                 (i == 0 || kinds[i - 1] == kBlank || kinds[i - 1] == kCode))
            kinds[i] = kCode;  // an indented block after a blank line
        else if (line[line.find_first_not_of(' ')] == '#')
            kinds[i] = kHeading;
        else if (line[line.find_first_not_of(' ')] == '|')
            kinds[i] = kTable;
    }
    return kinds;
}

// The line must not be blank, or substr throws; the caller passes the first line of a text run.
std::string Opening(const std::string& line)
{
    std::string text = line.substr(line.find_first_not_of(" \t"));
    return text.size() > 50 ? text.substr(0, 50) + "..." : text;
}

// The line without its code spans (`...`), which hold no links.
std::string WithoutCode(const std::string& line)
{
    std::string out;
    bool code = false;
    for (char c : line)
    {
        if (c == '`')
            code = !code;
        else if (!code)
            out += c;
    }
    return out;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::set<std::string> Anchors(const std::string& text)
{
    std::set<std::string> anchors;
    const std::vector<std::string> lines = SplitLines(text);
    const std::vector<LineKind> kinds = Classify(lines);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (kinds[i] != kHeading)
            continue;
        const std::string& line = lines[i];
        // Skips the hashes and spaces before the title; a heading of hashes alone adds no anchor.
        const size_t start = line.find_first_not_of("# ");
        if (start != std::string::npos)
            anchors.insert(HeadingAnchor(line.substr(start)));
    }
    return anchors;
}
}  // namespace

std::string HeadingAnchor(const std::string& heading)
{
    std::string anchor;
    for (unsigned char c : heading)
    {
        // Bytes from 0x80 up are kept so that UTF-8 letters survive whole. The unsigned char
        // matters too, as isalnum and tolower are undefined for negative values.
        if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80)
            anchor += static_cast<char>(std::tolower(c));
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

std::vector<std::string> CheckFrontPage(const std::string& name, const std::string& text)
{
    std::vector<std::string> problems;
    if (text.size() > kFrontPageMaxBytes)
        problems.push_back(name + ":1: " + std::to_string(text.size()) + " bytes, over the front page's " +
                           std::to_string(kFrontPageMaxBytes) + ": move detail to docs/");
    const std::vector<std::string> lines = SplitLines(text);
    const std::vector<LineKind> kinds = Classify(lines);
    // The open paragraph: its first line as an index from 0, and its length so far in wrapped
    // lines, where 0 means none is open.
    size_t start = 0;
    int count = 0;
    // Ends the open paragraph and reports it if too long. Calling it with none open does nothing,
    // so runs of blank or code lines are harmless.
    auto close = [&]() {
        if (count > kMaxParagraphLines)
            problems.push_back(name + ":" + std::to_string(start + 1) + ": a paragraph of " + std::to_string(count) +
                               " lines (at most " + std::to_string(kMaxParagraphLines) + "): \"" +
                               Opening(lines[start]) + "\"");
        count = 0;
    };
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (kinds[i] != kText)
        {
            close();
            continue;
        }
        // A list item starts its own count even without a blank line before it. The old paragraph
        // has to be closed before start moves, because the report reads start.
        if (count == 0 || IsListItem(lines[i]))
        {
            close();
            start = i;
        }
        // A line longer than the page's width counts as the lines it wraps to.
        count += std::max<int>(1, static_cast<int>((lines[i].size() + kLineWidth - 1) / kLineWidth));
    }
    // A paragraph that runs to the end of the text has no later line to close it.
    close();
    return problems;
}

std::vector<std::string> CheckLinks(const fs::path& root, const fs::path& page)
{
    std::vector<std::string> problems;
    const std::string name = fs::relative(page, root).generic_string();
    const std::string text = ReadFile(page);
    const std::vector<std::string> lines = SplitLines(text);
    const std::vector<LineKind> kinds = Classify(lines);
    // Group 1 is the target of a Markdown link or image, with optional angle brackets and title;
    // group 2 is the src of an img tag. The pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string, hence the "re" delimiter.
    static const std::regex kLink(R"re(\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\)|<img\s[^>]*src="([^"]*)")re");
    static const std::regex kScheme(R"(^[A-Za-z][A-Za-z0-9+.-]*:)");
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (kinds[i] == kCode)
            continue;
        // The match iterator points into this string, so it needs a name that outlives the loop
        // below.
        const std::string line = WithoutCode(lines[i]);
        for (std::sregex_iterator it(line.begin(), line.end(), kLink), end; it != end; ++it)
        {
            const std::string target = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
            const std::string where = name + ":" + std::to_string(i + 1) + ": ";
            if (target.empty())
            {
                problems.push_back(where + "an empty link");
                continue;
            }
            if (std::regex_search(target, kScheme))
                continue;
            const size_t hash = target.find('#');
            const std::string path = target.substr(0, hash);
            // A bare "#fragment" has an empty path and means the page itself.
            const fs::path resolved = path.empty() ? page : (page.parent_path() / path).lexically_normal();
            if (!fs::exists(resolved))
            {
                problems.push_back(where + "the link to " + target + " does not resolve");
                continue;
            }
            if (hash == std::string::npos || resolved.extension() != ".md")
                continue;
            // The fragment must equal an anchor exactly, case included.
            const std::string fragment = target.substr(hash + 1);
            if (Anchors(ReadFile(resolved)).count(fragment) == 0)
                problems.push_back(where + "the link to " + target + " names no heading of " +
                                   fs::relative(resolved, root).generic_string());
        }
    }
    return problems;
}
}  // namespace docscheck
