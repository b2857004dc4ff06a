// Shared check of the termination signals on one driver: each of INT, TERM and HUP, raised
// while the engine runs, must reach OnApplicationQuit through the engine's quit request
// (the quit button's path), and the process's previous handlers must be back after the
// driver shuts down.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include "engine/Behaviour.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/backend/Backend.h"

namespace pbtest {

struct QuitRecorder : engine::Behaviour {
    int quits = 0;
    void OnApplicationQuit() override { ++quits; }
};

inline void ExpectSignalsQuitThroughTheQuitPath(const std::function<std::unique_ptr<engine::IBackend>()>& make) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        // What a test runner had before: ignored, so a stray signal cannot end the tests.
        struct sigaction ignore {
        }, before{};
        ignore.sa_handler = SIG_IGN;
        sigaction(sig, &ignore, &before);
        {
            engine::LogCapture log;
            auto backend = make();
            engine::BackendConfig config;
            config.renderOffscreen = true;
            config.quitOnSignals = true;
            ASSERT_TRUE(backend->Init(config));
            engine::Engine eng(std::move(backend));
            auto recorder = std::make_shared<QuitRecorder>();
            eng.AddBehaviour(recorder);
            eng.RunFrames(3, 1.0 / 60);
            EXPECT_FALSE(eng.QuitRequested());
            std::raise(sig);
            eng.RunFrames(3, 1.0 / 60);
            EXPECT_TRUE(eng.QuitRequested());
            EXPECT_EQ(recorder->quits, 1);
            EXPECT_EQ(log.CountContaining(engine::LogLevel::Info, "quitting as the quit button does"), 1);
            eng.Backend().Shutdown();
        }
        struct sigaction after {};
        sigaction(sig, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_IGN);
        sigaction(sig, &before, nullptr);
    }
}

}  // namespace pbtest
