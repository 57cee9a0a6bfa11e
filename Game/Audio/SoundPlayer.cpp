/*
 * Reads and writes the effect table as XML, turns its entries into records and plays their clips
 * on audio sources. Awake loads the table, Start then loads the clips marked for preloading, and
 * the short play and stop forms all end in Play and StopOn. A record sits both in a dictionary,
 * for lookup by name, and in a list, for walks in table order, so a clip stored by a preload or
 * level walk is the one Play finds. RegisterSoundTableDocument hands the reader and writer to the
 * game's XML code, and the blocks at the end describe the types to the managed runtime.
 */
#include "Game/Audio/SoundPlayer.h"
#include "Game/Tween/TweenSupport.h"

#include <cstring>
#include <string>

#include <pugixml.hpp>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameDocumentXml.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/Preferences.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;
using QuarnEngine::AudioClip;
using QuarnEngine::AudioSource;

// These constants have external linkage only because the header declares them extern; a
// namespace-scope const is otherwise private to its source file.
const char* const kSfxTablePrefix = "Texts/";
const char* const kSfxTableExtension = ".xml";
const char* const kSfxDuplicateText = "SoundPlayer: a duplicate effect name in the sound table";
// The exception's message is joined straight onto this text, so the trailing space is part of the
// format. The same holds for the other messages that end in a space.
const char* const kSfxTableRefusedText = "SoundPlayer: the sound table is refused: ";
const char* const kSfxAlreadyLoadedText = "SoundPlayer: a preloaded effect already has its clip";
const char* const kSfxLevelLoadText = "SoundPlayer: loading the level's effect ";
const char* const kSfxLevelUnloadText = "SoundPlayer: releasing the level's effect ";
const char* const kSfxBusyText = "SoundPlayer: no free source; playing: ";
// Written after each name and not between names, so a busy list also ends with it: "Step, Step,
// Step, ".
const char* const kSfxBusySeparator = ", ";
const char* const kSfxNoClipText = "SoundPlayer: no clip for the effect ";
const char* const kSfxUnknownText = "SoundPlayer: no effect in the sound table named ";

namespace
{
// The reader compares both element names exactly, case included, and the writer emits the same
// constants, so a change here also changes which existing tables can be read.
const char* const kSfxRootName = "HalvSfxData";
const char* const kSfxEntryName = "HalvSfx";

// Static storage registered with the managed type below; it holds the player whose Awake ran last.
struct SoundPlayerStatics
{
    SoundPlayer* instance;
};

ManagedString* SfxText(const char* text)
{
    return mr::StringFromUtf8(text);
}

// Null becomes an empty string, so log lines and paths can be built without a check at each call.
std::string SfxUtf8(ManagedString* text)
{
    return text != nullptr ? mr::StringToUtf8(text) : std::string();
}

// Joins the text and the name in UTF-8 first and makes one managed string of the result; the flag
// picks the error report or the plain log.
void SfxLogWithName(const char* text, ManagedString* name, bool error)
{
    const std::string line = std::string(text) + SfxUtf8(name);
    if (error)
        QuarnEngine::ScriptDebug::ReportError(SfxText(line.c_str()));
    else
        QuarnEngine::ScriptDebug::LogToDefaultLogger(SfxText(line.c_str()));
}

// The name of the clip a source holds, or null.
ManagedString* SfxClipName(AudioSource* source)
{
    // A clip can be destroyed while the source's pointer to it stays non-null, so liveness is
    // tested before the name is read.
    AudioClip* clip = source->get_clip();
    return tweensupport::IsAlive(clip) ? clip->get_name() : nullptr;
}

// Null equals nothing here, not even another null, so a source without a clip never matches an
// effect name.
bool SfxSameText(ManagedString* a, ManagedString* b)
{
    return a != nullptr && b != nullptr && mr::StringEquals(a, b);
}

// --- The table's document ---

[[noreturn]] void SfxRaise(const std::string& what)
{
    // The detail goes in as an argument and not as part of the format, so a percent sign in a
    // document's element name is printed as it stands.
    mr::RaiseNamedFormat("System", "InvalidOperationException", "There is an error in XML document: %s.", what.c_str());
}

[[noreturn]] void SfxRaiseValue(const char* attribute, const char* kind)
{
    SfxRaise(std::string("the value of ") + attribute + " in <" + kSfxEntryName + "> is not " + kind);
}

// SfxReadDocument and SfxWriteDocument adapt the typed reader and writer to the untyped
// ManagedObject signatures that the registration takes.
ManagedObject* SfxReadDocument(const char* text, size_t length)
{
    return ReadSoundTableDocument(text, length);
}

std::string SfxWriteDocument(ManagedObject* record)
{
    // The cast is unchecked; it relies on the registration pairing this function with
    // SfxTableData's class.
    return WriteSoundTableDocument(static_cast<SfxTableData*>(record));
}
}  // namespace

