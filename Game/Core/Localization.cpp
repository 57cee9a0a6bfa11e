/*
 * Looks up display texts in two independent tables: one of records with a column per language, and
 * a JSON one nested by language number and then by key. Both are loaded by the first lookup that
 * needs them and read the language from the preferences on each lookup, so a language change shows
 * at the next call. A text that cannot be found comes back as a marked key, never as null.
 * LocalizedText puts a text of the record table on a label, which its Awake must have found before
 * Start or Refresh can set it.
 */
#include "Game/Core/Localization.h"

#include <cstring>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <string>

#include "Game/Core/DataTables.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameDocumentXml.h"
#include "Game/Core/GameRecordXml.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/Preferences.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

const char* const kGameInvalidTextPrefix = "!!";
// Together with the separator this makes the record table's answer for a missing text: key "shop"
// in language 3 reads "!!missing:shop/3". The JSON table uses only the shorter prefix and gives
// "!!shop".
const char* const kGameMissingTextMarker = "!!missing:";
const char* const kGameMissingTextSeparator = "/";
const char* const kGameTextTableName = "TextTable";
const char* const kGameJsonTextPath = "Texts/JsonTexts";
const char* const kGameJsonTextMember = "texts";
const char* const kGamePlaceholderOpen = "{";
const char* const kGamePlaceholderClose = "}";

namespace
{
// Used at three levels with different values: entries by key, language tables by language number,
// and texts by key. The casts after a lookup are unchecked, so each map must keep to its own kind.
// Lookups pass freshly made strings, so keys have to match by content.
typedef Dictionary<ManagedObject*, ManagedObject*> TextsByKey;

// The member's own name becomes the field name used for the table, so renaming a member also
// changes what the table has to contain.
#define LOC_FIELD(member) {#member, kGameXmlString, mr::detail::MemberOffset(&LocEntry::member)}
const GameXmlField kLocFields[] = {LOC_FIELD(key), LOC_FIELD(textZhHans), LOC_FIELD(textEn), LOC_FIELD(textZhHant), LOC_FIELD(textJa)};
#undef LOC_FIELD

struct LocalizationStatics
{
    TextsByKey* entries;
};
struct JsonTextTableStatics
{
    JsonTextTable* instance;
};

// The map is made on first use and then kept; a reload clears and refills the same object.
TextsByKey* LocEntries()
{
    LocalizationStatics& statics = mr::StaticsOf<Localization, LocalizationStatics>();
    if (statics.entries == nullptr)
        statics.entries = mr::New<TextsByKey>();
    return statics.entries;
}

int32_t LocLanguage()
{
    return Preferences::Instance()->GetLanguage();
}

// Accepts a null key and shows it as empty text.
ManagedString* LocMissing(ManagedString* key, int32_t language)
{
    const std::string text = kGameMissingTextMarker + (key != nullptr ? mr::StringToUtf8(key) : std::string()) +
                             kGameMissingTextSeparator + std::to_string(language);
    return mr::StringFromUtf8(text.c_str(), text.size());
}

void LocReportError(const std::string& message)
{
    QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(message.c_str(), message.size()));
}

// Lower case of ASCII and Latin-1 letters, the same on every machine.
ManagedString* LocLowerCase(ManagedString* key)
{
    // Works on a copy, so the caller's string is unchanged.
    std::u16string units(key->Chars(), static_cast<size_t>(key->Length()));
    for (char16_t& c : units)
    {
        // In both ranges the small letter lies 0x20 above its capital: 0xc4 becomes 0xe4. 0xd7 is
        // the multiplication sign, in the middle of the capitals, and has no small form. The range
        // stops at 0xde because 0xdf is already a small letter.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7))
            c = static_cast<char16_t>(c + 0x20);
    }
    return mr::StringFromUtf16(units.data(), static_cast<int32_t>(units.size()));
}

