#include "Runtime/Serialize/StreamedResource.h"

#include "Runtime/Serialize/TransferFunctions.h"

template<class TransferFunction>
void StreamedResource::Transfer(TransferFunction& transfer)
{
    // The string aligns after its characters, so the two 64-bit values
    // always start at a multiple of 4.
    transfer.Transfer(m_Source, "m_Source");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(StreamedResource)

template<class TransferFunction>
void StreamingInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(offset, "offset");
    transfer.Transfer(size, "size");
    transfer.Transfer(path, "path");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(StreamingInfo)
