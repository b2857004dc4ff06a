// soundgen: synthesises every sound of the game at build time, so the repository holds
// no recorded audio and the output is the same bit for bit on every machine.
//
//   pb_soundgen <out-dir>
//
// Writes, under <out-dir>/Sound/ (44.1 kHz, 16-bit, mono WAV):
//   Click/1.wav .. Click/24.wav  one bead click per skin sound number (< 150 ms)
//   Click/Click.wav              the neutral button click
//   Effect/Effect.wav            the level-up bowl tone (about 4.5 s)
//   Effect/Round.wav             the closed round's two bells (about 2.2 s)
//   Effect/Bell.wav              a practice session's end: one bell struck twice (5 s)
//   Background/Bg.wav            a 32 s ambient loop, seamless at the loop point
// Exit code 1 (with a message naming the file) if a file cannot be written.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kBeadClicks = 24;  // one per skin's Sound number
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// Small seeded generator so every run produces identical noise.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : _state(seed == 0 ? 0x9e3779b9u : seed) {}
    // Uniform in [-1, 1).
    double Next() {
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return static_cast<double>(_state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t _state;
};

void PutLe(std::FILE* f, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        std::fputc(static_cast<int>((v >> (8 * i)) & 0xffu), f);
    }
}

[[nodiscard]] bool WriteWav(const std::filesystem::path& path, const Samples& s) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    const auto dataBytes = static_cast<std::uint32_t>(s.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    PutLe(f, 36 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    PutLe(f, 16, 4);  // fmt chunk size
    PutLe(f, 1, 2);   // PCM
    PutLe(f, 1, 2);   // mono
    PutLe(f, kRate, 4);
    PutLe(f, kRate * 2, 4);  // byte rate
    PutLe(f, 2, 2);          // block align
    PutLe(f, 16, 2);         // bits per sample
    std::fwrite("data", 1, 4, f);
    PutLe(f, dataBytes, 4);
    for (double v : s) {
        const double c = std::clamp(v, -1.0, 1.0);
        const auto q = static_cast<std::int16_t>(std::lround(c * 32767.0));
        PutLe(f, static_cast<std::uint16_t>(q), 2);
    }
    const bool ok = std::fclose(f) == 0;
    if (!ok) {
        std::fprintf(stderr, "soundgen: cannot finish %s\n", path.string().c_str());
    }
    return ok;
}

void NormalisePeak(Samples& s, double peak) {
    double m = 0.0;
    for (double v : s) {
        m = std::max(m, std::fabs(v));
    }
    if (m > 0.0) {
        for (double& v : s) {
            v *= peak / m;
        }
    }
}

// One damped sinusoidal mode of a struck object.
struct Mode {
    double ratio;  // frequency relative to the fundamental
    double gain;
    double tau;  // amplitude decay time constant, seconds
};

struct Material {
    double f0;  // fundamental, Hz
    std::vector<Mode> modes;
    double attack;       // raised-cosine onset, seconds (keeps the tap soft)
    double noiseGain;    // strength of the contact noise
    double noiseTau;     // its decay, seconds
    double noiseCutoff;  // one-pole low-pass on the noise, Hz
    double length;       // seconds
    double peak;         // output peak, 0..1
};

Samples Strike(const Material& m, std::uint32_t seed) {
    const int n = static_cast<int>(m.length * kRate);
    Samples out(static_cast<std::size_t>(n), 0.0);
    Rng rng(seed);
    const double a = 1.0 - std::exp(-2.0 * kPi * m.noiseCutoff / kRate);
    double lp1 = 0.0;
    double lp2 = 0.0;
    const int fade = static_cast<int>(0.012 * kRate);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (const Mode& md : m.modes) {
            v += md.gain * std::exp(-t / md.tau) * std::sin(2.0 * kPi * m.f0 * md.ratio * t);
        }
        // Two poles of low-pass keep the contact noise round rather than hissy.
        lp1 += a * (rng.Next() - lp1);
        lp2 += a * (lp1 - lp2);
        v += m.noiseGain * std::exp(-t / m.noiseTau) * lp2;
        double env = 1.0;
        if (t < m.attack) {
            env = 0.5 - 0.5 * std::cos(kPi * t / m.attack);
        }
        if (i >= n - fade) {
            const double u = static_cast<double>(n - 1 - i) / fade;
            env *= 0.5 - 0.5 * std::cos(kPi * u);
        }
        out[static_cast<std::size_t>(i)] = v * env;
    }
    NormalisePeak(out, m.peak);
    return out;
}