// The length is passed along because a JSON string may contain a zero character, which would
// otherwise end the text early.
ManagedString* LocJsonString(const rapidjson::Value& value)
{
    return mr::StringFromUtf8(value.GetString(), value.GetStringLength());
}

std::u16string LocUnits(ManagedString* text)
{
    return text != nullptr ? std::u16string(text->Chars(), static_cast<size_t>(text->Length())) : std::u16string();
}
}  // namespace

// The field count is taken from the array, so a new column needs no change here, only its line in
// kLocFields and its registration below.
const GameXmlRecord kLocEntryTable = {"LocEntry", &mr::ManagedTypeInfo<LocEntry>::klass, kLocFields,
                                      sizeof(kLocFields) / sizeof(kLocFields[0])};

// --- Localization ---

void Localization::Load()
{
    // Without the asset the map stays empty, and the next lookup tries again.
    ManagedString* text = GameUtil::LoadText(mr::StringFromUtf8(kGameTextTableName));
    if (text != nullptr)
        LoadFromText(text, Bool::From(false));
}

// The text is parsed completely before the map is touched, so a failed read loses nothing. With
// append set, the present entries stay except where the new text has the same key; for a repeated
// key the last entry wins. A null text raises.
void Localization::LoadFromText(ManagedString* text, Bool append)
{
    std::string error;
    List<ManagedObject*>* entries = ReadGameTable(mr::StringToUtf8(mr::CheckNull(text)), kLocEntryTable, error);
    if (entries == nullptr)
    {
        LocReportError(std::string(kGameTextTableName) + ": the table was not read (" + error + "); it keeps what it held");
        return;
    }
    TextsByKey* map = LocEntries();
    if (!append.IsTrue())
        map->Clear();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        auto* entry = static_cast<LocEntry*>(entries->get_Item(i));
        // An entry without a key cannot be looked up.
        if (entry->key != nullptr)
            map->set_Item(entry->key, entry);
    }
}

LocEntry* Localization::Find(ManagedString* key)
{
    mr::CheckNull(key);
    // An empty map is the only sign of "not loaded". Entries put in earlier through LoadFromText
    // therefore keep the default table from being loaded here.
    if (LocEntries()->get_Count() == 0)
        Load();
    ManagedObject* found = nullptr;
    LocEntries()->TryGetValue(key, found);
    return static_cast<LocEntry*>(found);
}

// Languages 0, 2 and 3 have their own columns; 1 and any number not listed get textZhHans. The
// result is null when the entry has no text in that column.
ManagedString* Localization::TextIn(LocEntry* entry, int32_t language)
{
    switch (language)
    {
    case 0: return entry->textEn;
    case 2: return entry->textZhHant;
    case 3: return entry->textJa;
    default: return entry->textZhHans;
    }
}

// There is no fallback to another language: an entry without Japanese text gives the missing
// marker for language 3, even if its English text exists.
ManagedString* Localization::GetText(ManagedString* key)
{
    LocEntry* entry = Find(key);
    const int32_t language = LocLanguage();
    ManagedString* text = entry != nullptr ? TextIn(entry, language) : nullptr;
    return text != nullptr ? text : LocMissing(key, language);
}

// Does not load the table, so it answers 0 before the first lookup.
int32_t Localization::Count()
{
    return LocEntries()->get_Count();
}

// --- JsonTextTable ---

JsonTextTable* JsonTextTable::Instance()
{
    JsonTextTableStatics& statics = mr::StaticsOf<JsonTextTable, JsonTextTableStatics>();
    if (statics.instance == nullptr)
        statics.instance = mr::New<JsonTextTable>();
    return statics.instance;
}