// Builds the table in one pass over the root's children. A value that does not parse raises at
// once, so a caller gets either the whole table or an exception, never part of one.
SfxTableData* ReadSoundTableDocument(const char* text, size_t length)
{
    pugi::xml_document document;
    std::string error;
    if (!GameXmlLoad(text, length, kGameTableDocumentLimit, document, error))
        SfxRaise(error);
    const pugi::xml_node root = document.document_element();
    // A document without a root element is refused here too, as pugixml gives an empty node whose
    // name is "".
    if (std::strcmp(root.name(), kSfxRootName) != 0)
        SfxRaise(std::string("<") + root.name() + "> was not expected");
    SfxTableData* table = mr::New<SfxTableData>();
    // Construct creates the entries list that the loop adds to, so it has to run before the first
    // entry.
    SfxTableData::Construct(table);
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
    {
        // Text, comments and elements of another name are skipped; only the root's name is strict.
        if (child.type() != pugi::node_element || std::strcmp(child.name(), kSfxEntryName) != 0)
            continue;
        SfxEntry* entry = mr::New<SfxEntry>();
        // Defaults go in before the attributes are read, so an attribute that is absent keeps its
        // default: an element with just a name ends up with volume 1.0 and preload true.
        SfxEntry::Construct(entry);
        table->entries->Add(entry);
        for (pugi::xml_attribute attribute = child.first_attribute(); attribute; attribute = attribute.next_attribute())
        {
            const char* name = attribute.name();
            const std::string_view value = attribute.value();
            if (std::strcmp(name, "name") == 0)
                entry->name = mr::StringFromUtf8(value.data(), value.size());
            else if (std::strcmp(name, "baseVolume") == 0)
            {
                if (!GameReadFloat(value, entry->baseVolume))
                    SfxRaiseValue(name, "a float");
            }
            else if (std::strcmp(name, "isPreload") == 0 || std::strcmp(name, "isShowDetail") == 0)
            {
                bool flag = false;
                if (!GameReadBool(value, flag))
                    SfxRaiseValue(name, "a boolean");
                (name[2] == 'P' ? entry->isPreload : entry->isShowDetail) = Bool::From(flag);
            }
            else if (std::strcmp(name, "loadLevelID") == 0)
            {
                // A number outside the 32-bit range is refused, not wrapped: "99999999999" raises.
                if (!GameReadInt(value, entry->loadLevelID))
                    SfxRaiseValue(name, "an integer");
            }
            else if (std::strcmp(name, "unloadLevelID") == 0)
            {
                if (!GameReadInt(value, entry->unloadLevelID))
                    SfxRaiseValue(name, "an integer");
            }
        }
    }
    return table;
}

// Attributes are written in a fixed order, defaults included, so equal tables give equal text. A
// null table, or one without a list, gives a document with just the root.
std::string WriteSoundTableDocument(SfxTableData* table)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(kSfxRootName);
    for (int32_t i = 0; table != nullptr && table->entries != nullptr && i < table->entries->size; ++i)
    {
        SfxEntry* entry = static_cast<SfxEntry*>(table->entries->items->Data()[i]);
        if (entry == nullptr)
            continue;
        pugi::xml_node node = root.append_child(kSfxEntryName);
        // A null name leaves the attribute out; reading that back gives the empty string that
        // Construct sets.
        if (entry->name != nullptr)
            node.append_attribute("name").set_value(SfxUtf8(entry->name).c_str());
        node.append_attribute("baseVolume").set_value(GameFloatText(entry->baseVolume).c_str());
        node.append_attribute("isPreload").set_value(GameBoolText(entry->isPreload.IsTrue()));
        node.append_attribute("loadLevelID").set_value(std::to_string(entry->loadLevelID).c_str());
        node.append_attribute("unloadLevelID").set_value(std::to_string(entry->unloadLevelID).c_str());
        node.append_attribute("isShowDetail").set_value(GameBoolText(entry->isShowDetail.IsTrue()));
    }
    return GameXmlText(document);
}

