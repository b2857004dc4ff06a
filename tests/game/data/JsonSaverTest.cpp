/*
 * Holds the save codec to fixed results: text is encrypted with AES-128 in ECB mode, wrapped in
 * Base64 and stored under a name made from the bytes of the user id. The string functions come
 * first, then the file functions built on them, and among these what a bad key or an absent crypto
 * library leads to. The fixture points JsonSaver at a temporary folder, `dir`. Folder, crypto
 * library name and settings are shared by the process, so a test that swaps one has to mind what
 * runs after it.
 */
#include "game/data/JsonSaver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "DataFixture.h"
#include "engine/Crypto.h"
#include "game/data/ByteHelper.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using game::JsonSaver;

class JsonSaverTest : public pbtest::DataFixture {};

// Produced independently with:
//   printf '%s' "$DOC" | openssl enc -aes-128-ecb -K 33663961316337653562326438303634 -base64 -A
// (the hex of the key's 16 ASCII bytes).
constexpr const char* kKnownDoc =
    R"([{"TypeName":"System.Int32","Elements":[{"id":1,"value":1},{"id":2,"value":1},{"id":4,"value":1},{"id":3,"value":0}]}])";
// The 118 bytes of the document are padded to 128, which Base64 turns into 172 characters ending
// in one `=`.
constexpr const char* kKnownCipher =
    "gnISyfCSrk7qKJgvvWH9xo5yTXOYevMRrFS+gD+RnE0tH06CrNm/QsEuhbEhXtg3L5UQlQr9WMZpkPefdl77ZnXyO5/"
    "GQGTelKNZsvixewhkLEdjqK3l8RQRs9uulUW6lBicBVHcjRR5BvRw3g/FZBosvBppkjyIXZqIjCtOde8=";
constexpr const char* kKnownUtf8Doc = R"([{"TypeName":"System.String","Elements":[{"id":7,"value":"功德"}]}])";
// Starts with the same 21 characters as the other cipher: ECB encrypts each 16-byte block by
// itself, and both documents begin with the same 16 bytes.
constexpr const char* kKnownUtf8Cipher =
    "gnISyfCSrk7qKJgvvWH9xn5+ntFHSVPHp2M27eXQ8H8g7bADbIEvr20V5jTwqFOzTkNkdqUNhqDEbE3w/ECkqIXyw8LGz3KO9NPNo5DO6cc=";

// Compares with fixed cipher text because a round trip alone would still pass if both directions
// changed together, and saves already on disk would then be unreadable.
TEST_F(JsonSaverTest, MatchesTheOpensslCommandLine) {
    EXPECT_EQ(JsonSaver::EncryptStr(kKnownDoc, pbtest::kTestKey), kKnownCipher);
    EXPECT_EQ(JsonSaver::EncryptStr(kKnownUtf8Doc, pbtest::kTestKey), kKnownUtf8Cipher);
    EXPECT_EQ(JsonSaver::DecryptStr(kKnownCipher, pbtest::kTestKey), kKnownDoc);
    EXPECT_EQ(JsonSaver::DecryptStr(kKnownUtf8Cipher, pbtest::kTestKey), kKnownUtf8Doc);
}

