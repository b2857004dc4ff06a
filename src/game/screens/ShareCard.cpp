/*
 * Builds a share card in a temporary UI tree, renders it to PNG bytes and stores them under a name
 * not yet used. Save() finds the folder and hands it to SaveTo(), which runs Draw(), the
 * platform's picture renderer and WriteNew() in that order and stops at the first failure. Draw()
 * fills a fresh template instance from the practice and bracelet state, lays it out and copies its
 * graphics into a draw list before destroying it. No state is kept between calls: the outcome
 * travels in a Result, whose folder and error TipText() later turns into the player's two lines.
 */
#include "game/screens/ShareCard.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/assets/Template.h"
#include "engine/scene/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRuntime.h"
#include "game/language/LanguageExtension.h"
#include "game/rules/Beads.h"
#include "game/rules/Practice.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/screens/BraceletView.h"
#include "game/screens/RotationImage2D.h"
#include "game/screens/UIGamePanel.h"

namespace game {

namespace {

namespace fs = std::filesystem;

// Indexed by tm_mon (0 to 11). DateText passes the name as argument {3}, which the Chinese phrase
// does not use but a translation may.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// The bottom of each bracelet's background (under the art, should it be missing).
const uint32_t kBackground[] = {0x24306b, 0x1d4d47, 0x5a2a45, 0x3b2a6b};

// Turns a day count from 1 January 1970 into calendar fields: day 20812 gives 25 December 2026.
// The cast comes before the multiplication because day * 86400 in int would overflow from day
// 24856 on.
std::tm DayDate(int day) {
    const std::time_t t = static_cast<std::time_t>(day) * 86400;
    std::tm tm{};
    gmtime_r(&t, &tm);  // the day number is already local: its midnight in UTC terms
    return tm;
}

// Unset, empty and relative values all give false, so callers treat the three alike and move on to
// their next source.
bool Absolute(const std::optional<std::string>& path) { return path && !path->empty() && (*path)[0] == '/'; }

// The value of XDG_PICTURES_DIR in a user-dirs file: `XDG_PICTURES_DIR="$HOME/Pictures"`,
// the path quoted, either absolute or starting with $HOME/ (the file's own rules).
std::optional<std::string> UserDirsPictures(const std::string& text, const std::optional<std::string>& home) {
    // With home "/home/me", the line XDG_PICTURES_DIR="$HOME/Pics" gives "/home/me/Pics". A line
    // that breaks a rule is skipped without ending the search, so a good line before or after it
    // still counts.
    std::istringstream lines(text);
    std::string line;
    std::optional<std::string> found;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // The "=" is part of the key, so a longer variable name with the same beginning does not
        // match, nor does a line with a space before the sign.
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        // Trailing blanks go first, and with them the "\r" of a file with Windows line ends;
        // either would hide the closing quote from the next test.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        // The length test keeps a single quote character from passing as both the opening and the
        // closing one.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        // "$HOME" counts only as a whole name, alone or before a slash. "$HOMEWORK/x" is not
        // expanded and then fails the test for a leading slash below.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            if (!Absolute(home)) continue;
            value = *home + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        found = value;  // the last line wins, as the file is read by the shell
    }
    return found;
}

// The card's own graphics, in draw order, with their clips (what UiRuntime::BuildDrawList
// does for the whole scene).
engine::DrawCommand Clip(engine::DrawCommand::Kind kind, engine::Rect rect = {}) {
    engine::DrawCommand command;
    command.kind = kind;
    command.rect = rect;
    return command;
}

// Walks the draw order of the whole scene and keeps the graphics that have `root` among their
// ancestors, so other open panels stay out of the picture. Neighbouring graphics with the same
// clip share one push and pop. For clips A, A, B, none the list reads push A, draw, draw, pop,
// push B, draw, pop, draw.
void DrawSubtree(const engine::GameObject* root, engine::DrawList& list) {
    bool clipOpen = false;
    engine::Rect openClip;
    for (const auto& item : engine::UiRuntime::DrawOrder()) {
        const engine::GameObject* owner = item.graphic->gameObject();
        const engine::GameObject* at = owner;
        while (at && at != root) at = at->Parent();
        // `at` is null when the climb passed the top of the tree without meeting `root`.
        if (!at || owner->IsDestroyed()) continue;
        // At most one clip is open at a time: a change closes the old one before the new one
        // opens, so pushes and pops stay paired.
        if (item.clipped != clipOpen || (item.clipped && !(item.clip == openClip))) {
            if (clipOpen) list.commands.push_back(Clip(engine::DrawCommand::Kind::PopClip));
            clipOpen = item.clipped;
            if (clipOpen) {
                list.commands.push_back(Clip(engine::DrawCommand::Kind::PushClip, item.clip));
                openClip = item.clip;
            }
        }
        // An empty clip hides its graphic. The test follows the push so that `clipOpen` and the
        // list still agree for the next item.
        if (item.clipped && (item.clip.w <= 0 || item.clip.h <= 0)) continue;
        item.graphic->Draw(list, item.alpha);
    }
    // The last graphic may have been clipped, and its clip must not stay open at the end of the
    // list.
    if (clipOpen) list.commands.push_back(Clip(engine::DrawCommand::Kind::PopClip));
}

// A child missing from the template, or one without a Text, is passed over, so the rest of the
// card is still filled. Without a colour the template's own stays.
void SetText(engine::GameObject* card, const char* path, const std::string& text,
             std::optional<engine::Color> color = std::nullopt) {
    engine::GameObject* o = card->Find(path);
    auto* label = o ? o->GetComponent<engine::Text>() : nullptr;
    if (!label) return;
    label->SetText(text);
    if (color) label->color = *color;
}

// A label that would run past its rectangle at its template size is set smaller, so
// that a long realm name or a large count stays on the card (one line each).
void FitWidth(engine::GameObject* card, const char* path) {
    engine::GameObject* o = card->Find(path);
    auto* label = o ? o->GetComponent<engine::Text>() : nullptr;
    auto* rect = o ? o->rectTransform() : nullptr;
    if (!label || !rect) return;
    // The text must be set before this runs, because the preferred width is that of the current
    // text. With font size 40, room 300 and width 400 the size becomes 30. Rounding down keeps the
    // result from ending just over the edge, and a room of zero or less leaves the label as it is.
    const float room = rect->SizeDelta().x;
    const float width = label->PreferredSize().x;
    if (room > 0 && width > room) label->SetFontSize(std::floor(label->fontSize * room / width));
}

// An empty `sprite` keeps the template's picture and an absent colour keeps its tint, so Fill can
// use this for either one alone.
void SetImage(engine::GameObject* card, const char* path, const std::string& sprite,
              std::optional<engine::Color> color = std::nullopt) {
    engine::GameObject* o = card->Find(path);
    auto* image = o ? o->GetComponent<engine::Image>() : nullptr;
    if (!image) return;
    if (!sprite.empty()) image->SetSprite(sprite);
    if (color) image->color = *color;
}

// The current bracelet's beads on the ring's positions, the front one first, placed and
// scaled as the play screen's ring places them, drawn back to front.
void PlaceBeads(engine::GameObject* holder) {
    const std::vector<Bead>* beads = PrayerBeadsInterface::GetBeads();
    if (!holder || !beads || beads->empty()) return;
    const RotationImage2D ring;
    const int n = static_cast<int>(beads->size());
    // The length comes from kPositions and not from the bead count, so the ring keeps its width
    // when the bracelet has fewer or more beads.
    const float length = (ring.offset + ring.itemSize.x) * static_cast<float>(RotationImage2D::kPositions);
    // A bracelet with exactly kPositions beads uses the ring's own step; another count n is spread
    // evenly at 1/n, for example ratios 0, 0.1, 0.2 and so on for ten beads.
    const float step = n == RotationImage2D::kPositions ? RotationImage2D::kRatioStep : 1.0f / static_cast<float>(n);
    struct Place {
        int bead;
        float x, scale;
    };
    std::vector<Place> places;
    // The ratio is summed in float and can creep past 1 after many steps, hence the cap at 1 in
    // both calls below.
    float ratio = 0;
    for (int i = 0; i < n; ++i, ratio += step)
        places.push_back({i, RotationImage2D::GetX(std::min(ratio, 1.f), length),
                          RotationImage2D::GetScale(std::min(ratio, 1.f), ring.spriteMaxScale, ring.spriteMinScale)});
    // Smaller beads lie further back. They are created first, so that the larger ones, being later
    // siblings, are drawn over them. Beads of equal scale keep their ring order, which makes the
    // picture the same each time.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.scale < b.scale; });
    for (const Place& p : places) {
        engine::GameObject* bead = engine::Scene::Create("Bead" + std::to_string(p.bead), holder);
        auto* rect = bead->rectTransform();
        rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rect->SetSizeDelta(ring.itemSize * p.scale);
        rect->SetAnchoredPosition({p.x, 0});
        auto* image = bead->AddComponent<engine::Image>();
        image->preserveAspect = true;
        image->raycastTarget = false;
        image->SetSprite("UI/FoZhu/" + std::to_string((*beads)[static_cast<size_t>(p.bead)].SkinId));
    }
}

void Fill(engine::GameObject* card) {
    // The clamp keeps the index inside the four backgrounds. Draw() clamps the same way for the
    // clear colour, so both name the same bracelet.
    const int bracelet = std::clamp(PrayerBeadsInterface::GetBraceletIndex(), 0, 3);
    const engine::Color accent = UIGamePanel::AccentColor(bracelet);
    const int level = std::max(1, PrayerBeadsInterface::GetBraceletLevel());
    SetImage(card, "Fill", "", engine::Color::Hex(kBackground[bracelet]));
    SetImage(card, "Bg", "UI/Bg/Bg" + std::to_string(bracelet));
    SetText(card, "Name", BraceletTabView::Title(bracelet), accent);
    SetText(card, "Realm", BraceletTabView::RealmName(bracelet, level));
    SetText(card, "Level", LanguageExtension::ToLanguage("等级 {0}/{1}", level, UIGamePanel::kMaxLevel));
    SetText(card, "Today/Value", std::to_string(PracticeInterface::TodayAll()), accent);
    SetText(card, "Today/Label", LanguageExtension::ToLanguage("今日"));
    SetText(card, "Lifetime/Value", std::to_string(PracticeInterface::LifetimeAll()), accent);
    SetText(card, "Lifetime/Label", LanguageExtension::ToLanguage("累计"));
    SetText(card, "Date", ShareCard::DateText(PracticeInterface::CurrentDay()));
    SetText(card, "Footer/Title", LanguageExtension::ToLanguage("转念珠"));
    SetImage(card, "Footer/Ornament", "", accent);
    PlaceBeads(card->Find("Ring/Beads"));
    // Fitting comes after all texts are set, since it measures them. The card is a fresh instance
    // on each call, so a size reduced for one card does not carry over to the next.
    for (const char* path : {"Name", "Realm", "Level", "Today/Value", "Today/Label", "Lifetime/Value", "Lifetime/Label",
                             "Date", "Footer/Title"})
        FitWidth(card, path);
}

std::string Reason(int error) { return std::strerror(error); }

// Columns of UTF-8 text on one line: ASCII one, anything wider (CJK, the ellipsis) two.
size_t Columns(const std::string& text) {
    // Counts the first byte of each character and skips the continuation bytes (10xxxxxx). "已a" is
    // four bytes but three columns: two for the wide character and one for the letter.
    size_t columns = 0;
    for (unsigned char c : text) {
        if (c < 0x80) ++columns;
        else if ((c & 0xc0) != 0x80) columns += 2;
    }
    return columns;
}

}  // namespace

