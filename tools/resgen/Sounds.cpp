// Sound effects, synthesised: card moves are filtered noise bursts, chips and coins short
// metallic (inharmonic) tones, wins major arpeggios, clocks clicks. Written as 16-bit mono
// WAV at 44.1 kHz through libsndfile; the synthesis is seeded and the files carry no
// dates, so every build writes the same bytes. File names must match resources/sounds.plist.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/resgen/Canvas.h"
#include "tools/resgen/Families.h"

namespace resgen {

namespace {

// A floating-point constant on purpose: the sample loops divide an integer index by it, and an
// integer rate would truncate those times to whole seconds.
constexpr double kRate = 44100;

enum class Wave { Sine, Triangle, Square, Saw };

// `phase` counts cycles, not radians, and just its fractional part matters, so callers can let it
// grow without limit. The square wave swings between 0.7 and -0.7, the others between 1 and -1.
// The triangle starts at its peak: p = 0 gives 1 and p = 0.5 gives -1.
double wave(Wave w, double phase) {
    const double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine:
            return std::sin(2 * M_PI * p);
        case Wave::Triangle:
            return 4 * std::abs(p - 0.5) - 1;
        case Wave::Square:
            return p < 0.5 ? 0.7 : -0.7;
        default:
            return 2 * p - 1;
    }
}

// Attack, then exponential decay with time constant `tau`, with a 4 ms fade at the end so
// nothing clicks when a sound stops.
double envelope(double t, double dur, double attack, double tau) {
    // Both branches give 1 at `t` = `attack`, so there is no jump between them. With an attack of
    // 0.005 and a `tau` of 0.1, the level has fallen to about 0.37 at 0.105 seconds. An attack of
    // zero goes straight to the decay and never divides by it.
    double e = t < attack ? t / attack : std::exp(-(t - attack) / tau);
    const double fade = 0.004;
    if (t > dur - fade)
        e *= std::max(0.0, (dur - t) / fade);
    return e;
}

// A mixing buffer for one sound. Each voice is added at its start time on top of what is already
// there, so voices may overlap freely, and `write` scales the sum at the end. The noise and the
// recipes' random choices share one generator, so inserting or lengthening a noise burst alters
// every random value after it.
class Synth {
  public:
    explicit Synth(uint64_t seed) : rng_(seed) {}

    void tone(double t0, double dur, double f0, double f1, double amp, double attack, double tau,
              Wave w = Wave::Sine) {
        const size_t start = index(t0), n = count(dur);
        ensure(start + n);
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = i / kRate;
            const double f = f0 + (f1 - f0) * (t / dur);
            // The phase is summed sample by sample because the pitch may glide. Multiplying the
            // current frequency by the time would overshoot: a glide from 220 to 880 Hz would end
            // sounding at 1540 Hz.
            phase += f / kRate;
            buf_[start + i] += amp * envelope(t, dur, attack, tau) * wave(w, phase);
        }
    }

    // A struck metal or glass body: partials at fixed ratios, higher ones dying sooner.
    void strike(double t0, double dur, double f, const std::vector<double>& ratios, double amp, double tau) {
        // Partial `k` is quieter and shorter than the one before. The first four have amplitudes
        // of 1, 0.56, 0.38 and 0.29 of `amp`, and with a `tau` of 0.018 they decay over 0.018,
        // 0.012, 0.009 and 0.0072 seconds.
        for (size_t k = 0; k < ratios.size(); ++k) {
            tone(t0, dur, f * ratios[k], f * ratios[k], amp / (1 + k * 0.8), 0.001, tau / (1 + k * 0.5));
        }
        // Ten milliseconds of bright noise for the moment of contact. It draws from the shared
        // generator, so every strike moves the random sequence on.
        noise(t0, 0.01, amp * 0.3, 0.0005, 0.003, 3000, 12000);
    }

