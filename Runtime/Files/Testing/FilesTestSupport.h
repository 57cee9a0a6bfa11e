// Test support for the file-system tests: a fixture that gives every test a
// fresh FileSystem, a temporary folder and a temporary HOME; a console
// capture for the texts printed with PrintConsole; a child process that
// holds a lock; and TestFileHandler, an in-memory handler standing in for
// back ends that live elsewhere (archives, other volumes).
#pragma once

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Process/FileOperations.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace FilesTest
{
    // Replaces any earlier contents; binary mode keeps the bytes as given. ASSERT_NE needs a void
    // function and leaves only this one, so the calling test continues after a failed open.
    inline void WriteText(const std::string& path, const std::string& text)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    // Returns "<missing>" for a file that cannot be opened for whatever reason, so a test can
    // compare contents and absence with one EXPECT_EQ. An empty file gives an empty string.
    inline std::string ReadText(const std::string& path)
    {
        std::string text;
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return "<missing>";
        char buffer[4096];
        size_t count;
        // Appending by count, not as a C string, keeps zero bytes in the text.
        while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, count);
        std::fclose(file);
        return text;
    }

    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // existing.
    inline bool PathExists(const std::string& path)
    {
        struct stat info;
        return lstat(path.c_str(), &info) == 0;
    }

    // stat follows links, so a symbolic link to a folder counts as a folder.
    inline bool IsFolder(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    // Collects what PrintConsole prints while alive (console stays quiet).
    class ConsoleCapture
    {
    public:
        // The hook is a plain function without user data, so the captured text is static and
        // shared by all instances. Use one capture at a time: a second one clears what the first
        // has collected.
        ConsoleCapture()
            : m_Previous(GetConsolePrintHook())
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Text().clear();
            SetConsolePrintHook(&Hook);
        }
        ~ConsoleCapture() { SetConsolePrintHook(m_Previous); }

        // Returns a copy taken under the mutex, so prints from other threads cannot change the
        // string the caller holds.
        std::string Get() const
        {
            std::lock_guard<std::mutex> lock(Mutex());
            return Text();
        }

    private:
        // Function-local statics let this header be included by several sources that still share
        // one mutex and one text.
        static std::mutex& Mutex()
        {
            static std::mutex mutex;
            return mutex;
        }
        static std::string& Text()
        {
            static std::string text;
            return text;
        }
        static int Hook(int, const char* format, va_list args)
        {
            char buffer[4096];
            // Formats into the thread's own stack buffer before taking the mutex. A single message
            // is cut after 4095 characters.
            std::vsnprintf(buffer, sizeof(buffer), format, args);
            std::lock_guard<std::mutex> lock(Mutex());
            Text() += buffer;
            return 0;
        }

        ConsolePrintHook m_Previous;
    };

    // Every test gets a fresh FileSystem, a temporary root folder and HOME
    // pointing at root/home; everything is removed again afterwards.
    class FileSystemFixture : public ::testing::Test
    {
    protected:
        // HOME is redirected before CreateFileSystem, so whatever that call looks up there lands
        // in the temporary folder.
        void SetUp() override
        {
            const char* tmp = std::getenv("TMPDIR");
            // An empty TMPDIR is treated like an unset one; both give "/tmp/quarn-files-XXXXXX".
            std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quarn-files-XXXXXX";
            // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated copy
            // of the pattern.
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            ASSERT_NE(mkdtemp(buffer.data()), nullptr);
            m_Root = buffer.data();
            m_Home = m_Root + "/home";
            ASSERT_EQ(mkdir(m_Home.c_str(), 0755), 0);

            const char* home = std::getenv("HOME");
            // Remembers whether HOME existed at all, so that TearDown can tell an unset variable
            // from an empty one. The value is copied because the setenv below may invalidate the
            // pointer from getenv.
            m_HadHome = home != nullptr;
            if (m_HadHome)
                m_SavedHome = home;
            setenv("HOME", m_Home.c_str(), 1);

            CreateFileSystem();
            FileSystem::SetCurrentDirectory("");
        }

        void TearDown() override
        {
            // Mirrors SetUp: the current directory is reset while the file system still exists.
            FileSystem::SetCurrentDirectory("");
            DestroyFileSystem();
            if (m_HadHome)
                setenv("HOME", m_SavedHome.c_str(), 1);
            else
                unsetenv("HOME");
            // A test may have taken permissions away from the root folder; without write and
            // search permission its entries could not be deleted.
            chmod(m_Root.c_str(), 0700);
            DeletePath(m_Root, true);
        }

        // Only joins the strings; name is relative to the root and nothing is created.
        std::string Path(const std::string& name) const { return m_Root + "/" + name; }

        std::string m_Root;
        std::string m_Home;
        // Holds a value only when m_HadHome is true.
        std::string m_SavedHome;
        bool m_HadHome = false;
    };

    // A child process that takes a flock on path and holds it until
    // Release (or destruction).
    class LockHoldingProcess
    {
    public:
        // Returns only after the child has reported its attempt through the ready pipe, so the
        // caller can test against the lock at once. If a pipe or the fork fails, IsLocked is false
        // and Release does nothing.
        LockHoldingProcess(const std::string& path, int operation = LOCK_EX)
        {
            int ready[2];
            int release[2];
            if (pipe(ready) != 0 || pipe(release) != 0)
                return;
            m_Child = fork();
            if (m_Child == 0)
            {
                close(ready[0]);
                // The child must drop its copy of the write end: while it held one itself, its
                // read from the release pipe could never see end of file.
                close(release[1]);
                const int descriptor = open(path.c_str(), O_RDWR | O_CREAT, 0644);
                // LOCK_NB turns a conflict with another holder into status 'F'; a blocking flock
                // would hang the constructor in the parent.
                char status = (descriptor >= 0 && flock(descriptor, operation | LOCK_NB) == 0) ? 'L' : 'F';
                if (write(ready[1], &status, 1) != 1)
                    _exit(2);
                // No byte is ever sent here. The read blocks until no write end of the pipe is
                // open, which keeps the descriptor, and with it the lock, alive until then.
                char ignored;
                (void)!read(release[0], &ignored, 1);
                // _exit skips the exit handlers and stdio buffers inherited from the test process,
                // which would otherwise run or be flushed twice. Ending the process drops the
                // lock.
                _exit(status == 'L' ? 0 : 1);
            }
            // With the parent's write end closed, a child that dies before reporting gives end of
            // file here, not an endless wait.
            close(ready[1]);
            close(release[0]);
            m_ReleasePipe = release[1];
            char status = 0;
            m_Locked = m_Child > 0 && read(ready[0], &status, 1) == 1 && status == 'L';
            close(ready[0]);
        }

        ~LockHoldingProcess() { Release(); }

        // Tells how the child's attempt ended; Release leaves the value unchanged.
        bool IsLocked() const { return m_Locked; }

        // Closing the pipe lets the child exit, and waiting for it means the lock is gone on
        // return. Resetting m_Child makes later calls, including the one from the destructor, do
        // nothing.
        void Release()
        {
            if (m_Child <= 0)
                return;
            close(m_ReleasePipe);
            int status = 0;
            waitpid(m_Child, &status, 0);
            m_Child = -1;
        }

    private:
        pid_t m_Child = -1;
        int m_ReleasePipe = -1;
        bool m_Locked = false;
    };

    // Runs check in a child process that cannot bypass file permissions
    // (an unprivileged user when the tests run as root); returns the
    // child's exit status, or -1 when it did not exit normally.
    template<class Check>
    int RunWithoutPrivileges(Check check)
    {
        // check works on the child's copy of memory, so changes to variables and recorded test
        // failures do not reach the parent. Only the exit status does, and it carries just the low
        // 8 bits: a result of 256 would arrive as 0.
        const pid_t child = fork();
        if (child == 0)
        {
            if (geteuid() == 0)
            {
                const gid_t nobodyGroup = 65534;
                const uid_t nobody = 65534;
                // The group must go first: once the user is no longer root, setgid would be
                // refused. Status 100 reports that dropping the privileges failed, so check should
                // not return it itself.
                if (setgid(nobodyGroup) != 0 || setuid(nobody) != 0)
                    _exit(100);
            }
            _exit(check());
        }
        int status = 0;
        // A child ended by a signal has no exit status and is reported as -1.
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    // An in-memory handler for the paths that begin with its prefix. Files
    // and folders are keyed by their full path without a trailing "/"; the
    // prefix itself (without its trailing "/") is the root folder. Knobs let
    // tests make it read-only like an archive, refuse deletions or fail the
    // next opens.
    class TestFileHandler : public FileSystemHandler
    {
    public:
        // Registers the root folder, without which Open could not create files directly below the
        // prefix. name is kept as a pointer and must outlive the handler.
        explicit TestFileHandler(std::string prefix, const char* name = "Test")
            : m_Prefix(std::move(prefix)), m_Name(name)
        {
            folders.insert(Key(m_Prefix.c_str()));
        }

        // Public so that tests can prepare and inspect the contents directly; keys put in by hand
        // must have the form Key returns.
        std::map<std::string, std::string> files;
        std::set<std::string> folders;
        bool readOnly = false;
        bool failDelete = false;
        // Number of coming opens to fail, counted down by Open.
        int failOpens = 0;
        // Counts every call of Open, including those that fail.
        int openAttempts = 0;
        int movesAllowed = -1;  // renames that succeed before the rest fail; -1 no limit
        // Each path passed to IsHandled, in call order, whether or not it matched.
        std::vector<std::string> pathsSeen;

        void AddFile(const std::string& path, const std::string& contents)
        {
            files[Key(path.c_str())] = contents;
            // Adds the missing folders up to the root. With prefix "test:/", the file
            // "test:/a/b.txt" adds "test:/a" and "test:"; the parent of "test:" is empty, which
            // ends the loop.
            for (std::string parent = Parent(Key(path.c_str())); parent.size() >= Key(m_Prefix.c_str()).size() && !parent.empty(); parent = Parent(parent))
                folders.insert(parent);
        }

        bool IsHandled(const char* path) override
        {
            pathsSeen.push_back(path);
            // The second comparison accepts the root without its slash: "test:" for the prefix
            // "test:/".
            return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0 || Key(path) == Key(m_Prefix.c_str());
        }
        bool IsAbsolute(const char* path) override { return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0; }
        const char* GetName() override { return m_Name; }

        // On success the entry owns a new OpenFile, which Close deletes. Forced failures come
        // before any look at the path, so they hit whichever file is opened next.
        bool Open(FileEntry& entry, FilePermission mode, uint32_t flags) override
        {
            ++openAttempts;
            // With failOpens at 2, two opens report "not found" and the third proceeds normally,
            // leaving openAttempts at 3.
            if (failOpens > 0)
            {
                --failOpens;
                entry.SetError(kFileSystemErrorNotFound);
                return false;
            }
            const std::string key = Key(entry.GetPath());
            if (folders.count(key))
                return false;
            if (mode == kReadPermission)
            {
                if (!files.count(key))
                {
                    entry.SetError(kFileSystemErrorNotFound);
                    return false;
                }
            }
            else
            {
                // Anything but reading may create the file, but not its folder: the parent must
                // already be known.
                if (readOnly || !folders.count(Parent(key)))
                {
                    entry.SetError(readOnly ? kFileSystemErrorNotSupported : kFileSystemErrorNotFound);
                    return false;
                }
                // kWritePermission empties an existing file; the other writing modes keep its
                // contents and only create a missing file as empty.
                if (mode == kWritePermission || !files.count(key))
                    files[key].clear();
            }
            // Starts at position 0; appending moves it to the end of the existing data.
            OpenFile* file = new OpenFile{key, 0, mode != kReadPermission};
            if (mode == kAppendPermission)
                file->position = files[key].size();
            entry.SetFile(file);
            entry.Bind(this, this);
            entry.SetError(kFileSystemErrorNone);
            return true;
        }

        bool Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead) override
        {
            OpenFile* file = Get(entry);
            if (file == nullptr)
                return false;
            // Reads at the current position and relies on ReadAt to move it forward.
            return ReadAt(entry, file->position, size, destination, bytesRead);
        }

        // Also moves the position, so a following Read continues where this one ended. Reading at
        // or past the end succeeds with zero bytes; callers must look at bytesRead, which must not
        // be null.
        bool ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) override
        {
            OpenFile* file = Get(entry);
            if (file == nullptr)
                return false;
            const std::string& data = files[file->key];
            // Comparing before subtracting keeps the unsigned difference from wrapping. For a
            // 10-byte file, offset 8 and size 5 give 2 bytes; offset 12 gives 0.
            const uint64_t available = offset < data.size() ? data.size() - offset : 0;
            const uint64_t count = size < available ? size : available;
            // With nothing to copy the offset may lie past the data, so the start of the data is
            // used to keep the pointer valid.
            std::memcpy(destination, data.data() + (count ? offset : 0), count);
            file->position = offset + count;
            *bytesRead = count;
            return true;
        }

        bool Write(FileEntry& entry, uint64_t size, const void* source, uint64_t* bytesWritten) override
        {
            OpenFile* file = Get(entry);
            if (file == nullptr || !file->writable)
                return false;
            std::string& data = files[file->key];
            // Only ever grows the file: 5 bytes written at position 8 of a 10-byte file make it 13
            // bytes long, while a write in the middle leaves the rest in place. A gap before the
            // position is filled with zero bytes.
            if (data.size() < file->position + size)
                data.resize(file->position + size);
            std::memcpy(&data[file->position], source, size);
            file->position += size;
            *bytesWritten = size;
            return true;
        }

        bool Close(FileEntry& entry) override
        {
            // Deleting null does nothing, so an entry without an open file can be closed too.
            delete Get(entry);
            entry.SetFile(nullptr);
            entry.SetError(kFileSystemErrorNone);
            return true;
        }

        // Looks the file up by path, so the entry need not be open. Folders and unknown paths give
        // 0.
        uint64_t Size(FileEntry& entry) override
        {
            auto found = files.find(Key(entry.GetPath()));
            return found != files.end() ? found->second.size() : 0;
        }

        bool Exists(FileEntry& entry) override
        {
            const std::string key = Key(entry.GetPath());
            return files.count(key) || folders.count(key);
        }

        bool IsDirectory(FileEntry& entry) override { return folders.count(Key(entry.GetPath())) != 0; }

        bool CreateDirectory(FileEntry& entry) override
        {
            if (readOnly)
                return false;
            // Returns false when the folder already exists, since insert then adds nothing.
            return folders.insert(Key(entry.GetPath())).second;
        }

        // A refusal, a file, an unknown path and a folder are tried in that order; a non-empty
        // folder needs recursive.
        bool Delete(FileEntry& entry, bool recursive) override
        {
            if (readOnly || failDelete)
            {
                entry.SetError(kFileSystemErrorAccessDenied);
                return false;
            }
            const std::string key = Key(entry.GetPath());
            if (files.erase(key))
                return true;
            if (!folders.count(key))
            {
                entry.SetError(kFileSystemErrorNotFound);
                return false;
            }
            // The slash keeps siblings out: "test:/ab" begins with "test:/a" but not with
            // "test:/a/".
            const std::string inside = key + "/";
            // Collected first and erased afterwards, because erasing the current element inside a
            // range-based for would invalidate its iterator.
            std::vector<std::string> doomedFiles, doomedFolders;
            for (const auto& file : files)
                if (file.first.compare(0, inside.size(), inside) == 0)
                    doomedFiles.push_back(file.first);
            for (const std::string& folder : folders)
                if (folder.compare(0, inside.size(), inside) == 0)
                    doomedFolders.push_back(folder);
            // Checked before anything is erased, so a refused deletion leaves the whole folder
            // intact.
            if (!recursive && (!doomedFiles.empty() || !doomedFolders.empty()))
            {
                entry.SetError(kFileSystemErrorFailed);
                return false;
            }
            for (const std::string& file : doomedFiles)
                files.erase(file);
            for (const std::string& folder : doomedFolders)
                folders.erase(folder);
            folders.erase(key);
            return true;
        }

        bool DeleteRecursive(FileEntry& entry) override { return Delete(entry, true); }

        // Renames files only, replacing a file already at the target path.
        bool Move(FileEntry& source, FileEntry& target) override
        {
            const std::string from = Key(source.GetPath());
            // With movesAllowed at 2, two renames succeed and the third fails here. Only
            // successful renames count down, and -1 never reaches 0, so it means no limit.
            if (movesAllowed == 0)
            {
                source.SetError(kFileSystemErrorFailed);
                return false;
            }
            if (readOnly || !files.count(from))
            {
                // Folders move by copying, like any handler without renames.
                source.SetError(kFileSystemErrorNotSupported);
                return false;
            }
            files[Key(target.GetPath())] = files[from];
            files.erase(from);
            if (movesAllowed > 0)
                --movesAllowed;
            source.SetError(kFileSystemErrorNone);
            return true;
        }

        // Accepts and ignores all flags.
        bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t values) override { return true; }

        // Lists the direct children, and with recursive each folder followed by its own contents.
        // Fails for a path that is not a known folder.
        bool Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint64_t* context, uint32_t flags) override
        {
            const std::string key = Key(entry.GetPath());
            if (!folders.count(key))
                return false;
            // A set merges files and folders into one list sorted by path, so the output order
            // does not depend on how they were added.
            std::set<std::string> children;
            for (const auto& file : files)
                if (Parent(file.first) == key)
                    children.insert(file.first);
            for (const std::string& folder : folders)
                if (folder != key && Parent(folder) == key)
                    children.insert(folder);
            for (const std::string& child : children)
            {
                FileEntryInfo info{};
                CopyFileSystemPath(info.path, child.c_str());
                info.isDirectory = folders.count(child) != 0;
                // The child's parent is the listed folder, so with a non-empty key its path
                // contains a slash and strrchr finds one.
                const char* name = std::strrchr(info.path, '/') + 1;
                info.isHidden = name[0] == '.';
                // Skipping happens before the recursion, so the contents of a skipped folder are
                // left out as well.
                if (IsSkippedByEnumerateFlags(name, info.isDirectory, flags))
                    continue;
                out.push_back(info);
                if (recursive && info.isDirectory)
                {
                    FileEntry sub;
                    sub.SetPath(child.c_str());
                    sub.Bind(this, this);
                    Enumerate(sub, out, recursive, context, flags);
                }
            }
            return true;
        }

        // The one form in which paths are stored and compared: "test:/a//" becomes "test:/a". A
        // lone "/" is kept.
        static std::string Key(const char* path)
        {
            std::string key = path;
            while (key.size() > 1 && key.back() == '/')
                key.pop_back();
            return key;
        }

    private:
        // Holds the key, not a pointer to the data, so each read or write looks the contents up
        // again.
        struct OpenFile
        {
            std::string key;
            uint64_t position;
            bool writable;
        };

        // The cast relies on the entry having been opened by this handler; the result is null when
        // no file is set.
        static OpenFile* Get(FileEntry& entry) { return static_cast<OpenFile*>(entry.GetFile()); }

        // "test:/a" gives "test:"; a key without a slash gives an empty string, which ends the
        // climb in AddFile.
        static std::string Parent(const std::string& key)
        {
            const size_t slash = key.rfind('/');
            return slash == std::string::npos ? std::string() : key.substr(0, slash);
        }

        std::string m_Prefix;
        const char* m_Name;
    };
}