// Sources are tried from the most specific to the most general, and a relative path is treated as
// if it were not set. Environment and file access come in as functions, so the choice can be run
// without touching the real ones.
std::optional<std::string> ShareCard::PicturesFolder(const Getenv& env, const ReadText& read) {
    if (auto own = env("XDG_PICTURES_DIR"); Absolute(own)) return own;
    const std::optional<std::string> home = env("HOME");
    const std::optional<std::string> config = env("XDG_CONFIG_HOME");
    std::optional<std::string> dirsFile;
    // Only one file is looked at: with an absolute XDG_CONFIG_HOME the one under ~/.config is not
    // tried, even if the first cannot be read. The search then goes on to ~/Pictures.
    if (Absolute(config)) dirsFile = *config + "/user-dirs.dirs";
    else if (Absolute(home)) dirsFile = *home + "/.config/user-dirs.dirs";
    if (dirsFile)
        if (auto text = read(*dirsFile))
            if (auto listed = UserDirsPictures(*text, home)) return listed;
    if (Absolute(home)) return *home + "/Pictures";
    return std::nullopt;
}

// The value from getenv is copied into a string at once, since its buffer belongs to the
// environment. An unreadable file gives none, which moves the search on and is not an error.
std::optional<std::string> ShareCard::PicturesFolder() {
    return PicturesFolder(
        [](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            return value ? std::optional<std::string>(value) : std::nullopt;
        },
        [](const std::string& path) -> std::optional<std::string> {
            std::ifstream in(path, std::ios::binary);
            if (!in) return std::nullopt;
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        });
}

