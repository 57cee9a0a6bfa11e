// Checks a source tree's README.md as a front page and the links of
// README.md and docs/*.md (DocsCheck.h), printing each problem.
//
//   DocsCheck <source root>
//
// Exit status 0 when all hold, 1 when one does not, 2 for a bad argument.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Tools/DocsCheck/DocsCheck.h"

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 2 || !fs::is_regular_file(fs::path(argv[1]) / "README.md"))
    {
        std::fprintf(stderr, "usage: DocsCheck <source root with README.md>\n");
        return 2;
    }
    const fs::path root = fs::absolute(argv[1]).lexically_normal();
    std::ifstream file(root / "README.md", std::ios::binary);
    std::stringstream readme;
    readme << file.rdbuf();

    std::vector<std::string> problems = docscheck::CheckFrontPage("README.md", readme.str());
    std::vector<fs::path> pages{root / "README.md"};
    if (fs::is_directory(root / "docs"))
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(root / "docs"))
        {
            if (entry.path().extension() == ".md")
                pages.push_back(entry.path());
        }
    }
    std::sort(pages.begin() + 1, pages.end());
    for (const fs::path& page : pages)
    {
        for (std::string& problem : docscheck::CheckLinks(root, page))
            problems.push_back(std::move(problem));
    }
    for (const std::string& problem : problems)
        std::printf("%s\n", problem.c_str());
    if (!problems.empty())
        return 1;
    std::printf("README.md is a front page (%zu bytes) and the links of %zu pages resolve\n", readme.str().size(),
                pages.size());
    return 0;
}
