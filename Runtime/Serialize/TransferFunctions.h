// The six transfer functions, and how a class serializes itself.
//
// Every persistent class describes its serialized fields exactly once, in one
// template routine that is compiled once per transfer function:
//
//   // Mesh.h
//   class Mesh : public NamedObject
//   {
//       QUARN_DECLARE_OBJECT_CLASS(Mesh, NamedObject, CLASS_Mesh)
//       QUARN_DECLARE_OBJECT_SERIALIZE()
//       ...
//   };
//
//   // Mesh.cpp
//   #include "Runtime/Serialize/TransferFunctions.h"
//
//   template<class TransferFunction>
//   void Mesh::Transfer(TransferFunction& transfer)
//   {
//       Super::Transfer(transfer);           // the base class's fields come first
//       transfer.SetVersion(2);              // this class's version (default 1)
//       transfer.Transfer(m_Vertices, "m_Vertices");            // dynamic_array<Vector3f>
//       transfer.Transfer(m_IsReadable, "m_IsReadable");        // bool
//       transfer.Align();                    // pad to 4 after the bools
//       transfer.Transfer(m_Material, "m_Material", kStrongPPtrMask);  // PPtr<Material>
//       if (transfer.IsReading())
//           RebuildCaches();
//   }
//   QUARN_IMPLEMENT_OBJECT_SERIALIZE(Mesh)
//
// Rules the stream format depends on:
// - Field names and type names are part of the file format; never rename a
//   field without registering its old name.
// - Primitives are stored at their width without padding. Padding exists only
//   where the routine calls Align (strings align themselves); call it after a
//   run of fields whose sizes are not multiples of 4.
// - Give a field the same meta flags in every transfer function; reference
//   fields that must be followed when dependencies are collected carry
//   kStrongPPtrMask.
// - A routine must make the same field calls whatever the transfer function;
//   branch on IsReading()/IsWriting() only for work around the fields.
// - Structs used as fields declare GetTypeString() and a Transfer routine
//   (QUARN_DECLARE_SERIALIZE) and instantiate it with
//   QUARN_INSTANTIATE_TEMPLATE_TRANSFER when the routine lives in a .cpp.
//
// The transfer functions:
//   BinaryWriteTransfer        writes to a CachedStreamWriter
//   BinaryReadTransfer         reads a stream of the current layout
//   SwappedBinaryReadTransfer  the same, big-endian
//   TypeTreeBuildTransfer      describes the class in a TypeTree
//   TypeTreeReadTransfer       reads data of an older layout, guided by its TypeTree
//   ReferenceRemapTransfer     passes every PPtr through a GenerateIDFunctor
#pragma once

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

#define QUARN_INSTANTIATE_TEMPLATE_TRANSFER(TYPE)                                      \
    template void TYPE::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);           \
    template void TYPE::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);             \
    template void TYPE::Transfer<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&); \
    template void TYPE::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);     \
    template void TYPE::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);       \
    template void TYPE::Transfer<TypeTreeReadTransfer>(TypeTreeReadTransfer&);

// The six entry points of an Object class. The binary and remap ones run the
// routine on the stream; the type-tree ones wrap it in the root node "Base",
// typed by the class name.
#define QUARN_IMPLEMENT_OBJECT_SERIALIZE(TYPE)                                            \
    void TYPE::Transfer_BinaryWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); } \
    void TYPE::Transfer_BinaryRead(BinaryReadTransfer& transfer) { Transfer(transfer); }   \
    void TYPE::Transfer_SwappedBinaryRead(SwappedBinaryReadTransfer& transfer) { Transfer(transfer); } \
    void TYPE::Transfer_ReferenceRemap(ReferenceRemapTransfer& transfer) { Transfer(transfer); } \
    void TYPE::Transfer_TypeTreeBuild(TypeTreeBuildTransfer& transfer)                     \
    {                                                                                      \
        transfer.BeginTransfer(CommonString::gLiteral_Base, TYPE::GetClassStringStatic(), this, kNoTransferFlags); \
        Transfer(transfer);                                                                \
        transfer.EndTransfer();                                                            \
    }                                                                                      \
    void TYPE::Transfer_TypeTreeRead(TypeTreeReadTransfer& transfer)                       \
    {                                                                                      \
        ConversionFunction* converter = nullptr;                                           \
        const int32_t found = transfer.BeginTransfer(CommonString::gLiteral_Base, TYPE::GetClassStringStatic(), \
                                                     &converter, kTypeTreeAcceptAnyType);  \
        if (found > 0)                                                                     \
            Transfer(transfer);                                                            \
        else if (found < 0 && converter != nullptr)                                        \
            converter(this, transfer);                                                     \
        if (found != 0)                                                                    \
            transfer.EndTransfer();                                                        \
    }                                                                                      \
    QUARN_INSTANTIATE_TEMPLATE_TRANSFER(TYPE)
