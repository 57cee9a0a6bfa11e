/*
 * Offers managed scripts a set of stateless helpers: prefixed resource loading, text splitting and
 * parsing, text encryption, XML records, and pointer and camera queries. Private helpers in the
 * unnamed namespace do the shared work, and the public methods combine them and turn failures into
 * managed exceptions or, for some missing assets, an error report. Encrypting runs from managed
 * text to UTF-8, then AES, then Base64, and decrypting walks the same path backwards with a check
 * at each stage. The closing block binds the methods to their managed names, and the class must be
 * added to an assembly builder before scripts can reach it.
 */
#include "Game/Core/GameUtil.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "Game/Core/GameCipher.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameRecordXml.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/ResourceCache.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;

// The prefixes end in a slash because UtilPath joins without a separator: "Fonts/" and "Title"
// give "Fonts/Title".
const char* const kGameTextPrefix = "Texts/";
const char* const kGameFontPrefix = "Fonts/";

namespace
{
// Each text ends in a space because UtilReportMissing appends the asset name directly.
const char* const kUtilMissingTextText = "GameUtil: no text asset named ";
const char* const kUtilMissingFontText = "GameUtil: no font named ";
const char* const kUtilMissingClipText = "GameUtil: no sound clip named ";

// A null name raises here, before any load is tried. The loaders rely on this when they later pass
// the same name to UtilReportMissing, which has no check of its own.
ManagedString* UtilPath(const char* prefix, ManagedString* name)
{
    return mr::StringFromUtf8((prefix + mr::StringToUtf8(mr::CheckNull(name))).c_str());
}

void UtilReportMissing(const char* opening, ManagedString* name)
{
    QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8((opening + mr::StringToUtf8(name)).c_str()));
}

// The parts between the separators, empty ones dropped.
std::vector<std::u16string> UtilSplit(ManagedString* text, ManagedString* separator)
{
    mr::CheckNull(text);
    mr::CheckNull(separator);
    const std::u16string whole(text->Chars(), static_cast<size_t>(text->Length()));
    const std::u16string cut(separator->Chars(), static_cast<size_t>(separator->Length()));
    std::vector<std::u16string> parts;
    // An empty separator would be found at every position without moving start forward, so the
    // loop below would never end. The whole text counts as one part instead, or none if it is
    // empty.
    if (cut.empty())
    {
        if (!whole.empty())
            parts.push_back(whole);
        return parts;
    }
    size_t start = 0;
    for (;;)
    {
        const size_t found = whole.find(cut, start);
        const size_t end = found == std::u16string::npos ? whole.size() : found;
        // Equal positions mean an empty part. Splitting "1,,2" on "," keeps "1" (0 to 1), skips
        // the gap at 2, then keeps "2" from 3 to the end.
        if (end > start)
            parts.push_back(whole.substr(start, end - start));
        if (found == std::u16string::npos)
            return parts;
        start = found + cut.size();
    }
}

