// EditorLoginChannel: a login role for running without the store. Every login answers at
// once, in the same call, with a successful response named "Editor" (msg "模拟登录") whose
// uid, accessToken and headUrl are absent (empty).
#pragma once

#include "game/services/IChannel.h"

namespace game {
namespace Sdk {

class EditorLoginChannel : public virtual ILoginChannel {
public:
    void OnInitialize() override { _username = "Editor"; }
    void OnAppQuit() override {}
    [[nodiscard]] std::optional<std::string> Username() const override { return _username; }
    void Username(std::string name) { _username = std::move(name); }
    void AutoLogin(LoginCallback onResponse) override { OnLogin(std::move(onResponse)); }
    void OnLogin(LoginCallback onResponse) override {
        LoginResponse response;
        response.name = _username.value_or("");
        response.isSuccess = true;
        response.msg = "模拟登录";
        if (onResponse) onResponse(response);
    }
    void OnLogout() override {}

private:
    std::optional<std::string> _username;
};

}  // namespace Sdk
}  // namespace game
