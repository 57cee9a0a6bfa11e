// ReferenceRemapTransfer: walks an object's references and ignores every
// other field. Each PPtr goes through a GenerateIDFunctor together with the
// meta flags in force (the field's own flags ORed with those of every
// enclosing field); with write-back the functor's answer replaces the
// reference. Used by dependency collection, cloning and the collection of
// unused assets.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/TransferBase.h"

class GenerateIDFunctor
{
public:
    // The instance ID to store for a reference (when the transfer writes
    // back).
    virtual InstanceID GenerateInstanceID(InstanceID oldInstanceID, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

class ReferenceRemapTransfer final : public TransferBase
{
public:
    ReferenceRemapTransfer(GenerateIDFunctor* functor, TransferOptions options = kNoTransferOptions,
                           bool writeBack = false);

    static constexpr bool IsRemapPPtrTransfer() { return true; }
    bool IsReadingPPtr() const { return m_WriteBack; }

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::kMightContainPPtr)
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }

    template<class T>
    void TransferBasicData(T& data) {}
    void Align() {}
    template<class StringType>
    void TransferString(StringType& data) {}

    template<class Container>
    void TransferSTLStyleArray(Container& data)
    {
        typedef typename Container::value_type Element;
        if constexpr (SerializeTraits<Element>::kMightContainPPtr)
        {
            for (Element& element : data)
                Transfer(element, "data");
        }
    }

    void TransferPPtr(InstanceID& id)
    {
        if (m_Functor == nullptr)
            return;
        const InstanceID result = m_Functor->GenerateInstanceID(id, m_CurrentMetaFlags);
        if (m_WriteBack)
            id = result;
    }

    void TransferTypeless(int32_t* byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags) {}
    void TransferTypelessData(int32_t byteCount, const void* buffer) {}

    // Pushes (flags OR current) and makes it current.
    void PushMetaFlag(TransferMetaFlags flags);
    // Drops the top; the one below becomes current.
    void PopMetaFlag();
    TransferMetaFlags GetMetaFlags() const { return m_CurrentMetaFlags; }

private:
    GenerateIDFunctor* m_Functor;
    dynamic_array<TransferMetaFlags> m_MetaFlagStack;
    TransferMetaFlags m_CurrentMetaFlags;
    bool m_WriteBack;
};