// Covers just the six ASCII white space characters; any other kind, such as a no-break space,
// makes UtilParseInt raise a FormatException.
bool UtilIsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// A decimal integer as the managed int parse reads it: white space around an
// optional sign and digits.
int32_t UtilParseInt(const std::u16string& part)
{
    size_t first = 0, last = part.size();
    while (first < last && UtilIsSpace(part[first]))
        ++first;
    while (last > first && UtilIsSpace(part[last - 1]))
        --last;
    // std::from_chars reads plain char, so the trimmed part is narrowed first. Each unit is
    // checked before the cast, which would otherwise cut a wide character down to an unrelated
    // byte.
    std::string ascii;
    for (size_t i = first; i < last; ++i)
    {
        const char16_t c = part[i];
        // A sign is accepted just at the first trimmed position, so " -12 " passes while "1-2" and
        // "+-5" raise.
        if (!((c >= u'0' && c <= u'9') || ((c == u'-' || c == u'+') && i == first)))
            mr::RaiseNamed("System", "FormatException", "Input string was not in a correct format.");
        ascii += static_cast<char>(c);
    }
    const char* begin = ascii.data();
    // std::from_chars accepts a minus but not a plus, so a leading plus is stepped over.
    if (!ascii.empty() && ascii[0] == '+')
        ++begin;
    int32_t value = 0;
    const std::from_chars_result result = std::from_chars(begin, ascii.data() + ascii.size(), value);
    // Range is tested before format so that 2147483648 reports an overflow; -2147483648 still
    // fits.
    if (result.ec == std::errc::result_out_of_range)
        mr::RaiseNamed("System", "OverflowException", "Value was either too large or too small for an Int32.");
    // An empty part or a lone "+" leaves begin at the end, a lone "-" sets the error code, and a
    // pointer short of the end would mean unread characters.
    if (begin == ascii.data() + ascii.size() || result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        mr::RaiseNamed("System", "FormatException", "Input string was not in a correct format.");
    return value;
}

// Both cipher methods call this before touching their text, so a key of the wrong length is
// reported ahead of a null or malformed argument.
const std::string& UtilCheckedKey()
{
    const std::string& key = GameCipherKey();
    if (!GameCipherKeyLengthValid(key.size()))
        mr::RaiseNamedFormat("System", "InvalidOperationException",
                             "The game's cipher key is %zu bytes long; it must be 16, 24 or 32 bytes: saving is disabled.", key.size());
    return key;
}

// The whole text, zero characters included (the runtime's conversion stops
// at the first zero byte); the bytes are well-formed UTF-8.
ManagedString* UtilStringFromValidUtf8(const std::vector<uint8_t>& bytes)
{
    std::u16string units;
    // The byte count is enough room: one to three bytes become one UTF-16 unit, and four bytes
    // become two.
    units.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();)
    {
        const uint8_t lead = bytes[i];
        uint32_t value;
        size_t count;
        // The lead byte gives the number of continuation bytes and the top bits of the value; each
        // continuation byte then adds six bits.
        if (lead < 0x80)
            value = lead, count = 0;
        else if (lead < 0xe0)
            value = lead & 0x1f, count = 1;
        else if (lead < 0xf0)
            value = lead & 0x0f, count = 2;
        else
            value = lead & 0x07, count = 3;
        for (size_t j = 1; j <= count; ++j)
            value = (value << 6) | (bytes[i + j] & 0x3f);
        i += count + 1;
        // Values beyond 16 bits need a surrogate pair. For U+1F600, subtracting 0x10000 leaves
        // 0xF600; its upper bits give 0xD83D and its lower ten bits 0xDE00.
        if (value >= 0x10000)
        {
            value -= 0x10000;
            units += static_cast<char16_t>(0xd800 + (value >> 10));
            units += static_cast<char16_t>(0xdc00 + (value & 0x3ff));
        }
        else
            units += static_cast<char16_t>(value);
    }
    return mr::StringFromUtf16(units.data(), static_cast<int32_t>(units.size()));
}

// The UTF-8 form of a managed string; ASCII (the save's JSON, mostly) is
// narrowed unit by unit.
std::string UtilUtf8Of(const ManagedString* text)
{
    const char16_t* units = text->Chars();
    const int32_t length = text->Length();
    std::string bytes(static_cast<size_t>(length), '\0');
    for (int32_t i = 0; i < length; ++i)
    {
        // One non-ASCII unit abandons the partly filled buffer, whose one byte per unit no longer
        // fits, and the runtime converts the text from the start.
        if (units[i] >= 0x80)
            return mr::StringToUtf8(text);
        bytes[static_cast<size_t>(i)] = static_cast<char>(units[i]);
    }
    return bytes;
}

// Finds the field table that drives both XML directions. A type without one raises an exception
// naming the class, so ToXml and FromXml always hand on a real table.
const GameXmlRecord& UtilXmlRecord(System::Type* recordType)
{
    ManagedClass* klass = baselib::TypeGetClass(recordType);
    const GameXmlRecord* record = FindGameXmlRecord(klass);
    if (record == nullptr)
        mr::RaiseNamedFormat("System", "InvalidOperationException", "%s has no XML field table.", klass->name);
    return *record;
}
}  // namespace

// A missing asset is reported and comes back as null, so callers must be ready for null as well as
// for the exception on a null name.
ManagedString* GameUtil::LoadText(ManagedString* name)
{
    QuarnEngine::TextAsset* asset = QuarnEngine::Resources::Load<QuarnEngine::TextAsset>(UtilPath(kGameTextPrefix, name));
    if (asset == nullptr)
    {
        UtilReportMissing(kUtilMissingTextText, name);
        return nullptr;
    }
    return asset->get_text();
}

QuarnEngine::Font* GameUtil::LoadFont(ManagedString* name)
{
    QuarnEngine::Font* font = QuarnEngine::Resources::Load<QuarnEngine::Font>(UtilPath(kGameFontPrefix, name));
    if (font == nullptr)
        UtilReportMissing(kUtilMissingFontText, name);
    return font;
}

