// The save inspector: `prayer-beads save ...`, over the same code the game reads and
// writes its save with. The key is the setting "save.codeKey" (loaded from the resources'
// settings.json when nobody loaded the settings yet); it is never printed.
//
//   save decode FILE          the plain document on standard output, nothing else
//   save encode DOC.json FILE writes FILE from a plain document (checked first)
//   save check FILE           whether FILE reads, and what it holds
//
// Exit codes: 0 success; 1 failure (bad arguments, unreadable or undecryptable file, a
// document that is not a save document); 2 for `check` when the file reads but something
// in it was skipped or had to be repaired. The command uses, and leaves behind, the data
// store's contents (it runs instead of the game, not beside it).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace game {

// `args` are the arguments after "save".
int RunSaveCommand(const std::vector<std::string>& args);
int RunSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace game
