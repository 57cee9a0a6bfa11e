// GameUtil's document loader and file writer over the registered document
// types.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Game/Core/GameDocumentXml.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/LevelData.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedResources.h"

// SaveXmlFile joins folder and name by plain concatenation, so the closing slash is needed:
// "a.xml" becomes "Exported/a.xml".
const char* const kGameXmlSaveFolder = "Exported/";

namespace
{
ManagedObject* XmlFilesReadLevel(const char* text, size_t length)
{
    return ReadLevelDocument(text, length);
}

// The cast is unchecked. It holds because SaveXmlFile picks the writer by the record's own class.
std::string XmlFilesWriteLevel(ManagedObject* record)
{
    return WriteLevelDocument(static_cast<LevelData*>(record));
}

std::mutex& XmlFilesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Built on first use, so a registration made during static initialization finds the table ready.
// Callers hold XmlFilesMutex. An entry keeps the address of the class slot and not the class, so
// it can be made before the class is loaded.
std::vector<GameXmlDocumentType>& XmlFilesTypes()
{
    static std::vector<GameXmlDocumentType> types = {
        {&mr::ManagedTypeInfo<LevelData>::klass, &XmlFilesReadLevel, &XmlFilesWriteLevel},
    };
    return types;
}

const GameXmlDocumentType& XmlFilesTypeOf(const ManagedClass* klass)
{
    const GameXmlDocumentType* type = FindGameXmlDocument(klass);
    if (type == nullptr)
        mr::RaiseNamedFormat("System", "InvalidOperationException", "%s has no XML document reader or writer.", klass->name);
    return *type;
}

// Refuses "..", also inside a name such as "a..b", and a zero character, at which the C file
// functions would cut the path short.
bool XmlFilesNameIsPlain(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

[[noreturn]] void XmlFilesRaiseIo(const std::string& what, const std::string& path, int error)
{
    mr::RaiseNamedFormat("System.IO", "IOException", "%s \"%s\": %s", what.c_str(), path.c_str(), std::strerror(error));
}
}  // namespace

void RegisterGameXmlDocument(const GameXmlDocumentType& type)
{
    std::lock_guard<std::mutex> guard(XmlFilesMutex());
    for (GameXmlDocumentType& known : XmlFilesTypes())
    {
        // Entries are matched by slot address, and a second registration for a class replaces the
        // first, the built-in LevelData entry included.
        if (known.klass == type.klass)
        {
            known = type;
            return;
        }
    }
    XmlFilesTypes().push_back(type);
}

const GameXmlDocumentType* FindGameXmlDocument(const ManagedClass* klass)
{
    std::lock_guard<std::mutex> guard(XmlFilesMutex());
    for (const GameXmlDocumentType& known : XmlFilesTypes())
    {
        // Reads the slot at the time of the call. The class must match exactly; a derived class is
        // not found through its base.
        if (*known.klass == klass)
            return &known;
    }
    return nullptr;
}

ManagedObject* GameUtil::LoadXmlResource(ManagedString* path, System::Type* recordType)
{
    // The reader is looked up before the resource is loaded, so a type without one raises even
    // when there is nothing at the path.
    const GameXmlDocumentType& type = XmlFilesTypeOf(baselib::TypeGetClass(mr::CheckNull(recordType)));
    QuarnEngine::Object* asset = QuarnEngine::Resources::Load(mr::CheckNull(path));
    if (asset == nullptr)
        return nullptr;
    auto* textAsset = static_cast<QuarnEngine::TextAsset*>(mr::IsInstance(asset, mr::ClassOf<QuarnEngine::TextAsset>()));
    if (textAsset == nullptr)
        mr::RaiseNamedFormat("System", "InvalidCastException", "Unable to cast object of type '%s' to type 'TextAsset'.",
                             asset->klass->name);
    ManagedString* text = textAsset->get_text();
    // An asset whose text is null is handed to the reader as an empty document, so the reader
    // decides what that means.
    const std::string utf8 = text != nullptr ? mr::StringToUtf8(text) : std::string();
    return type.read(utf8.data(), utf8.size());
}

void GameUtil::SaveXmlFile(ManagedObject* record, ManagedString* fileName)
{
    mr::CheckNull(record);
    const std::string name = mr::StringToUtf8(mr::CheckNull(fileName));
    if (!XmlFilesNameIsPlain(name))
        mr::RaiseNamed("System", "ArgumentException", "The file name must name a file of the export folder, without a path.");
    // The text is complete before the disk is touched, so a record that cannot be written leaves
    // folder and files as they were.
    const std::string text = XmlFilesTypeOf(record->klass).write(record);

    const std::string folder = kGameXmlSaveFolder;
    // EEXIST is the normal case from the second save on.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        XmlFilesRaiseIo("Could not make the folder", folder, errno);
    const std::string path = folder + name;
    // The temporary file lies in the same folder, because rename replaces a file in one step only
    // within one file system.
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        XmlFilesRaiseIo("Could not write", temporary, errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int writeError = errno;
    // fclose writes out what is still buffered, so a full disk may show up here although fwrite
    // reported success.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        std::remove(temporary.c_str());
        XmlFilesRaiseIo("Could not write", temporary, written ? errno : writeError);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        const int error = errno;
        std::remove(temporary.c_str());
        XmlFilesRaiseIo("Could not replace", path, error);
    }
}

// A null result has two meanings: with outRefusal empty there is no such resource, and with text
// in it the document or asset was refused. Managed exceptions from the load end here and become
// that text.
LevelData* LoadLevelFile(const std::string& name, std::string& outRefusal)
{
    outRefusal.clear();
    ManagedString* path = mr::StringFromUtf8((std::string(kGameLevelFilePrefix) + name).c_str());
    ManagedObject* raised = nullptr;
    ManagedObject* loaded = nullptr;
    mr::CatchInto(&raised, [&] { loaded = GameUtil::LoadXmlResource(path, baselib::TypeOf(mr::ClassOf<LevelData>())); });
    if (raised != nullptr)
    {
        ManagedString* message = mr::ExceptionGetMessage(raised);
        outRefusal = "the level file " + name + " is refused: " + (message != nullptr ? mr::StringToUtf8(message) : std::string());
        return nullptr;
    }
    return static_cast<LevelData*>(loaded);
}