void RegisterSoundTableDocument()
{
    // The class pointer is the key that ties SfxTableData to this pair of functions; LoadTable
    // asks for the table by that same type.
    RegisterGameXmlDocument({&mr::ManagedTypeInfo<SfxTableData>::klass, &SfxReadDocument, &SfxWriteDocument});
}

// --- Records ---

void SfxEntry::Construct(ManagedObject* self)
{
    // Sets just the defaults that differ from zero; the level IDs and isShowDetail stay as
    // allocation leaves them.
    SfxEntry* entry = static_cast<SfxEntry*>(self);
    entry->name = SfxText("");
    entry->baseVolume = 1.0f;
    entry->isPreload = Bool::From(true);
}

// Copies the table's values into the runtime form, which adds the clip and starts without one.
// isShowDetail has no place in a record and is dropped.
SfxRecord* SfxEntry::ToRecord()
{
    SfxRecord* record = mr::New<SfxRecord>();
    record->name = name;
    record->baseVolume = baseVolume;
    record->isPreload = isPreload;
    record->loadLevelID = loadLevelID;
    record->unloadLevelID = unloadLevelID;
    return record;
}

void SfxRecord::Construct(ManagedObject* self)
{
    SfxRecord* record = static_cast<SfxRecord*>(self);
    record->name = SfxText("");
    record->baseVolume = 1.0f;
    record->isPreload = Bool::From(true);
}

// The way back for writing a table from records. isShowDetail comes out false whatever the first
// entry held, so entry to record to entry is not lossless.
SfxEntry* SfxRecord::ToEntry()
{
    SfxEntry* entry = mr::New<SfxEntry>();
    entry->name = name;
    entry->baseVolume = baseVolume;
    entry->isPreload = isPreload;
    entry->loadLevelID = loadLevelID;
    entry->unloadLevelID = unloadLevelID;
    return entry;
}

void SfxTableData::Construct(ManagedObject* self)
{
    static_cast<SfxTableData*>(self)->entries = mr::New<List<ManagedObject*>>();
}

// --- SoundPlayer ---

void SoundPlayer::Construct(ManagedObject* self)
{
    SoundPlayer* player = static_cast<SoundPlayer*>(self);
    // These collections exist before Awake runs, since LoadTable adds to records and order
    // straight away and the pool may be filled from outside.
    player->pool = mr::New<List<AudioSource*>>();
    player->records = mr::New<Dictionary<ManagedObject*, ManagedObject*>>();
    player->order = mr::New<List<ManagedObject*>>();
    player->reportedUnknown = mr::New<List<ManagedString*>>();
}

SoundPlayer* SoundPlayer::Instance()
{
    return mr::StaticsOf<SoundPlayer, SoundPlayerStatics>().instance;
}

// Publishes the player first, then fills its records, all before Start. The object is kept across
// scene changes, and with it the records and their clips' pointers.
void SoundPlayer::Awake()
{
    mr::StaticsOf<SoundPlayer, SoundPlayerStatics>().instance = this;
    LoadTable();
    QuarnEngine::Object::DontDestroyOnLoad(get_gameObject());
}

void SoundPlayer::Start()
{
    PreloadAll();
}

void SoundPlayer::LoadTable()
{
    // Gives "Texts/" plus the table's name with no extension, as a resource path;
    // SfxTableWriter::Save adds ".xml" because it names a file.
    const std::string path = std::string(kSfxTablePrefix) + SfxUtf8(GameFlow::SoundTableName());
    ManagedObject* raised = nullptr;
    ManagedObject* loaded = nullptr;
    // A refused document arrives as a managed exception. Catching it here lets Awake go on, so a
    // bad table costs the sounds and not the player.
    mr::CatchInto(&raised, [&] {
        loaded = GameUtil::LoadXmlResource(SfxText(path.c_str()), baselib::TypeOf(mr::ClassOf<SfxTableData>()));
    });
    if (raised != nullptr)
    {
        ManagedString* message = mr::ExceptionGetMessage(raised);
        SfxLogWithName(kSfxTableRefusedText, message, true);
        loaded = nullptr;
    }
    SfxTableData* table = static_cast<SfxTableData*>(loaded);
    // Covers both a refused table and a load that returned null; AddRecords then finds an empty
    // list and adds nothing.
    if (table == nullptr)
    {
        table = mr::New<SfxTableData>();
        SfxTableData::Construct(table);
    }
    AddRecords(table);
}

