// libFuzzer target for what arrives from a peer: the first byte picks the
// reader, the rest is the packet.
//
//   0  typed reads through the bit stream, driven by the packet's first
//      eight bytes (bools, integers, floats, bit runs, aligned bytes, skips)
//   1  one compressed string, then a second round trip of what was decoded
//   2  a call by name through the handle step (the handler reads its
//      arguments back)
//   3  the database's table reply, then a second round trip
//   4  a database request (75, 76, 77) with the three header bytes
//   5  the state packer: eight value kinds from the packet's first bytes,
//      read plainly and against a previous image (its length in the next
//      two bytes, then the image), then written back and read again
//   6  the network manager's dispatch on a recording peer (the fake
//      sender): a role byte (server, client, neither), then packets of a
//      sender byte (one of three addresses), a 16-bit length and the bytes,
//      dispatched by one frame update; calls among them reach the
//      manager's own (instantiation of a prefab with two network views,
//      destruction, view-ID batches) and the views' calls by name (the
//      call's view ID, mode, relay bit and target, then the view's script
//      walk), and the copies they make are destroyed after each run
//   7  a network view's state message: a flags byte (mode 1 or 2, an
//      initial state or an update, whether an initial state of the same
//      bytes arrives first, whether the view observes its transform, a
//      component of a class it cannot synchronise, or nothing), then the
//      values after the view ID; the view applies what it reads
//
// Whatever the bytes, no read passes the end (a failed read leaves the
// position where it was), a decoded string is at most 4,096 bytes, and
// whatever is accepted writes back to what reads the same again.
//
// Built and run by run-fuzz.sh.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetLightweightDatabase.h"
#include "Kits/Net/NetPeer.h"
#include "Kits/Net/NetStringCompressor.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/Testing/NetKitTestSupport.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStatePacker.h"
#include "Runtime/Network/NetworkView.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;
using namespace RakNet;