Material Wood(double f0, double tau) {
    // A free wooden bar: strongly inharmonic overtones that die much faster than the fundamental.
    return {
        f0,  {{1.0, 1.0, tau}, {2.76, 0.35, tau * 0.45}, {5.40, 0.12, tau * 0.25}}, 0.0025, 0.9, 0.004, 2200.0, 0.14,
        0.45};
}

Material Seed(double f0, double tau) {
    // A hollow seed: a low, short body and a little more contact rattle.
    return {f0,  {{1.0, 1.0, tau}, {1.93, 0.45, tau * 0.6}, {3.62, 0.15, tau * 0.3}}, 0.002, 1.4, 0.006, 3000.0, 0.12,
            0.45};
}

Material Stone(double f0, double tau) {
    // Dense stone or jade: a bright, clear knock whose partials ring a little longer.
    return {f0,     {{1.0, 1.0, tau}, {2.32, 0.45, tau * 0.6}, {4.25, 0.2, tau * 0.35}, {6.63, 0.08, tau * 0.2}},
            0.0018, 0.6,
            0.003,  4200.0,
            0.14,   0.42};
}

Material Glass(double f0, double tau) {
    // Glass and crystal: nearly pure partials, a faint tick and the longest ring.
    return {
        f0,  {{1.0, 1.0, tau}, {2.76, 0.22, tau * 0.55}, {4.07, 0.05, tau * 0.3}}, 0.0015, 0.25, 0.002, 6000.0, 0.145,
        0.38};
}

Material Metal(double f0, double tau) {
    // A small cast or hammered metal bead: bell-like inharmonic partials that ring on,
    // a hard little tick at the contact.
    return {f0,     {{1.0, 1.0, tau}, {2.41, 0.4, tau * 0.8}, {3.87, 0.22, tau * 0.6}, {5.43, 0.1, tau * 0.4}},
            0.0015, 0.35,
            0.002,  5200.0,
            0.145,  0.36};
}

Samples BeadClick(int number) {
    switch (number) {
        case 1: return Strike(Wood(520.0, 0.030), 101);     // sandalwood
        case 2: return Strike(Wood(610.0, 0.026), 102);     // red sandalwood, denser
        case 3: return Strike(Wood(740.0, 0.040), 103);     // amber, warm and resinous
        case 4: return Strike(Stone(1040.0, 0.045), 104);   // jade
        case 5: return Strike(Stone(1180.0, 0.040), 105);   // malachite
        case 6: return Strike(Stone(1320.0, 0.050), 106);   // emerald
        case 7: return Strike(Glass(1560.0, 0.060), 107);   // rose quartz
        case 8: return Strike(Glass(1750.0, 0.055), 108);   // agate
        case 9: return Strike(Glass(1960.0, 0.060), 109);   // tourmaline
        case 10: return Strike(Seed(440.0, 0.022), 110);    // bodhi seed
        case 11: return Strike(Stone(900.0, 0.040), 111);   // lapis
        case 12: return Strike(Glass(2350.0, 0.070), 112);  // clear crystal
        case 13: return Strike(Wood(470.0, 0.034), 113);    // agarwood, dense and oily
        case 14: return Strike(Seed(560.0, 0.024), 114);    // star-and-moon bodhi, harder than 10
        case 15: return Strike(Metal(1240.0, 0.060), 115);  // gilt bronze
        case 16: return Strike(Stone(980.0, 0.038), 116);   // turquoise, softer stone
        case 17: return Strike(Metal(880.0, 0.055), 117);   // patinated bronze, dull
        case 18: return Strike(Wood(660.0, 0.030), 118);    // green sandalwood
        case 19: return Strike(Stone(1100.0, 0.046), 119);  // southern red agate
        case 20: return Strike(Glass(1650.0, 0.065), 120);  // coloured glaze
        case 21: return Strike(Metal(1500.0, 0.065), 121);  // rose gold
        case 22: return Strike(Glass(2100.0, 0.068), 122);  // amethyst
        case 23: return Strike(Metal(1850.0, 0.070), 123);  // silver, the brightest ring
        default: return Strike(Glass(1420.0, 0.050), 124);  // obsidian, dark volcanic glass
    }
}

