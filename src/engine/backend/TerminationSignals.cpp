/*
 * Passes termination signals from a handler to the main loop through one flag: the handler stores
 * the number, and Take reads and clears it later, where logging is allowed.
 */
#include "engine/backend/TerminationSignals.h"

#include <csignal>

#include "engine/Log.h"

namespace engine::TerminationSignals {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// volatile sig_atomic_t is a type that a handler may write. A later signal replaces an unread one.
volatile std::sig_atomic_t g_pending = 0;
bool g_installed = false;
struct sigaction g_previous[3];

extern "C" void Record(int signal) { g_pending = signal; }

}  // namespace

void Install() {
    // A second pass would save Record itself as the previous handler, and Uninstall could no
    // longer restore the real ones.
    if (g_installed) return;
    struct sigaction action {};
    action.sa_handler = &Record;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking wait returns early, so the quit is seen at once.
    action.sa_flags = 0;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    g_pending = 0;
    g_installed = true;
}

void Uninstall() {
    if (!g_installed) return;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

int Take() {
    const int signal = g_pending;
    if (signal == 0) return 0;
    g_pending = 0;
    Log::Info("signal " + std::to_string(signal) + " received: quitting as the quit button does");
    return signal;
}

}  // namespace engine::TerminationSignals