// Returns false and keeps the present texts when the document is too large, malformed or not an
// object. The new tables are built aside and put in place only at the end, so a lookup never meets
// a half-filled table.
Bool JsonTextTable::LoadFromText(ManagedString* text)
{
    const std::string json = mr::StringToUtf8(mr::CheckNull(text));
    // Measured in bytes of UTF-8, after the conversion, so a text of non-Latin characters reaches
    // the limit with fewer characters.
    if (json.size() > kGameTableDocumentLimit)
    {
        LocReportError("JsonTextTable: the text table is larger than 4 MiB and was not read");
        return Bool::From(false);
    }
    rapidjson::Document document;
    // Iterative: nesting costs no native stack.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject())
    {
        const std::string what = document.HasParseError()
                                     ? std::string(rapidjson::GetParseError_En(document.GetParseError())) + " at byte " +
                                           std::to_string(document.GetErrorOffset())
                                     : std::string("the document is not an object");
        LocReportError("JsonTextTable: the text table was not read (" + what + ")");
        return Bool::From(false);
    }
    TextsByKey* languages = mr::New<TextsByKey>();
    // A document without the member is still a successful load, of an empty table. Lookups then
    // answer with the marked key and do not read the asset again.
    const auto member = document.FindMember(kGameJsonTextMember);
    if (member != document.MemberEnd() && member->value.IsObject())
    {
        for (const auto& language : member->value.GetObject())
        {
            if (!language.value.IsObject())
                continue;
            TextsByKey* keys = mr::New<TextsByKey>();
            // The name has to be the language number in decimal, such as "0", because Get builds
            // its outer key from that number. If a language appears twice, the later object
            // replaces the earlier one whole.
            languages->set_Item(LocJsonString(language.name), keys);
            for (const auto& entry : language.value.GetObject())
            {
                // Texts are strings; anything else is not a text.
                if (entry.value.IsString())
                    keys->set_Item(LocJsonString(entry.name), LocJsonString(entry.value));
            }
        }
    }
    texts = languages;
    loaded = Bool::From(true);
    return Bool::From(true);
}

ManagedString* JsonTextTable::Get(ManagedString* key)
{
    mr::CheckNull(key);
    if (!loaded.IsTrue())
    {
        // Runs until a load succeeds: with no asset or an unreadable one, loaded stays false and
        // the next Get tries again. An asset whose text is null is passed on as empty text, which
        // fails to parse and is reported.
        auto* asset = QuarnEngine::Resources::Load<QuarnEngine::TextAsset>(mr::StringFromUtf8(kGameJsonTextPath));
        if (asset != nullptr)
        {
            ManagedString* text = asset->get_text();
            LoadFromText(text != nullptr ? text : mr::StringFromUtf8(""));
        }
    }
    if (loaded.IsTrue())
    {
        // Only the requested key is lowered; the document's keys are stored as written and so must
        // be in lower case. A request for "ShopTitle" finds "shoptitle".
        ManagedString* lower = LocLowerCase(key);
        const std::string language = std::to_string(LocLanguage());
        ManagedObject* keys = nullptr;
        ManagedObject* text = nullptr;
        // The second lookup depends on the first having succeeded, since keys is still null
        // otherwise.
        if (texts->TryGetValue(mr::StringFromUtf8(language.c_str()), keys).IsTrue() &&
            static_cast<TextsByKey*>(keys)->TryGetValue(lower, text).IsTrue())
            return static_cast<ManagedString*>(text);
    }
    const std::string missing = kGameInvalidTextPrefix + mr::StringToUtf8(key);
    return mr::StringFromUtf8(missing.c_str(), missing.size());
}

