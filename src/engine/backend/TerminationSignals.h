// TerminationSignals: the signals a desktop sends to end a program (INT, TERM, HUP)
// turned into the quit path every driver already has, so that they save like the
// quit button instead of ending the process mid-session.
//
// Install() replaces the three handlers with one that only records the signal (the one
// thing safe in a handler); a driver asks Take() from its event pump and answers a
// recorded signal with an InputEventType::Quit event. Uninstall() puts the previous
// handlers back. A second signal while the quit is under way still only asks again:
// the save in progress is never cut short. Main thread, except the handler itself.
#pragma once

namespace engine::TerminationSignals {

void Install();
void Uninstall();
// The signal recorded since the last call (0 for none); recorded signals are consumed.
[[nodiscard]] int Take();

}  // namespace engine::TerminationSignals
