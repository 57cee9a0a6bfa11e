/*
 * Checks the database code by writing a message, reading it back and comparing the two, and by
 * feeding the readers streams with altered counts, lengths and types. Most of it works on bit
 * streams in memory; the last test sends a request between two connected peers. The sample table
 * from HostTable supplies each cell type and both kinds of blank value.
 */
#include <gtest/gtest.h>

#include <string>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetLightweightDatabase.h"
#include "Kits/Net/NetStringCompressor.h"
#include "Kits/Net/Testing/NetKitTestSupport.h"

using namespace RakNet;
using DataStructures::Table;

namespace
{
// Builds one column of each type, a full row and a sparse one. The sparse row has the largest
// 32-bit ID, two untouched cells and one set to empty text.
Table HostTable()
{
    Table table;
    table.AddColumn("NAT", Table::NUMERIC);
    table.AddColumn("Game name", Table::STRING);
    table.AddColumn("IP address", Table::BINARY);
    Table::Row* row = table.AddRow(7);
    row->cells[0].Set(1.0);
    row->cells[1].Set(std::string("Quarn"));
    // Eight characters and eight zero bytes: the zeros show that a binary cell is carried by
    // length and does not end at the first zero.
    const unsigned char block[16] = {'1', '0', '.', '0', '.', '0', '.', '1', 0};
    row->cells[2].Set(block, sizeof(block));
    Table::Row* sparse = table.AddRow(0xFFFFFFFFu);
    sparse->cells[1].Set(std::string());
    return table;
}
}  // namespace

// A table (columns, then rows of cells, empty ones included) round trips;
// the reply's cells keep their types.
TEST(NetKit_Database, TableRoundTrips)
{
    const Table table = HostTable();
    BitStream stream;
    TableSerializer::SerializeTable(table, &stream);
    Table back;
    // Must vanish during the read; if it stayed, the table would have four columns instead of
    // three.
    back.AddColumn("stale", Table::NUMERIC);
    ASSERT_TRUE(TableSerializer::DeserializeTable(&stream, &back));
    // No bits left means the reader took exactly what the writer produced.
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    ASSERT_EQ(back.GetColumns().size(), 3u);
    EXPECT_EQ(back.GetColumns()[1].columnName, "Game name");
    EXPECT_EQ(back.GetColumns()[2].columnType, Table::BINARY);
    EXPECT_EQ(back.ColumnIndex("IP address"), 2);
    EXPECT_EQ(back.ColumnIndex("Port"), -1);
    ASSERT_EQ(back.GetRows().size(), 2u);
    for (size_t r = 0; r < 2; ++r)
    {
        EXPECT_EQ(back.GetRows()[r].rowId, table.GetRows()[r].rowId);
        for (size_t c = 0; c < 3; ++c)
            EXPECT_TRUE(back.GetRows()[r].cells[c] == table.GetRows()[r].cells[c]) << r << "," << c;
    }
    // Both cells have an empty c; only isEmpty tells the one never set from the one set to empty
    // text.
    EXPECT_TRUE(back.GetRows()[1].cells[0].isEmpty);
    EXPECT_FALSE(back.GetRows()[1].cells[1].isEmpty);
    EXPECT_EQ(back.GetRows()[0].cells[2].c.size(), 16u);
}

// Counts and lengths read from a reply are bounded by the bits left: a
// forged row count, a binary cell longer than the stream and an unknown
// column type are refused with an empty table.
TEST(NetKit_Database, MalformedTablesAreRefused)
{
    BitStream rows;
    // With no columns a row still needs its 32-bit ID, and no bits follow the row count, so any
    // count above 0 is too large.
    rows.Write(static_cast<uint16_t>(0));
    rows.Write(static_cast<uint32_t>(0xFFFFFFFFu));
    BitStream binary;
    {
        Table table;
        table.AddColumn("b", Table::BINARY);
        table.AddRow(1);
        TableSerializer::SerializeTable(table, &binary);
        // The last bit written is the empty flag of the only cell. Stepping back over it and
        // writing 0 turns the cell into a filled one, whose length of 1000 has no bytes behind it.
        binary.SetWriteOffset(binary.GetWriteOffset() - 1);
        binary.Write(false);
        binary.Write(static_cast<uint32_t>(1000));
    }
    BitStream badType;
    {
        Table table;
        table.AddColumn("x", Table::NUMERIC);
        TableSerializer::SerializeTable(table, &badType);
        // The type byte follows the column name: rewrite it to 9.
        BitStream retyped;
        // The stream is taken apart and rebuilt because the encoded name has no fixed size, so the
        // type byte has no fixed position.
        badType.ResetReadPointer();
        uint16_t columns = 0;
        badType.Read(columns);
        retyped.Write(columns);
        std::string name;
        StringCompressor::Instance()->DecodeString(&name, 64, &badType);
        StringCompressor::Instance()->EncodeString(name, 64, &retyped);
        // 9 lies above BINARY, which is 2, so the column is refused before the row count is
        // reached.
        retyped.Write(static_cast<uint8_t>(9));
        retyped.Write(static_cast<uint32_t>(0));
        badType.Reset();
        badType.Write(retyped);
    }
    BitStream* cases[] = {&rows, &binary, &badType};
    for (BitStream* stream : cases)
    {
        Table table;
        EXPECT_FALSE(TableSerializer::DeserializeTable(stream, &table));
        EXPECT_TRUE(table.GetColumns().empty());
        EXPECT_TRUE(table.GetRows().empty());
    }
}

