/*
 * Passes every permission request to the installed requester, or logs only the first one when none
 * is set; Reset forgets both the requester and the logged flag.
 */
#include "game/services/RuntimePermissions.h"

#include "engine/Log.h"

namespace game {

void RuntimePermissions::Request(const std::vector<std::string>& permissions) {
    if (_s.requester) {
        _s.requester(permissions);
        return;
    }
    if (_s.logged) return;
    _s.logged = true;
    std::string text = "Runtime permissions granted on desktop:";
    for (const auto& p : permissions) text += " " + p;
    engine::Log::Info(text);
}

void RuntimePermissions::SetRequester(Requester requester) { _s.requester = std::move(requester); }

void RuntimePermissions::Reset() { _s = State{}; }

}  // namespace game
