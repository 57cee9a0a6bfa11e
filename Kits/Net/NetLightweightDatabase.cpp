/*
 * Turns tables and the three database requests into bit streams and back, and hands finished
 * requests to the attached peer. A table goes out columns first, because a cell carries no type of
 * its own and the reader needs the column types to decode the rows. Each writer has a reader that
 * takes the same fields in the same order with the same string limits, so a change to one side
 * needs the matching change on the other. The sending methods check their arguments, build the
 * message through the matching Write method and report whether the peer accepted it.
 */
#include "Kits/Net/NetLightweightDatabase.h"

#include <algorithm>
#include <cstring>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetPeer.h"
#include "Kits/Net/NetStringCompressor.h"

namespace DataStructures
{
// Growing every row along with the column list keeps cells[i] the value for column i. Names are
// not checked for duplicates: a second column of the same name gets its own index.
unsigned Table::AddColumn(const std::string& name, ColumnType type)
{
    m_Columns.push_back({name, type});
    for (Row& row : m_Rows)
        row.cells.emplace_back();
    return static_cast<unsigned>(m_Columns.size() - 1);
}

// The pointer leads into m_Rows, so it holds only until the next AddRow, which may move the rows,
// or until Clear. Row IDs may repeat, as nothing here compares them.
Table::Row* Table::AddRow(uint32_t rowId)
{
    m_Rows.push_back(Row{rowId, std::vector<Cell>(m_Columns.size())});
    return &m_Rows.back();
}

// Scans from the front with an exact, case-sensitive comparison, so the first of several equal
// names wins.
int Table::ColumnIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].columnName == name)
            return static_cast<int>(i);
    return -1;
}
}  // namespace DataStructures