    // Noise between two cut-off frequencies (two one-pole stages each side).
    void noise(double t0, double dur, double amp, double attack, double tau, double lowCut, double highCut,
               const std::function<double(double)>& shape = {}) {
        const size_t start = index(t0), n = count(dur);
        ensure(start + n);
        // The names follow the filter stage, not the parameter: the low-pass coefficient comes
        // from `highCut` and the high-pass one from `lowCut`. A cut-off of 3000 Hz gives a
        // coefficient of about 0.35, one of 12000 Hz about 0.82; the larger it is, the faster the
        // stage follows its input.
        const double aLow = 1 - std::exp(-2 * M_PI * highCut / kRate);
        const double aHigh = 1 - std::exp(-2 * M_PI * lowCut / kRate);
        double lp1 = 0, lp2 = 0, hp1 = 0, hp2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = i / kRate;
            // One number is drawn per sample, so the duration decides how far the generator
            // advances: 0.08 seconds uses about 3528 numbers.
            const double x = rng_.range(-1, 1);
            lp1 += aLow * (x - lp1);
            lp2 += aLow * (lp1 - lp2);
            // `hp1` and `hp2` track the slow part of the signal, and subtracting them leaves the
            // part above `lowCut`. The second stage works on what the first has left over.
            hp1 += aHigh * (lp2 - hp1);
            hp2 += aHigh * ((lp2 - hp1) - hp2);
            const double y = (lp2 - hp1) - hp2;
            // An empty `shape` means constant loudness. The test is needed because calling an
            // empty `std::function` throws.
            const double s = shape ? shape(t) : 1.0;
            buf_[start + i] += amp * 3 * y * envelope(t, dur, attack, tau) * s;
        }
    }

    // A very short tone that drops by a fifth, say from 1600 to 1280 Hz, under an even shorter
    // burst of noise. Both are practically gone within 20 milliseconds.
    void click(double t0, double f, double amp) {
        tone(t0, 0.02, f, f * 0.8, amp, 0.0005, 0.004);
        noise(t0, 0.012, amp * 0.5, 0.0003, 0.002, 1500, 9000);
    }

    Rng& rng() { return rng_; }

    // Scales the peak to `peak` and writes the file.
    bool write(const std::filesystem::path& file, double peak = 0.85) {
        // The tiny starting value keeps a silent buffer from causing a division by zero. Since
        // everything is scaled by the loudest sample, amplitudes in the recipes matter just in
        // relation to each other: a lone click at 0.5 would come out as loud as one at 1.
        double m = 1e-9;
        for (double v : buf_)
            m = std::max(m, std::abs(v));
        std::vector<short> pcm(buf_.size());
        // With a `peak` of 0.85 the loudest sample becomes 27852. `peak` must not exceed 1, or the
        // value would no longer fit a 16-bit sample.
        for (size_t i = 0; i < buf_.size(); ++i)
            pcm[i] = static_cast<short>(std::lround(buf_[i] / m * peak * 32767));
        SF_INFO info{};
        info.samplerate = static_cast<int>(kRate);
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
        if (!f) {
            std::fprintf(stderr, "resgen: cannot write %s: %s\n", file.c_str(), sf_strerror(nullptr));
            return false;
        }
        // The number of samples written is compared after the file is closed, so the handle is
        // released on the failing path as well. A short count, for example on a full disk, is
        // reported as an error.
        const sf_count_t written = sf_write_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
        sf_close(f);
        if (written != static_cast<sf_count_t>(pcm.size())) {
            std::fprintf(stderr, "resgen: short write to %s\n", file.c_str());
            return false;
        }
        return true;
    }

  private:
    // Negative times are raised to zero first, because converting a negative floating-point value
    // to an unsigned type is undefined.
    static size_t index(double t) { return static_cast<size_t>(std::max(0.0, t) * kRate); }
    static size_t count(double d) { return std::max<size_t>(1, static_cast<size_t>(d * kRate)); }
    // Grows the buffer with silence and never shortens it, so the file lasts until the latest end
    // of any voice. It has to run before the sample loops, which index the buffer without a bounds
    // check.
    void ensure(size_t n) {
        if (buf_.size() < n)
            buf_.resize(n, 0.0);
    }

    Rng rng_;
    std::vector<double> buf_;
};

