// GTSaveChannel: a save role without a backend. It remembers the local save path; there is
// never an archive to download and never anywhere to upload, and it says so: InitArchive
// answers "no archive" and SaveArchive answers NotAvailable, both later on the main thread
// (SdkManager::Post), so a caller waiting for the answer is never left hanging.
#pragma once

#include "game/services/IChannel.h"

namespace game {
namespace Sdk {

class GTSaveChannel : public virtual ISaveChannel {
public:
    void OnInitialize() override {}
    void OnAppQuit() override {}
    void InitArchive(const std::string& path, ArchiveCallback onCompleted) override;
    void CreateArchive(const std::string& json) override {}
    void SaveArchive(const std::string& json, SaveCallback onDone) override;
    void DeleteArchive() override {}

    std::string filePath;
};

}  // namespace Sdk
}  // namespace game