namespace RakNet
{
namespace
{
using DataStructures::Table;

// Limits the column names inside tables, cell updates and filters. The name list of a query uses
// kMaximumQueryColumnName instead, and writer and reader must pass the same limit for the same
// field.
const size_t kMaximumColumnName = 64;
const size_t kMaximumTableName = 32;
const size_t kMaximumQueryColumnName = 256;
const size_t kMaximumPassword = 32;
// Applied only while reading: DeserializeTable refuses a table that announces more columns than
// this.
const uint16_t kMaximumColumns = 1024;

// Relies on the enumerators running from 0 to BINARY without gaps: 2 passes, 3 fails. A type added
// after BINARY needs this bound moved. Callers cast the byte to ColumnType only after this test.
bool ValidType(uint8_t type)
{
    return type <= Table::BINARY;
}

void WriteString(BitStream* out, const std::string& text, size_t maximum)
{
    StringCompressor::Instance()->EncodeString(text, maximum, out);
}

bool ReadString(BitStream* in, std::string* text, size_t maximum)
{
    return StringCompressor::Instance()->DecodeString(text, maximum, in);
}

// Takes a single bit, so the fields after it are in general not byte-aligned.
void WriteNoPassword(BitStream* out)
{
    out->Write(false);
}

// A password has no fixed size, so it has to be decoded to find where the next field starts. The
// caller learns through present that there was one, but does not get its text.
bool SkipPassword(BitStream* in, bool* present)
{
    if (!in->Read(*present))
        return false;
    if (!*present)
        return true;
    std::string password;
    // The result is kept rather than returned at once so that the text is overwritten after a
    // failed decode too.
    const bool read = ReadString(in, &password, kMaximumPassword);
    std::fill(password.begin(), password.end(), 0);
    return read;
}
}  // namespace

// The column's type, not the cell, decides which member is written: i for NUMERIC, c for the other
// two. An empty cell costs one bit, a filled numeric one 1 + 64 = 65.
void TableSerializer::SerializeCell(const Table::Cell& cell, Table::ColumnType type, BitStream* out)
{
    out->Write(cell.isEmpty);
    if (cell.isEmpty)
        return;
    switch (type)
    {
        case Table::NUMERIC:
            out->Write(cell.i);
            break;
        case Table::STRING:
            WriteString(out, cell.c, StringCompressor::kMaximumCharacters);
            break;
        case Table::BINARY:
            out->Write(static_cast<uint32_t>(cell.c.size()));
            out->Write(cell.c.data(), cell.c.size());
            break;
    }
}

// The type must be the one the cell was written with, since nothing in the stream reveals a
// mismatch. After a failure the cell is empty, because values are stored only once they have been
// read completely.
bool TableSerializer::DeserializeCell(BitStream* in, Table::ColumnType type, Table::Cell* cell)
{
    cell->Clear();
    bool empty = true;
    if (!in->Read(empty))
        return false;
    if (empty)
        return true;
    switch (type)
    {
        case Table::NUMERIC:
        {
            double value;
            if (!in->Read(value))
                return false;
            cell->Set(value);
            return true;
        }
        case Table::STRING:
        {
            std::string text;
            if (!ReadString(in, &text, StringCompressor::kMaximumCharacters))
                return false;
            cell->Set(text);
            return true;
        }
        case Table::BINARY:
        {
            uint32_t length = 0;
            // The length is checked before the buffer is allocated. With 100 unread bits, 100 / 8
            // allows at most 12 bytes, so a length of 13 is refused.
            if (!in->Read(length) || length > in->GetNumberOfUnreadBits() / 8 || length > kMaximumPacketBytes)
                return false;
            std::string bytes(length, '\0');
            // A length of 0 skips the read and still gives a filled cell, which differs from an
            // empty one.
            if (length > 0 && !in->Read(&bytes[0], length))
                return false;
            // Set by hand instead of through Set so that the bytes are moved, not copied; i is
            // already 0 from Clear.
            cell->isEmpty = false;
            cell->c = std::move(bytes);
            return true;
        }
    }
    // Reached only when type is none of the three enumerators.
    return false;
}

void TableSerializer::SerializeTable(const Table& table, BitStream* out)
{
    const std::vector<Table::ColumnDescriptor>& columns = table.GetColumns();
    out->Write(static_cast<uint16_t>(columns.size()));
    for (const Table::ColumnDescriptor& column : columns)
    {
        WriteString(out, column.columnName, kMaximumColumnName);
        out->Write(static_cast<uint8_t>(column.columnType));
    }
    out->Write(static_cast<uint32_t>(table.GetRows().size()));
    for (const Table::Row& row : table.GetRows())
    {
        out->Write(row.rowId);
        // Writes exactly one cell per column whatever the row holds, as the reader counts on it.
        // With three columns, a row of two cells gets an empty third one, and a fourth cell would
        // be left out.
        for (size_t i = 0; i < columns.size(); ++i)
            SerializeCell(i < row.cells.size() ? row.cells[i] : Table::Cell(), columns[i].columnType, out);
    }
}

// Reads one table from the current position and leaves later bits unread. Each failure after the
// columns have begun clears the table, so the caller never sees half of one.
bool TableSerializer::DeserializeTable(BitStream* in, Table* table)
{
    // Old columns must go first: AddColumn appends, so leftovers would shift the indexes of the
    // new ones.
    table->Clear();
    uint16_t columnCount = 0;
    // A column takes at least a 16-bit name count and its 8-bit type.
    if (!in->Read(columnCount) || columnCount > kMaximumColumns ||
        static_cast<uint64_t>(columnCount) * 24 > in->GetNumberOfUnreadBits())
        return false;
    for (uint16_t i = 0; i < columnCount; ++i)
    {
        std::string name;
        uint8_t type = 0;
        if (!ReadString(in, &name, kMaximumColumnName) || !in->Read(type) || !ValidType(type))
        {
            table->Clear();
            return false;
        }
        table->AddColumn(name, static_cast<Table::ColumnType>(type));
    }
    // With three columns a row needs at least 32 + 3 = 35 bits, so 70 unread bits allow two rows.
    // The product is formed in 64 bits because in 32 bits 0x08000000 rows of 32 bits would wrap to
    // 0 and pass.
    uint32_t rowCount = 0;
    // A row takes its 32-bit ID and at least one bit per cell.
    if (!in->Read(rowCount) || static_cast<uint64_t>(rowCount) * (32 + columnCount) > in->GetNumberOfUnreadBits())
    {
        table->Clear();
        return false;
    }
    // Reserving comes after the bound, so the count cannot ask for more rows than the stream could
    // hold.
    table->GetRows().reserve(rowCount);
    for (uint32_t r = 0; r < rowCount; ++r)
    {
        uint32_t rowId = 0;
        if (!in->Read(rowId))
        {
            table->Clear();
            return false;
        }
        // All columns exist by now, so the new row has columnCount cells and the index below stays
        // in range. The pointer is not used past the next AddRow.
        Table::Row* row = table->AddRow(rowId);
        for (uint16_t c = 0; c < columnCount; ++c)
        {
            if (!DeserializeCell(in, table->GetColumns()[c].columnType, &row->cells[c]))
            {
                table->Clear();
                return false;
            }
        }
    }
    return true;
}

// The type is sent with the value because an update has no column list from which the reader could
// take it.
void DatabaseCellUpdate::Serialize(BitStream* out) const
{
    WriteString(out, columnName, kMaximumColumnName);
    out->Write(static_cast<uint8_t>(columnType));
    TableSerializer::SerializeCell(cellValue, columnType, out);
}

bool DatabaseCellUpdate::Deserialize(BitStream* in)
{
    uint8_t type = 0;
    if (!ReadString(in, &columnName, kMaximumColumnName) || !in->Read(type) || !ValidType(type))
        return false;
    // Stored only after ValidType has passed, and before the cell, whose decoding depends on it.
    columnType = static_cast<Table::ColumnType>(type);
    return TableSerializer::DeserializeCell(in, columnType, &cellValue);
}

void DatabaseFilter::Serialize(BitStream* out) const
{
    WriteString(out, columnName, kMaximumColumnName);
    out->Write(static_cast<uint8_t>(columnType));
    out->Write(operation);
    TableSerializer::SerializeCell(cellValue, columnType, out);
}

// The operation is taken as a raw byte, with no value refused. On failure the fields read so far
// keep their new values.
bool DatabaseFilter::Deserialize(BitStream* in)
{
    uint8_t type = 0;
    if (!ReadString(in, &columnName, kMaximumColumnName) || !in->Read(type) || !ValidType(type) ||
        !in->Read(operation))
        return false;
    columnType = static_cast<Table::ColumnType>(type);
    return TableSerializer::DeserializeCell(in, columnType, &cellValue);
}

// Replaces the previous header and cuts a longer one: 20 bytes given, 16 kept. The length is not
// sent, so the reader has to be told the kept length. A length of 0 removes the header without
// touching bytes.
void LightweightDatabaseClient::SetRequestHeader(const unsigned char* bytes, size_t length)
{
    m_HeaderLength = std::min(length, sizeof(m_Header));
    if (m_HeaderLength > 0)
        std::memcpy(m_Header, bytes, m_HeaderLength);
}

void LightweightDatabaseClient::WriteQueryTable(BitStream* out, const char* tableName, const char* const* columnNames,
                                                uint8_t numColumnNames, const DatabaseFilter* filters,
                                                uint8_t numFilters, const uint32_t* rowIds, uint8_t numRowIDs) const
{
    out->Write(static_cast<uint8_t>(ID_DATABASE_QUERY_REQUEST));
    out->Write(m_Header, m_HeaderLength);
    WriteString(out, tableName != nullptr ? tableName : "", kMaximumTableName);
    WriteNoPassword(out);
    // A null array counts as empty whatever number came with it, so the count byte always matches
    // the entries that follow. Filters and row IDs are treated alike.
    const uint8_t columns = columnNames != nullptr ? numColumnNames : 0;
    out->Write(columns);
    for (uint8_t i = 0; i < columns; ++i)
        WriteString(out, columnNames[i] != nullptr ? columnNames[i] : "", kMaximumQueryColumnName);
    const uint8_t filterCount = filters != nullptr ? numFilters : 0;
    out->Write(filterCount);
    for (uint8_t i = 0; i < filterCount; ++i)
        filters[i].Serialize(out);
    const uint8_t rows = rowIds != nullptr ? numRowIDs : 0;
    out->Write(rows);
    for (uint8_t i = 0; i < rows; ++i)
        out->Write(rowIds[i]);
}

void LightweightDatabaseClient::WriteUpdateRow(BitStream* out, const char* tableName, RowUpdateMode updateMode,
                                               bool hasRowId, uint32_t rowId, const DatabaseCellUpdate* cellUpdates,
                                               uint8_t numCellUpdates) const
{
    out->Write(static_cast<uint8_t>(ID_DATABASE_UPDATE_ROW));
    out->Write(m_Header, m_HeaderLength);
    WriteString(out, tableName != nullptr ? tableName : "", kMaximumTableName);
    WriteNoPassword(out);
    out->Write(static_cast<uint8_t>(updateMode));
    out->Write(hasRowId);
    // Without a row ID the 32 bits are left out altogether, and the reader decides by the flag
    // just written.
    if (hasRowId)
        out->Write(rowId);
    const uint8_t cells = cellUpdates != nullptr ? numCellUpdates : 0;
    out->Write(cells);
    for (uint8_t i = 0; i < cells; ++i)
        cellUpdates[i].Serialize(out);
}

// Static because this request carries no header and so needs nothing from the client object.
void LightweightDatabaseClient::WriteRemoveRow(BitStream* out, const char* tableName, uint32_t rowId)
{
    out->Write(static_cast<uint8_t>(ID_DATABASE_REMOVE_ROW));
    WriteString(out, tableName != nullptr ? tableName : "", kMaximumTableName);
    WriteNoPassword(out);
    out->Write(rowId);
}

// Without a peer or a table name nothing is built. A result of 0 from Send is reported as false;
// the other two senders work the same way.
bool LightweightDatabaseClient::QueryTable(const char* tableName, const char* const* columnNames,
                                           uint8_t numColumnNames, const DatabaseFilter* filters, uint8_t numFilters,
                                           const uint32_t* rowIds, uint8_t numRowIDs, const SystemAddress& target,
                                           bool broadcast)
{
    RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr || tableName == nullptr || *tableName == 0)
        return false;
    BitStream out;
    WriteQueryTable(&out, tableName, columnNames, numColumnNames, filters, numFilters, rowIds, numRowIDs);
    return peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, broadcast) != 0;
}

