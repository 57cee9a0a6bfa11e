// The game's short sounds: the sound-effect table (an XML text resource,
// root "HalvSfxData", one empty "HalvSfx" element per effect with its
// attributes "name", "baseVolume" (1.0), "isPreload" (true), "loadLevelID"
// (0), "unloadLevelID" (0) and "isShowDetail" (false); other attributes and
// elements are ignored) and SoundPlayer, which keeps one record per effect,
// loads the clips at start or level by level, and plays an effect by name on
// a pool of sources (at most 3 pool sources per effect) or on a game
// object's own source, at its table volume times the sound volume of
// Preferences.
//
// A table that is refused (over 4 MiB, not well-formed, another root, a
// value that does not read as its type) is logged and the player keeps an
// empty table; a duplicate name is logged and the first entry kept; a name
// missing from the table is logged once per name and plays nothing. A clip
// unloaded under its record (a scene change's sweep of unused assets) is
// loaded again by name when the effect next plays.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedAudioSource.h"

// The table's resource folder and the writer's file extension.
extern const char* const kSfxTablePrefix;         // "Texts/"
extern const char* const kSfxTableExtension;      // ".xml"
// The player's messages (each followed by what it names, where it names one).
extern const char* const kSfxDuplicateText;       // "SoundPlayer: a duplicate effect name in the sound table"
extern const char* const kSfxTableRefusedText;    // "SoundPlayer: the sound table is refused: "
extern const char* const kSfxAlreadyLoadedText;   // "SoundPlayer: a preloaded effect already has its clip"
extern const char* const kSfxLevelLoadText;       // "SoundPlayer: loading the level's effect "
extern const char* const kSfxLevelUnloadText;     // "SoundPlayer: releasing the level's effect "
extern const char* const kSfxBusyText;            // "SoundPlayer: no free source; playing: "
extern const char* const kSfxBusySeparator;       // ", "
extern const char* const kSfxNoClipText;          // "SoundPlayer: no clip for the effect "
extern const char* const kSfxUnknownText;         // "SoundPlayer: no effect in the sound table named "
inline constexpr int32_t kSfxPerEffectSources = 3;

struct SfxRecord;

struct SfxEntry : ManagedObject
{
    ManagedString* name;
    float baseVolume;
    Bool isPreload;
    int32_t loadLevelID;
    int32_t unloadLevelID;
    Bool isShowDetail;

    static void Construct(ManagedObject* self);
    SfxRecord* ToRecord();
};

struct SfxRecord : ManagedObject
{
    ManagedString* name;
    float baseVolume;
    Bool isPreload;
    int32_t loadLevelID;
    int32_t unloadLevelID;
    QuarnEngine::AudioClip* clip;

    static void Construct(ManagedObject* self);
    SfxEntry* ToEntry();
};

struct SfxTableData : ManagedObject
{
    System::Collections::Generic::List<ManagedObject*>* entries;  // SfxEntry, in table order

    static void Construct(ManagedObject* self);
};

struct SoundPlayer : QuarnEngine::MonoBehaviour
{
    System::Collections::Generic::List<QuarnEngine::AudioSource*>* pool;
    System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*>* records;  // name -> SfxRecord
    System::Collections::Generic::List<ManagedObject*>* order;  // the records in table order
    System::Collections::Generic::List<ManagedString*>* reportedUnknown;

    static void Construct(ManagedObject* self);
    static SoundPlayer* Instance();
    void Awake();
    void Start();
    void LoadTable();
    // Fills the records from a table (the table load's step 3).
    void AddRecords(SfxTableData* table);
    void PreloadAll();
    void PlaySfx(ManagedString* name);
    void PlayCount(ManagedString* name, int32_t loops);
    void PlayOn(QuarnEngine::GameObject* target, ManagedString* name);
    void Play(QuarnEngine::GameObject* target, ManagedString* name, int32_t loops);
    void Stop(ManagedString* name);
    void StopAllOn(QuarnEngine::GameObject* target);
    void StopOn(QuarnEngine::GameObject* target, ManagedString* name);
    void LoadLevelSounds(int32_t levelId);
    void UnloadLevelSounds(int32_t levelId);
    void SetVolume(float volume);
    // The record of a name, or null.
    SfxRecord* FindRecord(ManagedString* name);
};

struct SfxTableWriter : ManagedObject
{
    // The table's document into the export folder as the table's name
    // followed by the extension (GameUtil::SaveXmlFile).
    void Save(SfxTableData* table);
};

QUARN_DECLARE_MANAGED_TYPE(SfxEntry);
QUARN_DECLARE_MANAGED_TYPE(SfxRecord);
QUARN_DECLARE_MANAGED_TYPE(SfxTableData);
QUARN_DECLARE_MANAGED_TYPE(SoundPlayer);
QUARN_DECLARE_MANAGED_TYPE(SfxTableWriter);

// The table's reader and writer (native side, also the fuzz target's): the
// reader raises InvalidOperationException for a document it refuses.
SfxTableData* ReadSoundTableDocument(const char* text, size_t length);
std::string WriteSoundTableDocument(SfxTableData* table);
// Makes the table readable and writable through GameUtil's XML documents.
void RegisterSoundTableDocument();

void AddSoundPlayerClasses(mr::AssemblyBuilder& assembly);
