// The game's texts in four languages. Localization reads the localized
// text table ("Texts/TextTable", entries "LocEntry" as DataTables.h
// describes); JsonTextTable reads one JSON text resource
// ("Texts/JsonTexts"):
//
//   {"texts": {"0": {"menu.start": "Start"}, "1": {...}, "2": {...}, "3": {...}}}
//
// (language index in decimal to key to text; keys are looked up in lower
// case, so a key written with capitals in the document is never found).
// The language is Preferences' (0 English, 1 simplified Chinese,
// 2 traditional Chinese, 3 Japanese; any other index reads the simplified
// Chinese text). LocalizedText shows the text of its key in the text
// label of its object, reached through the game's interface services
// (GameUiServices) until the UI layer's text component exists.
//
// Texts that are missing begin with the invalid-text prefix, which
// StoryTable::IsValidText refuses:
//   Localization::GetText: "!!missing:" + key + "/" + language index
//     (also for an entry without the language's text);
//   JsonTextTable::Get: "!!" + key (the key as given, not lower-cased).
// Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct GameXmlRecord;

extern const char* const kGameInvalidTextPrefix;   // "!!"
extern const char* const kGameMissingTextMarker;   // "!!missing:"
extern const char* const kGameMissingTextSeparator; // "/"
extern const char* const kGameTextTableName;       // "TextTable"
extern const char* const kGameJsonTextPath;        // "Texts/JsonTexts"
extern const char* const kGameJsonTextMember;      // "texts"
// The placeholder of argument i in JsonTextTable::Format: "{i}".
extern const char* const kGamePlaceholderOpen;     // "{"
extern const char* const kGamePlaceholderClose;    // "}"

// "LocEntry": a text key and its four texts.
struct LocEntry : ManagedObject
{
    ManagedString* key;
    ManagedString* textZhHans;
    ManagedString* textEn;
    ManagedString* textZhHant;
    ManagedString* textJa;
};

struct Localization : ManagedObject
{
    static void Load();
    // Reads the table's entries; unless appending, the earlier entries go
    // first. A later entry of a key replaces the earlier one. Text the
    // table refuses is logged and changes nothing.
    static void LoadFromText(ManagedString* text, Bool append);
    // Loads the table first while it is empty.
    static LocEntry* Find(ManagedString* key);
    static ManagedString* GetText(ManagedString* key);
    // The text of an entry in a language, null when it has none.
    static ManagedString* TextIn(LocEntry* entry, int32_t language);
    static int32_t Count();
};

struct JsonTextTable : ManagedObject
{
    // Language index text to (key to text); null until a load succeeded.
    System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*>* texts;
    Bool loaded;

    static JsonTextTable* Instance();
    // The text of the lower-cased key in the current language.
    ManagedString* Get(ManagedString* key);
    // Get, then "{i}" replaced by argument i's text (a null argument by the
    // empty text); a null list gives the text unchanged.
    ManagedString* Format(ManagedString* key, ManagedArrayOf<ManagedObject*>* arguments);
    // Reads a document's text into the table; false (logged) for text that
    // is not a JSON object of at most 4 MiB.
    Bool LoadFromText(ManagedString* text);
};

struct LocalizedText : QuarnEngine::MonoBehaviour
{
    ManagedString* key;
    ManagedObject* label;

    // Awake finds the label on the object; Start shows the key's text.
    void Awake();
    void Start();
    // Nothing without a key or a label; else the label shows GetText(key).
    void Refresh();
};

QUARN_DECLARE_MANAGED_TYPE(LocEntry);
QUARN_DECLARE_MANAGED_TYPE(Localization);
QUARN_DECLARE_MANAGED_TYPE(JsonTextTable);
QUARN_DECLARE_MANAGED_TYPE(LocalizedText);

extern const GameXmlRecord kLocEntryTable;

void AddLocalizationClasses(mr::AssemblyBuilder& assembly);
