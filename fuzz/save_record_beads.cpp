// The Beads record's readers: its text as it stands inside a save (the strict reader against
// the general one) and as the escaped inside of a document's string.
#include <cstdint>
#include <string>

#include "game/rules/Beads.h"
#include "support/RecordOracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::CompareRecordReaders<game::Beads>(text);
    fuzz::CompareEscapedReader<game::Beads>(text);
    return 0;
}
