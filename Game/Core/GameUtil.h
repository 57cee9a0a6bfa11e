// GameUtil: the game's class-wide helpers. Typed loaders over the engine's
// resources (an error is logged for a missing text, font or sound clip, not
// for a material), the pointer-over-interface test, a float comparison,
// list splitting and parsing, UTF-8 conversions, the save file's text
// cipher and the XML forms of records. Main thread only.
//
// The cipher: AES-ECB with PKCS#7 padding under the game's key (the build
// setting QUARN_GAME_CIPHER_KEY), then Base64. A key that is not 16, 24 or
// 32 bytes refuses both directions (InvalidOperationException), so nothing
// is saved under it. DecryptText refuses text longer than 1 MiB
// (ArgumentException), text that is not canonical Base64 (FormatException),
// a wrong length or bad padding (CryptographicException) and a result that
// is not UTF-8 (FormatException). No message carries the key or the texts.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/ManagedAssets.h"
#include "ScriptingAPI/MathValues.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedText.h"

extern const char* const kGameTextPrefix;  // "Texts/"
extern const char* const kGameFontPrefix;  // "Fonts/"
// The folder GameUtil::SaveXmlFile writes into, relative to the working
// folder (the development exporter's output).
extern const char* const kGameXmlSaveFolder;  // "Exported/"
// The longest text DecryptText reads, in UTF-16 units.
inline constexpr int32_t kGameMaxCipherTextLength = 1 << 20;

struct GameUtil : ManagedObject
{
    static ManagedString* LoadText(ManagedString* name);
    static QuarnEngine::Font* LoadFont(ManagedString* name);
    static QuarnEngine::Material* LoadMaterial(ManagedString* name);
    static QuarnEngine::AudioClip* LoadSoundClip(ManagedString* name);

    // Whether the current UI event system's raycast of a pointer at the
    // screen point hits an element; false without an event system.
    static Bool IsPointerOverUi(float x, float y);
    // |a - b| < 1e-6.
    static Bool Approximately(float a, float b);
    // Splits at every occurrence of the separator, dropping empty parts.
    // ParseIntList parses each part as a decimal integer (FormatException or
    // OverflowException for a part that is not one).
    static System::Collections::Generic::List<int32_t>* ParseIntList(ManagedString* text, ManagedString* separator);
    static System::Collections::Generic::List<ManagedString*>* SplitText(ManagedString* text, ManagedString* separator);

    static ManagedString* EncryptText(ManagedString* text);
    static ManagedString* DecryptText(ManagedString* text);

    // The record's XML, by the field table registered for the type's class
    // (GameRecordXml.h); a type without one raises InvalidOperationException.
    static ManagedString* ToXml(ManagedObject* record, System::Type* recordType);
    static ManagedObject* FromXml(ManagedString* text, System::Type* recordType);

    // The record type's document (LevelData's level file, GameDocumentXml.h
    // lists the readers) in the text resource at the path: null when there
    // is no resource there; InvalidCastException when it is not a text
    // asset; the reader's InvalidOperationException for a document it
    // refuses, and for a type without a reader.
    static ManagedObject* LoadXmlResource(ManagedString* path, System::Type* recordType);
    // The record's document, by its class's writer, into the file of that
    // name in the export folder (kGameXmlSaveFolder, made when missing): the
    // text goes to a temporary file beside it, which then replaces the file.
    // A name that is empty or holds a path separator or ".." raises
    // ArgumentException; a failed write IOException, the old file kept.
    static void SaveXmlFile(ManagedObject* record, ManagedString* fileName);

    static ManagedArrayOf<uint8_t>* TextToBytes(ManagedString* text);
    // Ill-formed sequences become U+FFFD.
    static ManagedString* BytesToText(ManagedArrayOf<uint8_t>* bytes);

    // x and y of the main camera's screen-to-world conversion of the screen
    // point (pixels; z the distance from the camera); without a main camera
    // NullReferenceException.
    static QuarnEngine::Vector2 ScreenToWorld2D(float x, float y, float z);
};

QUARN_DECLARE_MANAGED_TYPE(GameUtil);

void AddGameUtilClasses(mr::AssemblyBuilder& assembly);
