// IStoreBackend: where the store SDK keeps accounts, sessions and anti-addiction data.
//
// The default is EmbeddedBackend (a SQLite file in the data folder); a backend that
// speaks to the store emulator over HTTP, and the cloud archive operations, fit behind
// the same interface later without changing StoreClient's API.
//
// Contract of every operation:
//   * `done` is called exactly once, on any thread, possibly before the call returns
//     (the embedded backend answers inline). StoreClient never runs game code from it:
//     it only posts the result to the main thread.
//   * A result holds a value, or an error, or (where the operation says so) neither.
//   * Names reach the backend already validated (AccountName); the backend still treats
//     them as data only and never lets them change a query.
//   * Session tokens are secrets: a backend keeps at most a hash of them at rest and
//     never logs them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "store/StoreCodes.h"
#include "store/StoreUser.h"

namespace store {

enum class RealNameState { Unverified = 0, Adult = 1, Minor = 2 };

// An account as the backend knows it: the user handed to the game (with a fresh session
// token and the properties "nickname" and "avatar") and its real-name state.
struct BackendAccount {
    StoreUser user;
    RealNameState realName = RealNameState::Unverified;
};

template <class T>
struct BackendResult {
    std::optional<T> value;
    std::optional<StoreError> error;
};

template <class T>
using BackendDone = std::function<void(BackendResult<T>)>;

class IStoreBackend {
public:
    virtual ~IStoreBackend() = default;

    // Signs the device into the account called `name`, creating it when no account has
    // that name, with a new session that becomes the device's current session (it
    // replaces any earlier one).
    virtual void SignIn(const std::string& name, BackendDone<BackendAccount> done) = 0;
    // The account of the device's current session, kept between runs, with a freshly
    // issued token for this run (the old token is retired). Neither value nor error:
    // nobody is signed in on this device.
    virtual void ResumeSession(BackendDone<BackendAccount> done) = 0;
    // Ends the device's current session; succeeds (true) also when there was none.
    virtual void SignOut(BackendDone<bool> done) = 0;

    virtual void SetRealName(const std::string& objectId, RealNameState state, BackendDone<bool> done) = 0;
    // Adds `seconds` (>= 0; 0 only reads) to the account's play time of local day `day`
    // ("YYYY-MM-DD") and answers the day's total in seconds.
    virtual void AddPlaySeconds(const std::string& objectId, const std::string& day, int seconds,
                                BackendDone<int> done) = 0;
};

}  // namespace store
