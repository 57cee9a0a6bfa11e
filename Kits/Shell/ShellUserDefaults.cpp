/*
 * Keeps a map of typed values in memory and converts it to and from one checksummed binary file.
 * Construction runs Load, which hands the bytes to ParseStore and adopts the result only when the
 * whole file parses. The setters funnel into Store, which changes the map and marks it dirty;
 * Synchronize serialises the map and clears the mark only after the file has been replaced. One
 * mutex per store guards the map and the mark, while a separate mutex guards the process-wide
 * store, which is made on demand.
 */
#include "Kits/Shell/ShellUserDefaults.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "Kits/Shell/ShellAtomicFile.h"
#include "Kits/Shell/ShellPaths.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Core/Process/FileOperations.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

// File layout, little-endian:
//   "QUDF", uint32 version (1), uint32 record count,
//   records, each: uint8 kind ('n' number, 's' string), uint32 key length,
//     key bytes, then for a number its uint8 type code and 8 bytes (int64
//     for integer kinds, IEEE double for real kinds), for a string a uint32
//     length and its bytes,
//   uint32 CRC-32 of everything before it.
namespace
{
    const char kMagic[4] = {'Q', 'U', 'D', 'F'};
    const uint32_t kVersion = 1;
    const size_t kHeaderSize = 12;
    const size_t kTrailerSize = 4;
    // A number record takes at least 1 + 4 + 1 + 8 = 14 bytes, so 9 is the lower bound for either
    // kind.
    const size_t kSmallestRecord = 1 + 4 + 4; // a string record with empty key and text
    // Preferences are small; a larger file is not a store.
    const size_t kMaxFileSize = 64u << 20;

    void PutU32(std::string& out, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }

    void PutU64(std::string& out, uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }

    // A bounds-checked cursor over the file's bytes.
    class Reader
    {
    public:
        // end must not exceed bytes.size(). Every read checks the space left before it advances,
        // so m_Position never passes m_End and the unsigned subtraction m_End - m_Position cannot
        // wrap.
        Reader(const std::string& bytes, size_t end) : m_Bytes(bytes), m_End(end) {}

        bool U8(uint8_t& value)
        {
            if (m_End - m_Position < 1)
                return false;
            value = static_cast<uint8_t>(m_Bytes[m_Position++]);
            return true;
        }

        bool U32(uint32_t& value)
        {
            uint64_t wide = 0;
            if (!Little(4, wide))
                return false;
            value = static_cast<uint32_t>(wide);
            return true;
        }

        bool U64(uint64_t& value) { return Little(8, value); }

        bool Text(uint32_t length, std::string& out)
        {
            // Comparing against the space left, rather than adding length to the position, keeps a
            // huge length from the file from overflowing the sum.
            if (m_End - m_Position < length)
                return false;
            out.assign(m_Bytes, m_Position, length);
            m_Position += length;
            return true;
        }

        size_t Remaining() const { return m_End - m_Position; }

    private:
        bool Little(int count, uint64_t& value)
        {
            if (m_End - m_Position < static_cast<size_t>(count))
                return false;
            value = 0;
            // The inner cast to uint8_t stops a negative char from sign-extending over the higher
            // bytes. The bytes 01 02 00 00 give 0x01 | 0x02 << 8 = 513.
            for (int i = 0; i < count; ++i)
                value |= static_cast<uint64_t>(static_cast<uint8_t>(m_Bytes[m_Position + i])) << (8 * i);
            m_Position += count;
            return true;
        }

        // Held by reference, so the string must outlive the reader.
        const std::string& m_Bytes;
        size_t m_End;
        size_t m_Position = 0;
    };
}

// Defined here so that the header needs only a forward declaration. Each store owns one through a
// raw pointer, which its destructor frees.
struct ShellUserDefaults::Records
{
    std::map<std::string, ShellDefaultsValue> values;
};

