// Checks of the shipped art and the build-time sounds that catch the faults which only
// show on a device: SVG features the nanosvg rasteriser draws wrongly (flat gradients,
// missing text), sprites of the wrong size, 9-slice borders larger than their texture,
// and sounds that are too long, clipped, or click at their loop point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// PB_ASSETS / PB_BIN when CTest passes them; otherwise the source tree next to this file
// and the build tree's apps folder next to the test's working directory.
std::string UiDir() {
    // The override is used when the variable is present at all, so one that is set but empty
    // counts as set too.
    if (std::getenv("PB_ASSETS") != nullptr) {
        return pbtest::AssetsDir() + "/UI/";
    }
    // Three steps up from tests/engine_sdl/ArtAssetsTest.cpp: the first gives tests/engine_sdl,
    // the second tests, the third the root that holds assets. If the build passes a relative
    // __FILE__, the result is relative to the working directory as well.
    return (fs::path(__FILE__).parent_path().parent_path().parent_path() / "assets" / "UI").string() + "/";
}

std::string SoundDir() {
    if (std::getenv("PB_BIN") != nullptr) {
        return pbtest::BinDir() + "/generated/Sound/";
    }
    // Works when the test runs one level below the build tree's root: from build/tests this gives
    // build/apps/generated/Sound.
    return (fs::current_path().parent_path() / "apps" / "generated" / "Sound").string() + "/";
}

// Returns the value of the first double-quoted attribute of that name, and an empty string both
// for a missing attribute and for an empty one. The required whitespace in front keeps "width"
// from matching inside "stroke-width". The name goes into the pattern unescaped, so it must hold
// no regex characters.
std::string Attr(const std::string& tag, const std::string& name) {
    std::smatch m;
    const std::regex re("\\s" + name + "=\"([^\"]*)\"");
    return std::regex_search(tag, m, re) ? m[1].str() : std::string();
}

// Cuts out the opening tag without its closing '>', so that Attr reads the size of the picture
// itself and not of a shape inside it. A text without the tag gives an empty string, in which Attr
// then finds nothing.
std::string SvgTag(const std::string& text) {
    const auto start = text.find("<svg");
    const auto end = text.find('>', start);
    return start == std::string::npos || end == std::string::npos ? std::string() : text.substr(start, end - start);
}

// The order is whatever the file system yields, so callers must not depend on it. A folder that
// does not exist makes the iterator throw, which fails the test.
std::vector<fs::path> SvgFiles() {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(UiDir())) {
        if (e.path().extension() == ".svg") {
            files.push_back(e.path());
        }
    }
    return files;
}

TEST(ArtAssets, EverySvgAvoidsWhatNanosvgDrawsWrong) {
    const auto files = SvgFiles();
    // A floor, not an exact count: without it a nearly empty folder would let the loop below pass
    // with little checked.
    ASSERT_GE(files.size(), 40u) << "art missing under " << UiDir();
    // Matches opening tags, since a closing one has a slash after the '<'. The negated class also
    // runs across line breaks, so a tag written over several lines is found whole.
    const std::regex gradient("<(radial|linear)Gradient[^>]*>");
    for (const auto& f : files) {
        const std::string text = pbtest::ReadFile(f.string());
        SCOPED_TRACE(f.string());
        const std::string svg = SvgTag(text);
        EXPECT_FALSE(Attr(svg, "width").empty());
        EXPECT_FALSE(Attr(svg, "height").empty());
        // These are plain substring searches over the whole file, so a mention inside an XML
        // comment fails as well.
        for (const char* banned : {"<text", "<use", "clip-path", "<filter", "filter="}) {
            EXPECT_EQ(text.find(banned), std::string::npos) << banned;
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), gradient); it != std::sregex_iterator(); ++it) {
            const std::string tag = it->str();
            // In user space the coordinates are plain lengths, so numbers without a percent sign
            // are right there.
            if (Attr(tag, "gradientUnits") == "userSpaceOnUse") {
                continue;
            }
            // With the default units a coordinate is a fraction of the shape's box and has to be
            // spelled as a percentage: cx="50%" passes, cx="0.5" ends in '5' and fails. An
            // attribute left out passes, because it keeps its default.
            for (const char* a : {"cx", "cy", "r", "fx", "fy", "x1", "y1", "x2", "y2"}) {
                const std::string v = Attr(tag, a);
                EXPECT_TRUE(v.empty() || v.back() == '%')
                    << tag << ": " << a << "=\"" << v << "\" must be a percentage";
            }
        }
    }
}