TEST_F(JsonSaverTest, FileNameIsTwoHexDigitsPerUtf8Byte) {
    struct Case {
        std::string uid, name;
    } cases[] = {
        {"ab1", "616231"},
        {"U123", "55313233"},
        {"\x01\x23", "0123"},  // bytes below 0x10 keep their zero: never the name of "\x12\x03"
        {"\x12\x03", "1203"},
        {"功", "e58a9f"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonSaver::StringToHexString(c.uid), c.name) << c.uid;
    // The literal is split because a hex escape takes in every hex digit after it, the `a`
    // included. The legacy name writes 0x05 as `5` without its zero, giving 561 where
    // StringToHexString gives 0561.
    EXPECT_EQ(JsonSaver::LegacyHexString("\x05"
                                         "a"),
              "561");
    EXPECT_EQ(JsonSaver::GetPath("ab1"), dir.Path() + "/616231");
}

TEST_F(JsonSaverTest, Base64RoundTripsEveryLengthAndRejectsMalformedText) {
    std::string bytes;
    for (int n = 0; n < 40; ++n) {
        EXPECT_EQ(JsonSaver::Base64Decode(JsonSaver::Base64Encode(bytes)), bytes) << n;
        // The cast keeps the low byte of the product, so the text holds a zero byte first and
        // values above 127 later, for instance 148 at n = 4.
        bytes += static_cast<char>(n * 37);
    }
    EXPECT_EQ(JsonSaver::Base64Encode("ab"), "YWI=");
    // A bad letter in any group, the last or one before it.
    for (const char* bad : {"YWI", "YW=I", "Y===", "YWI*", "=YWI", "YWI=YWI=", "YW=IYWJj",
                            "YWJj*WJjYWI=", "YWJjYWJ\x80YWI=", "YWJjYWJj\xffWI=", "YWJjYWJjYW\nI", "YWJjYWJjY=I="}) {
        // The texts cover a length not divisible by four, padding before the end, too much
        // padding, and bytes outside the alphabet, among them bytes above 127, which are negative
        // where char is signed.
        EXPECT_FALSE(JsonSaver::Base64Decode(bad).has_value()) << bad;
    }
}

// PKCS#7 at every length around the block size: a whole block of padding after a text of
// whole blocks, and each length comes back as it went in.
TEST_F(JsonSaverTest, EveryLengthIsPaddedToTheNextBlockAndRoundTrips) {
    std::string text;
    for (size_t n = 0; n <= 48; ++n) {
        const auto cipher = JsonSaver::EncryptStr(text, pbtest::kTestKey);
        ASSERT_TRUE(cipher.has_value()) << n;
        const auto bytes = JsonSaver::Base64Decode(*cipher);
        ASSERT_TRUE(bytes.has_value()) << n;
        // One to sixteen bytes are added: 15 bytes give 16, 16 give 32 and 48 give 64.
        EXPECT_EQ(bytes->size(), (n / 16 + 1) * 16) << n;
        EXPECT_EQ(JsonSaver::DecryptStr(*cipher, pbtest::kTestKey), text) << n;
        text += static_cast<char>('a' + n % 26);
    }
}

TEST_F(JsonSaverTest, DecryptionFailuresAreLoggedAndGiveNone) {
    const std::string good = *JsonSaver::EncryptStr(kKnownDoc, pbtest::kTestKey);
    // 172 characters less three are no multiple of four, so Base64 fails; the first 20 decode to
    // 15 bytes, so Base64 passes and the block check fails. The row with another key has no
    // wording to look for, and its empty message matches any error.
    struct Case {
        const char* what;
        std::string text;
        std::string key;
        const char* message;
    } cases[] = {
        {"not base64", "#not base64#", pbtest::kTestKey, "not Base64"},
        {"truncated base64", good.substr(0, good.size() - 3), pbtest::kTestKey, "not Base64"},
        {"whole base64 but not whole blocks", good.substr(0, 20), pbtest::kTestKey, "whole number of blocks"},
        {"plain json", kKnownDoc, pbtest::kTestKey, "not Base64"},
        {"another key", good, "0000000000000000", ""},
        {"short key", good, "abc", "must be 16 bytes"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_FALSE(JsonSaver::DecryptStr(c.text, c.key).has_value()) << c.what;
        // One failure gives exactly one error line, so a step that has reported must not be
        // reported again by its caller.
        EXPECT_EQ(log.CountContaining(LogLevel::Error, "save decryption"), 1) << c.what;
        EXPECT_EQ(log.CountContaining(LogLevel::Error, c.message), 1) << c.what;
        for (const auto& entry : log.Entries()) EXPECT_EQ(entry.text.find(pbtest::kTestKey), std::string::npos);
    }
    // A trailing line break (an edited file) still reads.
    EXPECT_EQ(JsonSaver::DecryptStr(good + "\n", pbtest::kTestKey), kKnownDoc);
}

// Empty text means that nothing was saved, for a missing file and an empty one alike; no value at
// all means that something is there and cannot be read.
TEST_F(JsonSaverTest, ReadDecryptFileTellsMissingFromUndecryptable) {
    EXPECT_EQ(JsonSaver::ReadDecryptFile("nobody", pbtest::kTestKey), "");
    pbtest::WriteFile(JsonSaver::GetPath("empty"), "");
    EXPECT_EQ(JsonSaver::ReadDecryptFile("empty", pbtest::kTestKey), "");
    pbtest::WriteFile(JsonSaver::GetPath("plain"), kKnownDoc);
    LogCapture log;
    EXPECT_FALSE(JsonSaver::ReadDecryptFile("plain", pbtest::kTestKey).has_value());
    ASSERT_TRUE(JsonSaver::WriteDecryptFile("ab1", pbtest::kTestKey, kKnownDoc));
    EXPECT_EQ(pbtest::ReadFile(dir.File("616231")), kKnownCipher);
    EXPECT_EQ(JsonSaver::ReadDecryptFile("ab1", pbtest::kTestKey), kKnownDoc);
}

// libcrypto is opened at the first save read or written: on a machine without it the
// save neither encrypts nor decrypts, a write fails and leaves the last save as it was,
// and one error names the library.
TEST_F(JsonSaverTest, WithoutLibcryptoNoSaveIsWrittenAndTheLastOneStays) {
    ASSERT_TRUE(JsonSaver::WriteDecryptFile("ab1", pbtest::kTestKey, kKnownDoc));
    // Puts the real library name back however the test is left, since the name is shared with the
    // tests that run after it.
    struct Restore {
        ~Restore() { engine::SetCryptoLibraryForTesting(engine::kCryptoLibrary); }
    } restore;
    // The write above has already used the real library, so changing the name must also drop what
    // was loaded.
    engine::SetCryptoLibraryForTesting("libcrypto-missing.so.3");
    LogCapture log;
    EXPECT_FALSE(JsonSaver::EncryptStr(kKnownDoc, pbtest::kTestKey).has_value());
    EXPECT_FALSE(JsonSaver::DecryptStr(kKnownCipher, pbtest::kTestKey).has_value());
    EXPECT_FALSE(JsonSaver::WriteDecryptFile("ab1", pbtest::kTestKey, "[]"));
    EXPECT_FALSE(JsonSaver::ReadDecryptFile("ab1", pbtest::kTestKey).has_value());
    EXPECT_EQ(pbtest::ReadFile(dir.File("616231")), kKnownCipher) << "the last save is untouched";
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "libcrypto cannot be loaded (libcrypto-missing.so.3"), 1);

    // Set here as well as in the destructor, to show that a library found later works within the
    // same process.
    engine::SetCryptoLibraryForTesting(engine::kCryptoLibrary);
    EXPECT_EQ(JsonSaver::ReadDecryptFile("ab1", pbtest::kTestKey), kKnownDoc);
}

