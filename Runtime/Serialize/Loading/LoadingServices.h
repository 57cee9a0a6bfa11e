// What the loading code needs from subsystems that live above the serializer:
// the graphics device's servicing of asynchronous texture uploads (which the
// graphics device layer installs), the asynchronous resource uploader, the
// current quality level's upload settings and the procedural-material system.
//
// Each is an interface installed by its subsystem at start-up (and
// uninstalled at shut-down); the getters return null while nothing is
// installed, and the loading code then skips the step that needs it. Install
// and uninstall on the main thread while the loading thread is idle: the
// loading thread reads the pointers without a lock.
#pragma once

#include <cstdint>

class Object;

// The part of the graphics device the preload manager drives each time it
// integrates.
class AsyncUploadService
{
public:
    virtual ~AsyncUploadService() {}
    // Services pending asynchronous texture uploads for at most timeSliceMs,
    // through a staging buffer of bufferSizeMB megabytes.
    virtual void ServiceAsyncUploads(int32_t timeSliceMs, int32_t bufferSizeMB) = 0;
};

AsyncUploadService* SetAsyncUploadService(AsyncUploadService* service);  // returns the previous one
AsyncUploadService* GetAsyncUploadService();

// Hands objects read on the loading thread to the graphics side for upload
// and tells when an upload has finished.
class AsyncResourceUploader
{
public:
    virtual ~AsyncResourceUploader() {}
    // The object's pending upload: a handle naming the upload request and
    // the fence the request carries until it is done. Objects of classes
    // without asynchronous uploads give (0, 0). Called on the loading thread.
    virtual void GetPendingUpload(Object& object, uint64_t& outHandle, uint64_t& outFence) = 0;
    // True once the request named by handle no longer carries fence. Called
    // on the main thread.
    virtual bool IsUploadComplete(uint64_t handle, uint64_t fence) = 0;
};

AsyncResourceUploader* SetAsyncResourceUploader(AsyncResourceUploader* uploader);  // returns the previous one
AsyncResourceUploader* GetAsyncResourceUploader();

// The upload settings of the quality level in force; read each time the
// preload manager integrates, so a level change takes effect at once.
class QualityLevelUploadSettings
{
public:
    virtual ~QualityLevelUploadSettings() {}
    virtual int32_t GetAsyncUploadTimeSlice() = 0;   // ms
    virtual int32_t GetAsyncUploadBufferSize() = 0;  // MB
};

QualityLevelUploadSettings* SetQualityLevelUploadSettings(QualityLevelUploadSettings* settings);  // returns the previous one
QualityLevelUploadSettings* GetQualityLevelUploadSettings();

// The procedural-material system: it generates textures on its own threads
// and finishes them on the main thread.
class SubstanceSystem
{
public:
    virtual ~SubstanceSystem() {}
    // Loading thread: a load operation starts reading objects.
    virtual void IncrementLoadCounter() = 0;
    // True while any of its work counters is above 0.
    virtual bool IsWorkInProgress() = 0;
    // Main thread: processes finished procedural textures. stopping is set
    // while the preload manager shuts down.
    virtual void MainThreadStep(bool stopping) = 0;
};

SubstanceSystem* SetSubstanceSystem(SubstanceSystem* system);  // returns the previous one
SubstanceSystem* GetSubstanceSystem();
