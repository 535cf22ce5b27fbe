/*
 * Builds, reads and measures 16-bit RIFF/WAVE data for tests. ParseWave walks the chunks after the
 * 12-byte header, keeps the format fields and returns at the first 16-bit data chunk found after
 * them; SineWave writes a 44-byte header followed by its samples. Peak, Rms and ToneLevel report
 * levels as fractions of full scale by dividing by 32768.
 */
#include "gui/WaveAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace korvinta::test {
namespace {

// The caller must make sure sizeof(T) bytes exist at `at`; nothing here checks the range.
template <typename T> T Read(const std::string& bytes, std::size_t at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value); // the test machines are little-endian
    return value;
}

template <typename T> void Append(std::string& bytes, T value) {
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.append(raw, sizeof value);
}

} // namespace

std::optional<TWave> ParseWave(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return std::nullopt;
    }
    TWave wave;
    bool haveFormat = false;
    // Each chunk is an 8-byte header of id and size followed by its body; the loop stops when
    // fewer than 8 bytes remain.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const auto size = Read<std::uint32_t>(bytes, at + 4);
        const std::size_t body = at + 8;
        // A chunk that claims more bytes than the string holds makes the whole file unreadable
        // rather than being cut short.
        if (body + size > bytes.size()) {
            return std::nullopt;
        }
        if (id == "fmt " && size >= 16) {
            wave.Format = Read<std::uint16_t>(bytes, body);
            wave.Channels = Read<std::uint16_t>(bytes, body + 2);
            wave.SampleRate = Read<std::uint32_t>(bytes, body + 4);
            wave.BitsPerSample = Read<std::uint16_t>(bytes, body + 14);
            haveFormat = true;
        } else if (id == "data" && haveFormat && wave.BitsPerSample == 16) {
            // An odd size drops its last byte: 7 bytes give 3 samples.
            wave.Samples.resize(size / 2);
            std::memcpy(wave.Samples.data(), bytes.data() + body, wave.Samples.size() * 2);
            return wave;
        }
        // An odd-sized chunk carries a pad byte, so a 5-byte body puts the next chunk 6 bytes
        // after its start.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

std::string SineWave(double frequency, double seconds, std::uint32_t sampleRate, double peak) {
    const auto count = static_cast<std::uint32_t>(seconds * sampleRate);
    std::string bytes = "RIFF";
    // 36 counts the bytes between this field and the samples: 4 for WAVE, 8 + 16 for the format
    // chunk and 8 for the data header.
    Append<std::uint32_t>(bytes, 36 + count * 2);
    bytes += "WAVEfmt ";
    Append<std::uint32_t>(bytes, 16); // format chunk size
    Append<std::uint16_t>(bytes, 1);  // PCM
    Append<std::uint16_t>(bytes, 1);  // mono
    Append<std::uint32_t>(bytes, sampleRate);
    Append<std::uint32_t>(bytes, sampleRate * 2); // bytes per second
    Append<std::uint16_t>(bytes, 2);              // bytes per frame
    Append<std::uint16_t>(bytes, 16);
    bytes += "data";
    Append<std::uint32_t>(bytes, count * 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const double value = peak * std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate);
        Append(bytes, static_cast<std::int16_t>(std::lround(value * 32767.0)));
    }
    return bytes;
}

double Peak(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (std::int16_t s : samples) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    // Widened to int before abs so that -32768 cannot overflow; it gives exactly 1.0, while 32767
    // gives just under.
    return peak / 32768.0;
}

double Rms(const std::vector<std::int16_t>& samples) {
    if (samples.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::int16_t s : samples) {
        sum += static_cast<double>(s) * s;
    }
    return std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
}

double ToneLevel(const std::vector<std::int16_t>& samples, std::uint32_t sampleRate,
                 double frequency) {
    if (samples.empty()) {
        return 0.0;
    }
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (std::int16_t s : samples) {
        const double current = s / 32768.0 + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious -
                         coefficient * previous * beforePrevious;
    // For a sine of amplitude A over N samples the squared magnitude is about (A·N/2)², so
    // 2·sqrt(power)/N gives back A; clamping at zero keeps rounding from taking the root of a
    // negative.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

} // namespace korvinta::test
