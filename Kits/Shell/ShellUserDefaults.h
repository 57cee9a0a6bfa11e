// The user defaults: small typed values (numbers and strings) kept across
// launches under string keys, the platform's preference store.
//
// A store is one file of typed key-value records. It is read when the store
// is made; changes stay in memory until Synchronize writes the whole store
// to a temporary file and puts it in place in one step (ShellAtomicFile.h),
// so a crash never leaves a half-written store behind. Keys are only ever
// record contents, never file names.
//
// A number keeps the type code it was stored with, in the platform's
// letters: integer kinds "c" char, "C" unsigned char, "s"/"S" short,
// "i"/"I" int, "l"/"L" long, "q"/"Q" long long, "B" bool; real kinds "f"
// float and "d" double. Readers decide by that code which kinds they take.
//
// A store file that cannot be read as a store (damaged, cut short, of
// another format) is moved aside to "<file>.damaged" with an error logged,
// and the store starts empty; nothing of it is deleted.
//
// Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"

struct ShellDefaultsValue
{
    enum Kind : uint8_t
    {
        kNumber,
        kString,
    };

    Kind kind = kNumber;
    char typeCode = 'q';  // numbers only
    int64_t integer = 0;  // integer kinds
    double real = 0.0;    // real kinds
    std::string text;     // strings

    static bool IsIntegerTypeCode(char code);
    static bool IsRealTypeCode(char code);
};

class ShellUserDefaults
{
public:
    // Reads the file when it exists. Its folder is made on the first write.
    explicit ShellUserDefaults(std::string filePath);
    ~ShellUserDefaults();

    ShellUserDefaults(const ShellUserDefaults&) = delete;
    ShellUserDefaults& operator=(const ShellUserDefaults&) = delete;

    void SetInteger(const std::string& key, int64_t value); // type code "q"
    void SetFloat(const std::string& key, float value);     // "f"
    void SetDouble(const std::string& key, double value);   // "d"
    void SetString(const std::string& key, const std::string& value);
    // A number of any of the type codes above; false (nothing stored) for
    // another code.
    bool SetNumber(const std::string& key, char typeCode, int64_t integer, double real);
    void RemoveObject(const std::string& key);

    // False when the key holds nothing.
    bool ObjectForKey(const std::string& key, ShellDefaultsValue& out) const;
    size_t GetCount() const;

    // Writes pending changes; true when there were none or they were
    // written. A failed write logs an error and keeps the changes pending.
    bool Synchronize();

    const std::string& GetFilePath() const { return m_FilePath; }

private:
    struct Records;

    void Load();
    void Store(const std::string& key, const ShellDefaultsValue& value);

    std::string m_FilePath;
    Records* m_Records;
    bool m_Dirty;
    mutable Mutex m_Mutex;
};

// The application's store, the file "Library/Preferences/UserDefaults" of
// the shell's library folder; made on first use and kept for the process.
// Null when the shell knows no library folder (no HOME).
ShellUserDefaults* ShellStandardUserDefaults();
// Drops the application's store without writing it (hosts and tests that
// change HOME); the next use reads it again. Not while anyone uses it.
void ShellForgetStandardUserDefaults();
