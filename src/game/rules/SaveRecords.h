// The bracelet rules' part of the save: registers with the data store (DataMgr) the
// element kinds of the game's records and the steps that complete every load and start a
// new game. The store itself knows none of them.
//
// A new record stored as an element kind of its own: declare its fields beside the struct
// (SaveFields, game/data/SaveRecord.h) and add its RegisterKind line in SaveRecords.cpp.
#pragma once

namespace game {

// Idempotent; the registrations outlive DataMgr::Reset. The game does it at start-up
// (InstallGame, the save command); tests, benchmarks and fuzzers that load saves do it
// before.
void RegisterSaveRecords();

}  // namespace game
