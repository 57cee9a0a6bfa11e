// TextAsset (class 49): text or raw bytes shipped with the game, read by
// scripts through their text and bytes accessors. Its content is a byte
// string that may hold zero bytes; m_PathName names where it came from.
//
// It is also the base of the script asset (MonoScript) and of Shader, which
// reuse its storage and its text setter; that is why it lives with the
// object core rather than with the scripting bridge: the graphics layers
// that hold Shader sit below the bridge.
//
// Plain data: used on the thread that owns the object (the main thread, or
// the loading thread while it reads the asset).
#pragma once

#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Serialize/SerializeMacros.h"

class TextAsset : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(TextAsset, NamedObject, CLASS_TextAsset)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    // Type-tree meta flags of the two stored fields.
    enum : uint32_t
    {
        kScriptMetaFlags = 0x4000001,
        kPathNameMetaFlags = 0x1,
    };

    TextAsset(MemoryLabel label, ObjectCreationMode mode);
    ~TextAsset() override;

    // Nothing to do once loaded.
    void AwakeFromLoad(AwakeFromLoadMode mode) override {}

    // Added after NamedObject's operations, in this order.
    // Stores the text (bytes, zeros included) as the content; true.
    virtual bool SetScriptText(const char* text, size_t length);
    // The public setter: SetScriptText. Subclasses with a text format of
    // their own (Shader) parse it here.
    virtual bool SetText(const char* text, size_t length);
    // The class a script asset defines; "" for a plain text asset.
    virtual const char* GetScriptClassName() const;

    const SmallString& GetScript() const { return m_Script; }
    const char* GetScriptBytes() const { return m_Script.data(); }
    size_t GetScriptSize() const { return m_Script.size(); }
    const SmallString& GetPathName() const { return m_PathName; }
    void SetPathName(const char* pathName) { m_PathName.assign(pathName != nullptr ? pathName : ""); }

    static void RegisterClass();

protected:
    SmallString m_Script;
    SmallString m_PathName;
};