Samples ButtonClick() {
    Material m{820.0, {{1.0, 1.0, 0.016}, {2.3, 0.25, 0.008}}, 0.002, 0.5, 0.003, 2600.0, 0.08, 0.35};
    return Strike(m, 7);
}

// A bowl or bell partial: a pair of slightly detuned sines, which beat slowly.
struct BowlPartial {
    double ratio;
    double gain;
    double tau;
    double beatHz;
};

const std::vector<BowlPartial>& BowlPartials() {
    static const std::vector<BowlPartial> p = {
        {1.00, 1.00, 2.40, 0.55},
        {2.71, 0.45, 1.50, 0.90},
        {5.15, 0.18, 0.90, 1.30},
        {8.30, 0.06, 0.50, 1.70},
    };
    return p;
}

// Adds one struck bowl tone into `out` starting at sample `start`; samples past the end
// wrap to the beginning when `wrap` is set (used for the loop, so nothing is cut off).
void AddBowl(Samples& out, std::size_t start, double f0, double gain, double attack, double brightness, double seconds,
             bool wrap) {
    const auto n = static_cast<std::size_t>(seconds * kRate);
    const std::vector<BowlPartial>& partials = BowlPartials();
    // Each partial above the first is damped by `brightness` once more: a distant bell is dull.
    std::vector<double> gains;
    double dull = 1.0;
    for (const BowlPartial& p : partials) {
        gains.push_back(p.gain * dull);
        dull *= brightness;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t idx = start + i;
        if (idx >= out.size()) {
            if (!wrap) {
                break;
            }
            idx %= out.size();
        }
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (std::size_t k = 0; k < partials.size(); ++k) {
            const BowlPartial& p = partials[k];
            const double g = gains[k];
            const double f = f0 * p.ratio;
            const double e = std::exp(-t / p.tau);
            v += g * e * 0.5 * (std::sin(2.0 * kPi * f * t) + std::sin(2.0 * kPi * (f + p.beatHz) * t + 0.7));
        }
        double env = 1.0;
        if (t < attack) {
            env = 0.5 - 0.5 * std::cos(kPi * t / attack);
        }
        out[idx] += gain * env * v;
    }
}

Samples LevelUp() {
    const double seconds = 4.5;
    Samples out(static_cast<std::size_t>(seconds * kRate), 0.0);
    AddBowl(out, 0, 311.0, 1.0, 0.006, 1.0, seconds, false);
    // A soft mallet thump under the onset.
    Rng rng(31);
    double lp = 0.0;
    const double a = 1.0 - std::exp(-2.0 * kPi * 900.0 / kRate);
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.05 * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        lp += a * (rng.Next() - lp);
        out[i] += 0.6 * std::exp(-t / 0.008) * lp * std::min(1.0, t / 0.002);
    }
    // Fade the last half second so the tail ends in silence rather than a step.
    const std::size_t fade = static_cast<std::size_t>(0.5 * kRate);
    for (std::size_t i = 0; i < fade; ++i) {
        const double u = static_cast<double>(i) / fade;
        out[out.size() - fade + i] *= 0.5 + 0.5 * std::cos(kPi * u);
    }
    NormalisePeak(out, 0.5);
    return out;
}

// The closed round: two small bells a fifth apart, struck a moment after each other, bright
// and short beside the level-up's single low bowl, so the two are never confused.
Samples RoundChime() {
    const double seconds = 2.2;
    Samples out(static_cast<std::size_t>(seconds * kRate), 0.0);
    AddBowl(out, 0, 784.0, 0.8, 0.003, 0.7, 1.8, false);
    AddBowl(out, static_cast<std::size_t>(0.16 * kRate), 1175.0, 0.6, 0.003, 0.6, 1.8, false);
    const std::size_t fade = static_cast<std::size_t>(0.4 * kRate);
    for (std::size_t i = 0; i < fade; ++i) {
        const double u = static_cast<double>(i) / fade;
        out[out.size() - fade + i] *= 0.5 + 0.5 * std::cos(kPi * u);
    }
    NormalisePeak(out, 0.45);
    return out;
}

