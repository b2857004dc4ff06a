// StoreSDK: the game's channel to the store services (login, anti-addiction, and the
// archive and leaderboard roles that SdkManager takes from it).
//
// Configuration: the constructor only stores the settings "store.clientId",
// "store.clientToken" and "store.serverUrl" (and "store.region", 0 mainland China — the
// default — or 1 international). The client token is handed to the store client and to
// nothing else: it is never logged, nor part of any LoginResponse text.
//
// Start-up, OnInitialize (once; a second call does nothing): start the store services,
// the login module, analytics (channel "tarquell", error-level auto reports) and the
// anti-addiction service with OnAntiAddictionCallback as its result callback; from then
// on the channel ticks the store client on every Observable::OnUpdate (the service's
// per-minute play-time check). A missing setting is named in a warning and leaves the
// services off; logins then answer absent (later, on the main thread) instead of never.
//
// Logins answer their callback exactly once, later, on the main thread, with the current
// loginResponse: present after a success, absent when nobody is signed in. A failed or
// cancelled interactive login logs "encounter exception:<code> message:<message>" (and
// "登录取消" for the store's code 80002) and answers with what was there before.
// OnLogout forgets the account at once (Username() is absent in the same call), clears the
// analytics user, ends the anti-addiction watch and starts the store's sign-out.
//
// Anti-addiction results: 1030, 1050 and 9002 ask the application to quit (Global::Quit)
// and every code, those included, logs "code: <code> error Message: <message>". The quit
// is immediate here because the store has already explained 1030 and 1050 to the player
// with its own notice (through the sheet presenter) before handing the code on. 1001, the
// player's "switch account" on that notice, logs the same line and then hands over to
// Global::SwitchAccount (save, sign out, back to the login panel) instead of quitting.
//
// Cloud archives (the store backend's: embedded by default, or the store service over
// HTTP). The channel never writes a file of its own: it uploads the document it is handed
// from memory, so the local save (whose path InitArchive remembers) is never touched.
//   InitArchive lists the account's archives (oldest first), takes the last as
//     currentUserGameSave, downloads its game file with a plain GET (RequestArchive) and
//     answers the text. Any failure — the listing, a transport error, a time-out, a
//     status outside 2xx, a body cut short, an empty body, a body that is not a save
//     document — answers "no archive", is logged, and tells the player (a tip); the
//     save loader never sees such a body.
//   SaveArchive uploads a new archive first (named after the display name, or the uid for
//     an account without one; the summary is the uid, never a credential) and only once it
//     is stored deletes the account's other archives, one after another, when an archive
//     was taken as the player's own; a failed upload leaves every older archive in place.
//     It answers Success once the new archive is stored, Failed when the upload failed,
//     NotAvailable while nobody is signed in or the store is off. It does not depend on
//     InitArchive having run.
// Leaderboards: UpdateScore sends one statistic (the service applies its rule);
// UpdateLeaderBoard reads up to 1000 entries, builds min(limit, count) rows and the own
// row (absent beyond the entries read or off the board), one user fetch at a time; a
// failure is logged and onUpdate is not called. Scores read back are truncated toward
// zero (and held to the int range).
//
// Main thread only. Results of the store client arrive through the environment's poster
// (default SdkManager::Post); every continuation checks that this channel still lives.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/services/IChannel.h"
#include "store/StoreClient.h"
#include "tasks/Owner.h"

