// StoreJson: the store service's records as the JSON bodies of its HTTP interface, read
// and written in this one place by the emulator and by the HTTP backend.
//
// Readers take a parsed body and answer the record or a message naming the field that was
// missing or of the wrong type ("archives[2].createdAt: expected a number").
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "store/IStoreBackend.h"
#include "store/StoreService.h"

namespace store::wire {

[[nodiscard]] const char* RealNameText(RealNameState state);
[[nodiscard]] std::optional<RealNameState> ParseRealName(const std::string& text);

[[nodiscard]] nlohmann::json FromGrant(const SessionGrant& grant);
[[nodiscard]] nlohmann::json FromArchive(const ArchiveRecord& record);
[[nodiscard]] nlohmann::json FromEntry(const RankingEntry& entry);
[[nodiscard]] nlohmann::json FromError(const ServiceError& error);

template <class T>
using Read = std::variant<T, std::string>;  // the record, or what was wrong

[[nodiscard]] Read<SessionGrant> ToGrant(const nlohmann::json& body);
[[nodiscard]] Read<std::vector<ArchiveRecord>> ToArchives(const nlohmann::json& body);
[[nodiscard]] Read<ArchiveRecord> ToArchive(const nlohmann::json& body, const std::string& where = "");
[[nodiscard]] Read<std::vector<RankingEntry>> ToEntries(const nlohmann::json& body);
[[nodiscard]] Read<UserProfile> ToUser(const nlohmann::json& body);
// The message of an error body; empty when the body is not one.
[[nodiscard]] std::string ErrorMessage(const std::string& body);

}  // namespace store::wire