// Adds to what is already there and does not clear it, so names from an earlier table win over
// those of a later one.
void SoundPlayer::AddRecords(SfxTableData* table)
{
    for (int32_t i = 0; table != nullptr && table->entries != nullptr && i < table->entries->size; ++i)
    {
        SfxEntry* entry = static_cast<SfxEntry*>(table->entries->items->Data()[i]);
        if (entry == nullptr)
            continue;
        SfxRecord* record = entry->ToRecord();
        // A null name is filed under the empty string, so a second nameless entry counts as a
        // duplicate.
        ManagedObject* key = record->name != nullptr ? static_cast<ManagedObject*>(record->name) : SfxText("");
        if (records->ContainsKey(key).IsTrue())
        {
            QuarnEngine::ScriptDebug::ReportError(SfxText(kSfxDuplicateText));
            continue;
        }
        // The same record object goes into both collections; adding to just one would give an
        // effect that can be played but is never loaded, or the reverse.
        records->Add(key, record);
        order->Add(record);
    }
}

// Loads the clip of each record marked for preloading. A record that already has a clip is
// reported and kept, so a second call loads nothing twice.
void SoundPlayer::PreloadAll()
{
    for (int32_t i = 0; i < order->size; ++i)
    {
        SfxRecord* record = static_cast<SfxRecord*>(order->items->Data()[i]);
        if (!record->isPreload.IsTrue())
            continue;
        if (record->clip != nullptr)
        {
            QuarnEngine::ScriptDebug::ReportError(SfxText(kSfxAlreadyLoadedText));
            continue;
        }
        record->clip = GameUtil::LoadSoundClip(record->name);
    }
}

void SoundPlayer::PlaySfx(ManagedString* name)
{
    Play(nullptr, name, 1);
}

void SoundPlayer::PlayCount(ManagedString* name, int32_t loops)
{
    Play(nullptr, name, loops);
}

void SoundPlayer::PlayOn(QuarnEngine::GameObject* target, ManagedString* name)
{
    Play(target, name, 1);
}

// The guard answers a null name before it reaches the dictionary as a key. Play and other callers
// treat null as "not in the table".
SfxRecord* SoundPlayer::FindRecord(ManagedString* name)
{
    ManagedObject* record = nullptr;
    if (name == nullptr || !records->TryGetValue(name, record).IsTrue())
        return nullptr;
    return static_cast<SfxRecord*>(record);
}

// Picks a source first, then finds the record, makes sure of its clip and starts it. As the source
// comes first, an unknown name played while the pool is full logs the busy line and not the
// unknown name. A null target means the pool.
void SoundPlayer::Play(QuarnEngine::GameObject* target, ManagedString* name, int32_t loops)
{
    AudioSource* chosen = nullptr;
    if (target != nullptr)
    {
        // A target that was destroyed is dropped silently; it does not fall back to the pool.
        if (!tweensupport::IsAlive(target))
            return;
        chosen = target->GetComponent<AudioSource>();
        // A target gets one source on first use and keeps it, so a later effect on the same object
        // takes over that source.
        if (!tweensupport::IsAlive(chosen))
            chosen = target->AddComponent<AudioSource>();
    }
    else
    {
        // One walk both counts the sources playing this effect and remembers the first idle one.
        // The count compares the clip's own name with the effect's, so the limit holds only while
        // clips are named after their effects.
        int32_t playingThis = 0;
        AudioSource* firstIdle = nullptr;
        for (int32_t i = 0; i < pool->size; ++i)
        {
            AudioSource* source = pool->items->Data()[i];
            // The pool may still hold sources that were destroyed; they are passed over and not
            // removed.
            if (!tweensupport::IsAlive(source))
                continue;
            if (source->get_isPlaying().IsTrue())
            {
                if (SfxSameText(SfxClipName(source), name))
                    ++playingThis;
            }
            else if (firstIdle == nullptr)
                firstIdle = source;
        }
        // With five sources and three playing "Step", the count is 3 and 3 < 3 fails, so a fourth
        // "Step" gets no source though two are idle; "Bell" counts 0 and takes the fourth source.
        chosen = playingThis < kSfxPerEffectSources ? firstIdle : nullptr;
    }
    if (!tweensupport::IsAlive(chosen))
    {
        std::string busy;
        for (int32_t i = 0; i < pool->size; ++i)
        {
            AudioSource* source = pool->items->Data()[i];
            if (tweensupport::IsAlive(source) && source->get_isPlaying().IsTrue())
                busy += SfxUtf8(SfxClipName(source)) + kSfxBusySeparator;
        }
        QuarnEngine::ScriptDebug::LogToDefaultLogger(SfxText((std::string(kSfxBusyText) + busy).c_str()));
        return;
    }
    SfxRecord* record = FindRecord(name);
    if (record == nullptr)
    {
        // Once per name: a missing name is the caller's fault, not the frame's.
        ManagedString* key = name != nullptr ? name : SfxText("");
        if (!reportedUnknown->Contains(key).IsTrue())
        {
            reportedUnknown->Add(key);
            SfxLogWithName(kSfxUnknownText, key, true);
        }
        // Nothing on the source has been touched yet, so a failed play leaves it with its earlier
        // clip and settings.
        return;
    }
    // A clip the record held but that was unloaded under it (the scene
    // change's sweep of unused assets) is loaded again by its name.
    if (record->clip != nullptr && !tweensupport::IsAlive(record->clip))
        record->clip = GameUtil::LoadSoundClip(record->name);
    // Reached with a null clip by an effect whose level has not loaded it, as the reload above
    // only serves records that once held a clip.
    if (!tweensupport::IsAlive(record->clip))
    {
        SfxLogWithName(kSfxNoClipText, name, true);
        return;
    }
    chosen->set_clip(record->clip);
    // The volume is worked out at each play, for example 0.5 x 0.5 = 0.25; a later change of the
    // preference does not reach a source already playing.
    chosen->set_volume(record->baseVolume * Preferences::Instance()->GetSoundVolume());
    chosen->Play();
    // Only the sign counts: -1 loops until stopped, 0 and 1 both play once. The flag is written on
    // each play because a pool source keeps it from its previous effect.
    chosen->set_loop(Bool::From(loops < 0));
}