bool LightweightDatabaseClient::UpdateRow(const char* tableName, RowUpdateMode updateMode, bool hasRowId,
                                          uint32_t rowId, const DatabaseCellUpdate* cellUpdates,
                                          uint8_t numCellUpdates, const SystemAddress& target, bool broadcast)
{
    RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr || tableName == nullptr || *tableName == 0)
        return false;
    BitStream out;
    WriteUpdateRow(&out, tableName, updateMode, hasRowId, rowId, cellUpdates, numCellUpdates);
    return peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, broadcast) != 0;
}

bool LightweightDatabaseClient::RemoveRow(const char* tableName, uint32_t rowId, const SystemAddress& target,
                                          bool broadcast)
{
    RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr || tableName == nullptr || *tableName == 0)
        return false;
    BitStream out;
    WriteRemoveRow(&out, tableName, rowId);
    return peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, broadcast) != 0;
}

// Reads the part common to the three requests, then branches on the identifier. The request is
// reset first, so one object can be reused; after false it may be partly filled.
bool LightweightDatabaseClient::ReadRequest(BitStream* in, size_t headerBytes, DatabaseRequest* request)
{
    *request = DatabaseRequest();
    if (!in->Read(request->id))
        return false;
    const uint8_t id = request->id;
    if (id != ID_DATABASE_QUERY_REQUEST && id != ID_DATABASE_UPDATE_ROW && id != ID_DATABASE_REMOVE_ROW)
        return false;
    // The stream does not tell how long the header is, so the caller supplies it. Row removals
    // have none, and skipping there would eat into the table name.
    if (id != ID_DATABASE_REMOVE_ROW && !in->IgnoreBytes(headerBytes))
        return false;
    if (!ReadString(in, &request->tableName, kMaximumTableName) || !SkipPassword(in, &request->hasPassword))
        return false;
    if (id == ID_DATABASE_REMOVE_ROW)
    {
        // A removal has no flag for its row ID, so the field is set here to let callers treat it
        // like an update with one.
        request->hasRowId = true;
        return in->Read(request->rowId);
    }
    if (id == ID_DATABASE_QUERY_REQUEST)
    {
        uint8_t count = 0;
        // A name takes at least its 16-bit count, so three names need 48 unread bits.
        if (!in->Read(count) || static_cast<BitSize_t>(count) * 16 > in->GetNumberOfUnreadBits())
            return false;
        for (uint8_t i = 0; i < count; ++i)
        {
            std::string name;
            if (!ReadString(in, &name, kMaximumQueryColumnName))
                return false;
            request->columnNames.push_back(std::move(name));
        }
        // The smallest filter has 16 bits of name count, 8 of type, 8 of operation and the empty
        // bit: 33 in all.
        if (!in->Read(count) || static_cast<BitSize_t>(count) * 33 > in->GetNumberOfUnreadBits())
            return false;
        request->filters.resize(count);
        for (DatabaseFilter& filter : request->filters)
            if (!filter.Deserialize(in))
                return false;
        if (!in->Read(count) || static_cast<BitSize_t>(count) * 32 > in->GetNumberOfUnreadBits())
            return false;
        request->rowIds.resize(count);
        for (uint32_t& rowId : request->rowIds)
            if (!in->Read(rowId))
                return false;
        return true;
    }
    uint8_t cells = 0;
    // The order of these conditions is the order of the fields in the stream, and the row ID is
    // read only if its flag was set. The smallest cell update takes 16 + 8 + 1 = 25 bits. The
    // update mode stays a plain byte, not compared with RowUpdateMode.
    if (!in->Read(request->updateMode) || !in->Read(request->hasRowId) ||
        (request->hasRowId && !in->Read(request->rowId)) || !in->Read(cells) ||
        static_cast<BitSize_t>(cells) * 25 > in->GetNumberOfUnreadBits())
        return false;
    request->cells.resize(cells);
    for (DatabaseCellUpdate& cell : request->cells)
        if (!cell.Deserialize(in))
            return false;
    return true;
}
}  // namespace RakNet