// The client's three requests carry the header after the identifier (75 and
// 76 only), never a password, and the readers give back what was written.
TEST(NetKit_Database, RequestsRoundTripThroughTheReaders)
{
    LightweightDatabaseClient client;
    const unsigned char header[3] = {2, 0, 0};
    client.SetRequestHeader(header, 3);

    BitStream query;
    const char* columns[] = {"Game name", "Port"};
    const uint32_t rowIds[] = {4, 5, 6};
    // A null filter array gives a count byte of 0, and the row IDs follow directly after it.
    client.WriteQueryTable(&query, "MyGameType", columns, 2, nullptr, 0, rowIds, 3);
    // 0x4b is 75, the query identifier, followed by the three header bytes. The length of 4 is
    // given because the literal contains zero bytes, at which the string would otherwise end.
    EXPECT_EQ(query.ToByteString().substr(0, 4), std::string("\x4b\x02\x00\x00", 4));
    DatabaseRequest request;
    ASSERT_TRUE(LightweightDatabaseClient::ReadRequest(&query, 3, &request));
    EXPECT_EQ(request.id, ID_DATABASE_QUERY_REQUEST);
    EXPECT_EQ(request.tableName, "MyGameType");
    EXPECT_FALSE(request.hasPassword);
    ASSERT_EQ(request.columnNames.size(), 2u);
    EXPECT_EQ(request.columnNames[1], "Port");
    EXPECT_EQ(request.rowIds, std::vector<uint32_t>({4, 5, 6}));

    DatabaseCellUpdate cells[2];
    cells[0].columnName = "Port";
    cells[0].columnType = Table::NUMERIC;
    cells[0].cellValue.Set(25000.0);
    // No value is set, so this cell travels as an empty flag alone although its type is STRING.
    cells[1].columnName = "Comment";
    cells[1].columnType = Table::STRING;
    BitStream update;
    client.WriteUpdateRow(&update, "MyGameType", RUM_UPDATE_OR_ADD_ROW, true, 99, cells, 2);
    // Uses the request already filled by the query, which works because ReadRequest resets it
    // first.
    ASSERT_TRUE(LightweightDatabaseClient::ReadRequest(&update, 3, &request));
    EXPECT_EQ(request.id, ID_DATABASE_UPDATE_ROW);
    EXPECT_EQ(request.updateMode, RUM_UPDATE_OR_ADD_ROW);
    EXPECT_TRUE(request.hasRowId);
    EXPECT_EQ(request.rowId, 99u);
    ASSERT_EQ(request.cells.size(), 2u);
    EXPECT_EQ(request.cells[0].cellValue.i, 25000.0);
    EXPECT_TRUE(request.cells[1].cellValue.isEmpty);

    BitStream remove;
    LightweightDatabaseClient::WriteRemoveRow(&remove, "MyGameType", 99);
    EXPECT_EQ(remove.ToByteString()[0], static_cast<char>(ID_DATABASE_REMOVE_ROW));
    // The 3 has no effect here, since the reader skips a header only for queries and updates.
    ASSERT_TRUE(LightweightDatabaseClient::ReadRequest(&remove, 3, &request));
    EXPECT_EQ(request.id, ID_DATABASE_REMOVE_ROW);
    EXPECT_EQ(request.rowId, 99u);

    // A forged column count is refused before anything is read.
    BitStream forged;
    forged.Write(static_cast<uint8_t>(ID_DATABASE_QUERY_REQUEST));
    forged.Write(header, 3);
    // The limit of 32 has to equal the one the reader uses for table names, or the fields after it
    // could not be relied on to line up.
    StringCompressor::Instance()->EncodeString("t", 32, &forged);
    forged.Write(false);
    // 200 names would need at least 200 * 16 = 3200 bits, and none follow.
    forged.Write(static_cast<uint8_t>(200));
    EXPECT_FALSE(LightweightDatabaseClient::ReadRequest(&forged, 3, &request));
}

// Attached to a connected peer, the client's requests arrive as sent.
TEST(NetKit_Database, ClientSendsThroughItsPeer)
{
    netkittest::PeerPtr master = netkittest::StartPeer(2, 2);
    netkittest::PeerPtr host = netkittest::StartPeer(2, 0);
    ASSERT_TRUE(master && host);
    LightweightDatabaseClient client;
    // The client has no peer before AttachPlugin, so the call returns false without building a
    // message.
    EXPECT_FALSE(client.RemoveRow("t", 1, netkittest::AddressOf(master.get()), false)) << "not attached";
    host->AttachPlugin(&client);
    netkittest::Pump pump{master.get(), host.get()};
    ASSERT_TRUE(netkittest::ConnectPair(pump, host.get(), master.get()));
    ASSERT_TRUE(client.RemoveRow("MyGameType", 3, netkittest::AddressOf(master.get()), false));
    std::optional<netkittest::Arrival> arrival = pump.WaitFor(master.get(), ID_DATABASE_REMOVE_ROW);
    ASSERT_TRUE(arrival);
    BitStream in(arrival->data.data(), arrival->data.size(), false);
    DatabaseRequest request;
    // The client was given no header, hence 0.
    ASSERT_TRUE(LightweightDatabaseClient::ReadRequest(&in, 0, &request));
    EXPECT_EQ(request.tableName, "MyGameType");
    EXPECT_EQ(request.rowId, 3u);
    // The client is declared after the host and so is destroyed before it; detaching first keeps
    // the host from holding a plugin that no longer exists.
    host->DetachPlugin(&client);
    EXPECT_EQ(client.GetRakPeerInterface(), nullptr);
}
