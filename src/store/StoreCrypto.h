// StoreCrypto: the random ids and tokens of the store SDK and their hashes.
//
// Randomness comes from the OS through OpenSSL's RAND_bytes; when it fails the functions
// answer absent and callers refuse the operation (no weaker fallback).
#pragma once

#include <optional>
#include <string>

namespace store {

// `bytes` random bytes as 2 * bytes lower-case hex characters.
[[nodiscard]] std::optional<std::string> RandomHex(int bytes);
// SHA-256 of `text`, as 64 lower-case hex characters.
[[nodiscard]] std::string Sha256Hex(const std::string& text);
// Standard Base64 with padding.
[[nodiscard]] std::string Base64Encode(const std::string& bytes);
// Absent unless `text` is well-formed standard Base64 (padding required, no line breaks).
[[nodiscard]] std::optional<std::string> Base64Decode(const std::string& text);

}  // namespace store
