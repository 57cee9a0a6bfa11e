/*
 * Writes the names of managed classes from their metadata and resolves written names back to
 * loaded classes. Writing appends to one string, recursing through array elements and generic
 * arguments, and puts the assembly part last. Reading first splits the text in ParseTypeName,
 * which refuses forms outside the accepted ones, then finds the outer class in an image and walks
 * down its nested classes. The split parts are views into the caller's text, which has to outlive
 * them.
 */
#include "Kits/BaseLib/TypeNames.h"

#include <cstring>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"

namespace baselib
{
namespace
{
const char kAssemblyDisplaySuffix[] = ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A name part: not empty, and free of the characters that mark forms the
// reader does not take (generic arguments, arrays, pointers, references,
// escapes) or that separate parts.
bool IsPlainName(std::string_view name)
{
    // Refusing empty parts here is what turns down "A..B", "+B" and "A+".
    if (name.empty())
        return false;
    for (char c : name)
    {
        // The null character matters because the lookups pass names on as C strings: a name with
        // one inside would be cut short there and could match another class.
        if (c == '[' || c == ']' || c == '*' || c == '&' || c == '\\' || c == ',' || c == '+' || c == '\0' || IsSpace(c))
            return false;
    }
    return true;
}

// The namespace is taken from the outermost class. For Bell in "Tests.Animal+Collar+Bell" the
// chain holds Bell, Collar, Animal and is read backwards, with '+' after each name but the last.
void AppendNestedName(const ManagedClass* klass, std::string& out)
{
    const ManagedClass* outermost = klass;
    while (outermost->nestingClass != nullptr)
        outermost = outermost->nestingClass;
    if (outermost->nameSpace != nullptr && outermost->nameSpace[0] != '\0')
    {
        out.append(outermost->nameSpace);
        out.push_back('.');
    }
    // Outer names first: walk down from the outermost.
    const ManagedClass* chain[32];
    int depth = 0;
    for (const ManagedClass* c = klass; c != nullptr && depth < 32; c = c->nestingClass)
        chain[depth++] = c;
    for (int i = depth - 1; i >= 0; --i)
    {
        out.append(chain[i]->name);
        if (i != 0)
            out.push_back('+');
    }
}

// Folds ASCII letters only, independent of locale; other bytes must be equal.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

ManagedImage* LoadedAssembly(std::string_view simpleName)
{
    // The core library is always loaded; every other assembly is found among
    // the loaded images by file name, never loaded here.
    if (EqualsIgnoringCase(simpleName, "mscorlib"))
        return mr::CoreLibraryImage();
    // The name carries no ending, so "Foo" is tried as "Foo.dll" and then as "Foo.exe"; null when
    // neither is loaded.
    const std::string name(simpleName);
    ManagedImage* image = mr::ImageFind((name + ".dll").c_str());
    if (image == nullptr)
        image = mr::ImageFind((name + ".exe").c_str());
    return image;
}

ManagedClass* FindInImage(const ManagedImage* image, const ParsedTypeName& parsed)
{
    // Callers pass the result of an image lookup straight in, so an assembly that is not loaded
    // ends here as "not found".
    if (image == nullptr)
        return nullptr;
    const std::string nameSpace(parsed.nameSpace);
    const std::string name(parsed.name);
    ManagedClass* klass = mr::ImageFindClass(image, nameSpace.c_str(), name.c_str());
    if (klass == nullptr || (klass->flags & kClassGenericParameter) != 0)
        return nullptr;
    std::string_view nested = parsed.nested;
    // Each pass resolves one level: "Collar+Bell" gives the part "Collar" and leaves "Bell" for
    // the next pass, which searches inside Collar. Candidates are asked for by index until null
    // marks the end of the list, and then the whole name is not found.
    while (!nested.empty())
    {
        const size_t plus = nested.find('+');
        const std::string_view part = nested.substr(0, plus);
        // Without the npos test, plus + 1 would wrap to 0 and the last part would be looked up
        // again inside itself.
        nested = plus == std::string_view::npos ? std::string_view() : nested.substr(plus + 1);
        ManagedClass* inner = nullptr;
        for (int i = 0; inner == nullptr; ++i)
        {
            ManagedClass* candidate = mr::ClassGetNestedClass(klass, i);
            if (candidate == nullptr)
                return nullptr;
            if (part == candidate->name)
                inner = candidate;
        }
        klass = inner;
    }
    return klass;
}
}

// A null image gives an empty name. At most one ending is removed, so "Foo.exe.dll" becomes
// "Foo.exe", and a name that consists of the ending alone is kept.
std::string AssemblySimpleName(const ManagedImage* image)
{
    std::string name = image != nullptr ? mr::ImageGetName(image) : "";
    for (const char* ending : {".dll", ".exe"})
    {
        const size_t length = strlen(ending);
        if (name.size() > length && name.compare(name.size() - length, length, ending) == 0)
        {
            name.resize(name.size() - length);
            break;
        }
    }
    return name;
}

void AppendTypeName(const ManagedClass* klass, TypeNameForm form, std::string& out)
{
    if (mr::ClassIsArray(klass))
    {
        // The element is written before the brackets, so a one-dimensional array of
        // two-dimensional int arrays reads "System.Int32[,][]". A qualified name asks the element
        // for its full name only, because the assembly part belongs once, behind all brackets.
        AppendTypeName(klass->elementClass, form == TypeNameForm::kAssemblyQualified ? TypeNameForm::kFullName : form, out);
        out.push_back('[');
        // One comma fewer than the rank: rank 1 gives "[]", rank 3 gives "[,,]".
        out.append(static_cast<size_t>(klass->rank > 0 ? klass->rank - 1 : 0), ',');
        out.push_back(']');
    }
    else
    {
        AppendNestedName(klass, out);
        if (mr::ClassIsGenericInstance(klass))
        {
            out.push_back('[');
            for (uint32_t i = 0; i < klass->genericArgumentCount; ++i)
            {
                if (i != 0)
                    out.push_back(',');
                if (form == TypeNameForm::kText)
                    AppendTypeName(klass->genericArguments[i], TypeNameForm::kText, out);
                else
                {
                    // A qualified argument contains commas of its own, so it gets its own brackets
                    // to stay apart from its neighbours. This holds for the full name too, not
                    // just for the qualified form.
                    out.push_back('[');
                    AppendTypeName(klass->genericArguments[i], TypeNameForm::kAssemblyQualified, out);
                    out.push_back(']');
                }
            }
            out.push_back(']');
        }
    }
    if (form == TypeNameForm::kAssemblyQualified)
    {
        // An array is attributed to the assembly of its innermost element, so Dog[][] names the
        // one that holds Dog.
        const ManagedClass* element = klass;
        while (mr::ClassIsArray(element))
            element = element->elementClass;
        out.append(", ");
        out.append(AssemblySimpleName(mr::ClassGetImage(element)));
        out.append(kAssemblyDisplaySuffix);
    }
}

std::string TypeNameOf(const ManagedClass* klass, TypeNameForm form)
{
    std::string name;
    AppendTypeName(klass, form, name);
    return name;
}

// Leaves out namespace, outer classes and generic arguments; arrays recurse to the element and add
// their brackets.
std::string TypeSimpleName(const ManagedClass* klass)
{
    if (mr::ClassIsArray(klass))
    {
        std::string name = TypeSimpleName(klass->elementClass);
        name.push_back('[');
        name.append(static_cast<size_t>(klass->rank > 0 ? klass->rank - 1 : 0), ',');
        name.push_back(']');
        return name;
    }
    return klass->name;
}

// For "Tests.Animal+Collar, BaseLibTests, Version=1" the parts are namespace "Tests", name
// "Animal", nested "Collar" and assembly "BaseLibTests"; the version is skipped. When the answer
// is false, out may be partly filled and must not be used.
bool ParseTypeName(std::string_view text, ParsedTypeName& out)
{
    out = ParsedTypeName{};
    const size_t comma = text.find(',');
    std::string_view type = Trim(text.substr(0, comma));
    if (comma != std::string_view::npos)
    {
        std::string_view rest = text.substr(comma + 1);
        const size_t next = rest.find(',');
        out.assembly = Trim(rest.substr(0, next));
        // An '=' means that a key such as "Version=1" stands where the assembly name belongs.
        if (!IsPlainName(out.assembly) || out.assembly.find('=') != std::string_view::npos)
            return false;
    }
    const size_t plus = type.find('+');
    std::string_view outer = type.substr(0, plus);
    if (plus != std::string_view::npos)
    {
        out.nested = type.substr(plus + 1);
        std::string_view nested = out.nested;
        for (;;)
        {
            const size_t next = nested.find('+');
            if (!IsPlainName(nested.substr(0, next)))
                return false;
            if (next == std::string_view::npos)
                break;
            nested = nested.substr(next + 1);
        }
    }
    // The last dot splits the outer name: "A.B.C" is "C" in namespace "A.B". Nested names are
    // already cut off, so their dots play no part.
    const size_t dot = outer.rfind('.');
    if (dot != std::string_view::npos)
    {
        out.nameSpace = outer.substr(0, dot);
        out.name = outer.substr(dot + 1);
        // Every part of the namespace is a name of its own.
        std::string_view parts = out.nameSpace;
        for (;;)
        {
            const size_t next = parts.find('.');
            if (!IsPlainName(parts.substr(0, next)))
                return false;
            if (next == std::string_view::npos)
                break;
            parts = parts.substr(next + 1);
        }
    }
    else
        out.name = outer;
    return IsPlainName(out.name);
}

ManagedClass* FindTypeByName(std::string_view text)
{
    ParsedTypeName parsed;
    // The length is tested first, so an overlong name is never scanned.
    if (text.size() > kMaxTypeNameLength || !ParseTypeName(text, parsed))
        return nullptr;
    // A named assembly settles the search; a miss there does not fall back to the default ones.
    if (!parsed.assembly.empty())
        return FindInImage(LoadedAssembly(parsed.assembly), parsed);
    if (ManagedClass* klass = FindInImage(mr::CoreLibraryImage(), parsed))
        return klass;
    return FindInImage(mr::ImageFind("QuarnEngine.dll"), parsed);
}
}
