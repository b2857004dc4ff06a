/*
 * Turns a document's text into an encrypted one-line file and back. On the way out the text passes
 * through EncryptStr (AES, then Base64) and WriteAllText puts it at the path GetPath builds;
 * reading runs the same steps backwards and ends with a UTF-8 test of the result. Failures travel
 * up as an empty optional or false, with the step that fails in the ciphers logging its own
 * message. The folder and the clock sit in one state shared by the whole process, so setting
 * either changes what later calls use.
 */
#include "game/data/JsonSaver.h"
#include "engine/Crypto.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "game/data/FileHelper.h"

namespace game {
namespace {

// Both members have a meaning when empty: the platform's data folder and std::time. A
// default-constructed state is therefore ready for use.
struct SaverState {
    std::string folder;
    std::function<std::time_t()> clock;
};

// A function-local static is built on first use, so this also works when called while other static
// objects are being initialised.
SaverState& State() {
    static SaverState state;
    return state;
}

// A letter's index is its six-bit value. The decoding tables are built from this same string, so
// both directions agree.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Ciphertext letters are random, so a chain of range tests mispredicts on most of them.
// Each of the four tables holds a letter's six bits already in their place of the 24-bit
// group; a letter outside the alphabet (the padding included) sets bit 31.
struct Base64Table {
    // The six-bit value, or -1 outside the alphabet. The type is signed so that a bad letter shows
    // as a negative number.
    int8_t value[256];
    uint32_t shifted[4][256];
    // The plain values are filled first because the shifted tables are derived from them. 'B' is
    // 1, so it becomes 1 << 18 in the first table and stays 1 in the fourth.
    constexpr Base64Table() : value(), shifted() {
        for (auto& v : value) v = -1;
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 256; ++c)
                shifted[k][c] = value[c] < 0 ? 0x80000000u : static_cast<uint32_t>(value[c]) << (18 - 6 * k);
    }
};
constexpr Base64Table kBase64Table;

int Base64Value(unsigned char c) { return kBase64Table.value[c]; }

// Besides the byte pattern, this refuses overlong forms, surrogates and code points above
// 0x10FFFF. Empty text is valid.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        // Eight ASCII bytes at a time: the document is almost all ASCII.
        while (i + 8 <= s.size()) {
            // Copied because the text may start at an address not aligned for a 64-bit load. The
            // mask looks at the top bit of each byte, so byte order does not matter.
            uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= s.size()) break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte's high bits give the length: 0xE2 >> 4 is 0xE, so three bytes. A
        // continuation byte in lead position, such as 0x80, gives 0 and is refused.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length is tested before the continuation bytes are read, so a sequence cut off at
        // the end is refused without reading past it.
        if (len == 0 || i + len > s.size()) return false;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // C0 80 would decode to 0 in two bytes; the minimum for each length rules out such second
        // spellings of a character.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// AES-128-ECB with PKCS#7 of `input` into `out` (replaced); false on any failure (bad
// padding on decryption included, and no libcrypto). `input` may be `out` itself. `key`
// has 16 bytes (the callers check).
bool Aes(std::string_view input, std::string_view key, bool encrypt, std::string& out) {
    const engine::CryptoFunctions* crypto = engine::Crypto();
    if (crypto == nullptr || key.size() != 16) return false;
    constexpr size_t kBlock = 16;
    AES_KEY schedule;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    // The two directions need different key schedules, and the setup functions return non-zero on
    // failure.
    if ((encrypt ? crypto->aesSetEncryptKey : crypto->aesSetDecryptKey)(keyBytes, 128, &schedule) != 0) return false;
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    // The result is built apart from `out`, which keeps input that views `out` intact and leaves
    // `out` unchanged on failure.
    std::string result;
    if (encrypt) {
        // Always padded: 1 to 16 bytes, each the count.
        const size_t pad = kBlock - input.size() % kBlock;
        // Five bytes get 11 bytes of padding; 16 bytes get a whole extra block and become 32.
        result.resize(input.size() + pad);
        auto* bytes = reinterpret_cast<unsigned char*>(result.data());
        std::memcpy(bytes, in, input.size());
        std::memset(bytes + input.size(), static_cast<int>(pad), pad);
        for (size_t i = 0; i < result.size(); i += kBlock) crypto->aesEncrypt(bytes + i, bytes + i, &schedule);
    } else {
        // Padding makes even an empty plain text one block long, so empty input cannot be a
        // ciphertext.
        if (input.empty() || input.size() % kBlock != 0) return false;
        result.resize(input.size());
        auto* bytes = reinterpret_cast<unsigned char*>(result.data());
        for (size_t i = 0; i < input.size(); i += kBlock) crypto->aesDecrypt(in + i, bytes + i, &schedule);
        // The last byte is the padding count. Limiting it to 1..16 before the loop keeps the
        // subtraction from wrapping, as there are at least 16 bytes.
        const size_t pad = bytes[result.size() - 1];
        if (pad == 0 || pad > kBlock) return false;
        for (size_t i = result.size() - pad; i < result.size(); ++i)
            if (bytes[i] != pad) return false;
        // A count of 16 on a single block leaves an empty string, which is a success.
        result.resize(result.size() - pad);
    }
    out = std::move(result);
    return true;
}

}  // namespace

