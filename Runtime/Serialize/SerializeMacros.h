// Declarations a serializable class puts in its header. Light: only forward
// declarations of the transfer functions.
#pragma once

class BinaryWriteTransfer;
class BinaryReadTransfer;
class SwappedBinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuildTransfer;
class TypeTreeReadTransfer;

// In the body of an Object class: its transfer routine and the six entry
// points that run it (defined by QUARN_IMPLEMENT_OBJECT_SERIALIZE in the
// class's .cpp).
#define QUARN_DECLARE_OBJECT_SERIALIZE()                                      \
public:                                                                       \
    template<class TransferFunction>                                          \
    void Transfer(TransferFunction& transfer);                                \
    void Transfer_BinaryWrite(BinaryWriteTransfer& transfer) override;        \
    void Transfer_BinaryRead(BinaryReadTransfer& transfer) override;          \
    void Transfer_ReferenceRemap(ReferenceRemapTransfer& transfer) override;  \
    void Transfer_TypeTreeBuild(TypeTreeBuildTransfer& transfer) override;    \
    void Transfer_SwappedBinaryRead(SwappedBinaryReadTransfer& transfer) override; \
    void Transfer_TypeTreeRead(TypeTreeReadTransfer& transfer) override;      \
                                                                              \
private:

// In the body of a plain struct or class that is a field of others.
#define QUARN_DECLARE_SERIALIZE(TYPE)                                         \
public:                                                                       \
    static const char* GetTypeString() { return #TYPE; }                      \
    template<class TransferFunction>                                          \
    void Transfer(TransferFunction& transfer);