std::string ShareCard::DateText(int day) {
    // tm counts years from 1900 and months from 0, so 126 and 11 stand for 2026 and 12.
    const std::tm tm = DayDate(day);
    return LanguageExtension::ToLanguage("{0}年{1}月{2}日", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                         kMonths[std::clamp(tm.tm_mon, 0, 11)]);
}

std::string ShareCard::FileStem(int day) {
    const std::tm tm = DayDate(day);
    char stem[48];
    // Zero padding makes the names sort by date. A four-digit year needs 23 characters, and
    // snprintf cuts a longer text at the buffer's end.
    std::snprintf(stem, sizeof stem, "prayer-beads-%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return stem;
}

// The order matters: the texts must be in place before the layout, and the layout done before the
// graphics are collected, because positions and clips are read from it.
bool ShareCard::Draw(engine::DrawList& list) {
    // A canvas of its own at one unit per pixel: the card, anchored at its bottom-left
    // corner, then covers the picture's pixels exactly whatever the window's size.
    engine::GameObject* host = engine::Scene::Create("ShareCardCanvas", nullptr, true);
    host->AddComponent<engine::Canvas>();
    auto* scaler = host->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
    scaler->scaleFactor = 1;
    engine::TemplateResult made = engine::TemplateCache::Instantiate(kTemplatePath, host);
    if (made.object) {
        auto* rect = made.object->rectTransform();
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetPivot({0, 0});
        rect->SetAnchoredPosition({0, 0});
        rect->SetSizeDelta({static_cast<float>(kSize.x), static_cast<float>(kSize.y)});
        Fill(made.object);
        engine::UiRuntime::Layout(engine::UiRuntime::ScreenSize());
        // Any pixel that the card's graphics leave bare gets the bracelet's own background colour.
        list.clearColor = engine::Color::Hex(kBackground[std::clamp(PrayerBeadsInterface::GetBraceletIndex(), 0, 3)]);
        DrawSubtree(made.object, list);
    }
    // Runs on the failure path too, so the temporary canvas never outlives the call. The return
    // below only compares the pointer with null and does not touch the destroyed object.
    engine::GameObject::DestroyImmediate(host);
    return made.object != nullptr;
}

ShareCard::Result ShareCard::WriteNew(const std::string& folder, const std::string& stem, const std::string& bytes) {
    Result result;
    result.folder = folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A creation error ends the test early, so its message survives. Without one, the path still
    // has to prove to be a folder.
    if (ec || !fs::is_directory(folder, ec)) {
        result.error = "the folder cannot be made (" + (ec ? ec.message() : std::string("not a folder")) + ")";
        return result;
    }
    // The first name has no number and the second ends in "-2": stem.png, stem-2.png, stem-3.png.
    for (int n = 1; n <= kMaxNames; ++n) {
        const std::string path = folder + "/" + stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
        // O_EXCL makes the check and the creation one step, so two processes saving at once cannot
        // get the same file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a taken name leads to the next one. Another error, such as a full disk or a missing
        // permission, would most likely repeat for each name, so it ends the search.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            result.error = "no file can be made there (" + Reason(errno) + ")";
            return result;
        }
        size_t done = 0;
        int failure = 0;
        // write() may take only part of the data: with 100 bytes left and 60 taken, the next round
        // offers the last 40. An interrupted call is repeated, and a result of 0 becomes EIO
        // because errno is not set for it.
        while (done < bytes.size()) {
            const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                failure = wrote < 0 ? errno : EIO;
                break;
            }
            done += static_cast<size_t>(wrote);
        }
        // The file is closed whether or not writing failed. Some file systems report a write error
        // only here, so it counts as a failure, but an earlier one keeps its reason.
        if (::close(fd) != 0 && failure == 0) failure = errno;
        // `failure` holds the error number from before the unlink, which may overwrite errno. The
        // half-written file goes, `path` stays empty and the name is free for the next try.
        if (failure != 0) {
            ::unlink(path.c_str());
            result.error = "the file cannot be written (" + Reason(failure) + ")";
            return result;
        }
        result.path = path;
        return result;
    }
    result.error = "every name for today's card is taken";
    return result;
}

