// A host-list reply of 1,000 rows (the master server's four columns, the
// host's eight cells and its GUID) through the master server client's packet
// handler, which builds the host records, against reading the same table
// with the kit's table reader and touching the same cells.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetLightweightDatabase.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetPeer.h"
#include "Runtime/Network/MasterServerInterface.h"

namespace
{
const int kRows = 1000;
using DataStructures::Table;

// Builds the packet once, outside the timed loops, and both benchmarks use the same bytes. The
// column order matters: the client reads cells by index, NAT being 4 and GUID 12, and ignores the
// names.
std::vector<uint8_t> Reply()
{
    Table table;
    for (const char* name : {"ID", "Last ping", "System address", "Row owner", "NAT"})
        table.AddColumn(name, Table::NUMERIC);
    table.AddColumn("Game name", Table::STRING);
    for (const char* name : {"Connected players", "Player limit", "Password protected"})
        table.AddColumn(name, Table::NUMERIC);
    table.AddColumn("IP address", Table::BINARY);
    table.AddColumn("Port", Table::NUMERIC);
    table.AddColumn("Comment", Table::STRING);
    table.AddColumn("GUID", Table::STRING);
    for (int i = 0; i < kRows; ++i)
    {
        // Cells 0 to 4 are not filled in here. Of these the client reads only NAT, and it takes an
        // empty cell as 0.
        Table::Row* row = table.AddRow(static_cast<uint32_t>(i));
        row->cells[5].Set("Room " + std::to_string(i));
        row->cells[6].Set(static_cast<double>(i % 8));
        row->cells[7].Set(8.0);
        row->cells[8].Set(0.0);
        char block[32] = {};
        std::snprintf(block, 16, "10.0.%d.%d", i / 256, i % 256);
        std::snprintf(block + 16, 16, "192.168.0.%d", i % 256);
        row->cells[9].Set(reinterpret_cast<const unsigned char*>(block), sizeof(block));
        // Ports run from 25000 to 25999. A port of 0 would make the client drop the row.
        row->cells[10].Set(25000.0 + i);
        row->cells[11].Set(std::string("a comment"));
        row->cells[12].Set(std::to_string(1000000 + i));
    }
    RakNet::BitStream out;
    // The message identifier comes first because ProcessPacket selects the handler by the first
    // byte; the table follows directly after it.
    out.Write(static_cast<uint8_t>(RakNet::ID_DATABASE_QUERY_REPLY));
    RakNet::TableSerializer::SerializeTable(table, &out);
    const std::string bytes = out.ToByteString();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void BM_MasterServer_HostListReply1000Rows(benchmark::State& state)
{
    std::vector<uint8_t> bytes = Reply();
    MasterServerInterface master(kMemBaseObject, ObjectCreationMode::CreateDefault);
    RakNet::Packet packet{};
    // The packet only points into the vector, so the vector must live until the loop has ended.
    packet.data = bytes.data();
    packet.length = static_cast<unsigned>(bytes.size());
    packet.systemAddress = RakNet::SystemAddress("10.0.0.1", kDefaultMasterServerPort);
    for (auto _ : state)
    {
        // The same packet can be used again because the handler clears the host list before
        // filling it, so each pass builds 1,000 records.
        master.ProcessPacket(&packet);
        benchmark::DoNotOptimize(master.GetHostList().data());
    }
    // Checked after the loop to keep it out of the timing. Rows dropped as malformed would make
    // the handler look faster than it is.
    if (master.GetHostList().size() != static_cast<size_t>(kRows))
        state.SkipWithError("the reply's hosts were not all listed");
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MasterServer_HostListReply1000Rows)->Unit(benchmark::kMicrosecond);

// The baseline: the table is parsed as in the handler but no host records are built, so the gap
// between the two results is what the handler adds.
void BM_MasterServer_TableReaderAlone1000Rows(benchmark::State& state)
{
    std::vector<uint8_t> bytes = Reply();
    for (auto _ : state)
    {
        RakNet::BitStream in(bytes.data(), bytes.size(), false);
        in.IgnoreBytes(1);
        // Created inside the loop, as the handler does for each packet, so its allocations count
        // in both measurements.
        Table table;
        RakNet::TableSerializer::DeserializeTable(&in, &table);
        // The cells the records take, read once each.
        size_t touched = 0;
        // Sums sizes and numbers into one value that is then kept alive, so the compiler cannot
        // drop the reads. The second bound covers rows shorter than 13 cells.
        for (const Table::Row& row : table.GetRows())
            for (int cell = 4; cell <= 12 && cell < static_cast<int>(row.cells.size()); ++cell)
                touched += row.cells[cell].c.size() + static_cast<size_t>(row.cells[cell].i);
        benchmark::DoNotOptimize(touched);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MasterServer_TableReaderAlone1000Rows)->Unit(benchmark::kMicrosecond);
}  // namespace
