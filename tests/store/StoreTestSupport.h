// Shared fixtures of the store SDK tests: a hand-drained main-thread queue, a settable
// clock and a presenter whose sheets the test answers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Settings.h"
#include "store/StoreClient.h"
#include "support/TestSupport.h"

namespace storetest {

class MainQueue {
public:
    store::Poster Poster() {
        return [this](std::function<void()> work) { _items.push_back(std::move(work)); };
    }
    [[nodiscard]] size_t Pending() const { return _items.size(); }
    // Runs queued work, including work queued while draining.
    void Drain() {
        while (!_items.empty()) {
            auto items = std::move(_items);
            _items.clear();
            for (auto& item : items) item();
        }
    }

private:
    std::vector<std::function<void()>> _items;
};

class FakeClock final : public store::IStoreClock {
public:
    store::LocalTime now{"2024-03-01", 5, 20 * 60 + 10};  // a Friday, 20:10
    double playSeconds = 1000;
    store::LocalTime Now() const override { return now; }
    double PlaySeconds() const override { return playSeconds; }
};

class TestPresenter final : public store::ISheetPresenter {
public:
    int signInShown = 0;
    int realNameShown = 0;
    std::function<void(std::string)> onSignIn;
    std::function<void()> onCancel;
    std::function<void(store::RealNameChoice)> onChoice;
    // When set, the sheets answer inside the Show call.
    std::optional<std::string> answerSignInWith;
    std::optional<store::RealNameChoice> answerRealNameWith;
    // Notices shown (title, message). They are dismissed inside the Show call unless
    // `holdNotices`; a held one waits in `onNoticeClose` for the test's OK.
    struct Notice {
        std::string title;
        std::string message;
    };
    std::vector<Notice> notices;
    bool holdNotices = false;
    std::function<void()> onNoticeClose;

    void ShowSignIn(std::function<void(std::string)> signIn, std::function<void()> cancel) override {
        ++signInShown;
        onSignIn = std::move(signIn);
        onCancel = std::move(cancel);
        if (answerSignInWith) onSignIn(*answerSignInWith);
    }
    void ShowRealName(std::function<void(store::RealNameChoice)> choice) override {
        ++realNameShown;
        onChoice = std::move(choice);
        if (answerRealNameWith) onChoice(*answerRealNameWith);
    }
    void ShowNotice(std::string title, std::string message, std::function<void()> close) override {
        notices.push_back({std::move(title), std::move(message)});
        onNoticeClose = std::move(close);
        if (!holdNotices && onNoticeClose) onNoticeClose();
    }
    // A limit notice's "switch account", kept for the test to press (or not).
    std::function<void()> onNoticeSwitch;
    void ShowLimitNotice(const store::SheetNotice& notice, std::function<void()> close,
                         std::function<void()> switchAccount) override {
        onNoticeSwitch = std::move(switchAccount);
        ShowNoticeParts(notice, std::move(close));
    }
    // Toasts shown, as plain text.
    std::vector<std::string> toasts;
    void ShowToast(const store::SheetText& text, float) override { toasts.push_back(text.Plain()); }
};

// One SDK instance over a data folder, started the way the game's channel starts it.
struct Sdk {
    MainQueue queue;
    FakeClock* clock = nullptr;  // owned by the client
    TestPresenter presenter;
    store::StoreClient client;
    std::vector<std::pair<int, std::string>> antiAddiction;

    explicit Sdk(const std::string& folder, FakeClock start = {}) {
        auto ownedClock = std::make_unique<FakeClock>(start);
        clock = ownedClock.get();
        store::StoreEnvironment env{folder, queue.Poster(), nullptr, std::move(ownedClock)};
        started = client.Start({"pbx7k2m9q4w1n8r3t5", "test-client-token", "https://store.invalid", 0}, std::move(env));
        client.InitLogin("pbx7k2m9q4w1n8r3t5");
        client.InitAntiAddiction({"pbx7k2m9q4w1n8r3t5", true, false}, [this](int code, const std::string& message) {
            antiAddiction.emplace_back(code, message);
        });
        client.SetSheetPresenter(&presenter);
    }
    bool started = false;

    // Interactive login answered with `name`; the result after draining.
    store::UserResult LoginAs(const std::string& name) {
        std::optional<store::UserResult> result;
        client.Login([&](const store::UserResult& r) { result = r; });
        if (presenter.onSignIn) presenter.onSignIn(name);
        queue.Drain();
        return result.value_or(store::UserResult{});
    }
    store::UserResult Current() {
        std::optional<store::UserResult> result;
        client.CurrentUser([&](const store::UserResult& r) { result = r; });
        queue.Drain();
        return result.value_or(store::UserResult{});
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& entry : antiAddiction) codes.push_back(entry.first);
        return codes;
    }
};

}  // namespace storetest