// A practice session's end: one temple bell, lower than the round's bells and higher than
// the level-up bowl, struck twice a breath apart so it reads as "done".
Samples SessionBell() {
    const double seconds = 5.0;
    Samples out(static_cast<std::size_t>(seconds * kRate), 0.0);
    AddBowl(out, 0, 523.0, 1.0, 0.004, 0.85, 4.2, false);
    AddBowl(out, static_cast<std::size_t>(1.1 * kRate), 523.0, 0.7, 0.004, 0.85, 3.6, false);
    const std::size_t fade = static_cast<std::size_t>(0.6 * kRate);
    for (std::size_t i = 0; i < fade; ++i) {
        const double u = static_cast<double>(i) / fade;
        out[out.size() - fade + i] *= 0.5 + 0.5 * std::cos(kPi * u);
    }
    NormalisePeak(out, 0.5);
    return out;
}

Samples Background() {
    constexpr int kSeconds = 32;
    constexpr std::int64_t kN = static_cast<std::int64_t>(kSeconds) * kRate;
    Samples out(static_cast<std::size_t>(kN), 0.0);
    // Every drone partial and every amplitude movement makes a whole number of cycles in
    // the loop, so the last sample runs straight into the first.
    struct Drone {
        std::int64_t cycles;  // per loop
        double gain;
        int lfoCycles;  // slow swell, cycles per loop
        double lfoDepth;
        double lfoPhase;
    };
    const double base = 73.42;  // D2
    auto cyc = [&](double hz) { return static_cast<std::int64_t>(std::llround(hz * kSeconds)); };
    const std::vector<Drone> drones = {
        {cyc(base), 1.00, 1, 0.25, 0.0},
        {cyc(base) + 3, 0.80, 2, 0.30, 1.3},    // beats against the first every ~11 s
        {cyc(base * 1.5), 0.45, 3, 0.40, 2.1},  // the fifth
        {cyc(base * 1.5) - 2, 0.35, 1, 0.45, 4.0},
        {cyc(base * 2.0) + 1, 0.30, 2, 0.50, 0.6},  // octave
        {cyc(base * 3.0) - 1, 0.10, 3, 0.60, 3.3},
        {cyc(base * 4.0) + 2, 0.05, 4, 0.70, 5.1},
    };
    for (std::int64_t i = 0; i < kN; ++i) {
        double v = 0.0;
        for (const Drone& d : drones) {
            const double ph = 2.0 * kPi * static_cast<double>((d.cycles * i) % kN) / static_cast<double>(kN);
            const double lp = 2.0 * kPi * static_cast<double>((d.lfoCycles * i) % kN) / static_cast<double>(kN);
            const double amp = d.gain * (1.0 - d.lfoDepth * (0.5 + 0.5 * std::sin(lp + d.lfoPhase)));
            v += amp * std::sin(ph);
        }
        out[static_cast<std::size_t>(i)] = 0.16 * v;
    }
    // Distant bells: dull (upper partials damped), soft onset, with two faint echoes.
    struct Bell {
        double at;
        double hz;
        double gain;
    };
    const std::vector<Bell> bells = {
        {2.5, 293.66, 0.30}, {9.8, 440.00, 0.22}, {17.2, 369.99, 0.26}, {24.6, 246.94, 0.28}, {29.9, 587.33, 0.14},
    };
    for (const Bell& b : bells) {
        for (auto [delay, g] : {std::pair{0.0, 1.0}, std::pair{0.29, 0.30}, std::pair{0.61, 0.16}}) {
            const auto start = static_cast<std::size_t>((b.at + delay) * kRate);
            AddBowl(out, start, b.hz, b.gain * g, 0.025, 0.55, 9.0, true);
        }
    }
    NormalisePeak(out, 0.25);  // about -12 dBFS
    return out;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out-dir>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = std::filesystem::path(argv[1]) / "Sound";
    bool ok = true;
    for (int i = 1; i <= kBeadClicks; ++i) {
        ok = WriteWav(root / "Click" / (std::to_string(i) + ".wav"), BeadClick(i)) && ok;
    }
    ok = WriteWav(root / "Click" / "Click.wav", ButtonClick()) && ok;
    ok = WriteWav(root / "Effect" / "Effect.wav", LevelUp()) && ok;
    ok = WriteWav(root / "Effect" / "Round.wav", RoundChime()) && ok;
    ok = WriteWav(root / "Effect" / "Bell.wav", SessionBell()) && ok;
    ok = WriteWav(root / "Background" / "Bg.wav", Background()) && ok;
    return ok ? 0 : 1;
}