bool ShellDefaultsValue::IsIntegerTypeCode(char code)
{
    // strchr also finds the terminating NUL, so without the first test the code '\0' would pass as
    // an integer kind.
    return code != '\0' && std::strchr("cCsSiIlLqQB", code) != nullptr;
}

bool ShellDefaultsValue::IsRealTypeCode(char code)
{
    return code == 'f' || code == 'd';
}

namespace
{
    // Parses a whole store file into values; false when it is no store.
    bool ParseStore(const std::string& bytes, std::map<std::string, ShellDefaultsValue>& values, const char*& problem)
    {
        // The size test comes first: it keeps memcmp inside the buffer and the subtraction of the
        // trailer size from wrapping. An empty file fails here too.
        if (bytes.size() < kHeaderSize + kTrailerSize || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        {
            problem = "not a preference store";
            return false;
        }
        const size_t body = bytes.size() - kTrailerSize;
        // This reader spans the whole file: it skips the body and lands on the last four bytes.
        // The size test above means neither read can run short, so their results are not checked.
        Reader trailer(bytes, bytes.size());
        std::string skipped;
        uint32_t storedCrc = 0;
        trailer.Text(static_cast<uint32_t>(body), skipped);
        trailer.U32(storedCrc);
        if (CRC32End(CRC32Update(CRC32Begin(), bytes.data(), body)) != storedCrc)
        {
            problem = "checksum mismatch";
            return false;
        }

        // Ends at the body, so a record with a wrong length cannot take the checksum bytes as its
        // own data.
        Reader reader(bytes, body);
        std::string magic;
        uint32_t version = 0;
        uint32_t count = 0;
        reader.Text(4, magic);
        if (!reader.U32(version) || version != kVersion)
        {
            problem = "unknown version";
            return false;
        }
        // Bounds the loop before it starts. With 18 bytes left after the header at most 18 / 9 = 2
        // records can fit, so a count of 3 is refused here.
        if (!reader.U32(count) || count > reader.Remaining() / kSmallestRecord)
        {
            problem = "bad record count";
            return false;
        }

        for (uint32_t i = 0; i < count; ++i)
        {
            uint8_t kind = 0;
            uint32_t keyLength = 0;
            std::string key;
            if (!reader.U8(kind) || !reader.U32(keyLength) || !reader.Text(keyLength, key))
            {
                problem = "record cut short";
                return false;
            }
            ShellDefaultsValue value;
            if (kind == 'n')
            {
                uint8_t code = 0;
                uint64_t payload = 0;
                if (!reader.U8(code) || !reader.U64(payload))
                {
                    problem = "record cut short";
                    return false;
                }
                value.kind = ShellDefaultsValue::kNumber;
                value.typeCode = static_cast<char>(code);
                // The type code decides how the same 8 bytes are read: as a two's complement
                // integer or as the bit pattern of a double. An unlisted code rejects the whole
                // file, not just its record.
                if (ShellDefaultsValue::IsIntegerTypeCode(value.typeCode))
                    value.integer = static_cast<int64_t>(payload);
                else if (ShellDefaultsValue::IsRealTypeCode(value.typeCode))
                    std::memcpy(&value.real, &payload, sizeof(value.real));
                else
                {
                    problem = "unknown number kind";
                    return false;
                }
            }
            else if (kind == 's')
            {
                uint32_t length = 0;
                value.kind = ShellDefaultsValue::kString;
                if (!reader.U32(length) || !reader.Text(length, value.text))
                {
                    problem = "record cut short";
                    return false;
                }
            }
            else
            {
                problem = "unknown record kind";
                return false;
            }
            // If a key occurs twice, the later record wins.
            values[key] = std::move(value);
        }
        // Catches a file whose count is lower than the number of records it carries.
        if (reader.Remaining() != 0)
        {
            problem = "bytes after the last record";
            return false;
        }
        return true;
    }

    // The map iterates in key order, so equal contents give equal bytes. The key "a" with an
    // integer value becomes a record of 1 + 4 + 1 + 1 + 8 = 15 bytes.
    std::string SerializeStore(const std::map<std::string, ShellDefaultsValue>& values)
    {
        std::string out(kMagic, sizeof(kMagic));
        PutU32(out, kVersion);
        PutU32(out, static_cast<uint32_t>(values.size()));
        for (const auto& [key, value] : values)
        {
            out.push_back(value.kind == ShellDefaultsValue::kNumber ? 'n' : 's');
            PutU32(out, static_cast<uint32_t>(key.size()));
            out += key;
            if (value.kind == ShellDefaultsValue::kNumber)
            {
                out.push_back(value.typeCode);
                uint64_t payload = static_cast<uint64_t>(value.integer);
                // Real kinds store the double's bits unchanged, so a value comes back exactly; a
                // numeric cast would drop the fraction.
                if (ShellDefaultsValue::IsRealTypeCode(value.typeCode))
                    std::memcpy(&payload, &value.real, sizeof(payload));
                PutU64(out, payload);
            }
            else
            {
                PutU32(out, static_cast<uint32_t>(value.text.size()));
                out += value.text;
            }
        }
        // The checksum is computed before PutU32 appends it, so it covers everything up to but not
        // including itself, matching the body range in ParseStore.
        PutU32(out, CRC32End(CRC32Update(CRC32Begin(), out.data(), out.size())));
        return out;
    }
}

ShellUserDefaults::ShellUserDefaults(std::string filePath)
    : m_FilePath(std::move(filePath))
    , m_Records(new Records())
    , m_Dirty(false)
{
    Load();
}

ShellUserDefaults::~ShellUserDefaults()
{
    // Does not write: changes made since the last successful Synchronize go with the map.
    delete m_Records;
}

// Runs only from the constructor, before another thread can hold the store, and so takes no lock.
// Every failure leaves the map empty and the store usable.
void ShellUserDefaults::Load()
{
    std::string bytes;
    bool tooLarge = false;
    if (!ShellReadWholeFile(m_FilePath, kMaxFileSize, bytes))
    {
        // No file yet is the ordinary first start, so nothing is logged.
        if (errno == ENOENT)
            return;
        // An oversized file is handled like a damaged one and moved aside below. After other read
        // errors the file stays where it is, since its contents were never judged.
        if (errno != EFBIG)
        {
            LogFormat(kLogModeError, 0, "Cannot read the preference store '%s': %s; the preferences start empty",
                      m_FilePath.c_str(), errno == EINVAL ? "it is not a regular file" : std::strerror(errno));
            return;
        }
        tooLarge = true;
    }

    // This text stands only when the file was too large and ParseStore did not run; ParseStore
    // sets its own on each failure.
    const char* problem = "too large";
    // Parsing fills a local map, so records read before a fault is found never reach the store.
    std::map<std::string, ShellDefaultsValue> values;
    if (!tooLarge && ParseStore(bytes, values, problem))
    {
        m_Records->values = std::move(values);
        return;
    }

    const std::string aside = m_FilePath + ".damaged";
    if (rename(m_FilePath.c_str(), aside.c_str()) == 0)
        LogFormat(kLogModeError, 0, "The preference store '%s' is damaged (%s); it was moved to '%s' and the preferences start empty",
                  m_FilePath.c_str(), problem, aside.c_str());
    else
        LogFormat(kLogModeError, 0, "The preference store '%s' is damaged (%s) and could not be moved aside (%s); the preferences start empty",
                  m_FilePath.c_str(), problem, std::strerror(errno));
}

void ShellUserDefaults::Store(const std::string& key, const ShellDefaultsValue& value)
{
    MutexLock lock(m_Mutex);
    m_Records->values[key] = value;
    // Set even when the new value equals the old one, so the next Synchronize writes the file
    // again.
    m_Dirty = true;
}

void ShellUserDefaults::SetInteger(const std::string& key, int64_t value)
{
    SetNumber(key, 'q', value, 0.0);
}

void ShellUserDefaults::SetFloat(const std::string& key, float value)
{
    SetNumber(key, 'f', 0, value);
}

void ShellUserDefaults::SetDouble(const std::string& key, double value)
{
    SetNumber(key, 'd', 0, value);
}

// Only the argument that the type code selects is kept; the other is ignored. Integers are not
// narrowed to the named width: 70000 under 's' stays 70000.
bool ShellUserDefaults::SetNumber(const std::string& key, char typeCode, int64_t integer, double real)
{
    ShellDefaultsValue value;
    value.kind = ShellDefaultsValue::kNumber;
    value.typeCode = typeCode;
    if (ShellDefaultsValue::IsIntegerTypeCode(typeCode))
        value.integer = integer;
    else if (typeCode == 'f')
        value.real = static_cast<float>(real); // kept at float precision, as a float number is
    else if (typeCode == 'd')
        value.real = real;
    else
        return false;
    Store(key, value);
    return true;
}

void ShellUserDefaults::SetString(const std::string& key, const std::string& text)
{
    ShellDefaultsValue value;
    value.kind = ShellDefaultsValue::kString;
    value.text = text;
    Store(key, value);
}

void ShellUserDefaults::RemoveObject(const std::string& key)
{
    MutexLock lock(m_Mutex);
    // Removing an absent key changes nothing and so causes no write.
    if (m_Records->values.erase(key) != 0)
        m_Dirty = true;
}

bool ShellUserDefaults::ObjectForKey(const std::string& key, ShellDefaultsValue& out) const
{
    MutexLock lock(m_Mutex);
    const auto found = m_Records->values.find(key);
    if (found == m_Records->values.end())
        return false;
    // Copied while the lock is held, so the caller keeps no reference into the map that another
    // thread could invalidate. On a miss, out is left untouched.
    out = found->second;
    return true;
}

size_t ShellUserDefaults::GetCount() const
{
    MutexLock lock(m_Mutex);
    return m_Records->values.size();
}

bool ShellUserDefaults::Synchronize()
{
    // Held through the file write, so no change can slip in between serialising the map and
    // clearing m_Dirty, where it would be taken as written. Other calls on this store that need
    // the lock wait meanwhile.
    MutexLock lock(m_Mutex);
    if (!m_Dirty)
        return true;

    const std::string bytes = SerializeStore(m_Records->values);
    const std::string folder = DeleteLastPathComponent(m_FilePath);
    // The result is not checked here; if the folder is still missing, the write below fails and
    // reports it.
    if (!folder.empty())
        CreateDirectoryRecursive(folder);
    ShellRemoveStaleTemporaries(m_FilePath);
    if (!ShellWriteFileAtomically(m_FilePath, bytes.data(), bytes.size(), kShellAtomicWriteReplace))
    {
        LogFormat(kLogModeError, 0, "Cannot write the preference store '%s': %s", m_FilePath.c_str(), std::strerror(errno));
        return false;
    }
    // Reached only after a successful write, so a failed one is tried again by the next call.
    m_Dirty = false;
    return true;
}

namespace
{
    std::mutex& StandardMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    // Call with StandardMutex held; the returned reference is to the shared pointer itself.
    std::unique_ptr<ShellUserDefaults>& StandardStore()
    {
        static std::unique_ptr<ShellUserDefaults> store;
        return store;
    }
}

ShellUserDefaults* ShellStandardUserDefaults()
{
    std::lock_guard<std::mutex> lock(StandardMutex());
    std::unique_ptr<ShellUserDefaults>& store = StandardStore();
    if (store == nullptr)
    {
        const char* library = ShellGetLibraryPath();
        // The failure is not remembered: the next call asks for the library path again.
        if (library == nullptr)
            return nullptr;
        store.reset(new ShellUserDefaults(JoinPath(library, "Preferences/UserDefaults")));
    }
    return store.get();
}

void ShellForgetStandardUserDefaults()
{
    std::lock_guard<std::mutex> lock(StandardMutex());
    // Pointers handed out earlier by ShellStandardUserDefaults dangle from here on.
    StandardStore().reset();
}
