/*
 * Wraps a shared core in the session interface, passing each call straight through. The core is a
 * template parameter, so it needs no common base class, only members of the expected names. The
 * session and the device thread may both hold the core, which is why the session closes it
 * explicitly.
 */
#pragma once
// The session object handed to callers by both camera implementations: it
// forwards every call to a core that the implementation shares with its
// device thread and closes the core when it goes.

#include "CameraDevice.h"

#include <memory>
#include <string>
#include <vector>

template <class Core>
class CoreSession final : public CameraDeviceSession {
public:
    explicit CoreSession(std::shared_ptr<Core> core)
        : fCore(std::move(core))
    {
    }
    // Dropping the reference alone would not end a core that its thread still holds. After an
    // explicit Close this is a second call, so the core's Close must allow repetition.
    ~CoreSession() override { fCore->Close(); }

    const CameraDeviceInfo& Camera() const override { return fCore->fInfo; }
    int ListFiles(std::vector<CameraDeviceFile>& files) override { return fCore->ListFiles(files); }
    int GetFileInfo(const std::string& folder, const std::string& name, CameraDeviceFile& file) override
    {
        return fCore->GetFileInfo(folder, name, file);
    }
    int ReadFile(const CameraDeviceFile& file, std::uint64_t offset, void* buffer, std::uint64_t& count) override
    {
        return fCore->ReadFile(file, offset, buffer, count);
    }
    int DeleteFile(const CameraDeviceFile& file) override { return fCore->DeleteFile(file); }
    int TriggerCapture() override { return fCore->TriggerCapture(); }
    int StorageBaseFolder(std::string& folder) override
    {
        // Decided when the template is compiled: a core without this method gets the base class's
        // answer, "/".
        if constexpr (requires(Core& core) { core.StorageBaseFolder(folder); })
            return fCore->StorageBaseFolder(folder);
        else
            return CameraDeviceSession::StorageBaseFolder(folder);
    }
    int GetSetting(const std::string& name, CameraDeviceSetting& setting) override
    {
        return fCore->GetSetting(name, setting);
    }
    int SetSetting(const std::string& name, const std::string& value) override
    {
        return fCore->SetSetting(name, value);
    }
    void SetEvents(CameraDeviceEvents events) override { fCore->SetEvents(std::move(events)); }
    void Close() override { fCore->Close(); }
    bool IsLost() const override { return fCore->IsLost(); }

private:
    std::shared_ptr<Core> fCore;
};
