#pragma once

// Reading, writing and measuring 16-bit PCM sound in tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvinta::test {

struct TWave {
    std::uint16_t Format = 0; // 1: PCM
    std::uint16_t Channels = 0;
    std::uint32_t SampleRate = 0;
    std::uint16_t BitsPerSample = 0;
    std::vector<std::int16_t> Samples; // interleaved when Channels > 1
};

// Parses a RIFF/WAVE file with 16-bit samples; none when it is not one.
std::optional<TWave> ParseWave(const std::string& bytes);

// A mono 16-bit PCM file holding a sine of the given frequency and peak.
std::string SineWave(double frequency, double seconds, std::uint32_t sampleRate, double peak);

double Peak(const std::vector<std::int16_t>& samples); // 0..1 of full scale
double Rms(const std::vector<std::int16_t>& samples);  // 0..1 of full scale
// The amplitude (0..1 of full scale) of the sine component at frequency (Goertzel).
double ToneLevel(const std::vector<std::int16_t>& samples, std::uint32_t sampleRate,
                 double frequency);

} // namespace korvinta::test