void JsonSaver::SetFolder(std::string folder) { State().folder = std::move(folder); }

std::string JsonSaver::AppDataPath() {
    // Chosen anew at each call, so a later SetFolder or Reset affects the next path.
    const std::string& folder = State().folder.empty() ? engine::Platform::DataFolder() : State().folder;
    return folder + "/";
}

std::string JsonSaver::StringToHexString(std::string_view s) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (char ch : s) {
        // Without the cast, a byte of 0x80 or above could be negative where char is signed and
        // index outside the digits.
        const auto b = static_cast<unsigned char>(ch);
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// Names can collide under this rule: the bytes 01 02 and the single byte 12 both give "12".
std::string JsonSaver::LegacyHexString(std::string_view s) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x10) out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// The hex name holds digits and a to f alone, so a slash in `fileName` cannot lead into another
// folder.
std::string JsonSaver::GetPath(const std::string& fileName) { return AppDataPath() + StringToHexString(fileName); }

std::optional<std::string> JsonSaver::CheckCodeKey() {
    const auto key = engine::Settings::Get("save.codeKey");
    const std::string origin = engine::Settings::Origin("save.codeKey");
    const std::string where = origin.empty() ? "the settings" : origin;
    if (!key) return where + ": no key \"save.codeKey\" (the save file's key, 16 characters)";
    // Bytes are counted, not letters: 15 ASCII letters and one two-byte letter make 17 and are
    // refused.
    if (key->size() != 16)
        return where + ": key \"save.codeKey\" must be 16 characters (bytes), it has " + std::to_string(key->size());
    return std::nullopt;
}

std::optional<std::string> JsonSaver::ReadAllText(const std::string& path, std::string* why) {
    return FileHelper::ReadAllText(path, why, true);
}

bool JsonSaver::WriteAllText(const std::string& path, const std::string& text, std::string* why) {
    // The folder has to exist before the file can be created in it.
    if (!FileHelper::CreateFileDir(path)) {
        if (why) *why = "its folder cannot be created";
        return false;
    }
    return FileHelper::WriteAllText(path, text, why);
}

std::string JsonSaver::Base64Encode(std::string_view bytes) {
    // Four letters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8
    // letters.
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    char* o = out.data();
    size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5, 46 and so "TWFu".
        const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // The missing bytes count as zero: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (rest > 0) {
        uint32_t v = uint32_t{p[i]} << 16;
        if (rest == 2) v |= uint32_t{p[i + 1]} << 8;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    return out;
}

