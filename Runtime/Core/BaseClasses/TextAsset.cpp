/*
 * Holds a byte string and a path name, and moves both through one templated transfer. SetText
 * hands its input to the virtual SetScriptText, so an override of either one changes what the
 * public setter does.
 */
#include "Runtime/Core/BaseClasses/TextAsset.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

TextAsset::TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Script(label), m_PathName(label) {}

TextAsset::~TextAsset() = default;

bool TextAsset::SetScriptText(const char* text, size_t length)
{
    // Without this, a null text with length 5 would make assign read five bytes from the one-byte
    // empty literal.
    if (text == nullptr)
        length = 0;
    m_Script.assign(text != nullptr ? text : "", length);
    return true;
}

bool TextAsset::SetText(const char* text, size_t length)
{
    return SetScriptText(text, length);
}

const char* TextAsset::GetScriptClassName() const
{
    // One empty text for every plain text asset.
    static const char kNoClassName[] = "";
    return kNoClassName;
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kScriptMetaFlags);
    transfer.Transfer(m_PathName, "m_PathName", kPathNameMetaFlags);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

void TextAsset::RegisterClass()
{
    RegisterObjectClass<TextAsset>(false);
}
