#include "game/services/RuntimePermissions.h"

#include "engine/Log.h"

namespace game {

void RuntimePermissions::Request(const std::vector<std::string>& permissions) {
    if (_requester) {
        _requester(permissions);
        return;
    }
    if (_logged) return;
    _logged = true;
    std::string text = "Runtime permissions granted on desktop:";
    for (const auto& p : permissions) text += " " + p;
    engine::Log::Info(text);
}

void RuntimePermissions::SetRequester(Requester requester) { _requester = std::move(requester); }

void RuntimePermissions::Reset() {
    _requester = nullptr;
    _logged = false;
}

}  // namespace game