// Replaces {0}, {1} and so on with the arguments as text: "{0} of {1}" with 3 and 10 becomes "3 of
// 10". A null argument becomes empty text, and a placeholder without an argument stays visible. A
// null array returns the text as it is.
ManagedString* JsonTextTable::Format(ManagedString* key, ManagedArrayOf<ManagedObject*>* arguments)
{
    ManagedString* text = Get(key);
    if (arguments == nullptr)
        return text;
    std::u16string result = LocUnits(text);
    for (int32_t i = 0; i < arguments->length; ++i)
    {
        const std::string placeholder = kGamePlaceholderOpen + std::to_string(i) + kGamePlaceholderClose;
        // The placeholder is plain ASCII, so widening it byte by byte gives correct UTF-16.
        const std::u16string pattern(placeholder.begin(), placeholder.end());
        ManagedObject* argument = arguments->Data()[i];
        const std::u16string value = argument != nullptr ? LocUnits(mr::ObjectToString(argument)) : std::u16string();
        // The search goes on behind the inserted value. Starting again at the same place would
        // never end for an argument whose own text contains its placeholder.
        for (size_t at = result.find(pattern); at != std::u16string::npos; at = result.find(pattern, at + value.size()))
            result.replace(at, pattern.size(), value);
    }
    return mr::StringFromUtf16(result.data(), static_cast<int32_t>(result.size()));
}

// --- LocalizedText ---

void LocalizedText::Awake()
{
    // Without the UI services the label stays null, which turns every Refresh into a no-op.
    const GameUiServices* ui = GetGameUiServices();
    label = ui != nullptr && ui->findTextLabel != nullptr ? ui->findTextLabel(this) : nullptr;
}

void LocalizedText::Start()
{
    Refresh();
}

// The label keeps its text until this is called, so it has to be called again after a language
// change. An empty key leaves whatever the label already shows.
void LocalizedText::Refresh()
{
    if (key == nullptr || key->Length() == 0 || label == nullptr)
        return;
    const GameUiServices* ui = GetGameUiServices();
    if (ui != nullptr && ui->setLabelText != nullptr)
        ui->setLabelText(label, Localization::GetText(key));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(LocEntry)
{
    using namespace gamecore;
    typedef LocEntry R;
    builder.Name("", "LocEntry").Attributes(kGameClass);
    builder.Field("key", &R::key).Field("textZhHans", &R::textZhHans).Field("textEn", &R::textEn);
    builder.Field("textZhHant", &R::textZhHant).Field("textJa", &R::textJa);
}

QUARN_DEFINE_MANAGED_TYPE(Localization)
{
    using namespace gamecore;
    typedef Localization T;
    builder.Name("", "Localization").Attributes(kGameStaticClass);
    // This is the struct that LocEntries reaches through StaticsOf, so the type given here and the
    // one used there must agree.
    builder.Statics<LocalizationStatics>();
    builder.StaticField("entries", &LocalizationStatics::entries);
    builder.Method("Load", &T::Load, kGamePublic).Method("LoadFromText", &T::LoadFromText, kGamePublic);
    builder.Method("Find", &T::Find, kGamePublic).Method("GetText", &T::GetText, kGamePublic);
    builder.Method("TextIn", &T::TextIn, kGamePublic).Method("Count", &T::Count, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(JsonTextTable)
{
    using namespace gamecore;
    typedef JsonTextTable T;
    builder.Name("", "JsonTextTable").Attributes(kGameSealedClass);
    builder.Field("texts", &T::texts).Field("loaded", &T::loaded);
    builder.Statics<JsonTextTableStatics>();
    builder.StaticField("instance", &JsonTextTableStatics::instance);
    builder.Method("Instance", &T::Instance, kGamePublic).Method("Get", &T::Get, kGamePublic);
    builder.Method("Format", &T::Format, kGamePublic).Method("LoadFromText", &T::LoadFromText, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LocalizedText)
{
    using namespace gamecore;
    typedef LocalizedText T;
    builder.Name("", "LocalizedText").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // The key is set in the scene; the label is found as the text wakes.
    builder.Field("key", &T::key, kFieldAttrPublic).Field("label", &T::label);
    // Awake and Start are registered under the names of the engine's own callbacks, so the names
    // must stay as they are.
    builder.Method("Awake", &T::Awake).Method("Start", &T::Start).Method("Refresh", &T::Refresh, kGamePublic);
}

void AddLocalizationClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LocEntry>();
    assembly.Add<Localization>();
    assembly.Add<JsonTextTable>();
    assembly.Add<LocalizedText>();
}
