// Records that cross the service role contracts.
//
// A login result is a std::optional<LoginResponse>: absent for a failed or cancelled
// login and for "no account signed in"; a present response always has isSuccess true.
// Text fields use the empty string for "absent". The session token never appears in
// ToString() nor in any log line.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace game {

namespace Sdk {

struct LoginResponse {
    bool isSuccess = false;
    std::string msg;          // how the login came about
    std::string uid;          // the account's id in the store's backend; names the save file
    std::string name;         // display name
    std::string accessToken;  // backend session token: never logged
    std::string headUrl;      // avatar picture address

    // "uid:<uid>  name:<name>".
    [[nodiscard]] std::string ToString() const { return "uid:" + uid + "  name:" + name; }
};

using LoginResult = std::optional<LoginResponse>;
using LoginCallback = std::function<void(const LoginResult&)>;

struct LoginRequest {
    LoginCallback onResponse;  // where one interactive login delivers its result
};

}  // namespace Sdk

struct RankInfo {
    std::string type;  // the statistic (leaderboard) name
    int rank = 0;      // 1-based place
    std::string username;
    int score = 0;
};

}  // namespace game