void SoundPlayer::Stop(ManagedString* name)
{
    StopOn(nullptr, name);
}

// The empty name is how StopOn is told to stop whatever plays. With a null target this means the
// whole pool.
void SoundPlayer::StopAllOn(QuarnEngine::GameObject* target)
{
    StopOn(target, SfxText(""));
}

// Matches by the name of the clip a source holds, as Play does when it counts. A null target walks
// the pool only, so sources on game objects are stopped only through their own object.
void SoundPlayer::StopOn(QuarnEngine::GameObject* target, ManagedString* name)
{
    const bool all = name == nullptr || name->length == 0;
    if (target == nullptr)
    {
        for (int32_t i = 0; i < pool->size; ++i)
        {
            AudioSource* source = pool->items->Data()[i];
            if (!tweensupport::IsAlive(source) || !source->get_isPlaying().IsTrue())
                continue;
            if (all || SfxSameText(SfxClipName(source), name))
                source->Stop();
        }
        return;
    }
    if (!tweensupport::IsAlive(target))
        return;
    AudioSource* source = target->GetComponent<AudioSource>();
    if (!tweensupport::IsAlive(source))
        return;
    if (all)
    {
        source->Stop();
        return;
    }
    if (SfxSameText(SfxClipName(source), name))
        source->Stop();
}

// Loads the clips of effects tied to this level. Preloaded effects are left out even when their
// level matches, since their clips stay for the player's life.
void SoundPlayer::LoadLevelSounds(int32_t levelId)
{
    for (int32_t i = 0; i < order->size; ++i)
    {
        SfxRecord* record = static_cast<SfxRecord*>(order->items->Data()[i]);
        // A clip destroyed under its record still counts as held here, as the pointer is not null;
        // Play is what loads it again.
        if (record->isPreload.IsTrue() || record->loadLevelID != levelId || record->clip != nullptr)
            continue;
        SfxLogWithName(kSfxLevelLoadText, record->name, false);
        record->clip = GameUtil::LoadSoundClip(record->name);
    }
}

// Counterpart of LoadLevelSounds, matched on unloadLevelID, so an effect may be loaded by one
// level and released by another.
void SoundPlayer::UnloadLevelSounds(int32_t levelId)
{
    for (int32_t i = 0; i < order->size; ++i)
    {
        SfxRecord* record = static_cast<SfxRecord*>(order->items->Data()[i]);
        if (record->isPreload.IsTrue() || record->unloadLevelID != levelId || record->clip == nullptr)
            continue;
        AudioClip* clip = record->clip;
        // The name is read before the unload, while the clip can still be asked; for a clip
        // already destroyed the record's name stands in.
        SfxLogWithName(kSfxLevelUnloadText, tweensupport::IsAlive(clip) ? clip->get_name() : record->name, false);
        QuarnEngine::Resources::UnloadAsset(clip);
        // Clearing the pointer lets LoadLevelSounds load the effect again and keeps Play from
        // reloading a clip that was released on purpose.
        record->clip = nullptr;
    }
}

