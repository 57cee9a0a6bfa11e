// The master server client against a master server of our own: a kit peer
// on 127.0.0.1 that reads the requests and answers with the replies a test
// writes. The game server is the network manager on the kit's peer; the
// throttle, the periodic update and the query close run on the fake clock.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetLightweightDatabase.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/Testing/NetworkTestSupport.h"

using namespace networktest;
using DataStructures::Table;

namespace
{
const char* const kGameType = "quarn-test";

// A reply table as the master server keeps one: four columns of its own,
// then the host's eight cells and its GUID.
struct ReplyRow
{
    std::string gameName;
    std::string addresses;  // the binary address block
    double port = 0;
    std::string guid;
    double players = 0;
};

std::vector<uint8_t> HostListReply(const std::vector<ReplyRow>& rows)
{
    Table table;
    for (const char* name : {"ID", "Last ping", "System address", "Row owner"})
        table.AddColumn(name, Table::NUMERIC);
    table.AddColumn("NAT", Table::NUMERIC);
    table.AddColumn("Game name", Table::STRING);
    table.AddColumn("Connected players", Table::NUMERIC);
    table.AddColumn("Player limit", Table::NUMERIC);
    table.AddColumn("Password protected", Table::NUMERIC);
    table.AddColumn("IP address", Table::BINARY);
    table.AddColumn("Port", Table::NUMERIC);
    table.AddColumn("Comment", Table::STRING);
    table.AddColumn("GUID", Table::STRING);
    uint32_t id = 1;
    for (const ReplyRow& row : rows)
    {
        Table::Row* out = table.AddRow(id++);
        if (!row.gameName.empty())
            out->cells[5].Set(row.gameName);
        out->cells[6].Set(row.players);
        out->cells[7].Set(8.0);
        out->cells[8].Set(1.0);
        if (!row.addresses.empty())
            out->cells[9].Set(reinterpret_cast<const unsigned char*>(row.addresses.data()), row.addresses.size());
        if (row.port != 0)
            out->cells[10].Set(row.port);
        if (!row.guid.empty())
            out->cells[12].Set(row.guid);
    }
    RakNet::BitStream out;
    out.Write(static_cast<uint8_t>(RakNet::ID_DATABASE_QUERY_REPLY));
    RakNet::TableSerializer::SerializeTable(table, &out);
    const std::string bytes = out.ToByteString();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// An address block: each address in a 16-byte slot, then zero bytes up to
// the given size.
std::string AddressBlock(std::initializer_list<const char*> addresses, size_t size)
{
    std::string block(size, '\0');
    size_t at = 0;
    for (const char* address : addresses)
    {
        std::memcpy(&block[at], address, std::strlen(address));
        at += 16;
    }
    return block;
}

std::vector<uint8_t> Redirect(const RakNet::SystemAddress& masterServer, const RakNet::SystemAddress& facilitator)
{
    RakNet::BitStream out;
    out.Write(static_cast<uint8_t>(kMasterServerRedirect));
    for (const RakNet::SystemAddress& address : {masterServer, facilitator})
    {
        out.Write(static_cast<uint32_t>(~ntohl(address.binaryAddress)));
        out.Write(address.port);
    }
    const std::string bytes = out.ToByteString();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

double CellNumber(const RakNet::DatabaseRequest& request, const char* column)
{
    for (const RakNet::DatabaseCellUpdate& cell : request.cells)
        if (cell.columnName == column)
            return cell.cellValue.i;
    return -1;
}
}  // namespace

class Network_MasterServer : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_MasterPeer = netkittest::StartPeer(8, 8);
        ASSERT_TRUE(m_MasterPeer);
        m_Pump.Add(m_MasterPeer.get());
        m_Master = static_cast<MasterServerInterface*>(ClassRegistry::CreateObject(
            CLASS_MasterServerInterface, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        ASSERT_NE(m_Master, nullptr);
        m_Master->SetRealtimeClock(&FakeClock);
        m_Master->SetMasterServerAddress(netkittest::AddressOf(m_MasterPeer.get()));
        GetManagerContext().SetManager(ManagerContext::kMasterServerInterface, m_Master);
    }

    void TearDown() override
    {
        MasterServerInterface::SetAllowRedirect(false);
        if (m_Manager != nullptr)
            m_Manager->Disconnect(0, true);
        GetManagerContext().SetManager(ManagerContext::kMasterServerInterface, nullptr);
        if (m_Master != nullptr)
            DeleteObject(m_Master);
        m_Master = nullptr;
        NetworkManagerTest::TearDown();
    }

    void RegisterMoreClasses() override
    {
        NetworkManagerTest::RegisterMoreClasses();
        MasterServerInterface::RegisterClass();
    }

    // Frame updates of both managers until the master server got a request
    // of the identifier (read with the 3 header bytes of 75 and 76).
    std::optional<RakNet::DatabaseRequest> Request(uint8_t id, int timeoutMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;)
        {
            Update();
            if (std::optional<netkittest::Arrival> arrival = m_Pump.WaitFor(m_MasterPeer.get(), id, 0))
            {
                m_LastFrom = arrival->from;
                RakNet::BitStream in(arrival->data.data(), arrival->data.size(), false);
                RakNet::DatabaseRequest request;
                if (!RakNet::LightweightDatabaseClient::ReadRequest(&in, 3, &request))
                    return std::nullopt;
                return request;
            }
            if (std::chrono::steady_clock::now() >= until)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void Update()
    {
        m_Manager->NetworkFrameUpdate();
        m_Master->NetworkFrameUpdate();
        m_Pump.Drain();
    }
    void UpdateFor(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until)
        {
            Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool UpdateUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done())
        {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The master server answers the last sender.
    void Answer(const std::vector<uint8_t>& bytes)
    {
        ASSERT_NE(m_MasterPeer->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                                     RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_LastFrom, false),
                  0u);
    }
    // A registered host of the type with the master server's row 42.
    void Register(const char* gameName)
    {
        ASSERT_EQ(m_Manager->InitializeServer(8, 0, "127.0.0.1"), 0);
        m_Master->RegisterHost(kGameType, gameName, "a comment");
        ASSERT_TRUE(Request(RakNet::ID_DATABASE_UPDATE_ROW).has_value());
        Answer(Message(kMasterServerRowIdentifier, {42}));
        ASSERT_TRUE(UpdateUntil([&] { return m_Master->GetRowIdentifier() == 42; }));
    }

    netkittest::PeerPtr m_MasterPeer;
    netkittest::Pump m_Pump{};
    MasterServerInterface* m_Master = nullptr;
    RakNet::SystemAddress m_LastFrom;
};

// The server's row goes through the manager's peer once it is connected:
// the eight cells, this server counted as a player; a second registration
// within 2 seconds is dropped; the master server's identifier is event 3;
// a changed cell is sent with that identifier after the update interval;
// the disconnection removes the row.
TEST_F(Network_MasterServer, RegistersRefreshesAndRemovesTheHost)
{
    ASSERT_EQ(m_Manager->InitializeServer(8, 0, "127.0.0.1"), 0);
    m_Master->RegisterHost(kGameType, "Room", "a comment");
    std::optional<RakNet::DatabaseRequest> row = Request(RakNet::ID_DATABASE_UPDATE_ROW);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(m_LastFrom.port, m_Manager->GetLocalPort()) << "through the manager's own peer";
    EXPECT_EQ(row->tableName, kGameType);
    EXPECT_EQ(row->updateMode, RakNet::RUM_UPDATE_OR_ADD_ROW);
    EXPECT_FALSE(row->hasRowId);
    std::vector<std::string> columns;
    for (const RakNet::DatabaseCellUpdate& cell : row->cells)
        columns.push_back(cell.columnName);
    EXPECT_EQ(columns, std::vector<std::string>({"NAT", "Game name", "Connected players", "Player limit",
                                                 "Password protected", "IP address", "Port", "Comment"}));
    EXPECT_EQ(row->cells[1].cellValue.c, "Room");
    EXPECT_EQ(CellNumber(*row, "Connected players"), 1);
    EXPECT_EQ(CellNumber(*row, "Player limit"), 9);
    EXPECT_EQ(CellNumber(*row, "Password protected"), 0);
    EXPECT_EQ(CellNumber(*row, "Port"), m_Manager->GetLocalPort());
    EXPECT_EQ(row->cells[5].cellValue.c.size() % 16, 0u);
    EXPECT_EQ(row->cells[7].cellValue.c, "a comment");

    FakeNow() += 1.0;
    m_Master->RegisterHost(kGameType, "Room", "a comment");
    UpdateFor(200);
    EXPECT_TRUE(m_Pump.Take(m_MasterPeer.get(), RakNet::ID_DATABASE_UPDATE_ROW).empty());

    Answer(Message(kMasterServerRowIdentifier, {42}));
    ASSERT_TRUE(UpdateUntil([&] { return Heard("OnMasterServerEvent(3)"); }));
    EXPECT_EQ(m_Master->GetRowIdentifier(), 42);

    // Nothing changed: the periodic update sends nothing.
    FakeNow() += 11.0;
    UpdateFor(100);
    EXPECT_TRUE(m_Pump.Take(m_MasterPeer.get(), RakNet::ID_DATABASE_UPDATE_ROW).empty());
    m_Manager->GetPeer()->SetIncomingPassword("secret", 6);
    FakeNow() += 11.0;
    std::optional<RakNet::DatabaseRequest> update = Request(RakNet::ID_DATABASE_UPDATE_ROW);
    ASSERT_TRUE(update.has_value());
    EXPECT_TRUE(update->hasRowId);
    EXPECT_EQ(update->rowId, 42u);
    EXPECT_EQ(CellNumber(*update, "Password protected"), 1);

    m_Manager->Disconnect(200, true);
    std::optional<netkittest::Arrival> removal = m_Pump.WaitFor(m_MasterPeer.get(), RakNet::ID_DATABASE_REMOVE_ROW);
    ASSERT_TRUE(removal.has_value());
    RakNet::BitStream in(removal->data.data(), removal->data.size(), false);
    RakNet::DatabaseRequest request;
    ASSERT_TRUE(RakNet::LightweightDatabaseClient::ReadRequest(&in, 3, &request));
    EXPECT_EQ(request.tableName, kGameType);
    EXPECT_EQ(request.rowId, 42u);
    EXPECT_EQ(m_Master->GetRowIdentifier(), -1);
    EXPECT_FALSE(m_Master->IsRegistered());
}

// A one-character game name is registered but the periodic update leaves it;
// a dedicated server does not count itself.
TEST_F(Network_MasterServer, ShortNamesAreNotRefreshedAndDedicatedServersDoNotCountThemselves)
{
    m_Master->SetDedicatedServer(true);
    Register("R");
    m_Manager->GetPeer()->SetIncomingPassword("secret", 6);
    FakeNow() += 11.0;
    UpdateFor(200);
    EXPECT_TRUE(m_Pump.Take(m_MasterPeer.get(), RakNet::ID_DATABASE_UPDATE_ROW).empty());
    ASSERT_EQ(m_Master->GetRowCells().size(), 8u);
    EXPECT_EQ(m_Master->GetRowCells()[2].cellValue.i, 0) << "connected players";
    EXPECT_EQ(m_Master->GetRowCells()[3].cellValue.i, 8) << "player limit";
}

// The refusals of a registration, each with its event.
TEST_F(Network_MasterServer, RefusedRegistrations)
{
    struct Case
    {
        const char* type;
        const char* name;
        bool running;
        const char* error;
        const char* event;
    };
    const Case cases[] = {
        {"", "Room", true, "Empty game type given during host registration, aborting", "OnMasterServerEvent(0)"},
        {kGameType, "", true, "Empty game name given during host registration, aborting", "OnMasterServerEvent(1)"},
        {kGameType, "Room", false, "It's not possible to register a host until it is running.", "OnMasterServerEvent(2)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        heard.clear();
        if (c.running)
            ASSERT_EQ(m_Manager->InitializeServer(8, 0, "127.0.0.1"), 0);
        LogCapture log;
        m_Master->RegisterHost(c.type, c.name, "");
        EXPECT_TRUE(log.Contains(c.error));
        EXPECT_TRUE(Heard(c.event));
        EXPECT_FALSE(m_Master->IsRegistered());
        m_Manager->Disconnect(0, true);
    }
}

// Host lists come over the second peer: 75 with the game type, the reply's
// rows as host records (one address from a 32-byte block with an empty
// second slot, none from a 20-byte block, a row without GUID skipped),
// event 4; the unknown type and the wrong password are logged; the query
// connection closes 20 s after the last query.
TEST_F(Network_MasterServer, QueriesHostListsOnItsOwnPeer)
{
    m_Master->QueryHostList(kGameType);
    std::optional<RakNet::DatabaseRequest> query = Request(RakNet::ID_DATABASE_QUERY_REQUEST);
    ASSERT_TRUE(query.has_value());
    EXPECT_EQ(query->tableName, kGameType);
    EXPECT_TRUE(query->columnNames.empty());
    EXPECT_EQ(m_LastFrom.port, m_Master->GetQueryPeer()->GetInternalID().port) << "not through the manager's peer";

    LogCapture log;
    Answer(HostListReply({{"Room", AddressBlock({"10.0.0.5"}, 32), 25000, "77", 3},
                          {"Hall", AddressBlock({"10.0.0.6"}, 20), 25001, "78", 0},
                          {"Lost", AddressBlock({"10.0.0.7"}, 16), 25002, "", 0}}));
    ASSERT_TRUE(UpdateUntil([&] { return Heard("OnMasterServerEvent(4)"); }));
    const std::vector<HostData>& hosts = m_Master->GetHostList();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].gameName, "Room");
    EXPECT_EQ(hosts[0].gameType, kGameType);
    EXPECT_EQ(hosts[0].IP, std::vector<std::string>({"10.0.0.5"}));
    EXPECT_EQ(hosts[0].port, 25000);
    EXPECT_EQ(hosts[0].connectedPlayers, 3);
    EXPECT_EQ(hosts[0].playerLimit, 8);
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].guid, "77");
    EXPECT_EQ(hosts[1].gameName, "Hall");
    EXPECT_TRUE(hosts[1].IP.empty());
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 20.000000"));
    EXPECT_EQ(log.Count("Received malformed data in the host list from the master server"), 1);