// Multiples of the base frequency for `strike`. Each list starts with 1.0, so the frequency passed
// in is the lowest partial; the uneven steps above it make the sound metallic or glassy.
const std::vector<double> kChipRatios = {1.0, 2.32, 4.25, 6.63};
const std::vector<double> kBellRatios = {1.0, 2.0, 2.76, 5.40, 8.93};
const std::vector<double> kGlassRatios = {1.0, 2.41, 3.93};

// Twelve semitones double the frequency: 0 gives 440 Hz, 12 gives 880, 3 about 523 and -9 about
// 262.
double note(int semitonesFromA4) {
    return 440 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// Everything follows from `centre` and `dur`. For 3200 Hz and 0.08 seconds the noise lies between
// 1600 and 5120 Hz, swells for 12 milliseconds, and the closing click comes at 64 milliseconds at
// 1920 Hz.
void cardSwish(Synth& s, double t0, double centre, double dur) {
    s.noise(t0, dur, 0.8, dur * 0.15, dur * 0.35, centre * 0.5, centre * 1.6);
    s.click(t0 + dur * 0.8, centre * 0.6, 0.25);
}

void chipClack(Synth& s, double t0, double f) {
    s.strike(t0, 0.09, f, kChipRatios, 0.6, 0.018);
}

void coin(Synth& s, double t0, double f, double amp) {
    s.strike(t0, 0.5, f, kBellRatios, amp, 0.12);
}

// Notes start `step` seconds apart and ring for `hold`, so they overlap when `hold` is the longer;
// the last one lasts twice as long. With four notes, a step of 0.08 and a hold of 0.25, the last
// starts at 0.24 and ends at 0.74. A quieter sine an octave up fades sooner than the note itself.
void arpeggio(Synth& s, double t0, const std::vector<int>& notes, double step, double hold, double amp) {
    for (size_t i = 0; i < notes.size(); ++i) {
        const double f = note(notes[i]);
        const double len = hold + (i + 1 == notes.size() ? hold : 0);
        s.tone(t0 + i * step, len, f, f, amp, 0.005, len * 0.45, Wave::Triangle);
        s.tone(t0 + i * step, len, 2 * f, 2 * f, amp * 0.25, 0.005, len * 0.3);
    }
}

using Maker = std::function<void(Synth&)>;

struct SoundDef {
    std::string file;
    Maker make;
};

// A sound's position in this list decides its seed in `generateSounds`. New entries belong at the
// end: one inserted earlier would shift the seeds of all that follow and change the files that use
// noise or random pitches.
std::vector<SoundDef> sounds() {
    std::vector<SoundDef> v;
    v.push_back({"card_flip_1.wav", [](Synth& s) { cardSwish(s, 0, 3200, 0.08); }});
    v.push_back({"card_flip_2.wav", [](Synth& s) {
                     cardSwish(s, 0, 2600, 0.07);
                     cardSwish(s, 0.06, 3600, 0.06);
                 }});
    for (int i = 1; i <= 6; ++i) {
        // The recipe runs long after this loop has ended, so `i` is captured by value; a reference
        // would dangle. Higher numbers are brighter and longer, from 2150 Hz and 0.056 seconds up
        // to 3900 Hz and 0.086.
        v.push_back({numbered("deal_cards_", i, ".wav"),
                     [i](Synth& s) { cardSwish(s, 0, 1800 + i * 350, 0.05 + i * 0.006); }});
    }
    for (int i = 1; i <= 3; ++i) {
        v.push_back({numbered("chip_throw_", i, ".wav"), [i](Synth& s) {
                         for (int k = 0; k < 1 + i; ++k)
                             chipClack(s, k * (0.045 + 0.01 * i), s.rng().range(2600, 3800));
                     }});
    }
    for (int i = 1; i <= 2; ++i) {
        v.push_back({numbered("chip_smash_", i, ".wav"), [i](Synth& s) {
                         for (int k = 0; k < 7 + 2 * i; ++k) {
                             // The time is drawn in its own statement because C++ does not fix the
                             // order in which arguments are evaluated; two draws inside one call
                             // could change places between compilers. The jitter of up to 0.02
                             // stays below the 0.03 step, so the hits keep their order.
                             const double at = k * 0.03 + s.rng().range(0, 0.02);
                             chipClack(s, at, s.rng().range(2200, 4200));
                         }
                         s.noise(0, 0.3, 0.2, 0.01, 0.08, 400, 3000);
                     }});
    }
    v.push_back({"click_1.wav", [](Synth& s) { s.click(0, 1600, 1); }});
    v.push_back({"click_2.wav", [](Synth& s) { s.click(0, 2300, 1); }});
    v.push_back({"navigate.wav", [](Synth& s) {
                     s.tone(0, 0.06, 660, 660, 0.6, 0.004, 0.03);
                     s.tone(0.05, 0.08, 990, 990, 0.6, 0.004, 0.04);
                 }});
    v.push_back({"negative.wav", [](Synth& s) {
                     s.tone(0, 0.14, 233, 220, 0.5, 0.005, 0.1, Wave::Square);
                     s.tone(0.13, 0.2, 185, 165, 0.5, 0.005, 0.12, Wave::Square);
                 }});
    v.push_back({"cards_dealt.wav", [](Synth& s) {
                     for (int k = 0; k < 6; ++k)
                         cardSwish(s, k * 0.09, 2400 + 300 * (k % 3), 0.06);
                 }});
    v.push_back({"shuffle.wav", [](Synth& s) {
                     // A riffle: a dense run of tiny card snaps swelling and fading.
                     for (int k = 0; k < 70; ++k) {
                         const double t = k * 0.011 + s.rng().range(0, 0.004);
                         // The sine takes the loudness from 0 at the first snap to 0.4 at the 36th
                         // and back almost to nothing at the last.
                         s.noise(t, 0.012, 0.4 * std::sin(M_PI * k / 70.0), 0.001, 0.004, 2000, 7000);
                     }
                     s.noise(0, 0.85, 0.12, 0.2, 0.4, 300, 2500);
                 }});
    v.push_back({"ante_up.wav", [](Synth& s) {
                     for (int k = 0; k < 4; ++k)
                         chipClack(s, k * 0.07, 3000 + 250 * k);
                 }});
    v.push_back({"coins_small.wav", [](Synth& s) {
                     for (int k = 0; k < 3; ++k)
                         coin(s, k * 0.09, s.rng().range(2400, 3200), 0.5);
                 }});
    v.push_back({"coins_medium.wav", [](Synth& s) {
                     for (int k = 0; k < 7; ++k) {
                         const double at = k * 0.07 + s.rng().range(0, 0.03);
                         coin(s, at, s.rng().range(2200, 3400), 0.45);
                     }
                 }});
    v.push_back({"coins_large.wav", [](Synth& s) {
                     for (int k = 0; k < 16; ++k) {
                         const double at = k * 0.06 + s.rng().range(0, 0.04);
                         coin(s, at, s.rng().range(2000, 3600), 0.4);
                     }
                 }});
    v.push_back({"coin_drop.wav", [](Synth& s) {
                     // The bounces come closer together and weaker: starts at 0, 0.16, 0.24, about
                     // 0.293 and 0.333 seconds, with amplitudes 0.8, 0.48, 0.288, 0.173 and 0.104.
                     double t = 0, amp = 0.8;
                     for (int k = 0; k < 5; ++k) {
                         coin(s, t, 2900, amp);
                         t += 0.16 / (k + 1);
                         amp *= 0.6;
                     }
                 }});
    v.push_back({"cash_register.wav", [](Synth& s) {
                     s.noise(0, 0.08, 0.7, 0.002, 0.03, 800, 5000);
                     s.click(0.05, 900, 0.6);
                     s.strike(0.12, 0.9, 2100, kBellRatios, 0.6, 0.3);
                     s.strike(0.16, 0.9, 2800, kBellRatios, 0.5, 0.3);
                 }});
    v.push_back({"win_sound.wav", [](Synth& s) {
                     arpeggio(s, 0, {3, 7, 10, 15, 19, 22, 27}, 0.08, 0.35, 0.5);
                     // The three notes repeat pitches of the arpeggio and enter at 0.6 seconds,
                     // while its long last note, begun at 0.48, is still sounding, so the run
                     // settles into a chord.
                     for (int n : {15, 19, 22})
                         s.tone(0.6, 0.8, note(n), note(n), 0.3, 0.01, 0.35, Wave::Triangle);
                 }});
    v.push_back({"win_1.wav", [](Synth& s) {
                     arpeggio(s, 0, {-2, 2, 5, 10, 14, 17, 22, 26, 29}, 0.07, 0.3, 0.5);
                     for (int n : {10, 14, 17, 22})
                         s.tone(0.65, 1.0, note(n), note(n), 0.3, 0.01, 0.45, Wave::Triangle);
                 }});
    v.push_back({"win_2.wav", [](Synth& s) {
                     arpeggio(s, 0, {3, 7, 10, 15, 19, 22}, 0.08, 0.3, 0.5);
                     for (int n : {15, 19, 22})
                         s.tone(0.5, 0.6, note(n), note(n), 0.25, 0.01, 0.3, Wave::Triangle);
                 }});
    v.push_back({"win_3.wav", [](Synth& s) { arpeggio(s, 0, {8, 12, 15, 20}, 0.08, 0.25, 0.5); }});
    // The shape below moves between 0.4 and 1, so the cheering wavers without ever falling silent.
    // The last clap can start at 1.5 seconds and ends by 1.52, inside the 1.6 seconds of cheering
    // that set the file's length.
    v.push_back({"crowd_win.wav", [](Synth& s) {
                     // Cheering: many voices as band noise with wavering loudness, then claps.
                     s.noise(0, 1.6, 0.6, 0.15, 0.8, 300, 2500,
                             [](double t) { return 0.7 + 0.3 * std::sin(t * 23) * std::sin(t * 7); });
                     for (int k = 0; k < 60; ++k)
                         s.noise(s.rng().range(0.1, 1.5), 0.02, 0.35, 0.001, 0.006, 800, 6000);
                 }});
    v.push_back({"crowd_lose.wav", [](Synth& s) {
                     for (int k = 0; k < 6; ++k) {
                         const double f = s.rng().range(180, 320);
                         s.tone(s.rng().range(0, 0.08), 1.1, f, f * 0.72, 0.18, 0.15, 0.5, Wave::Saw);
                     }
                     s.noise(0, 1.1, 0.2, 0.15, 0.5, 200, 1200);
                 }});
    v.push_back({"ting.wav", [](Synth& s) { s.strike(0, 0.7, 1760, kBellRatios, 0.7, 0.25); }});
    v.push_back({"spinning.wav", [](Synth& s) {
                     // Reels whirring: a ratchet that slows a little, over a low hum.
                     double t = 0, gap = 0.035;
                     // Each gap is 1.2 percent longer than the one before, so the clicks spread
                     // from 35 milliseconds apart to nearly 60 by the end.
                     while (t < 2.0) {
                         s.click(t, 1200 + s.rng().range(-100, 100), 0.35);
                         t += gap;
                         gap *= 1.012;
                     }
                     s.tone(0, 2.0, 110, 90, 0.12, 0.2, 1.5, Wave::Saw);
                 }});
    v.push_back({"alert.wav", [](Synth& s) {
                     s.strike(0, 0.35, 880, kGlassRatios, 0.5, 0.12);
                     s.strike(0.12, 0.4, 660, kGlassRatios, 0.5, 0.14);
                 }});
    v.push_back({"alert_4x.wav", [](Synth& s) {
                     for (int k = 0; k < 4; ++k)
                         s.tone(k * 0.1, 0.07, 1320, 1320, 0.5, 0.003, 0.04, Wave::Triangle);
                 }});
    v.push_back({"long_alert.wav", [](Synth& s) {
                     arpeggio(s, 0, {0, 4, 7, 12, 7, 12, 16}, 0.1, 0.3, 0.5);
                 }});
    v.push_back({"heartbeat.wav", [](Synth& s) {
                     // The second beat is the softer one. Comparing `t` with 0 is exact here,
                     // since it comes straight from the list and not from a calculation.
                     for (double t : {0.0, 0.22})
                         s.tone(t, 0.16, 80, 45, t == 0 ? 0.9 : 0.7, 0.008, 0.05);
                 }});
    v.push_back({"clock_tick.wav", [](Synth& s) { s.click(0, 1400, 1); }});
    v.push_back({"clock_tock.wav", [](Synth& s) { s.click(0, 900, 1); }});
    // Stars climb a pentatonic scale, one step per star collected.
    const int pentatonic[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
    for (int i = 0; i < 10; ++i) {
        // The lambda copies the whole array, which is local to this function and gone when the
        // recipe runs. The scale has ten entries for the ten files. Adding 3 raises it to start
        // near 523 Hz, and the last star reaches 1760 Hz.
        v.push_back({numbered("star_", i, ".wav"), [i, pentatonic](Synth& s) {
                         const double f = note(pentatonic[i] + 3);
                         s.strike(0, 0.45, f, {1.0, 2.0, 3.01}, 0.55, 0.15);
                         s.tone(0.05, 0.3, 2 * f, 2 * f, 0.15, 0.01, 0.08);
                     }});
    }
    v.push_back({"clink.wav", [](Synth& s) { s.strike(0, 0.6, 2480, kGlassRatios, 0.7, 0.2); }});
    v.push_back({"out_of_time.wav", [](Synth& s) {
                     int k = 0;
                     // Three falling notes at about 392, 330 and 262 Hz, each sagging by 2 percent
                     // while it sounds. `k` spaces their starts 0.18 seconds apart.
                     for (int n : {-2, -5, -9})
                         s.tone(0.18 * k++, 0.25, note(n), note(n) * 0.98, 0.5, 0.005, 0.15, Wave::Square);
                 }});
    v.push_back({"time_out.wav", [](Synth& s) { s.tone(0, 0.5, 196, 190, 0.6, 0.005, 0.35, Wave::Square); }});
    v.push_back({"alarm.wav", [](Synth& s) {
                     for (int k = 0; k < 6; ++k)
                         s.tone(k * 0.16, 0.15, k % 2 ? 740 : 988, k % 2 ? 740 : 988, 0.5, 0.004, 0.2,
                                Wave::Square);
                 }});
    v.push_back({"fish_jump.wav", [](Synth& s) {
                     s.tone(0, 0.12, 220, 880, 0.7, 0.005, 0.08);
                     s.noise(0.12, 0.35, 0.6, 0.005, 0.1, 600, 5000);
                     for (int k = 0; k < 8; ++k)
                         s.tone(0.16 + k * 0.03, 0.05, s.rng().range(900, 1800), 1500, 0.12, 0.002, 0.02);
                 }});
    v.push_back({"all_in.wav", [](Synth& s) {
                     s.noise(0, 0.5, 0.4, 0.1, 0.2, 200, 2000);
                     for (int k = 0; k < 14; ++k) {
                         const double at = 0.1 + k * 0.035 + s.rng().range(0, 0.02);
                         chipClack(s, at, s.rng().range(2200, 4200));
                     }
                 }});
    v.push_back({"fold.wav", [](Synth& s) {
                     // The shape climbs from 0.5 to 1 over the quarter second and so works against
                     // the decay, which keeps the slide audible for longer.
                     s.noise(0, 0.25, 0.6, 0.05, 0.1, 600, 3000, [](double t) { return 0.5 + t * 2; });
                 }});
    return v;
}

}  // namespace

bool generateSounds(const std::filesystem::path& out) {
    bool ok = true;
    uint64_t seed = 900;
    for (const SoundDef& d : sounds()) {
        // Each sound gets a new buffer and its own seed, counting up from 900. Editing one recipe
        // therefore leaves the bytes of all the other files as they were.
        Synth s(seed++);
        d.make(s);
        // Square-wave buzzers sound far louder than their peak says; bring them in line.
        const bool buzzer = d.file == "alarm.wav" || d.file == "time_out.wav" || d.file == "negative.wav" ||
                            d.file == "out_of_time.wav";
        // The four names tested above are the sounds built from square waves. They peak at 13107
        // where the others reach 27852; another square-wave sound would need its name added there
        // to be lowered too. The write comes before `&& ok`, so a failure does not keep later
        // sounds from being made.
        ok = s.write(out / d.file, buzzer ? 0.4 : 0.85) && ok;
    }
    return ok;
}

}  // namespace resgen
