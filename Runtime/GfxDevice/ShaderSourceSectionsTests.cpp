/*
 * Checks section cutting and array-uniform detection against literal strings. The first test runs
 * a table of small sources, the second chains extractions over a whole shader as the back end
 * does, and the third tries names with explicit lengths. The expected texts spell out each line
 * break, because which breaks stay and which are dropped is part of the contract.
 */
#include "Runtime/GfxDevice/ShaderSourceSections.h"

#include <gtest/gtest.h>

#include <string>

TEST(GfxDevice_ShaderSourceSections, ASectionIsCutOutWithTheLineBreakAfterItsEndifDropped)
{
    struct Case
    {
        const char* what;
        const char* source;
        const char* section;
        const char* remainder;
    };
    // In the row with two sections, each body keeps the breaks at both its ends, hence the blank
    // line between v1 and v2. The break after the first "#endif" is dropped, so "mid" follows
    // "c\n" directly in the remainder.
    const Case cases[] = {
        {"one section between two lines", "a\n#ifdef VERTEX\nv\n#endif\nb", "\nv\n", "a\nb"},
        {"nested blocks stay in the section", "#ifdef VERTEX\nx\n#if FOO\ny\n#endif\nz\n#endif\nrest",
         "\nx\n#if FOO\ny\n#endif\nz\n", "rest"},
        {"nested #ifdef and #ifndef count too", "#ifdef VERTEX\n#ifdef A\n#ifndef B\nq\n#endif\n#endif\n#endif\n",
         "\n#ifdef A\n#ifndef B\nq\n#endif\n#endif\n", ""},
        {"two sections concatenate; the text between stays",
         "c\n#ifdef VERTEX\nv1\n#endif\nmid\n#ifdef VERTEX\nv2\n#endif\nend", "\nv1\n\nv2\n", "c\nmid\nend"},
        {"a longer name is not the section", "#ifdef VERTEXLIGHTS\nq\n#endif\n", "",
         "#ifdef VERTEXLIGHTS\nq\n#endif\n"},
        {"a longer name before the real one", "#ifdef VERTEX_A\nq\n#endif\n#ifdef VERTEX\nv\n#endif\n", "\nv\n",
         "#ifdef VERTEX_A\nq\n#endif\n"},
        {"an unterminated section at the end yields nothing", "a\n#ifdef VERTEX\nv\n", "", "a\n#ifdef VERTEX\nv\n"},
        {"sections before an unterminated one remain",
         "a\n#ifdef VERTEX\nv\n#endif\n#ifdef VERTEX\nopen", "\nv\n", "a\n#ifdef VERTEX\nopen"},
        {"any white space starts the body", "#ifdef VERTEX\tv\r\n#endif;x", "\tv\r\n", "x"},
        {"a marker at the very end is no section", "x#ifdef VERTEX", "", "x#ifdef VERTEX"},
        {"no section at all", "void main() {}\n", "", "void main() {}\n"},
        {"a section right after an #endif", "#ifdef VERTEX\na\n#endif#ifdef VERTEX\nb\n#endif", "\na\n\nb\n", ""},
        {"the #endif at the very end", "p\n#ifdef VERTEX\nv\n#endif", "\nv\n", "p\n"},
    };
    for (const Case& c : cases)
    {
        // Starting with old text shows that the call replaces the remainder instead of appending
        // to it, even when no section is found.
        std::string remainder = "stale";
        EXPECT_EQ(ExtractShaderSection("VERTEX", c.source, &remainder), c.section) << c.what;
        EXPECT_EQ(remainder, c.remainder) << c.what;
        // The section text must not depend on whether a remainder is asked for.
        EXPECT_EQ(ExtractShaderSection("VERTEX", c.source, nullptr), c.section) << c.what << " (no remainder)";
    }
}

TEST(GfxDevice_ShaderSourceSections, StagesAreCutInOrderFromEachRemainderLeavingTheCommonPart)
{
    const std::string source =
        "#version 300 es\n"
        "uniform vec4 _Color;\n"
        "#ifdef VERTEX\n"
        "in vec4 in_POSITION0;\n"
        "void main() { gl_Position = in_POSITION0; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "out vec4 color;\n"
        "void main() { color = _Color; }\n"
        "#endif\n";

    std::string remainder = source;
    std::string stages[5];
    const char* const names[5] = {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"};
    for (int i = 0; i < 5; ++i)
    {
        // A separate string is needed because the call reads its source through a view of
        // remainder while it writes the output.
        std::string next;
        stages[i] = ExtractShaderSection(names[i], remainder, &next);
        remainder = next;
    }
    EXPECT_EQ(remainder, "#version 300 es\nuniform vec4 _Color;\n");
    // The common part ends with a line break and the body starts with the one after "#ifdef
    // VERTEX", which gives the empty line. Putting the common part first keeps "#version" at the
    // top, where GLSL requires it.
    EXPECT_EQ(remainder + stages[0],
              "#version 300 es\nuniform vec4 _Color;\n\nin vec4 in_POSITION0;\nvoid main() { gl_Position = "
              "in_POSITION0; }\n");
    EXPECT_EQ(stages[1], "\nout vec4 color;\nvoid main() { color = _Color; }\n");
    // The source has no sections for the last three stages, so those extractions give empty text
    // and pass the remainder on unchanged.
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(stages[i], "") << names[i];
}

TEST(GfxDevice_ShaderSourceSections, ArrayUniformsEndWithIndexZeroOrHaveMoreThanOneElement)
{
    struct Case
    {
        const char* name;
        size_t length;
        int arraySize;
        bool isArray;
        bool endsWithIndexZero;
    };
    // The name is judged by the given length, not by its terminator: "a[0]" with length 3 is seen
    // as "a[0" and fails, while "a[0]tail" with length 4 passes even with array size 0.
    const Case cases[] = {
        {"a[0]", 4, 1, true, true},
        {"ab", 2, 1, false, false},
        {"ab", 2, 2, true, false},
        {"[0]", 3, 1, false, false},  // too short
        {"a[1]", 4, 1, false, false},
        {"_Lights[0]", 10, 8, true, true},
        {"a[0]tail", 4, 0, true, true},  // only the given length counts
        {"a[0]", 3, 1, false, false},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected value, so a call that left the output unwritten
        // would fail.
        bool endsWithIndexZero = !c.endsWithIndexZero;
        EXPECT_EQ(IsArrayUniformName(c.name, c.length, c.arraySize, endsWithIndexZero), c.isArray)
            << c.name << " " << c.length << " " << c.arraySize;
        EXPECT_EQ(endsWithIndexZero, c.endsWithIndexZero) << c.name;
    }
}