TEST(ArtAssets, SpritesHaveTheirLayoutSizesAndBordersFit) {
    // The path is relative to the UI folder and has no extension; the size is the one the root tag
    // must declare.
    struct Case {
        const char* path;
        int w;
        int h;
    };
    const std::vector<Case> cases = {
        {"FoZhu/201", 256, 256},         {"FoZhu/206", 256, 256},
        {"FoZhu/212", 256, 256},         {"Bg/Bg0", 1080, 1920},
        {"Bg/Bg3", 1080, 1920},          {"Ring/Cord", 620, 200},
        {"xingxing_001", 64, 64},        {"xingxing_002", 64, 64},
        {"Common/Button", 720, 140},     {"Common/ButtonOutline", 720, 140},
        {"Common/IconButton", 120, 120}, {"Common/ArrowLeft", 120, 120},
        {"Common/ExpBarBg", 820, 28},    {"Common/ExpBarFill", 820, 28},
        {"Common/Card", 900, 1100},      {"Common/Pill", 600, 140},
    };
    const std::string root = UiDir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string svg = SvgTag(pbtest::ReadFile(root + c.path + ".svg"));
        // Compared as text, so "256px" or "256.0" fails where "256" is wanted.
        EXPECT_EQ(Attr(svg, "width"), std::to_string(c.w));
        EXPECT_EQ(Attr(svg, "height"), std::to_string(c.h));
    }
    // Every sidecar: four borders (left, bottom, right, top) that leave a middle to stretch.
    int sidecars = 0;
    // Used with regex_match, so the whole file must have this shape: another key, a negative
    // number or a fraction is refused.
    const std::regex border(
        "\\{\\s*\"border\"\\s*:\\s*\\[\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\]\\s*\\}\\s*");
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        const std::string suffix = ".border.json";
        // The length test comes first because the sizes are unsigned: for a name shorter than the
        // suffix the subtraction would wrap round.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        ++sidecars;
        SCOPED_TRACE(e.path().string());
        std::smatch m;
        const std::string json = pbtest::ReadFile(e.path().string());
        ASSERT_TRUE(std::regex_match(json, m, border)) << json;
        // The picture sits beside its sidecar under the same base name: Card.border.json belongs
        // to Card.svg.
        const fs::path svgPath = e.path().parent_path() / (name.substr(0, name.size() - suffix.size()) + ".svg");
        ASSERT_TRUE(fs::exists(svgPath));
        const std::string svg = SvgTag(pbtest::ReadFile(svgPath.string()));
        const int w = std::stoi(Attr(svg, "width"));
        const int h = std::stoi(Attr(svg, "height"));
        // Groups 1 and 3 are left and right, 2 and 4 are bottom and top. The comparison is strict
        // so that at least one pixel is left between them: on a width of 720, borders of 360 and
        // 360 fail.
        EXPECT_LT(std::stoi(m[1]) + std::stoi(m[3]), w);
        EXPECT_LT(std::stoi(m[2]) + std::stoi(m[4]), h);
    }
    // Keeps the loop from passing because no sidecar was found, for instance after a change of
    // suffix.
    EXPECT_GE(sidecars, 6);
}

struct Wav {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<double> samples;  // first channel, -1..1
};

