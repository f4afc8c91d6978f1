#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

namespace hs {

SampleStats MeasureSamples(const std::vector<float>& samples) {
    SampleStats stats;
    if (samples.empty()) return stats;
    double sum = 0.0;
    double squares = 0.0;
    for (float s : samples) {
        stats.peak = std::max(stats.peak, std::fabs(s));
        sum += s;
        squares += static_cast<double>(s) * s;
    }
    const double n = static_cast<double>(samples.size());
    stats.mean = static_cast<float>(sum / n);
    stats.rms = static_cast<float>(std::sqrt(squares / n));
    return stats;
}

}  // namespace hs
