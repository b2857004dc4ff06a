// FontLibrary: font resources ("Font/<name>") → font files.
//
// "Font/<name>" is a small JSON text asset {"file": "<path>"} where the path is relative to
// the assets root or absolute (system fonts). "" (or a resource that cannot be resolved) is
// the default font: setting "fonts.default" when it names an existing file, else
// /usr/share/fonts/truetype/wqy/wqy-microhei.ttc (CJK). A miss logs one warning per
// resource and falls back to the default; nothing here throws.
//
// Text is drawn and measured many times a frame, so nothing here touches the disk twice
// for the same question: a resource's file, and the default for one value of the setting
// and of the assets root, are looked up once (until Reset, or the setting or root changes).
#pragma once

#include <map>
#include <set>
#include <string>

namespace engine {

class FontLibrary {
public:
    static constexpr const char* SystemDefault = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    [[nodiscard]] static std::string Resolve(const std::string& resource);
    [[nodiscard]] static std::string DefaultFont();
    static void Reset();

private:
    [[nodiscard]] static std::string FindDefault(const std::string& configured);

    struct State {
        std::map<std::string, std::string> files;
        std::set<std::string> warned;
        // The default font as found for `defaultFor` (setting value, '\n', assets root).
        bool defaultKnown = false;
        std::string defaultFor;
        std::string defaultFont;
    };
    static State _s;
};

inline FontLibrary::State FontLibrary::_s;

}  // namespace engine