// Reads a little-endian number of up to four bytes, starting from the highest: 44 AC 00 00 becomes
// 0x0000AC44, which is 44100. The cast to unsigned char stops bytes from 0x80 up from being
// sign-extended over the others. The caller must make sure the bytes exist.
std::uint32_t Le(const std::string& d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// Minimal RIFF reader: enough to check our own generator's output.
bool ReadWav(const std::string& path, Wav& out) {
    const std::string d = pbtest::ReadFile(path);
    if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0) {
        return false;
    }
    std::size_t at = 12;
    while (at + 8 <= d.size()) {
        const std::string id = d.substr(at, 4);
        const std::uint32_t size = Le(d, at + 4, 4);
        const std::size_t body = at + 8;
        // A chunk that claims more bytes than the file has ends the read here, which keeps the
        // sample loop below inside the string.
        if (body + size > d.size()) {
            return false;
        }
        // The format has to come before the samples: a data chunk met while bits is still 0, or
        // with another depth than 16, is stepped over like an unknown chunk and the read ends in
        // false.
        if (id == "fmt ") {
            out.channels = static_cast<int>(Le(d, body + 2, 2));
            out.rate = static_cast<int>(Le(d, body + 4, 4));
            out.bits = static_cast<int>(Le(d, body + 14, 2));
        } else if (id == "data" && out.bits == 16 && out.channels > 0) {
            const std::size_t frame = 2u * static_cast<std::size_t>(out.channels);
            // Steps by whole frames and takes the first sample of each, so stereo advances 4 bytes
            // and reads 2. An incomplete frame at the end is dropped.
            for (std::size_t i = 0; i + frame <= size; i += frame) {
                // The narrowing cast brings the sign back: 0xFFFF becomes -1, and 0x8000 becomes
                // -32768, which scales to exactly -1.0.
                const auto s = static_cast<std::int16_t>(Le(d, body + i, 2));
                out.samples.push_back(s / 32768.0);
            }
            return true;
        }
        // RIFF pads chunks to an even length without counting the pad byte in the size: a chunk of
        // 5 bytes moves on by 6.
        at = body + size + (size & 1u);
    }
    return false;
}

// The largest distance from zero on either side; an empty list gives 0.
double Peak(const std::vector<double>& s) {
    double m = 0.0;
    for (double v : s) {
        m = std::max(m, std::fabs(v));
    }
    return m;
}

TEST(ArtAssets, GeneratedSoundsAreShortSoftAndLoopCleanly) {
    const std::string root = SoundDir();
    // The background track stands for the whole set: without it the test is skipped, with it any
    // other missing sound is a failure.
    if (!fs::exists(root + "Background/Bg.wav")) {
        GTEST_SKIP() << "no generated sounds in " << root << " (build the pb_sounds target)";
    }
    struct Case {
        std::string path;
        double maxSeconds;
        double maxPeak;
    };
    std::vector<Case> cases;
    for (int i = 1; i <= 24; ++i) {
        cases.push_back({"Click/" + std::to_string(i), 0.15, 0.5});
    }
    cases.push_back({"Click/Click", 0.15, 0.5});
    cases.push_back({"Effect/Effect", 6.0, 0.6});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Wav w;
        ASSERT_TRUE(ReadWav(root + c.path + ".wav", w));
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.bits, 16);
        ASSERT_FALSE(w.samples.empty());
        // One channel was kept, so the sample count is the frame count: 0.15 s at 44100 Hz means
        // fewer than 6615 samples.
        EXPECT_LT(static_cast<double>(w.samples.size()) / w.rate, c.maxSeconds);
        const double peak = Peak(w.samples);
        // The lower bound catches a file that is well formed but silent.
        EXPECT_GT(peak, 0.05);
        EXPECT_LE(peak, c.maxPeak);
        // Soft onset and a tail faded to silence: no step at either end.
        EXPECT_LT(std::fabs(w.samples.front()), 0.01);
        EXPECT_LT(std::fabs(w.samples.back()), 0.01);
    }

    Wav bg;
    ASSERT_TRUE(ReadWav(root + "Background/Bg.wav", bg));
    const double seconds = static_cast<double>(bg.samples.size()) / bg.rate;
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);
    EXPECT_LE(Peak(bg.samples), 0.27);  // about -12 dBFS
    // Going from the last sample back to the first must look like any other step of the
    // waveform around the seam, not like a click.
    const std::size_t n = bg.samples.size();
    double nearStep = 0.0;
    // Takes the largest of 199 steps at each end: samples 0 to 199 and n-200 to n-1.
    for (std::size_t i = 1; i < 200; ++i) {
        nearStep = std::max(nearStep, std::fabs(bg.samples[i] - bg.samples[i - 1]));
        nearStep = std::max(nearStep, std::fabs(bg.samples[n - i] - bg.samples[n - i - 1]));
    }
    // The margin is relative to the music itself: if the largest step nearby is 0.01, the jump at
    // the seam may reach 0.015.
    EXPECT_LE(std::fabs(bg.samples.front() - bg.samples.back()), 1.5 * nearStep);
}

}  // namespace
