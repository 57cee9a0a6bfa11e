/*
 * Works out each folder at the first request and answers later requests from a table with one slot
 * for each kind of folder. A getter passes its kind to GetPath, which takes the lock, derives the
 * path, creates the folder if it is one of the application's own, and stores a lasting copy of the
 * text. ShellForgetPaths empties the table but leaves those copies alone. The backup functions
 * share none of this state and go straight to the file's extended attributes.
 */
#include "Kits/Shell/ShellPaths.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "Runtime/Core/Process/FileOperations.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

namespace
{
    const char kApplicationFolderName[] = "quarn3d";
    const char kBackupAttribute[] = "user.com.apple.MobileBackup";

    enum PathKind
    {
        kPathBundle,
        kPathDocuments,
        kPathLibrary,
        kPathCaches,
        kPathUserConfig,
        kPathKindCount
    };

    // "known" is kept apart from "path" so that a null answer is remembered too, and is not worked
    // out again at each call.
    struct PathState
    {
        bool known[kPathKindCount] = {};
        const char* path[kPathKindCount] = {};
    };

    std::mutex& PathMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    // Callers must hold PathMutex while they use the reference.
    PathState& Paths()
    {
        static PathState state;
        return state;
    }

    // Texts handed out are kept here for the process's life.
    const char* KeepText(const std::string& text)
    {
        // A deque does not move its elements on push_back, so earlier c_str pointers stay good; a
        // growing vector would move short strings and break them.
        static std::deque<std::string> kept;
        kept.push_back(text);
        return kept.back().c_str();
    }

    std::string Home()
    {
        const char* home = std::getenv("HOME");
        // A relative HOME counts as none.
        return home != nullptr && home[0] == '/' ? std::string(home) : std::string();
    }

    std::string ContainerFolder()
    {
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data != nullptr && data[0] == '/')
            return JoinPath(data, kApplicationFolderName);
        const std::string home = Home();
        if (home.empty())
            return std::string();
        return JoinPath(JoinPath(home, ".local/share"), kApplicationFolderName);
    }

    // Creates the folder with its parents, new ones private to the user.
    void CreatePrivateFolder(const std::string& path)
    {
        struct stat info;
        // The recursion ends at the first ancestor that exists, and whatever already exists keeps
        // its mode.
        if (path.empty() || stat(path.c_str(), &info) == 0)
            return;
        const std::string parent = DeleteLastPathComponent(path);
        // The comparison with the path itself stops the recursion if no shorter parent is left.
        if (!parent.empty() && parent != path)
            CreatePrivateFolder(parent);
        mkdir(path.c_str(), 0700);
    }

    std::string WorkOut(PathKind kind)
    {
        if (kind == kPathBundle)
            return GetApplicationFolder();
        if (kind == kPathUserConfig)
        {
            const std::string home = Home();
            return home.empty() ? std::string() : JoinPath(home, ".config/quarn3d");
        }
        const std::string container = ContainerFolder();
        if (container.empty())
            return std::string();
        switch (kind)
        {
            case kPathDocuments:
                return JoinPath(container, "Documents");
            case kPathLibrary:
                return JoinPath(container, "Library");
            // Only the caches kind can get here, as the bundle and the user configuration have
            // returned above.
            default:
                return JoinPath(container, "Library/Caches");
        }
    }

    const char* GetPath(PathKind kind)
    {
        std::lock_guard<std::mutex> lock(PathMutex());
        PathState& state = Paths();
        // The lock is held through the whole derivation, so two threads asking first at once still
        // get one stored text.
        if (!state.known[kind])
        {
            const std::string path = WorkOut(kind);
            // The bundle is only reported, never created.
            if (!path.empty() && kind != kPathBundle)
                CreatePrivateFolder(path);
            state.path[kind] = path.empty() ? nullptr : KeepText(path);
            state.known[kind] = true;
        }
        return state.path[kind];
    }
}

const char* ShellGetBundlePath()
{
    return GetPath(kPathBundle);
}

const char* ShellGetDocumentsPath()
{
    return GetPath(kPathDocuments);
}

const char* ShellGetLibraryPath()
{
    return GetPath(kPathLibrary);
}

const char* ShellGetCachesPath()
{
    return GetPath(kPathCaches);
}

const char* ShellGetUserConfigPath()
{
    return GetPath(kPathUserConfig);
}

void ShellForgetPaths()
{
    std::lock_guard<std::mutex> lock(PathMutex());
    Paths() = PathState();
}

bool ShellSetExcludeFromBackup(const char* path, bool exclude)
{
    if (path == nullptr)
        return false;
    if (exclude)
    {
        const unsigned char value = 1;
        // Flags of 0 mean create or replace, so setting the attribute twice succeeds.
        return setxattr(path, kBackupAttribute, &value, 1, 0) == 0;
    }
    return removexattr(path, kBackupAttribute) == 0;
}

bool ShellIsExcludedFromBackup(const char* path)
{
    if (path == nullptr)
        return false;
    unsigned char value = 0;
    // A missing attribute gives -1, and so does a value longer than the one-byte buffer; neither
    // counts as excluded.
    return getxattr(path, kBackupAttribute, &value, 1) == 1 && value == 1;
}
