/*
 * Gives managed code whole-file text operations over two layers. The plain functions take a
 * std::string path and report failure by return value and message; the managed methods convert the
 * path, call them and turn a failure into an exception. Exists is the exception to this: it
 * answers false instead of raising.
 */
#include "Game/Core/TextFileUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Game/Core/GameCorePrivate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
// A null path raises here, before any file is touched.
std::string TextFilePathOf(ManagedString* path)
{
    if (path == nullptr)
        mr::RaiseArgumentNull("path");
    return mr::StringToUtf8(path);
}

[[noreturn]] void RaiseTextFileError(const std::string& error)
{
    mr::RaiseNamed("System.IO", "IOException", error.c_str());
}
}  // namespace

bool TextFileExistsAt(const std::string& path)
{
    struct stat info;
    // Only a regular file counts, so a directory gives false; a symbolic link is judged by its
    // target.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool TextFileDeleteIfExists(const std::string& path, std::string& error)
{
    // A file already gone counts as deleted, so a second delete succeeds. Other failures, such as
    // missing permission, fill the error text.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    error = "could not delete \"" + path + "\": " + std::strerror(errno);
    return false;
}

Bool TextFileUtil::Exists(ManagedString* path)
{
    return Bool::From(path != nullptr && TextFileExistsAt(mr::StringToUtf8(path)));
}

void TextFileUtil::DeleteIfExists(ManagedString* path)
{
    std::string error;
    if (!TextFileDeleteIfExists(TextFilePathOf(path), error))
        RaiseTextFileError(error);
}

void TextFileUtil::Write(ManagedString* path, ManagedString* text)
{
    const std::string file = TextFilePathOf(path);
    std::string error;
    // Null text is written as an empty file, unlike a null path, which raises.
    if (!TextFileWrite(file, text != nullptr ? mr::StringToUtf8(text) : std::string(), error))
        RaiseTextFileError(error);
}

ManagedString* TextFileUtil::Read(ManagedString* path)
{
    const std::string file = TextFilePathOf(path);
    std::string text, error;
    // A missing file gets its own exception type, so callers can tell it from a file that exists
    // but cannot be read.
    switch (TextFileRead(file, text, error))
    {
    case kSaveFileRead:
        return mr::StringFromUtf8(text.data(), text.size());
    case kSaveFileMissing:
        mr::RaiseNamedFormat("System.IO", "FileNotFoundException", "Could not find file \"%s\".", file.c_str());
    default:
        // Guarantees a message naming the file even when the reader supplied none.
        RaiseTextFileError(error.empty() ? "could not read \"" + file + "\"" : error);
    }
}

QUARN_DEFINE_MANAGED_TYPE(TextFileUtil)
{
    using namespace gamecore;
    typedef TextFileUtil T;
    builder.Name("", "TextFileUtil").Attributes(kGameStaticClass);
    builder.Method("Exists", &T::Exists, kGamePublic).Method("DeleteIfExists", &T::DeleteIfExists, kGamePublic);
    builder.Method("Write", &T::Write, kGamePublic).Method("Read", &T::Read, kGamePublic);
}

void AddTextFileUtilClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TextFileUtil>();
}