namespace
{
enum Mode : uint8_t
{
    kModeBitStream,
    kModeString,
    kModeCall,
    kModeTable,
    kModeRequest,
    kModeStatePacker,
    kModeManager,
    kModeViewState,
    kModeCount
};

const char* const kFuzzViewCall = "FuzzViewCall";

GUID FuzzPrefabGUID()
{
    GUID guid;
    guid.data[0] = 1;
    guid.data[1] = 2;
    guid.data[2] = 3;
    guid.data[3] = 4;
    return guid;
}

std::vector<uint8_t> Seed(Mode mode, const BitStream& stream)
{
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(mode)};
    const std::string data = stream.ToByteString();
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

int WriteSeeds(const char* folder)
{
    const std::string at = folder;
    int written = 0;
    {
        BitStream stream;
        const uint8_t ops[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        stream.Write(ops, sizeof(ops));
        stream.Write(true);
        stream.Write(static_cast<uint32_t>(123456));
        stream.Write(2.5f);
        written += WriteSeedFile(at + "/seed-bitstream", Seed(kModeBitStream, stream)) ? 1 : 0;
    }
    {
        BitStream stream;
        StringCompressor::Instance()->EncodeString("Quarn multiplayer test", 256, &stream);
        written += WriteSeedFile(at + "/seed-string", Seed(kModeString, stream)) ? 1 : 0;
    }
    {
        BitStream arguments;
        arguments.Write(static_cast<int32_t>(5));
        arguments.Write(true);
        BitStream stream;
        const Time stamp = 1000;
        RakPeerInterface::WriteRPC(&stream, "__RPCNetworkInstantiate", &arguments, &stamp);
        written += WriteSeedFile(at + "/seed-call", Seed(kModeCall, stream)) ? 1 : 0;
    }
    {
        DataStructures::Table table;
        table.AddColumn("Game name", DataStructures::Table::STRING);
        table.AddColumn("Port", DataStructures::Table::NUMERIC);
        table.AddColumn("IP address", DataStructures::Table::BINARY);
        DataStructures::Table::Row* row = table.AddRow(3);
        row->cells[0].Set(std::string("game"));
        row->cells[1].Set(25000.0);
        const unsigned char block[16] = {'1', '2', '7', '.', '0', '.', '0', '.', '1'};
        row->cells[2].Set(block, sizeof(block));
        BitStream stream;
        TableSerializer::SerializeTable(table, &stream);
        written += WriteSeedFile(at + "/seed-table", Seed(kModeTable, stream)) ? 1 : 0;
    }
    {
        LightweightDatabaseClient client;
        const unsigned char header[3] = {2, 0, 0};
        client.SetRequestHeader(header, 3);
        DatabaseCellUpdate cell;
        cell.columnName = "Game name";
        cell.columnType = DataStructures::Table::STRING;
        cell.cellValue.Set(std::string("game"));
        BitStream stream;
        client.WriteUpdateRow(&stream, "type", RUM_UPDATE_OR_ADD_ROW, true, 4, &cell, 1);
        written += WriteSeedFile(at + "/seed-request", Seed(kModeRequest, stream)) ? 1 : 0;
    }
    {
        // Kinds 0-7, an empty previous image, then the values.
        BitStream stream;
        const uint8_t kinds[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        stream.Write(kinds, sizeof(kinds));
        stream.Write(static_cast<uint16_t>(0));
        dynamic_array<uint8_t> image;
        NetworkStatePacker packer(&stream, &image, nullptr, 0, false);
        bool flag = true;
        char letter = 'x';
        int16_t small = 3;
        int32_t number = 70000;
        float speed = 1.5f;
        Vector3f position(1.0f, 2.0f, 3.0f);
        NetworkViewID view = NetworkViewID::Allocated(120);
        std::string name = "hero";
        packer.Serialize(flag);
        packer.Serialize(letter);
        packer.Serialize(small);
        packer.Serialize(number);
        packer.Serialize(speed, 0.00001f);
        packer.Serialize(position, 0.00001f);
        packer.Serialize(view);
        packer.Serialize(name);
        written += WriteSeedFile(at + "/seed-packer", Seed(kModeStatePacker, stream)) ? 1 : 0;
    }
    {
        // A server hearing a registration, a removal request and a state update.
        std::vector<uint8_t> seed = {kModeManager, 0};
        auto add = [&seed](uint8_t sender, const std::vector<uint8_t>& bytes) {
            seed.push_back(sender);
            seed.push_back(static_cast<uint8_t>(bytes.size() >> 8));
            seed.push_back(static_cast<uint8_t>(bytes.size()));
            seed.insert(seed.end(), bytes.begin(), bytes.end());
        };
        add(0, {kRequestClientInitMessage, 0, 0, 0, 1});
        add(1, {kRequestClientInitMessage, 0, 0, 0, 1});
        add(0, {RakNet::ID_DISCONNECTION_NOTIFICATION});
        add(2, {kClientInitMessage, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 2});
        add(1, {kStateUpdateMessage, 0x40, 0x05, 1, 2, 3});
        written += WriteSeedFile(at + "/seed-manager", seed) ? 1 : 0;

        // A server hearing a registration, then the player's instantiation
        // with two IDs of its batch, a batch request and a destruction.
        std::vector<uint8_t> calls = {kModeManager, 0};
        seed.swap(calls);
        add(0, {kRequestClientInitMessage, 0, 0, 0, 1});
        auto call = [&add](const char* name, const BitStream& arguments) {
            BitStream out;
            const RakNet::Time stamp = 100;
            RakPeerInterface::WriteRPC(&out, name, &arguments, &stamp);
            const std::string bytes = out.ToByteString();
            add(0, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        };
        BitStream payload;
        NetworkManager::WriteInstantiatePayload(payload, 0, FuzzPrefabGUID(), 255, Vector3f(1, 2, 3),
                                                Quaternionf(0, 0, 0, 1),
                                                {NetworkViewID::Allocated(100), NetworkViewID::Allocated(101)});
        call(NetworkManager::kInstantiateCall, payload);
        call(NetworkManager::kRequestViewIDBatchCall, BitStream());
        BitStream destroy;
        NetworkViewID::Allocated(100).Write(destroy);
        call(NetworkManager::kDestroyCall, destroy);
        // A view's call for one player, then one for the view itself.
        BitStream toPlayer;
        NetworkViewID().Write(toPlayer);
        const uint8_t oneMode = kRPCSpecificPlayer;
        toPlayer.WriteBits(&oneMode, 3, true);
        toPlayer.Write1();
        toPlayer.Write(int32_t(1));
        toPlayer.Write(int32_t(42));
        call(kFuzzViewCall, toPlayer);
        BitStream toView;
        NetworkViewID().Write(toView);
        const uint8_t allMode = kRPCAll | kRPCBuffered;
        toView.WriteBits(&allMode, 3, true);
        toView.Write(2.5f);
        call(kFuzzViewCall, toView);
        written += WriteSeedFile(at + "/seed-manager-calls", seed) ? 1 : 0;
    }
    {
        // An initial state of a transform: position, rotation, scale.
        BitStream values;
        NetworkStatePacker packer(&values, false);
        Vector3f position(1.0f, 2.0f, 3.0f);
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
        Vector3f scale(1.0f, 1.0f, 1.0f);
        packer.Serialize(position, 0.00001f);
        packer.Serialize(rotation, 0.0001f);
        packer.Serialize(scale, 0.00001f);
        std::vector<uint8_t> seed = {kModeViewState, 0x07};
        const std::string bytes = values.ToByteString();
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        written += WriteSeedFile(at + "/seed-view-state", seed) ? 1 : 0;
    }
    return written;
}

void CheckStillInside(const BitStream& stream)
{
    if (stream.GetReadOffset() > stream.GetNumberOfBitsUsed())
        Fail("a read went past the end of the stream");
}

void FuzzBitStream(const uint8_t* data, size_t size)
{
    if (size < 8)
        return;
    BitStream stream(data + 8, size - 8, false);
    for (int round = 0; round < 4; ++round)
    {
        for (size_t i = 0; i < 8; ++i)
        {
            const BitSize_t before = stream.GetReadOffset();
            bool read = false;
            const uint8_t op = data[i];
            switch (op % 10)
            {
                case 0: { bool v; read = stream.Read(v); break; }
                case 1: { uint8_t v; read = stream.Read(v); break; }
                case 2: { int16_t v; read = stream.Read(v); break; }
                case 3: { uint32_t v; read = stream.Read(v); break; }
                case 4: { int64_t v; read = stream.Read(v); break; }
                case 5: { float v; read = stream.Read(v); break; }
                case 6: { double v; read = stream.Read(v); break; }
                case 7:
                {
                    unsigned char bits[32];
                    read = stream.ReadBits(bits, op / 10 + 1, (op & 1) != 0);
                    break;
                }
                case 8:
                {
                    unsigned char bytes[32];
                    read = stream.ReadAlignedBytes(bytes, op / 10 % 32);
                    break;
                }
                default:
                    read = stream.IgnoreBits(op / 10);
                    break;
            }
            if (!read && stream.GetReadOffset() != before)
                Fail("a failed read moved the read position");
            CheckStillInside(stream);
        }
    }
    // The rest copied bit-exact into another stream reads the same.
    const BitSize_t left = stream.GetNumberOfUnreadBits();
    BitStream copy;
    BitStream source(data + 8, size - 8, false);
    source.SetReadOffset(stream.GetReadOffset());
    copy.Write(source);
    if (copy.GetNumberOfBitsUsed() != left)
        Fail("the copy of the remaining bits has another length");
    for (BitSize_t bit = 0; bit < left; ++bit)
    {
        bool a = false, b = false;
        stream.Read(a);
        copy.Read(b);
        if (a != b)
            Fail("the copy of the remaining bits differs");
    }
}

void FuzzString(const uint8_t* data, size_t size)
{
    BitStream stream(data, size, false);
    std::string text;
    if (!StringCompressor::Instance()->DecodeString(&text, StringCompressor::kMaximumCharacters, &stream))
    {
        if (!text.empty() || stream.GetReadOffset() != 0)
            Fail("a refused string kept something or moved the read position");
        return;
    }
    if (text.size() > StringCompressor::kMaximumCharacters)
        Fail("a decoded string is longer than 4,096 bytes");
    BitStream again;
    StringCompressor::Instance()->EncodeString(text, StringCompressor::kMaximumCharacters, &again);
    std::string back;
    if (!StringCompressor::Instance()->DecodeString(&back, StringCompressor::kMaximumCharacters, &again) || back != text)
        Fail("a decoded string does not round trip");
}

struct CallLog
{
    bool called = false;
};

void ReadArguments(RPCParameters* parameters)
{
    static_cast<CallLog*>(parameters->userData)->called = true;
    BitStream arguments(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    arguments.SetWriteOffset(parameters->numberOfBitsOfData);
    for (;;)
    {
        uint32_t value;
        if (!arguments.Read(value))
            break;
    }
    CheckStillInside(arguments);
}

void FuzzCall(const uint8_t* data, size_t size)
{
    static RakPeerInterface* peer = nullptr;
    static CallLog log;
    if (peer == nullptr)
    {
        peer = RakPeerInterface::GetInstance();
        for (const char* name : {"__RPCNetworkInstantiate", "__RPCNetworkDestroy", "__RPCReceiveViewIDBatch",
                                 "__RPCRequestViewIDBatch", "A"})
            peer->RegisterAsRemoteProcedureCall(name, &ReadArguments, &log);
    }
    log.called = false;
    const char* error = peer->HandleRPCPacket(data, size, SystemAddress("127.0.0.1", 1));
    if ((error == nullptr) != log.called)
        Fail("the handle step's answer disagrees with whether the handler ran");
}

void FuzzTable(const uint8_t* data, size_t size)
{
    BitStream stream(data, size, false);
    DataStructures::Table table;
    if (!TableSerializer::DeserializeTable(&stream, &table))
    {
        if (!table.GetColumns().empty() || !table.GetRows().empty())
            Fail("a refused table kept columns or rows");
        return;
    }
    BitStream again;
    TableSerializer::SerializeTable(table, &again);
    DataStructures::Table back;
    if (!TableSerializer::DeserializeTable(&again, &back) || back.GetRows().size() != table.GetRows().size() ||
        back.GetColumns().size() != table.GetColumns().size())
        Fail("an accepted table does not round trip");
    for (size_t r = 0; r < table.GetRows().size(); ++r)
        for (size_t c = 0; c < table.GetColumns().size(); ++c)
        {
            const DataStructures::Table::Cell& a = table.GetRows()[r].cells[c];
            const DataStructures::Table::Cell& b = back.GetRows()[r].cells[c];
            // NaN never equals itself: compare the numbers' bits.
            if (a.isEmpty != b.isEmpty || a.c != b.c || std::memcmp(&a.i, &b.i, sizeof(double)) != 0)
                Fail("an accepted table's cells do not round trip");
        }
}

void FuzzRequest(const uint8_t* data, size_t size)
{
    BitStream stream(data, size, false);
    DatabaseRequest request;
    LightweightDatabaseClient::ReadRequest(&stream, 3, &request);
    CheckStillInside(stream);
    if (request.columnNames.size() > 255 || request.filters.size() > 255 || request.rowIds.size() > 255 ||
        request.cells.size() > 255)
        Fail("a request holds more entries than its 8-bit count allows");
}
// One value of each kind, serialised by kind number.
struct PackedValues
{
    bool flag = false;
    char letter = 0;
    int16_t small = 0;
    int32_t number = 0;
    float speed = 0;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    NetworkViewID view;
    std::string name;

    void Serialize(NetworkStatePacker& packer, uint8_t kind)
    {
        switch (kind % 9)
        {
            case 0: packer.Serialize(flag); break;
            case 1: packer.Serialize(letter); break;
            case 2: packer.Serialize(small); break;
            case 3: packer.Serialize(number); break;
            case 4: packer.Serialize(speed, 0.00001f); break;
            case 5: packer.Serialize(position, 0.00001f); break;
            case 6: packer.Serialize(view); break;
            case 7: packer.Serialize(name); break;
            default: packer.Serialize(rotation, 0.0001f); break;
        }
    }
};

void FuzzStatePacker(const uint8_t* data, size_t size)
{
    if (size < 10)
        return;
    const uint8_t* kinds = data;
    const size_t imageLength = std::min<size_t>((data[8] << 8) | data[9], size - 10);
    const uint8_t* image = data + 10;
    const uint8_t* packet = image + imageLength;
    const size_t packetLength = size - 10 - imageLength;

    // Plain reads: whatever the bytes, nothing passes the end.
    {
        BitStream stream(packet, packetLength, false);
        NetworkStatePacker reader(&stream, true);
        PackedValues values;
        for (int i = 0; i < 8; ++i)
            values.Serialize(reader, kinds[i]);
        CheckStillInside(stream);
        if (values.name.size() > static_cast<size_t>(NetworkStatePacker::kMaximumStringBytes))
            Fail("a plain string read is longer than 4,096 bytes");
    }
    // Delta reads against the previous image build a new image; writing
    // the values read against the same image and reading that again gives
    // the same values and the same image.
    BitStream stream(packet, packetLength, false);
    dynamic_array<uint8_t> readImage;
    NetworkStatePacker reader(&stream, &readImage, image, static_cast<int>(imageLength), true);
    PackedValues values;
    for (int i = 0; i < 8; ++i)
        values.Serialize(reader, kinds[i]);
    CheckStillInside(stream);

    BitStream rewritten;
    dynamic_array<uint8_t> writtenImage;
    NetworkStatePacker writer(&rewritten, &writtenImage, image, static_cast<int>(imageLength), false);
    PackedValues copy = values;
    for (int i = 0; i < 8; ++i)
        copy.Serialize(writer, kinds[i]);
    BitStream again(rewritten.GetData(), rewritten.GetNumberOfBytesUsed(), false);
    dynamic_array<uint8_t> againImage;
    NetworkStatePacker rereader(&again, &againImage, image, static_cast<int>(imageLength), true);
    PackedValues back;
    for (int i = 0; i < 8; ++i)
        back.Serialize(rereader, kinds[i]);
    if (!rereader.NoError())
        Fail("values written by the packer do not read back");
    if (writtenImage.size() != againImage.size() ||
        !std::equal(writtenImage.begin(), writtenImage.end(), againImage.begin()))
        Fail("the reader's image differs from the writer's");
}
netkittest::RecordingPeer* s_FakeSender = nullptr;
InstanceID s_Prefab = kInstanceIDNone;
// The game object of the view-state mode, which the manager mode keeps.
InstanceID s_ViewStateObject = kInstanceIDNone;

RakNet::RakPeerInterface* CreateFakeSender()
{
    s_FakeSender = new netkittest::RecordingPeer();
    return s_FakeSender;
}

void DestroyFakeSender(RakNet::RakPeerInterface* peer)
{
    delete peer;
}

void FuzzManager(const uint8_t* data, size_t size)
{
    static NetworkManager* manager = nullptr;
    if (manager == nullptr)
    {
        NetworkManager::SetPeerCreationForTests(&CreateFakeSender, &DestroyFakeSender);
        manager = static_cast<NetworkManager*>(ClassRegistry::CreateObject(
            CLASS_NetworkManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, manager);
        // The prefab calls may make: a root and a child, each with a view.
        GameObject* root = static_cast<GameObject*>(ClassRegistry::CreateObject(
            CLASS_GameObject, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        GameObject* child = static_cast<GameObject*>(ClassRegistry::CreateObject(
            CLASS_GameObject, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        for (GameObject* go : {root, child})
        {
            go->AddComponentInternal(static_cast<Component*>(ClassRegistry::CreateObject(
                CLASS_Transform, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault)));
            go->AddComponentInternal(static_cast<Component*>(ClassRegistry::CreateObject(
                CLASS_NetworkView, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault)));
        }
        static_cast<Transform*>(child->GetTransform())->SetParent(static_cast<Transform*>(root->GetTransform()),
                                                                   Transform::kLocalPositionStays);
        root->SetActive(true);
        s_Prefab = root->GetInstanceID();
        manager->GetAssetToPrefabForWriting()[FuzzPrefabGUID()] = PPtr<GameObject>(root);
        manager->AwakeFromLoad(0);
        // Calls to views by name reach the views' handler.
        s_FakeSender->RegisterAsRemoteProcedureCall(kFuzzViewCall, &NetworkView::HandleRPC, nullptr);
    }
    if (size < 1)
        return;
    const RakNet::SystemAddress senders[3] = {RakNet::SystemAddress("10.0.0.2", 1000),
                                              RakNet::SystemAddress("10.0.0.3", 1000),
                                              RakNet::SystemAddress("10.0.0.1", 25000)};
    manager->Disconnect(0, true);
    s_FakeSender->sent.clear();
    const uint8_t role = data[0] % 3;
    if (role == 0)
        manager->InitializeServer(8, 25000);
    else if (role == 1)
    {
        manager->Connect("10.0.0.1", 25000);
        s_FakeSender->Queue({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, senders[2]);
    }
    size_t at = 1;
    int registrations = 0;
    while (at + 3 <= size)
    {
        const uint8_t sender = data[at] % 3;
        const size_t length = std::min<size_t>((data[at + 1] << 8) | data[at + 2], size - at - 3);
        std::vector<uint8_t> bytes(data + at + 3, data + at + 3 + length);
        // The identifier may follow a time stamp.
        const size_t idAt = !bytes.empty() && bytes[0] == RakNet::ID_TIMESTAMP ? 9 : 0;
        if (idAt < bytes.size() && bytes[idAt] == kRequestClientInitMessage)
            ++registrations;
        s_FakeSender->Queue(bytes, senders[sender]);
        at += 3 + length;
    }
    manager->SetMessageQueueRunning(true);
    manager->NetworkFrameUpdate();
    // What the dispatch leaves must hold together.
    const std::vector<ConnectedPlayer>& players = manager->GetPlayers();
    if (manager->IsClient() && players.size() != 1)
        Fail("a client holds another player than its server");
    if (manager->IsServer() && static_cast<int>(players.size()) > registrations)
        Fail("a server registered more players than it was asked to");
    for (size_t i = 0; i < players.size(); ++i)
        for (size_t j = i + 1; j < players.size(); ++j)
            if (players[i].playerIndex == players[j].playerIndex || players[i].address == players[j].address)
                Fail("two players share an index or an address");
    // A server keeps index 0; a peer that never asked to join takes none (a
    // client the server dropped keeps the index it was given).
    if ((manager->IsServer() && manager->GetPlayerID() != 0) || (role == 2 && manager->GetPlayerID() != kNoPlayerIndex))
        Fail("a peer that is no client took a player index from a packet");
    // A server keeps calls only from players it registered (who may have
    // left since).
    for (const BufferedRPC& kept : manager->GetRPCBuffer())
        if (kept.sender < 1 || kept.sender > registrations)
            Fail("a kept call names a sender that is not a player");
    // The copies made by calls go, the prefab stays.
    std::vector<InstanceID> copies;
    for (NetworkViewLink* view : manager->GetAllViews())
        if (GameObject* go = view->GetViewGameObject())
        {
            Transform* transform = static_cast<Transform*>(go->GetTransform());
            while (transform != nullptr && transform->GetParent() != nullptr)
                transform = transform->GetParent();
            GameObject* top = transform != nullptr ? transform->GetGameObjectPtr() : go;
            if (top->GetInstanceID() != s_Prefab && top->GetInstanceID() != s_ViewStateObject &&
                std::find(copies.begin(), copies.end(), top->GetInstanceID()) == copies.end())
                copies.push_back(top->GetInstanceID());
        }
    for (InstanceID id : copies)
        if (GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id)))
            DestroyGameObjectHierarchy(*go);
}

void FuzzViewState(const uint8_t* data, size_t size)
{
    static NetworkView* view = nullptr;
    static Transform* transform = nullptr;
    static Component* other = nullptr;
    if (view == nullptr)
    {
        GameObject* go = static_cast<GameObject*>(ClassRegistry::CreateObject(
            CLASS_GameObject, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        transform = static_cast<Transform*>(ClassRegistry::CreateObject(
            CLASS_Transform, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        go->AddComponentInternal(transform);
        view = static_cast<NetworkView*>(ClassRegistry::CreateObject(
            CLASS_NetworkView, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        go->AddComponentInternal(view);
        other = static_cast<Component*>(ClassRegistry::CreateObject(
            CLASS_NetworkView, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        go->AddComponentInternal(other);
        go->SetActive(true);
        s_ViewStateObject = go->GetInstanceID();
    }
    if (size < 1)
        return;
    const uint8_t flags = data[0];
    view->SetStateSynchronization((flags & 1) != 0 ? 1 : 2);
    const uint8_t id = (flags & 2) != 0 ? kInitialStateMessage : kStateUpdateMessage;
    const int observed = (flags >> 3) % 3;
    view->SetObserved(observed == 0 ? static_cast<Component*>(transform) : observed == 1 ? other : nullptr);
    NetworkMessageInfo info;
    info.viewID = view->GetViewID();
    if ((flags & 4) != 0)
    {
        BitStream first(data + 1, size - 1, false);
        view->ReceiveState(first, info, kInitialStateMessage);
        CheckStillInside(first);
    }
    BitStream stream(data + 1, size - 1, false);
    view->ReceiveState(stream, info, id);
    CheckStillInside(stream);
    // Every run starts from the transform at rest.
    transform->SetLocalTRS(Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
}

void RegisterManagerClasses()
{
    EditorExtension::RegisterClass();
    Component::RegisterClass();
    GameObject::RegisterClass();
    Transform::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    GlobalGameManager::RegisterClass();
    NetworkManager::RegisterClass();
    NetworkView::RegisterClass();
    ClassRegistry::BuildDerivedRanges();
    GameObject::InitializeClass();
    Behaviour::InitializeClass();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTarget(&RegisterManagerClasses, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaximumPacketBytes)
        return 0;
    const uint8_t* packet = data + 1;
    const size_t length = size - 1;
    switch (data[0] % kModeCount)
    {
        case kModeBitStream:
            FuzzBitStream(packet, length);
            break;
        case kModeString:
            FuzzString(packet, length);
            break;
        case kModeCall:
            FuzzCall(packet, length);
            break;
        case kModeTable:
            FuzzTable(packet, length);
            break;
        case kModeRequest:
            FuzzRequest(packet, length);
            break;
        case kModeStatePacker:
            FuzzStatePacker(packet, length);
            break;
        case kModeManager:
            FuzzManager(packet, length);
            break;
        case kModeViewState:
            FuzzViewState(packet, length);
            break;
    }
    return 0;
}