namespace game {

class StoreSDK final : public Sdk::ILoginChannel,
                       public Sdk::ISaveChannel,
                       public Sdk::ILeaderBoardChannel,
                       public Sdk::IAntiAddiction {
public:
    // The store's code for "the player closed the sign-in sheet".
    static constexpr int kCancelledCode = 80002;

    // Reads the configuration from engine::Settings.
    StoreSDK();
    StoreSDK(std::string clientId, std::string clientToken, std::string serverUrl, int region = 0);
    ~StoreSDK() override;
    StoreSDK(const StoreSDK&) = delete;
    StoreSDK& operator=(const StoreSDK&) = delete;

    // Makes SdkManager construct a StoreSDK (configured from the settings) as its `channel`,
    // showing its sheets with `presenter` (may be null). Call before the first
    // SdkManager::Ins(); SdkManager::Reset forgets it.
    static void InstallAsStoreChannel(store::ISheetPresenter* presenter);

    // ---- seams (before OnInitialize) -----------------------------------------------------
    // Data folder, poster, backend and clock of the store client; empty parts take the
    // defaults: engine::Platform::DataFolder(), SdkManager::Post, the embedded SQLite
    // backend, the system clock.
    void SetEnvironment(store::StoreEnvironment environment);
    // Shows the store's sign-in and real-name sheets; non-owning, may be null, must outlive
    // its use (may be set at any time).
    void SetSheetPresenter(store::ISheetPresenter* presenter);

    // ---- IChannel ------------------------------------------------------------------------
    void OnInitialize() override;
    void OnAppQuit() override {}

    // ---- ILoginChannel -------------------------------------------------------------------
    [[nodiscard]] std::optional<std::string> Username() const override;
    void AutoLogin(Sdk::LoginCallback onResponse) override;
    void OnLogin(Sdk::LoginCallback onResponse) override;
    void OnLogout() override;

    // The interactive login behind OnLogin.
    void LoginWithStore(Sdk::LoginRequest request);
    // Rebuilds loginResponse from the store's current user, tells analytics, starts the
    // anti-addiction watch; `done` gets the store error when that failed (none on success).
    void OnLoginResponse(std::function<void(const std::optional<store::StoreError>&)> done);
    void Logout();
    void OnAntiAddictionCallback(int code, const std::string& errorMsg);

    // ---- IAntiAddiction ------------------------------------------------------------------
    void StartTimer() override;  // play time counts again (the store's enter-game)
    void StopTimer() override;   // play time stops counting (the store's leave-game)

    // ---- ISaveChannel ---------------------------------------------------------------------
    void InitArchive(const std::string& filePath, Sdk::ArchiveCallback onCompleted) override;
    void CreateArchive(const std::string& json) override { CreateArchive(json, nullptr); }
    // `onDone` (may be empty) gets the stored record, or none when nothing was stored.
    void CreateArchive(const std::string& json, std::function<void(std::optional<store::ArchiveRecord>)> onDone);
    void SaveArchive(const std::string& json, Sdk::SaveCallback onDone) override;
    void DeleteArchive() override;
    // Downloads `url`; `onDone` gets the body of a 2xx answer that arrived whole, or none
    // (the failure logged as "云存档下载异常: …").
    void RequestArchive(const std::string& url, std::function<void(std::optional<std::string>)> onDone);

    // ---- ILeaderBoardChannel -------------------------------------------------------------
    [[nodiscard]] bool IsBuiltinGui() const override { return false; }
    void ShowLeaderboardUI(const std::string& rankType) override;
    void UpdateScore(const std::string& rankType, int score) override;
    void UpdateLeaderBoard(const std::string& rankType, Sdk::LeaderBoardCallback onUpdate, int limit) override;
    // One row from a board entry (fetches the ranked user); none when that failed.
    void CreateRankInfo(const store::RankingEntry& ranking, std::function<void(std::optional<RankInfo>)> onDone);

    // ---- state ---------------------------------------------------------------------------
    [[nodiscard]] const Sdk::LoginResult& loginResponse() const { return _loginResponse; }
    [[nodiscard]] const std::string& gameFilePath() const { return _gameFilePath; }
    [[nodiscard]] const std::optional<store::ArchiveRecord>& currentUserGameSave() const {
        return _currentUserGameSave;
    }
    [[nodiscard]] const std::string& client_id() const { return _clientId; }
    [[nodiscard]] const std::string& server_url() const { return _serverUrl; }
    [[nodiscard]] int regionType() const { return _regionType; }
    [[nodiscard]] bool IsInitialised() const { return _initialised; }
    // The store client (tests read what analytics and anti-addiction were told).
    [[nodiscard]] store::StoreClient& Client() { return _client; }

private:
    // Runs `body` on the main thread later, only while this channel lives.
    void Later(std::function<void()> body);
    template <class F>
    auto Guarded(F body);
    void Tick();
    static void LogStoreError(const store::StoreError& error);
    // Logs `phraseKey` and shows it to the player as a tip (when there is a UI).
    static void Tell(const std::string& phraseKey);
    void DeleteOthers(std::vector<store::ArchiveRecord> records, std::string keepId, std::function<void()> done);
    void BuildRows(std::vector<store::RankingEntry> entries, size_t count, std::vector<RankInfo> rows,
                   Sdk::LeaderBoardCallback onUpdate);

    std::string _clientId;
    std::string _clientToken;  // secret: passed to the store client only
    std::string _serverUrl;
    int _regionType = 0;

    Sdk::LoginResult _loginResponse;
    std::string _gameFilePath;
    std::optional<store::ArchiveRecord> _currentUserGameSave;

    store::StoreEnvironment _environment;
    store::StoreClient _client;
    bool _initialised = false;
    bool _ticking = false;
    tasks::Owner _owner;  // guards answers that arrive after the channel is gone
};

}  // namespace game