ShareCard::Result ShareCard::SaveTo(const std::string& folder) {
    engine::DrawList list;
    if (!Draw(list)) return {"", folder, "the card's template " + std::string(kTemplatePath) + " cannot be built"};
    std::string png;
    // RenderPicture returns an error text, so a value here means failure. The draw list is used
    // after the card's objects have been destroyed.
    if (auto error = engine::Platform::RenderPicture(list, kSize, png))
        return {"", folder, "cannot draw the card: " + *error};
    if (png.empty()) return {"", folder, "cannot draw the card: the picture is empty"};
    return WriteNew(folder, FileStem(PracticeInterface::CurrentDay()), png);
}

ShareCard::Result ShareCard::Save() {
    const std::optional<std::string> folder = PicturesFolder();
    // The folder stays empty in this Result, which is how TipText knows to leave out the phrase
    // that names one.
    if (!folder) return {"", "", "no pictures folder (neither XDG_PICTURES_DIR nor HOME is set)"};
    return SaveTo(*folder);
}

std::string ShareCard::ShownFolder(const std::string& folder, const std::optional<std::string>& home, size_t columns) {
    std::string shown = folder;
    // With home "/home/me", "/home/me/Pictures" becomes "~/Pictures". The slash test keeps
    // "/home/meadow" whole, though it begins with the same letters.
    if (Absolute(home) && *home != "/") {
        const std::string& h = *home;
        if (shown == h) shown = "~";
        else if (shown.size() > h.size() && shown.compare(0, h.size(), h) == 0 && shown[h.size()] == '/')
            shown = "~" + shown.substr(h.size());
    }
    if (Columns(shown) <= columns) return shown;
    // The first folder and the last, the ones between as "…".
    const size_t first = shown.find('/', 1);
    const size_t last = shown.rfind('/');
    if (first == std::string::npos || last <= first) return shown;
    return shown.substr(0, first) + "/…" + shown.substr(last);
}

std::string ShareCard::TipText(const Result& result, const std::optional<std::string>& home) {
    auto line = [&](const char* phrase) {
        // The phrase is measured with an empty folder to see what room is left in the current
        // language. The untranslated success phrase takes 17 columns (eight wide characters and a
        // space), leaving 21 of 38. The test before the subtraction matters because size_t would
        // wrap to a huge number.
        const size_t used = Columns(LanguageExtension::ToLanguage(phrase, std::string()));
        const size_t left = used < kTipLineColumns ? kTipLineColumns - used : 0;
        return LanguageExtension::ToLanguage(phrase, ShownFolder(result.folder, home, left));
    };
    if (result.ok()) return line("分享卡片已保存在 {0}") + "\n" + fs::path(result.path).filename().string();
    if (result.folder.empty()) return LanguageExtension::ToLanguage("分享卡片未能保存") + "\n" + result.error;
    return line("分享卡片未能保存到 {0}") + "\n" + result.error;
}

}  // namespace game
