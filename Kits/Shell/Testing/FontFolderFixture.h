// Test support for font lookups: a temporary folder of fonts with its own
// fontconfig configuration, named by FONTCONFIG_FILE while the fixture
// lives. It holds DejaVu Sans and DejaVu Sans Bold, DejaVu Serif alone,
// Liberation Sans (the face behind "Arial") from Debian's font packages,
// and a bitmap-only BDF font of the family "Quarn Bitmap" written here.
// The shell's kept configuration is dropped on entry and exit. Included by
// tests only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Kits/Shell/ShellSystemFonts.h"

namespace shelltest
{
const char kDejaVuFolder[] = "/usr/share/fonts/truetype/dejavu/";
const char kLiberationSansPath[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

class FontFolderFixture
{
public:
    FontFolderFixture()
    {
        char pattern[] = "/tmp/quarn-fonts-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Folder = made != nullptr ? made : "";
        namespace fs = std::filesystem;
        std::error_code error;
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"})
            fs::copy_file(std::string(kDejaVuFolder) + name, m_Folder + "/" + name, error);
        fs::copy_file(kLiberationSansPath, m_Folder + "/LiberationSans-Regular.ttf", error);
        std::ofstream(m_Folder + "/quarn-bitmap.bdf") << kBitmapFont;
        std::ofstream(m_Folder + "/fonts.conf")
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n<dir>" << m_Folder
            << "</dir>\n<cachedir>" << m_Folder << "/cache</cachedir>\n</fontconfig>\n";
        const char* old = std::getenv("FONTCONFIG_FILE");
        m_HadOld = old != nullptr;
        if (m_HadOld)
            m_Old = old;
        setenv("FONTCONFIG_FILE", (m_Folder + "/fonts.conf").c_str(), 1);
        ShellForgetSystemFonts();
    }
    ~FontFolderFixture()
    {
        if (m_HadOld)
            setenv("FONTCONFIG_FILE", m_Old.c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
        ShellForgetSystemFonts();
        std::error_code error;
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder, error);
    }
    FontFolderFixture(const FontFolderFixture&) = delete;
    FontFolderFixture& operator=(const FontFolderFixture&) = delete;

    const std::string& Folder() const { return m_Folder; }
    std::string PathOf(const char* name) const { return m_Folder + "/" + name; }

    static constexpr const char* kBitmapFont =
        "STARTFONT 2.1\n"
        "FONT -Quarn-Quarn Bitmap-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\n"
        "SIZE 8 75 75\n"
        "FONTBOUNDINGBOX 8 8 0 0\n"
        "STARTPROPERTIES 4\n"
        "FAMILY_NAME \"Quarn Bitmap\"\n"
        "WEIGHT_NAME \"Medium\"\n"
        "FONT_ASCENT 8\n"
        "FONT_DESCENT 0\n"
        "ENDPROPERTIES\n"
        "CHARS 1\n"
        "STARTCHAR A\n"
        "ENCODING 65\n"
        "SWIDTH 1000 0\n"
        "DWIDTH 8 0\n"
        "BBX 8 8 0 0\n"
        "BITMAP\n18\n24\n42\n42\n7E\n42\n42\n00\n"
        "ENDCHAR\n"
        "ENDFONT\n";

private:
    std::string m_Folder;
    std::string m_Old;
    bool m_HadOld = false;
};
}  // namespace shelltest
