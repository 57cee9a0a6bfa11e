// The checks that keep the README a front page and the docs' links whole.
//
// - CheckFrontPage: the README's text stays within a byte limit (12 KB) and
//   no paragraph or list item runs over 8 lines of 120 characters (a longer
//   line counts as the lines it wraps to; code blocks, tables and headings
//   do not count); each problem names its line.
// - CheckLinks: every relative link of a Markdown page ("[text](path)",
//   "![alt](path)", "<img src=\"path\">") names a file or folder that exists,
//   relative to the page; a "#fragment" into a Markdown page names one of
//   its headings (GitHub's anchors: lower case, punctuation dropped, spaces
//   as hyphens). Links with a scheme ("https:", "mailto:") and links inside
//   code are not followed.
//
// Each problem is one line, "<page>:<line>: <what>", for the DocsCheck
// program, which runs both over README.md and docs/*.md of a source tree.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace docscheck
{
constexpr size_t kFrontPageMaxBytes = 12 * 1024;
constexpr int kMaxParagraphLines = 8;
constexpr size_t kLineWidth = 120;

// `name` is the page's name in the problems ("README.md").
std::vector<std::string> CheckFrontPage(const std::string& name, const std::string& text);

// `page` is read from disk; its name in the problems is relative to `root`.
std::vector<std::string> CheckLinks(const std::filesystem::path& root, const std::filesystem::path& page);

// The anchor GitHub gives a heading's text.
std::string HeadingAnchor(const std::string& heading);
}  // namespace docscheck
