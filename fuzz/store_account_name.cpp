// Names typed into the store's sign-in sheet: any bytes must be answered without a
// crash, and an accepted name must hold to the rule (trimmed, 1-32 code points, no
// quote, angle bracket, control character or other mark outside the allowed set).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/AccountName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string typed(reinterpret_cast<const char*>(data), size);
    store::AccountNameCheck check = store::CheckAccountName(typed);
    if (!check.name) {
        if (check.error.empty()) std::abort();
        return 0;
    }
    const std::string& name = *check.name;
    if (name.empty() || name.front() == ' ' || name.back() == ' ') std::abort();
    int codePoints = 0;
    for (unsigned char c : name) {
        if ((c & 0xC0) != 0x80) ++codePoints;
        if (c < 0x20 || c == 0x7F || c == '\'' || c == '"' || c == ';' || c == '<' || c == '>' || c == '/')
            std::abort();
    }
    if (codePoints > store::kAccountNameMaxChars) std::abort();
    return 0;
}