void SoundPlayer::SetVolume(float)
{
}

void SfxTableWriter::Save(SfxTableData* table)
{
    const std::string file = SfxUtf8(GameFlow::SoundTableName()) + kSfxTableExtension;
    GameUtil::SaveXmlFile(table, SfxText(file.c_str()));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(SfxEntry)
{
    using namespace gamecore;
    typedef SfxEntry E;
    // The entry and the table carry the serializable attribute; the record, which exists only at
    // run time, does not.
    builder.Name("", "SfxEntry").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("name", &E::name, kFieldAttrPublic).Field("baseVolume", &E::baseVolume, kFieldAttrPublic);
    builder.Field("isPreload", &E::isPreload, kFieldAttrPublic).Field("loadLevelID", &E::loadLevelID, kFieldAttrPublic);
    builder.Field("unloadLevelID", &E::unloadLevelID, kFieldAttrPublic).Field("isShowDetail", &E::isShowDetail, kFieldAttrPublic);
    builder.Constructor(&E::Construct);
    builder.Method("ToRecord", &E::ToRecord, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SfxRecord)
{
    using namespace gamecore;
    typedef SfxRecord R;
    builder.Name("", "SfxRecord").Attributes(kGameClass);
    builder.Field("name", &R::name, kFieldAttrPublic).Field("baseVolume", &R::baseVolume, kFieldAttrPublic);
    builder.Field("isPreload", &R::isPreload, kFieldAttrPublic).Field("loadLevelID", &R::loadLevelID, kFieldAttrPublic);
    builder.Field("unloadLevelID", &R::unloadLevelID, kFieldAttrPublic).Field("clip", &R::clip, kFieldAttrPublic);
    builder.Constructor(&R::Construct);
    builder.Method("ToEntry", &R::ToEntry, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SfxTableData)
{
    using namespace gamecore;
    builder.Name("", "SfxTableData").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("entries", &SfxTableData::entries, kFieldAttrPublic);
    builder.Constructor(&SfxTableData::Construct);
}

QUARN_DEFINE_MANAGED_TYPE(SoundPlayer)
{
    using namespace gamecore;
    typedef SoundPlayer S;
    builder.Name("", "SoundPlayer").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // The pool is registered as public, while the other collections get no public attribute.
    builder.Field("pool", &S::pool, kFieldAttrPublic).Field("records", &S::records).Field("order", &S::order);
    builder.Field("reportedUnknown", &S::reportedUnknown);
    builder.Statics<SoundPlayerStatics>();
    builder.StaticField("instance", &SoundPlayerStatics::instance);
    builder.Constructor(&S::Construct);
    // AddRecords and FindRecord are not registered, so they can be reached from native code only.
    builder.Method("Instance", &S::Instance, kGamePublic).Method("Awake", &S::Awake, kGamePrivate);
    builder.Method("Start", &S::Start, kGamePrivate).Method("LoadTable", &S::LoadTable, kGamePublic);
    builder.Method("PreloadAll", &S::PreloadAll, kGamePublic).Method("PlaySfx", &S::PlaySfx, kGamePublic);
    builder.Method("PlayCount", &S::PlayCount, kGamePublic).Method("PlayOn", &S::PlayOn, kGamePublic);
    builder.Method("Play", &S::Play, kGamePublic).Method("Stop", &S::Stop, kGamePublic);
    builder.Method("StopAllOn", &S::StopAllOn, kGamePublic).Method("StopOn", &S::StopOn, kGamePublic);
    builder.Method("LoadLevelSounds", &S::LoadLevelSounds, kGamePublic);
    builder.Method("UnloadLevelSounds", &S::UnloadLevelSounds, kGamePublic);
    builder.Method("SetVolume", &S::SetVolume, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SfxTableWriter)
{
    using namespace gamecore;
    builder.Name("", "SfxTableWriter").Attributes(kGameClass);
    builder.Method("Save", &SfxTableWriter::Save, kGamePublic);
}

// Collects this file's managed types for the assembly; a type added above also needs its line
// here.
void AddSoundPlayerClasses(mr::AssemblyBuilder& assembly)
{
    // The pool's list type, a field scenes fill.
    assembly.Add<List<AudioSource*>>();
    assembly.Add<SfxEntry>();
    assembly.Add<SfxRecord>();
    assembly.Add<SfxTableData>();
    assembly.Add<SoundPlayer>();
    assembly.Add<SfxTableWriter>();
}