// Unlike the other loaders, this one reports nothing when the material is missing; the caller gets
// the load result as it is.
QuarnEngine::Material* GameUtil::LoadMaterial(ManagedString* name)
{
    return QuarnEngine::Resources::Load<QuarnEngine::Material>(UtilPath(kGameMaterialPrefix, name));
}

QuarnEngine::AudioClip* GameUtil::LoadSoundClip(ManagedString* name)
{
    QuarnEngine::AudioClip* clip = QuarnEngine::Resources::Load<QuarnEngine::AudioClip>(UtilPath(kGameAudioPrefix, name));
    if (clip == nullptr)
        UtilReportMissing(kUtilMissingClipText, name);
    return clip;
}

Bool GameUtil::IsPointerOverUi(float x, float y)
{
    const GameUiServices* ui = GetGameUiServices();
    // The services table and both of its callbacks may be absent, in which case the pointer counts
    // as not over the UI.
    if (ui == nullptr || ui->currentEventSystem == nullptr || ui->raycastHitCount == nullptr)
        return Bool::From(false);
    QuarnEngine::Behaviour* eventSystem = ui->currentEventSystem();
    if (eventSystem == nullptr)
        return Bool::From(false);
    return Bool::From(ui->raycastHitCount(eventSystem, x, y) > 0);
}

// The tolerance is absolute, not scaled to the inputs. From 16 upwards neighbouring floats lie
// further apart than 1e-6, so there finite values must be equal to pass. A NaN on either side
// gives false.
Bool GameUtil::Approximately(float a, float b)
{
    const float difference = a > b ? a - b : b - a;
    return Bool::From(difference < 1e-6f);
}

// Spaces around numbers are accepted, so "3, 4" split on "," gives 3 and 4. A part of nothing but
// spaces is not dropped and raises, as does any bad number, and then no list is returned.
List<int32_t>* GameUtil::ParseIntList(ManagedString* text, ManagedString* separator)
{
    const std::vector<std::u16string> parts = UtilSplit(text, separator);
    List<int32_t>* numbers = mr::New<List<int32_t>>();
    for (const std::u16string& part : parts)
        numbers->Add(UtilParseInt(part));
    return numbers;
}

// Parts keep their surrounding spaces, since nothing trims them here.
List<ManagedString*>* GameUtil::SplitText(ManagedString* text, ManagedString* separator)
{
    const std::vector<std::u16string> parts = UtilSplit(text, separator);
    List<ManagedString*>* strings = mr::New<List<ManagedString*>>();
    for (const std::u16string& part : parts)
        strings->Add(mr::StringFromUtf16(part.data(), static_cast<int32_t>(part.size())));
    return strings;
}

ManagedString* GameUtil::EncryptText(ManagedString* text)
{
    const std::string& key = UtilCheckedKey();
    const std::string plain = UtilUtf8Of(mr::CheckNull(text));
    std::vector<uint8_t> sealed;
    if (!GameAesEcbEncrypt(key, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), sealed))
        mr::RaiseNamed("System.Security.Cryptography", "CryptographicException", "The text could not be enciphered.");
    // Base64 is ASCII: written straight into the managed string's units.
    ManagedString* encoded = mr::StringNew(static_cast<int32_t>(GameBase64Length(sealed.size())));
    GameBase64EncodeUtf16(sealed.data(), sealed.size(), encoded->Chars());
    return encoded;
}

ManagedString* GameUtil::DecryptText(ManagedString* text)
{
    const std::string& key = UtilCheckedKey();
    mr::CheckNull(text);
    // The limit counts Base64 characters and is applied before the copy and the decoding, which
    // bounds the memory one call can use.
    if (text->Length() > kGameMaxCipherTextLength)
        mr::RaiseNamed("System", "ArgumentException", "The enciphered text is longer than 1 MiB.");
    std::string ascii;
    ascii.reserve(static_cast<size_t>(text->Length()));
    for (int32_t i = 0; i < text->Length(); ++i)
    {
        const char16_t c = text->Chars()[i];
        // Without this test the cast would keep just the low byte, and U+0141 would slip through
        // as "A".
        if (c >= 0x80)
            mr::RaiseNamed("System", "FormatException", "The input is not a valid Base-64 string.");
        ascii += static_cast<char>(c);
    }
    std::vector<uint8_t> sealed;
    if (!GameBase64Decode(ascii.data(), ascii.size(), sealed))
        mr::RaiseNamed("System", "FormatException", "The input is not a valid Base-64 string.");
    std::vector<uint8_t> plain;
    // The failing cases have no break: they rely on the raise leaving the function. A new result
    // code needs its own case, or control would carry on to the UTF-8 check.
    switch (GameAesEcbDecrypt(key, sealed.data(), sealed.size(), plain))
    {
    case kGameDecryptOk:
        break;
    case kGameDecryptBadLength:
        mr::RaiseNamed("System.Security.Cryptography", "CryptographicException", "The data to decrypt is not a whole number of blocks.");
    case kGameDecryptBadPadding:
        mr::RaiseNamed("System.Security.Cryptography", "CryptographicException", "Padding is invalid and cannot be removed.");
    case kGameDecryptBadKey:
        mr::RaiseNamed("System.Security.Cryptography", "CryptographicException", "The cipher could not be set up.");
    }
    // A wrong key can by chance yield acceptable padding, so the bytes are checked before they
    // become text. UtilStringFromValidUtf8 also depends on this check.
    if (!GameIsValidUtf8(plain.data(), plain.size()))
        mr::RaiseNamed("System", "FormatException", "The deciphered text is not UTF-8.");
    return UtilStringFromValidUtf8(plain);
}