std::optional<std::string> JsonSaver::Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::string();
    size_t pad = 0;
    // The text has at least four letters here, so the second to last exists. "TQ==" has pad 2 and
    // decodes to 3 - 2 = 1 byte.
    if (text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out(text.size() / 4 * 3 - pad, '\0');
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto& t = kBase64Table.shifted;
    // Every group but the last is whole; a bad letter anywhere ('=' included) is only
    // noted, and the text refused once the loop is over.
    const size_t whole = text.size() - 4;
    uint32_t bad = 0;
    for (size_t i = 0; i < whole; i += 4, o += 3) {
        const uint32_t n = t[0][p[i]] | t[1][p[i + 1]] | t[2][p[i + 2]] | t[3][p[i + 3]];
        bad |= n;
        o[0] = static_cast<char>(n >> 16);
        o[1] = static_cast<char>(n >> 8);
        o[2] = static_cast<char>(n);
    }
    if (bad & 0x80000000u) return std::nullopt;
    const unsigned char* last = p + whole;
    // The last group is decoded apart because padding is allowed only here. In "TQ=A" the final
    // letter is not '=', so pad is 0 and the third letter is looked up and refused.
    const int a = Base64Value(last[0]), b = Base64Value(last[1]);
    const int c = pad == 2 ? 0 : Base64Value(last[2]);
    const int d = pad >= 1 ? 0 : Base64Value(last[3]);
    // A -1 in any of the four keeps the sign bit set through the OR.
    if ((a | b | c | d) < 0) return std::nullopt;
    const uint32_t n = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
    *o++ = static_cast<char>((n >> 16) & 0xFF);
    if (pad < 2) *o++ = static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) *o++ = static_cast<char>(n & 0xFF);
    return out;
}

std::optional<std::string> JsonSaver::EncryptStr(std::string_view value, std::string_view key) {
    if (key.size() != 16) {
        engine::Log::Error("save encryption: the key must be 16 bytes, it has " + std::to_string(key.size()));
        return std::nullopt;
    }
    std::string cipher;
    if (!Aes(value, key, true, cipher)) {
        engine::Log::Error("save encryption failed");
        return std::nullopt;
    }
    return Base64Encode(cipher);
}

std::optional<std::string> JsonSaver::DecryptStr(std::string_view value, std::string_view key) {
    if (key.size() != 16) {
        engine::Log::Error("save decryption: the key must be 16 bytes, it has " + std::to_string(key.size()));
        return std::nullopt;
    }
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    // White space had to go first, since a trailing newline would break the multiple-of-four rule.
    auto bytes = Base64Decode(value);
    if (!bytes) {
        engine::Log::Error("save decryption: the text is not Base64");
        return std::nullopt;
    }
    // Empty text is valid Base64, so it gets this far and is refused here.
    if (bytes->empty() || bytes->size() % 16 != 0) {
        engine::Log::Error("save decryption: the ciphertext's length " + std::to_string(bytes->size()) +
                           " is not a whole number of blocks");
        return std::nullopt;
    }
    std::string& plain = *bytes;  // deciphered in place: ECB never reads a block it has written
    if (!Aes(plain, key, false, plain)) {
        engine::Log::Error("save decryption: bad padding (wrong key or damaged file)");
        return std::nullopt;
    }
    // A wrong key can still yield valid padding by chance, for instance a last byte of 01, so the
    // text itself is tested too.
    if (!IsValidUtf8(plain)) {
        engine::Log::Error("save decryption: the plain text is not UTF-8 (wrong key or damaged file)");
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> JsonSaver::ReadDecryptFile(const std::string& fileName, std::string_view key) {
    auto text = ReadAllText(GetPath(fileName));
    // No text and empty text both become an empty string, so a none from this method comes from
    // DecryptStr alone. Callers must keep the two apart.
    if (!text || text->empty()) return std::string();
    return DecryptStr(*text, key);
}

bool JsonSaver::WriteDecryptFile(const std::string& fileName, std::string_view key, const std::string& json) {
    // Encryption finishes before the disk is touched, so its failure leaves an existing file as it
    // was.
    auto cipher = EncryptStr(json, key);
    if (!cipher) return false;
    return WriteAllText(GetPath(fileName), *cipher);
}

void JsonSaver::SetClock(std::function<std::time_t()> clock) { State().clock = std::move(clock); }

// Calling an empty std::function throws, hence the test first.
std::time_t JsonSaver::Now() { return State().clock ? State().clock() : std::time(nullptr); }

// Drops the folder and the clock together.
void JsonSaver::Reset() { State() = SaverState{}; }

}  // namespace game
