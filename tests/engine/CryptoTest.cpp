// Random bytes come from the kernel, not from libcrypto: a session token can be made
// without the library, and a large request is filled whole (getrandom may return less).
#include "engine/Crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/Log.h"

using namespace engine;

TEST(Crypto, RandomBytesFillWholeRequestsWithoutTheLibrary) {
    struct Restore {
        ~Restore() { SetCryptoLibraryForTesting(kCryptoLibrary); }
    } restore;
    SetCryptoLibraryForTesting("libcrypto-missing.so.3");
    LogCapture log;
    std::vector<unsigned char> a(32), b(32);
    ASSERT_TRUE(RandomBytes(a.data(), a.size()));
    ASSERT_TRUE(RandomBytes(b.data(), b.size()));
    EXPECT_NE(a, b);
    // Beyond what one getrandom call gives: the tail is filled too.
    std::vector<unsigned char> big(size_t{1} << 22, 0);
    ASSERT_TRUE(RandomBytes(big.data(), big.size()));
    EXPECT_FALSE(std::all_of(big.end() - 64, big.end(), [](unsigned char c) { return c == 0; }));
    EXPECT_TRUE(RandomBytes(nullptr, 0));
    // The digest still needs the library.
    EXPECT_FALSE(Sha256("abc").has_value());
}
