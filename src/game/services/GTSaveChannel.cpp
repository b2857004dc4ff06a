/*
 * Plays a save role that has no backend: both calls only queue a fixed negative answer through
 * SdkManager::Post, and the JSON text is dropped unread.
 */
#include "game/services/GTSaveChannel.h"

#include "game/services/SdkManager.h"

namespace game {
namespace Sdk {

void GTSaveChannel::InitArchive(const std::string& path, ArchiveCallback onCompleted) {
    filePath = path;
    if (onCompleted) SdkManager::Post([cb = std::move(onCompleted)] { cb(std::nullopt); });
}

void GTSaveChannel::SaveArchive(const std::string& json, SaveCallback onDone) {
    if (onDone) SdkManager::Post([cb = std::move(onDone)] { cb(SaveOutcome::NotAvailable); });
}

}  // namespace Sdk
}  // namespace game
