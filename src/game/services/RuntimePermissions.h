// RuntimePermissions: the operating system's runtime permission request, asked once in
// one request without waiting for the answer. Desktop grants everything: the request is
// logged once per run ("Runtime permissions granted on desktop: …") and nothing else
// happens. A mobile build installs its own requester (SetRequester).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace game {

class RuntimePermissions {
public:
    using Requester = std::function<void(const std::vector<std::string>& permissions)>;
    static void Request(const std::vector<std::string>& permissions);
    static void SetRequester(Requester requester);
    static void Reset();

private:
    struct State {
        Requester requester;
        bool logged = false;
    };
    static State _s;
};

inline RuntimePermissions::State RuntimePermissions::_s;

}  // namespace game
