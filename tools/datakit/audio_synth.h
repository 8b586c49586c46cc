// A small additive synthesiser for the sample sounds and music: notes of a
// few wave shapes with a pitch glide, an attack and an exponential decay,
// summed into a float buffer and scaled to a chosen peak.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/types.h"

namespace synth {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

enum class Wave { Sine, Triangle, Soft, Noise };  // Soft: sine with a few odd harmonics

struct Note {
    double start = 0;  // seconds
    double dur = 0.1;  // seconds
    double f0 = 440;   // Hz at the start (for noise: the low-pass cut-off)
    double f1 = 0;     // Hz at the end (0: the same as f0)
    double amp = 1;
    Wave wave = Wave::Sine;
    double attack = 0.005;  // seconds
    double decay = 0;       // per second, exponential
    double vibHz = 0;
    double vibDepth = 0;  // fraction of the frequency
};

class Mix {
  public:
    explicit Mix(u32 seed = 1) : seed_(seed) {}

    void Add(const Note& n) {
        std::size_t first = static_cast<std::size_t>(n.start * kRate);
        std::size_t count = static_cast<std::size_t>(n.dur * kRate);
        if (s_.size() < first + count + kRate / 50) s_.resize(first + count + kRate / 50, 0.0f);
        double f1 = n.f1 > 0 ? n.f1 : n.f0;
        double phase = 0, low = 0;
        const double release = std::min(0.01, n.dur / 4);
        for (std::size_t i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kRate;
            double k = n.dur > 0 ? t / n.dur : 0;
            double f = n.f0 * std::pow(f1 / n.f0, k);  // exponential glide
            if (n.vibDepth > 0) f *= 1 + n.vibDepth * std::sin(2 * kPi * n.vibHz * t);
            double env = t < n.attack ? t / n.attack : 1.0;
            env *= std::exp(-n.decay * t);
            if (n.dur - t < release) env *= (n.dur - t) / release;
            double v = 0;
            switch (n.wave) {
                case Wave::Sine:
                    v = std::sin(phase);
                    break;
                case Wave::Triangle:
                    v = 2 / kPi * std::asin(std::sin(phase));
                    break;
                case Wave::Soft:
                    v = std::sin(phase) + 0.3 * std::sin(3 * phase) + 0.12 * std::sin(5 * phase);
                    break;
                case Wave::Noise: {
                    double a = 1 - std::exp(-2 * kPi * f / kRate);
                    low += a * (Random() - low);
                    v = low * 2.5;
                    break;
                }
            }
            phase += 2 * kPi * f / kRate;
            if (phase > 2 * kPi) phase -= 2 * kPi;
            s_[first + i] += static_cast<float>(v * env * n.amp);
        }
    }

    // 16-bit samples scaled so that the loudest one is `peak` of full scale.
    std::vector<i16> Pcm16(double peak) const {
        float top = 1e-9f;
        for (float v : s_) top = std::max(top, std::fabs(v));
        std::vector<i16> out(s_.size());
        for (std::size_t i = 0; i < s_.size(); ++i)
            out[i] = static_cast<i16>(std::lround(s_[i] / top * peak * 32767));
        return out;
    }

    std::size_t size() const { return s_.size(); }

  private:
    double Random() {  // -1..1
        seed_ = seed_ * 214013u + 2531011u;
        return static_cast<double>((seed_ >> 16) & 0x7FFF) / 16383.5 - 1.0;
    }
    std::vector<float> s_;
    u32 seed_;
};

// Frequency of a MIDI note number.
inline double NoteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

}  // namespace synth