ManagedString* GameUtil::ToXml(ManagedObject* record, System::Type* recordType)
{
    return GameRecordToXml(record, UtilXmlRecord(recordType));
}

ManagedObject* GameUtil::FromXml(ManagedString* text, System::Type* recordType)
{
    return GameRecordFromXml(text, UtilXmlRecord(recordType));
}

ManagedArrayOf<uint8_t>* GameUtil::TextToBytes(ManagedString* text)
{
    const std::string bytes = mr::StringToUtf8(mr::CheckNull(text));
    auto* array = static_cast<ManagedArrayOf<uint8_t>*>(mr::ArrayNew(mr::ClassOf<uint8_t>(), static_cast<int32_t>(bytes.size())));
    std::copy(bytes.begin(), bytes.end(), array->Data());
    return array;
}

ManagedString* GameUtil::BytesToText(ManagedArrayOf<uint8_t>* bytes)
{
    mr::CheckNull(bytes);
    // The length is passed along because the array carries no terminator.
    return mr::StringFromUtf8(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->length));
}

// --- Registration ---

QuarnEngine::Vector2 GameUtil::ScreenToWorld2D(float x, float y, float z)
{
    QuarnEngine::Camera* camera = QuarnEngine::Camera::get_main();
    // The camera is tested through the engine's own truth conversion rather than by comparing the
    // pointer, and a failed test raises a null reference.
    if (!QuarnEngine::Object::op_Implicit(camera).IsTrue())
        mr::RaiseNullReference();
    // The z argument takes part in the camera's conversion, although the z of the result is
    // dropped.
    const QuarnEngine::Vector3 world = camera->ScreenToWorldPoint(QuarnEngine::Vector3(x, y, z));
    return QuarnEngine::Vector2(world.x, world.y);
}

// Scripts find the methods by these strings, so renaming a C++ member is harmless to them while
// changing a string breaks its callers.
QUARN_DEFINE_MANAGED_TYPE(GameUtil)
{
    using namespace gamecore;
    typedef GameUtil U;
    builder.Name("", "GameUtil").Attributes(kGameStaticClass);
    builder.Method("LoadText", &U::LoadText, kGamePublic).Method("LoadFont", &U::LoadFont, kGamePublic);
    builder.Method("LoadMaterial", &U::LoadMaterial, kGamePublic).Method("LoadSoundClip", &U::LoadSoundClip, kGamePublic);
    builder.Method("IsPointerOverUi", &U::IsPointerOverUi, kGamePublic).Method("Approximately", &U::Approximately, kGamePublic);
    builder.Method("ParseIntList", &U::ParseIntList, kGamePublic).Method("SplitText", &U::SplitText, kGamePublic);
    builder.Method("EncryptText", &U::EncryptText, kGamePublic).Method("DecryptText", &U::DecryptText, kGamePublic);
    builder.Method("ToXml", &U::ToXml, kGamePublic).Method("FromXml", &U::FromXml, kGamePublic);
    builder.Method("LoadXmlResource", &U::LoadXmlResource, kGamePublic).Method("SaveXmlFile", &U::SaveXmlFile, kGamePublic);
    builder.Method("TextToBytes", &U::TextToBytes, kGamePublic).Method("BytesToText", &U::BytesToText, kGamePublic);
    builder.Method("ScreenToWorld2D", &U::ScreenToWorld2D, kGamePublic);
}

void AddGameUtilClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GameUtil>();
}
