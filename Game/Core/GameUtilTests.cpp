/*
 * Checks the save cipher, GameUtil's helpers and the XML form of records, from the free functions
 * up to the managed entry points. The Game_Cipher tests call the AES, Base64 and UTF-8 functions
 * directly and need no fixture. The other suites run on GameCoreTest, whose recorded engine loads
 * and error texts the loader test reads. Expected failures are caught by gametest::RaisedBy and
 * compared by class name, and in places by message. The record tests first load a small probe
 * assembly and register its field table, which ToXml and FromXml need for the probe's type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameCipher.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameRecordXml.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/Testing/GameCoreTestSupport.h"
#include "Kits/BaseLib/Reflection.h"

using System::Collections::Generic::List;

namespace
{
// Turns pairs of hex digits into raw bytes, so "00ff" becomes the two bytes 0 and 255. The loop
// needs a full pair, so an odd last digit is dropped.
std::string Hex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Made once with Debian's openssl tool: openssl enc -aes-{128,192,256}-ecb
// -K <key> over 0, 15, 16 and 17 bytes of 'a', then base64 -w0.
TEST(Game_Cipher, MatchesOpenSslForEveryKeyLengthAndBlockBoundary)
{
    struct Vector
    {
        const char* keyHex;
        size_t plainLength;
        const char* base64;
    };
    const char* const k16 = "00112233445566778899aabbccddeeff";
    const char* const k24 = "00112233445566778899aabbccddeeff0011223344556677";
    const char* const k32 = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    // Padding adds 1 to 16 bytes, so 0 and 15 bytes fill one block (24 Base64 characters) while 16
    // and 17 bytes take two (44 characters). In ECB equal blocks encipher alike: for one key the
    // 16 and 17 byte rows share their first block, and the 16 byte row ends with the block of the
    // 0 byte row, which is nothing but padding.
    const Vector vectors[] = {
        {k16, 0, "AGV+oUBlWkR4J0dwXUIvrQ=="},
        {k16, 15, "aNvyNKcViHvI01BzdWoRNQ=="},
        {k16, 16, "ZBS9ZwcpI+u9UmEFCPTe6wBlfqFAZVpEeCdHcF1CL60="},
        {k16, 17, "ZBS9ZwcpI+u9UmEFCPTe6/1z3F1sK5BRRZNwjPDxHdw="},
        {k24, 0, "ICUA4yc7TINjCQhItb4KWg=="},
        {k24, 15, "cDQlOQkQVZLV1VcW4jRn+A=="},
        {k24, 16, "UDkpvG2BEX81CIRK4KOqACAlAOMnO0yDYwkISLW+Clo="},
        {k24, 17, "UDkpvG2BEX81CIRK4KOqAA+AChG2LtOcuaRmrWwPpko="},
        {k32, 0, "JCrqN1r//hr+7kENgVT6Mg=="},
        {k32, 15, "da9LU+grcAdlbKhiB+VDXw=="},
        {k32, 16, "WQYa6s77AhLtDBAjl2j1FSQq6jda//4a/u5BDYFU+jI="},
        {k32, 17, "WQYa6s77AhLtDBAjl2j1FWoRNObC3yObQgXCCLkpUIQ="},
    };
    for (const Vector& v : vectors)
    {
        // Two hex digits make one byte, so a failure shows the key length as 16, 24 or 32.
        SCOPED_TRACE(std::string(v.keyHex).size() / 2);
        SCOPED_TRACE(v.plainLength);
        const std::string key = Hex(v.keyHex);
        const std::string plain(v.plainLength, 'a');
        std::vector<uint8_t> sealed;
        ASSERT_TRUE(GameAesEcbEncrypt(key, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), sealed));
        EXPECT_EQ(GameBase64Encode(sealed.data(), sealed.size()), v.base64);

        std::vector<uint8_t> decoded, opened;
        // Decoding starts from the expected text and not from sealed, so each direction is held to
        // the openssl output on its own.
        ASSERT_TRUE(GameBase64Decode(v.base64, std::strlen(v.base64), decoded));
        ASSERT_EQ(GameAesEcbDecrypt(key, decoded.data(), decoded.size(), opened), kGameDecryptOk);
        EXPECT_EQ(std::string(opened.begin(), opened.end()), plain);
    }
    // Keys of other lengths are refused both ways.
    std::vector<uint8_t> out;
    // Lengths just beside the accepted ones show that a key is neither cut nor filled up to fit.
    // The data is null with length 0, and decryption must still report the key as the fault.
    for (size_t length : {0u, 15u, 17u, 31u, 33u})
    {
        EXPECT_FALSE(GameAesEcbEncrypt(std::string(length, 'k'), nullptr, 0, out)) << length;
        EXPECT_EQ(GameAesEcbDecrypt(std::string(length, 'k'), nullptr, 0, out), kGameDecryptBadKey) << length;
    }
}

// Canonical means one spelling for one byte sequence. In "QQ==" the second Q is 010000, whose last
// four bits are spare and zero; R is 010001, so "QR==" would give the same byte and is refused.
// "QUJ=" fails in the same way on its two spare bits. Line breaks, spaces, the URL alphabet's -
// and _, and padding that is missing or misplaced are refused too.
TEST(Game_Cipher, Base64IsReadOnlyInItsCanonicalForm)
{
    const struct
    {
        const char* text;
        bool valid;
        size_t bytes;
    } cases[] = {
        {"", true, 0},         {"QQ==", true, 1},     {"QUI=", true, 2},     {"QUJD", true, 3},
        {"QQ=", false, 0},     {"QQ", false, 0},      {"QR==", false, 0},    {"QUJ=", false, 0},
        {"Q===", false, 0},    {"QQ==QUJD", false, 0}, {"QU=D", false, 0},   {"QUJD\n", false, 0},
        {"QU JD", false, 0},   {"QUJ-", false, 0},    {"QUJ_", false, 0},    {"====", false, 0},
    };
    for (const auto& c : cases)
    {
        // The three bytes put in beforehand show that the decoder replaces the vector's content on
        // success and leaves it empty on refusal.
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_EQ(GameBase64Decode(c.text, std::strlen(c.text), out), c.valid) << c.text;
        EXPECT_EQ(out.size(), c.bytes) << c.text;
    }
}

// The refused rows cover a byte that UTF-8 does not use, sequences cut short, an overlong form (C0
// AF for a slash), a surrogate (ED A0 80), a value above U+10FFFF (F4 90 80 80) and a continuation
// byte without a lead. Lengths come from strlen, so a row cannot hold a zero byte.
TEST(Game_Cipher, Utf8CheckRefusesIllFormedSequences)
{
    const struct
    {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"plain", true},          {"h\xc3\xa9ro", true},       {"\xf0\x9f\x98\x80", true}, {"\xff", false},
        {"\xc3", false},          {"\xc0\xaf", false},          {"\xed\xa0\x80", false},    {"\xf4\x90\x80\x80", false},
        {"\xe2\x82", false},      {"\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameIsValidUtf8(reinterpret_cast<const uint8_t*>(c.bytes), std::strlen(c.bytes)), c.valid) << c.bytes;
}

// Adds no members; it gives these tests a suite name of their own over the shared fixture.
class Game_GameUtil : public gametest::GameCoreTest
{
};

TEST_F(Game_GameUtil, EncryptTextUsesTheGameKeyAndDecryptTextReadsItBack)
{
    ASSERT_EQ(GameCipherKey(), "QuarnGame-save-file-cipher-2026!") << "the vectors below are made with the default key";
    // Made with: openssl enc -aes-256-ecb -K <the key's bytes in hex> | base64 -w0.
    const std::string empty = gametest::Utf8(GameUtil::EncryptText(gametest::Text("")));
    // Empty text does not encipher to empty text: padding makes it one 16 byte block, which Base64
    // spells in 24 characters.
    EXPECT_EQ(empty, "cnbwpjG4r5pbavagoU5bIA==");
    EXPECT_EQ(empty.size(), 24u);
    EXPECT_EQ(gametest::Utf8(GameUtil::DecryptText(gametest::Text(empty.c_str()))), "");
    // The accented letter is one UTF-16 unit but two UTF-8 bytes, so these 25 characters are
    // enciphered as 26 bytes, padded to 32 and written as 44 characters.
    const char* json = "{\"level\":3,\"name\":\"h\xc3\xa9ro\"}";
    EXPECT_EQ(gametest::Utf8(GameUtil::EncryptText(gametest::Text(json))), "ULvFlaO9GxNM6oDROqC8T+sAkcd7CyAa9DBxKWAbP0I=");
    EXPECT_EQ(gametest::Utf8(GameUtil::DecryptText(gametest::Text("ULvFlaO9GxNM6oDROqC8T+sAkcd7CyAa9DBxKWAbP0I="))), json);
    // A zero character survives the round trip.
    ManagedString* withZero = GameUtil::DecryptText(gametest::Text("RxxZVDiWXqa5OJZLub1KQQ=="));
    // The managed string carries its length, so the text goes on past the zero at index 3 to its
    // last character at index 6. Code that treated it as a C string would stop at three.
    ASSERT_EQ(withZero->Length(), 7);
    EXPECT_EQ(withZero->Chars()[3], u'\0');
    EXPECT_EQ(withZero->Chars()[6], u'f');
}

// The rows cover the length limit, Base64, whole blocks, padding and UTF-8. "QUJD" is valid Base64
// for three bytes, which is no whole block, and empty text decodes to no block at all, although
// even an empty plain text has one.
TEST_F(Game_GameUtil, DecryptTextRefusesWhatIsNotAnEncipheredText)
{
    // Four characters over the limit keep the length a multiple of four, and A is a Base64 letter,
    // so the text is well formed and its length is what raises ArgumentException.
    std::string huge((size_t(1) << 20) + 4, 'A');
    const struct
    {
        const char* what;
        std::string text;
        const char* exception;
    } cases[] = {
        {"not Base64", "cnbwpjG4r5pbavagoU5bIA=!", "FormatException"},
        {"not canonical", "cnbwpjG4r5pbavagoU5bIB==", "FormatException"},
        {"broken by a line", "cnbwpjG4r5pb\navagoU5bIA==", "FormatException"},
        {"no whole block", "QUJD", "Exception"},
        {"empty", "", "Exception"},
        {"bad padding", "R0TDYcYNHBQE+pQqYRF+4g==", "Exception"},
        {"not UTF-8", "SN4WJb/yEbne7ILAbPBT8Q==", "FormatException"},
        {"over 1 MiB", huge, "ArgumentException"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ManagedObject* raised = gametest::RaisedBy([&] { GameUtil::DecryptText(mr::StringFromUtf8(c.text.c_str(), c.text.size())); });
        EXPECT_EQ(gametest::ClassNameOf(raised), c.exception);
        // The messages name the fault, never the text or the key.
        EXPECT_EQ(gametest::MessageOf(raised).find("Quarn"), std::string::npos);
    }
    // A wrong length and bad padding raise the same class in the table above, so the message is
    // what shows that the padding was the fault here.
    EXPECT_NE(gametest::MessageOf(gametest::RaisedBy([] { GameUtil::DecryptText(gametest::Text("R0TDYcYNHBQE+pQqYRF+4g==")); }))
                  .find("Padding is invalid"),
              std::string::npos);
    EXPECT_EQ(gametest::ClassNameOf(gametest::RaisedBy([] { GameUtil::DecryptText(nullptr); })), "NullReferenceException");
}

TEST_F(Game_GameUtil, ComparesFloatsWithinAMillionth)
{
    // The tolerance is absolute. Floats just above 1 are about 1.2e-7 apart, so 1.0000005f is
    // stored four steps up, a difference of about 4.8e-7 and within 1e-6, while 1.000002f lies
    // about 2.0e-6 away. The last row shows that values near zero get no finer tolerance.
    const struct
    {
        float a, b;
        bool close;
    } cases[] = {{1.0f, 1.0000005f, true}, {1.0f, 1.000002f, false}, {0.0f, -0.0f, true}, {-3.0f, -3.0000005f, true}, {0.0f, 1e-5f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(GameUtil::Approximately(c.a, c.b).IsTrue(), c.close) << c.a << " " << c.b;
}

TEST_F(Game_GameUtil, SplitsAndParsesListsDroppingEmptyParts)
{
    // The doubled comma and the one at the end each leave an empty part, which is dropped before
    // parsing; otherwise it would be a FormatException.
    List<int32_t>* numbers = GameUtil::ParseIntList(gametest::Text("3,,5,"), gametest::Text(","));
    ASSERT_EQ(numbers->get_Count(), 2);
    EXPECT_EQ(numbers->get_Item(0), 3);
    EXPECT_EQ(numbers->get_Item(1), 5);
    // The separator may be longer than one character, and a part may have a sign or spaces around
    // it: "-2", "+7" and " 12 " read as -2, 7 and 12.
    numbers = GameUtil::ParseIntList(gametest::Text("-2::+7:: 12 "), gametest::Text("::"));
    ASSERT_EQ(numbers->get_Count(), 3);
    EXPECT_EQ(numbers->get_Item(0), -2);
    EXPECT_EQ(numbers->get_Item(2), 12);
    // Empty text gives an empty list, not null, so a caller can loop over the result without a
    // check.
    EXPECT_EQ(GameUtil::ParseIntList(gametest::Text(""), gametest::Text(","))->get_Count(), 0);

    List<ManagedString*>* parts = GameUtil::SplitText(gametest::Text("a;;b;c d;"), gametest::Text(";"));
    ASSERT_EQ(parts->get_Count(), 3);
    EXPECT_EQ(gametest::Utf8(parts->get_Item(2)), "c d");

    EXPECT_EQ(gametest::ClassNameOf(gametest::RaisedBy([] { GameUtil::ParseIntList(gametest::Text("1,x,3"), gametest::Text(",")); })),
              "FormatException");
    EXPECT_EQ(gametest::ClassNameOf(gametest::RaisedBy([] { GameUtil::ParseIntList(gametest::Text("1,-,3"), gametest::Text(",")); })),
              "FormatException");
    // 2147483648 is one more than the largest int32_t. It is a well-formed number, hence
    // OverflowException and not FormatException.
    EXPECT_EQ(gametest::ClassNameOf(gametest::RaisedBy([] { GameUtil::ParseIntList(gametest::Text("2147483648"), gametest::Text(",")); })),
              "OverflowException");
}

TEST_F(Game_GameUtil, TextAndBytesConvertAsUtf8)
{
    // Two characters make three bytes, because the accented letter takes two (C3 A9).
    ManagedArrayOf<uint8_t>* bytes = GameUtil::TextToBytes(gametest::Text("h\xc3\xa9"));
    ASSERT_EQ(bytes->length, 3);
    EXPECT_EQ(bytes->Data()[1], 0xc3);
    EXPECT_EQ(gametest::Utf8(GameUtil::BytesToText(bytes)), "h\xc3\xa9");
}

TEST_F(Game_GameUtil, LoadersLogWhatIsMissingExceptMaterials)
{
    EXPECT_EQ(GameUtil::LoadText(gametest::Text("Intro")), nullptr);
    EXPECT_EQ(GameUtil::LoadFont(gametest::Text("Title")), nullptr);
    EXPECT_EQ(GameUtil::LoadSoundClip(gametest::Text("Click")), nullptr);
    EXPECT_EQ(GameUtil::LoadMaterial(gametest::Text("Glow")), nullptr);
    EXPECT_EQ(GameFlow::LoadAudioClip(gametest::Text("Theme")), nullptr);
    // The counts are kept by full resource path, so they check the folder each loader puts before
    // the name. The value 1 also shows that a miss is not tried again.
    EXPECT_EQ(gametest::Engine().loads["Texts/Intro"], 1);
    EXPECT_EQ(gametest::Engine().loads["Fonts/Title"], 1);
    EXPECT_EQ(gametest::Engine().loads["Audio/Click"], 1);
    EXPECT_EQ(gametest::Engine().loads["Materials/Glow"], 1);
    EXPECT_EQ(gametest::Engine().loads["Audio/Theme"], 1);
    // Five loads fail but four errors are logged, as the missing material stays silent. The whole
    // vector is compared, so order and wording count, and GameFlow's loader words its error
    // differently from GameUtil's.
    EXPECT_EQ(gametest::Engine().errors,
              (std::vector<std::string>{"GameUtil: no text asset named Intro", "GameUtil: no font named Title",
                                        "GameUtil: no sound clip named Click", "Theme is not an audio clip of the game's resources"}));
}

TEST_F(Game_GameUtil, NoEventSystemMeansThePointerIsNotOverTheInterface)
{
    EXPECT_FALSE(GameUtil::IsPointerOverUi(10.0f, 10.0f).IsTrue());
}

// --- Record XML ---

struct XmlProbeRecord : ManagedObject
{
    // The fields begin at offset 16, after the object header. After done at 24 comes padding up to
    // the 8 byte boundary at 32, where the first pointer lies. The field table below repeats these
    // offsets as plain numbers.
    int32_t level;
    float seconds;
    Bool done;
    ManagedString* name;
    List<int32_t>* ids;
};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(XmlProbeRecord);
QUARN_DEFINE_MANAGED_TYPE(XmlProbeRecord)
{
    builder.Name("GameCoreTests", "XmlProbeRecord").Attributes(kTypeAttrPublic);
    builder.Field("level", &XmlProbeRecord::level).Field("seconds", &XmlProbeRecord::seconds).Field("done", &XmlProbeRecord::done);
    builder.Field("name", &XmlProbeRecord::name).Field("ids", &XmlProbeRecord::ids);
}

namespace
{
// The order of the rows is the order of the elements in the written XML. A changed or moved member
// of XmlProbeRecord needs a new offset here, which SetUp checks.
const GameXmlField kXmlProbeFields[] = {
    {"level", kGameXmlInt, 16},
    {"seconds", kGameXmlFloat, 20},
    {"done", kGameXmlBool, 24},
    {"name", kGameXmlString, 32},
    {"ids", kGameXmlIntList, 40},
};
// "Probe" is the root element's name and need not match the class name. The last number must equal
// the number of rows in kXmlProbeFields.
const GameXmlRecord kXmlProbeRecord = {"Probe", &mr::ManagedTypeInfo<XmlProbeRecord>::klass, kXmlProbeFields, 5};

void RegisterXmlProbe(mr::AssemblyBuilder& assembly) { assembly.Add<XmlProbeRecord>(); }

class Game_RecordXml : public gametest::GameCoreTest
{
protected:
    void SetUp() override
    {
        gametest::GameCoreTest::SetUp();
        // SetUp runs before each test of the suite, but the assembly is to be registered once in
        // the process, so the work hangs on a static's initializer and its outcome is kept for
        // later tests.
        static const bool loaded = [] {
            mr::RegisterAssembly("GameCoreXmlProbes.dll", &RegisterXmlProbe);
            return mr::ImageLoad("GameCoreXmlProbes") != nullptr;
        }();
        ASSERT_TRUE(loaded);
        // The table holds offsets as numbers, so a different layout would make the XML code read
        // and write the wrong memory. These checks stop the test before the table is registered.
        ASSERT_EQ(mr::detail::MemberOffset(&XmlProbeRecord::level), 16u);
        ASSERT_EQ(mr::detail::MemberOffset(&XmlProbeRecord::seconds), 20u);
        ASSERT_EQ(mr::detail::MemberOffset(&XmlProbeRecord::done), 24u);
        ASSERT_EQ(mr::detail::MemberOffset(&XmlProbeRecord::name), 32u);
        ASSERT_EQ(mr::detail::MemberOffset(&XmlProbeRecord::ids), 40u);
        RegisterGameXmlRecord(&kXmlProbeRecord);
    }
    System::Type* ProbeType() { return baselib::TypeOf(mr::ClassOf<XmlProbeRecord>()); }
};

TEST_F(Game_RecordXml, RecordsRoundTripThroughTheirFieldTables)
{
    XmlProbeRecord* record = mr::New<XmlProbeRecord>();
    record->level = -12;
    // 0.1f has no exact binary form. It must be written as the short "0.1" and still read back to
    // the very same float, as the exact comparison below demands.
    record->seconds = 0.1f;
    record->done = Bool::From(true);
    record->name = gametest::Text("a<b & \"c\" h\xc3\xa9");
    record->ids = mr::New<List<int32_t>>();
    record->ids->Add(4);
    record->ids->Add(9);
    const std::string xml = gametest::Utf8(GameUtil::ToXml(record, ProbeType()));
    // The full text is compared: two-space indents, no line break at the end, < and & escaped, and
    // quotes left alone because they stand in element text and not in an attribute.
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Probe>\n  <level>-12</level>\n  <seconds>0.1</seconds>\n"
                   "  <done>true</done>\n  <name>a&lt;b &amp; \"c\" h\xc3\xa9</name>\n  <ids>\n    <int>4</int>\n    <int>9</int>\n"
                   "  </ids>\n</Probe>");
    auto* back = static_cast<XmlProbeRecord*>(GameUtil::FromXml(gametest::Text(xml.c_str()), ProbeType()));
    EXPECT_EQ(back->level, -12);
    EXPECT_EQ(back->seconds, 0.1f);
    EXPECT_TRUE(back->done.IsTrue());
    EXPECT_EQ(gametest::Utf8(back->name), "a<b & \"c\" h\xc3\xa9");
    ASSERT_NE(back->ids, nullptr);
    EXPECT_EQ(back->ids->get_Count(), 2);

    // Unknown elements, attributes, comments and character references are
    // read past; missing fields keep their defaults; null ones are left out.
    back = static_cast<XmlProbeRecord*>(GameUtil::FromXml(
        gametest::Text("<!-- saved --><Probe version='2'><extra><x/></extra><name>&#x41;&#66;</name></Probe>"), ProbeType()));
    // The document names no level and no ids, so these show the defaults: zero for the number and
    // null, not an empty list, for the reference.
    EXPECT_EQ(back->level, 0);
    EXPECT_EQ(gametest::Utf8(back->name), "AB");
    EXPECT_EQ(back->ids, nullptr);
    XmlProbeRecord* blank = mr::New<XmlProbeRecord>();
    EXPECT_EQ(gametest::Utf8(GameUtil::ToXml(blank, ProbeType())).find("<name>"), std::string::npos);
}

TEST_F(Game_RecordXml, TextThatIsNotTheRecordsXmlIsAnError)
{
    // Broken markup and bad values end in the same exception class. 99999999999 has the form of an
    // integer but does not fit 32 bits, and &#0; names a character that XML does not allow.
    const char* const documents[] = {
        "",
        "<Probe>",
        "<Probe><level>1</Probe>",
        "<Other/>",
        "<Probe><level>one</level></Probe>",
        "<Probe><level>99999999999</level></Probe>",
        "<Probe><done>yes</done></Probe>",
        "<Probe><seconds>1.5x</seconds></Probe>",
        "<Probe><name>&bogus;</name></Probe>",
        "<Probe><name>&#0;</name></Probe>",
        "<Probe/><Probe/>",
        "<Probe a=1/>",
    };
    for (const char* document : documents)
    {
        ManagedObject* raised = gametest::RaisedBy([&] { GameUtil::FromXml(gametest::Text(document), ProbeType()); });
        EXPECT_EQ(gametest::ClassNameOf(raised), "InvalidOperationException") << document;
    }
    // The hundred elements are also never closed, yet the error must be the nesting: the parser
    // has to stop at its depth limit before it reaches the end of the text.
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "<a>";
    GameXmlElement root;
    std::string error;
    EXPECT_FALSE(GameXmlParse(deep.data(), deep.size(), root, error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos);
    // A type without a field table.
    EXPECT_EQ(gametest::ClassNameOf(gametest::RaisedBy(
                  [] { GameUtil::ToXml(mr::New<GameEvent>(), baselib::TypeOf(mr::ClassOf<GameEvent>())); })),
              "InvalidOperationException");
}
}  // namespace