TEST_F(JsonSaverTest, WritingCreatesTheFolderAndLeavesNoTemporaryFile) {
    JsonSaver::SetFolder(dir.File("deeper/still"));
    ASSERT_TRUE(JsonSaver::WriteDecryptFile("ab1", pbtest::kTestKey, "[]"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("deeper/still/616231")));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("deeper/still")))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"616231"});
}

TEST_F(JsonSaverTest, ByteHelperXorIsItsOwnInverseAndHexRoundTrips) {
    auto bytes = game::ByteHelper::stringToBytes("prayer beads");
    // Both calls change `bytes` in place; XOR with the same key twice gives back the original, as
    // (x ^ k) ^ k = x.
    game::ByteHelper::Encrypt(bytes, "key");
    EXPECT_NE(game::ByteHelper::bytesToString(bytes), "prayer beads");
    game::ByteHelper::Decode(bytes, "key");
    EXPECT_EQ(game::ByteHelper::bytesToString(bytes), "prayer beads");
    EXPECT_EQ(game::ByteHelper::HexStringToString(game::ByteHelper::StringToHexString("功德 1")), "功德 1");
    // An odd number of digits, or letters that are no hex digits, give no value rather than a
    // shortened text.
    EXPECT_FALSE(game::ByteHelper::HexStringToString("abc").has_value());
    EXPECT_FALSE(game::ByteHelper::HexStringToString("zz").has_value());
}

}  // namespace

// A key of another length makes every save fail to decrypt (and be set aside): the start
// refuses it, naming the settings file that set it.
TEST_F(JsonSaverTest, TheCodeKeyCheckNamesTheFileThatSetABadKey) {
    // The build's file holds a key of the right length, so the row with an empty user file passes
    // and an error can come from the user's key alone.
    pbtest::WriteFile(dir.File("build.json"), R"({"save": {"codeKey": "3f9a1c7e5b2d8064"}})");
    struct Case {
        const char* user;  // the user's settings file
        std::optional<std::string> error;
    } cases[] = {
        {"{}", std::nullopt},
        {R"({"save": {"codeKey": "0123456789abcdef"}})", std::nullopt},
        {R"({"save": {"codeKey": "short"}})",
         dir.File("user.json") + ": key \"save.codeKey\" must be 16 characters (bytes), it has 5"},
        {R"({"save": {"codeKey": "0123456789abcdef0"}})",
         dir.File("user.json") + ": key \"save.codeKey\" must be 16 characters (bytes), it has 17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        engine::Settings::Reset();
        pbtest::WriteFile(dir.File("user.json"), c.user);
        ASSERT_FALSE(engine::Settings::Load(dir.File("build.json"), dir.File("user.json")));
        EXPECT_EQ(JsonSaver::CheckCodeKey(), c.error);
    }
    engine::Settings::Reset();
    // With no settings loaded there is no file to name, so the message names the missing key
    // instead.
    EXPECT_EQ(JsonSaver::CheckCodeKey(), "the settings: no key \"save.codeKey\" (the save file's key, 16 characters)");
}
