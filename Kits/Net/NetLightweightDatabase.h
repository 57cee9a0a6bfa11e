#pragma once

// The master server's lightweight database: tables of typed cells, their
// serialisation (the query reply, 78), and the client that sends the three
// requests (75 query, 76 update row, 77 remove row) with priority 1,
// reliable ordered, on channel 0. The readers of the requests serve the
// master server side (and tests).
//
// Wire forms (integers in network byte order, strings through the
// StringCompressor):
//   cell        1 bit empty; numeric: 64-bit float; string: compressed;
//               binary: 32-bit length and the bytes
//   cell update column name (max 64), 8-bit column type, cell
//   filter      column name (max 64), 8-bit column type, 8-bit operation, cell
//   75          [header] table name (max 32), 1 bit password present (and
//               the password, max 32), 8-bit column count and names (max
//               256), 8-bit filter count and filters, 8-bit row-ID count and
//               32-bit row IDs
//   76          [header] table name, password bit (and password), 8-bit
//               update mode, 1 bit row ID present (and the 32-bit ID), 8-bit
//               cell count and cell updates
//   77          table name, password bit (and password), 32-bit row ID
//   78          16-bit column count, each column's name (max 64) and 8-bit
//               type, 32-bit row count, each row's 32-bit ID and one cell
//               per column
// The header is whatever the client was given (SetRequestHeader). The
// client never sends a password (the password bit is always 0); the readers
// skip one. Every count read is bounded by the bits left before anything is
// made.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Kits/Net/NetPlugin.h"
#include "Kits/Net/NetTypes.h"

namespace RakNet
{
class BitStream;
}

namespace DataStructures
{
class Table
{
public:
    enum ColumnType : uint8_t
    {
        NUMERIC = 0,
        STRING = 1,
        BINARY = 2
    };

    struct Cell
    {
        bool isEmpty = true;
        double i = 0;
        // A string cell's text or a binary cell's bytes.
        std::string c;

        void Set(double value) { isEmpty = false; i = value; c.clear(); }
        void Set(const std::string& value) { isEmpty = false; i = 0; c = value; }
        void Set(const unsigned char* bytes, size_t length)
        {
            isEmpty = false;
            i = 0;
            c.assign(reinterpret_cast<const char*>(bytes), length);
        }
        void Clear() { isEmpty = true; i = 0; c.clear(); }
        bool operator==(const Cell& other) const { return isEmpty == other.isEmpty && i == other.i && c == other.c; }
    };

    struct ColumnDescriptor
    {
        std::string columnName;
        ColumnType columnType;
    };

    struct Row
    {
        uint32_t rowId;
        std::vector<Cell> cells;
    };

    // The new column's index; existing rows get an empty cell.
    unsigned AddColumn(const std::string& name, ColumnType type);
    // A row with one empty cell per column.
    Row* AddRow(uint32_t rowId);
    // -1 when absent.
    int ColumnIndex(const std::string& name) const;
    void Clear() { m_Columns.clear(); m_Rows.clear(); }

    const std::vector<ColumnDescriptor>& GetColumns() const { return m_Columns; }
    const std::vector<Row>& GetRows() const { return m_Rows; }
    std::vector<Row>& GetRows() { return m_Rows; }

private:
    std::vector<ColumnDescriptor> m_Columns;
    std::vector<Row> m_Rows;
};
}  // namespace DataStructures

namespace RakNet
{
class TableSerializer
{
public:
    static void SerializeTable(const DataStructures::Table& table, BitStream* out);
    // False (the table left empty) for a malformed table.
    static bool DeserializeTable(BitStream* in, DataStructures::Table* table);
    static void SerializeCell(const DataStructures::Table::Cell& cell, DataStructures::Table::ColumnType type,
                              BitStream* out);
    static bool DeserializeCell(BitStream* in, DataStructures::Table::ColumnType type,
                                DataStructures::Table::Cell* cell);
};

struct DatabaseCellUpdate
{
    std::string columnName;
    DataStructures::Table::ColumnType columnType = DataStructures::Table::NUMERIC;
    DataStructures::Table::Cell cellValue;

    void Serialize(BitStream* out) const;
    bool Deserialize(BitStream* in);
};

struct DatabaseFilter
{
    std::string columnName;
    DataStructures::Table::ColumnType columnType = DataStructures::Table::NUMERIC;
    uint8_t operation = 0;
    DataStructures::Table::Cell cellValue;

    void Serialize(BitStream* out) const;
    bool Deserialize(BitStream* in);
};

enum RowUpdateMode : uint8_t
{
    RUM_UPDATE_EXISTING_ROW = 0,
    RUM_UPDATE_OR_ADD_ROW = 1,
    RUM_ADD_NEW_ROW = 2
};

// A request as the readers give it back.
struct DatabaseRequest
{
    uint8_t id = 0;
    std::string tableName;
    bool hasPassword = false;
    std::vector<std::string> columnNames;
    std::vector<DatabaseFilter> filters;
    std::vector<uint32_t> rowIds;
    uint8_t updateMode = 0;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<DatabaseCellUpdate> cells;
};

class LightweightDatabaseClient : public PluginInterface2
{
public:
    // Bytes written right after the identifier of queries (75) and row
    // updates (76), at most 16.
    void SetRequestHeader(const unsigned char* bytes, size_t length);

    // False when nothing was sent (not attached, bad arguments, not connected).
    bool QueryTable(const char* tableName, const char* const* columnNames, uint8_t numColumnNames,
                    const DatabaseFilter* filters, uint8_t numFilters, const uint32_t* rowIds, uint8_t numRowIDs,
                    const SystemAddress& target, bool broadcast);
    bool UpdateRow(const char* tableName, RowUpdateMode updateMode, bool hasRowId, uint32_t rowId,
                   const DatabaseCellUpdate* cellUpdates, uint8_t numCellUpdates, const SystemAddress& target,
                   bool broadcast);
    bool RemoveRow(const char* tableName, uint32_t rowId, const SystemAddress& target, bool broadcast);

    // The same messages into a stream (what the three calls send).
    void WriteQueryTable(BitStream* out, const char* tableName, const char* const* columnNames,
                         uint8_t numColumnNames, const DatabaseFilter* filters, uint8_t numFilters,
                         const uint32_t* rowIds, uint8_t numRowIDs) const;
    void WriteUpdateRow(BitStream* out, const char* tableName, RowUpdateMode updateMode, bool hasRowId, uint32_t rowId,
                        const DatabaseCellUpdate* cellUpdates, uint8_t numCellUpdates) const;
    static void WriteRemoveRow(BitStream* out, const char* tableName, uint32_t rowId);

    // Reads a request of the three (the identifier included); headerBytes
    // is the length of the header written after 75 and 76.
    static bool ReadRequest(BitStream* in, size_t headerBytes, DatabaseRequest* request);

private:
    unsigned char m_Header[16] = {};
    size_t m_HeaderLength = 0;
};
}  // namespace RakNet
