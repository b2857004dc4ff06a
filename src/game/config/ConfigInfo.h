// ConfigInfo: one row of a config table, raw JSON text until first used, then the parsed
// row shared by every caller for the rest of the process (callers must not change it).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace game {

struct CfgBase {
    virtual ~CfgBase() = default;
};

// A row class: its table name and its parser (none and `error` set on failure).
struct ConfigType {
    const char* name;
    std::shared_ptr<const CfgBase> (*parse)(std::string_view json, std::string* error);
};

class ConfigInfo {
public:
    explicit ConfigInfo(std::string json) : json(std::move(json)) {}
    // The parsed row; on a parse failure logs the parser's error, then the raw text at
    // information level, keeps the text and returns null (a later call parses again).
    std::shared_ptr<const CfgBase> GetCfg(const ConfigType& type);

    std::optional<std::string> json;
    std::shared_ptr<const CfgBase> cfg;
};

}  // namespace game
