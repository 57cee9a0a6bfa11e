// What the object core asks of the persistent manager, which owns the mapping
// between instance IDs and objects of serialized files and loads those
// objects. The persistent manager installs itself when it is created; until
// then nothing is loaded, nothing is detached and every ID is fileless.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

// A reference in file form: the file (0 = the file being read or written,
// otherwise an index into its external references) and the object's local
// identifier in that file.
struct FileAndPathID
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

class PersistentManagerInterface
{
public:
    virtual ~PersistentManagerInterface() {}

    // The PPtr dereference path: integrates an object read in the background
    // or reads and integrates it now; null when it cannot (refusing, with its
    // message, a load started from inside a read).
    virtual Object* LoadObjectAndIntegrate(InstanceID id) = 0;
    // The load path of reads on the loading thread; looks the ID up under the
    // global object mutex before loading.
    virtual Object* LoadObject(InstanceID id) = 0;
    // The object of a pending load (read or not yet read), or null.
    virtual Object* FindLoadedObject(InstanceID id) = 0;
    // Unties the ID from its file; with keepDestroyed the file's object can
    // never be read again.
    virtual void DetachObjectFromFile(InstanceID id, bool keepDestroyed) = 0;
    // The class ID stored in the object's file; -1 when the ID belongs to no
    // file or the object is unavailable.
    virtual int32_t GetSerializedClassID(InstanceID id) = 0;
    virtual void InstanceIDToFileID(InstanceID id, FileAndPathID& outPair) = 0;
    virtual void FileIDToInstanceID(const FileAndPathID& pair, InstanceID& outID) = 0;
    // A reference met by a read in the loading path: its ID, as
    // FileIDToInstanceID gives it, and the object LoadObject gives for that
    // ID (null for no ID). A manager may answer both in one look.
    virtual Object* LoadReferencedObject(const FileAndPathID& pair, InstanceID& outID)
    {
        FileIDToInstanceID(pair, outID);
        return outID != kInstanceIDNone ? LoadObject(outID) : nullptr;
    }
};

// Installs the persistent manager (null uninstalls); returns the previous one.
PersistentManagerInterface* SetPersistentManagerInterface(PersistentManagerInterface* manager);
PersistentManagerInterface* GetPersistentManagerInterface();

// The transfers of PPtr fields convert references through these: (0, 0) and 0
// when no persistent manager is installed.
void InstanceIDToFileAndPathID(InstanceID id, FileAndPathID& outPair);
void FileAndPathIDToInstanceID(const FileAndPathID& pair, InstanceID& outID);
// Both of the load path's steps for a reference in file form: the ID, as
// above, and the object LoadObjectByInstanceIDThreaded gives for it (null for
// ID 0, or when no persistent manager is installed).
Object* LoadObjectByFileAndPathIDThreaded(const FileAndPathID& pair, InstanceID& outID);