    for (const auto& [id, text] : {std::pair<uint8_t, const char*>{RakNet::ID_DATABASE_UNKNOWN_TABLE, "Unkown game type"},
                                   {RakNet::ID_DATABASE_INCORRECT_PASSWORD, "Incorrect master server password"}})
    {
        Answer(Message(id));
        EXPECT_TRUE(UpdateUntil([&] { return log.Contains(text); })) << text;
    }

    FakeNow() += 19.0;
    UpdateFor(50);
    EXPECT_TRUE(m_Master->GetQueryPeer()->IsActive());
    FakeNow() += 2.0;
    Update();
    EXPECT_FALSE(m_Master->GetQueryPeer()->IsActive());
}

// The master server moves the services only when the settings allow it;
// its text is bounded by what arrived.
TEST_F(Network_MasterServer, RedirectsAndTexts)
{
    m_Master->QueryHostList(kGameType);
    ASSERT_TRUE(Request(RakNet::ID_DATABASE_QUERY_REQUEST).has_value());
    const RakNet::SystemAddress first = m_Master->GetMasterServerAddress();
    const RakNet::SystemAddress elsewhere("10.0.0.1", 23466);
    const RakNet::SystemAddress facilitator("10.0.0.2", 50005);

    LogCapture log;
    Answer(Redirect(elsewhere, facilitator));
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("Ignored a redirect from master server"); }));
    EXPECT_EQ(m_Master->GetMasterServerAddress(), first);
    EXPECT_NE(m_Manager->GetFacilitatorAddress(), facilitator);

    // A text that claims more bytes than arrived shows what arrived.
    RakNet::BitStream text;
    text.Write(static_cast<uint8_t>(kMasterServerText));
    text.Write(int32_t(1000000));
    text.Write("hello", 5);
    const std::string bytes = text.ToByteString();
    Answer(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(UpdateUntil([&] { return log.Contains("Message from master server: hello"); }));

    MasterServerInterface::SetAllowRedirect(true);
    Answer(Redirect(elsewhere, facilitator));
    ASSERT_TRUE(UpdateUntil([&] { return m_Master->GetMasterServerAddress() == elsewhere; }));
    EXPECT_EQ(m_Manager->GetFacilitatorAddress(), facilitator);
    EXPECT_TRUE(m_Master->IsMasterServerAddress(first)) << "the old one's goodbye is still ours";
}
