/*
 * Keeps the running OR of the meta flags of nested fields, so that a reference is reported with
 * those of its enclosing fields too.
 */
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

ReferenceRemapTransfer::ReferenceRemapTransfer(GenerateIDFunctor* functor, TransferOptions options, bool writeBack)
    : TransferBase(options), m_Functor(functor), m_MetaFlagStack(kMemSerialization), m_CurrentMetaFlags(0),
      m_WriteBack(writeBack)
{
    m_MetaFlagStack.reserve(4);
    m_MetaFlagStack.push_back(0);
}

void ReferenceRemapTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    // Pushing 0x40, then 0x1 makes 0x41 current; one pop returns to 0x40.
    m_CurrentMetaFlags |= flags;
    m_MetaFlagStack.push_back(m_CurrentMetaFlags);
}

void ReferenceRemapTransfer::PopMetaFlag()
{
    // The bottom entry (0) stays: an unmatched pop must not empty the stack.
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}
