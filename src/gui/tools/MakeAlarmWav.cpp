// Writes the program's alarm sound: one second of two alternating tones, mono PCM 16-bit,
// made to be played in an endless loop. Run at build time: MakeAlarmWav <output file>.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t SampleRate = 44100;
// A high and a low tone, a quarter of a second each, twice: a siren-like call that carries
// through a room without being shrill.
constexpr double HighTone = 880.0;
constexpr double LowTone = 660.0;
constexpr double ToneSeconds = 0.25;
constexpr int ToneCount = 4;
// Well below full scale: loud, never clipped, room left for the resampler's ripple.
constexpr double Amplitude = 0.7;
// Every tone fades in and out, so neither the changes nor the loop's seam click.
constexpr double FadeSeconds = 0.01;

std::vector<std::int16_t> Samples() {
    const auto toneLength = static_cast<std::size_t>(SampleRate * ToneSeconds);
    const auto fadeLength = static_cast<std::size_t>(SampleRate * FadeSeconds);
    std::vector<std::int16_t> samples;
    samples.reserve(toneLength * ToneCount);
    for (int tone = 0; tone < ToneCount; ++tone) {
        const double frequency = tone % 2 == 0 ? HighTone : LowTone;
        for (std::size_t i = 0; i < toneLength; ++i) {
            const std::size_t edge = std::min(i, toneLength - 1 - i);
            const double envelope =
                edge < fadeLength ? static_cast<double>(edge) / static_cast<double>(fadeLength)
                                  : 1.0;
            const double t = static_cast<double>(i) / SampleRate;
            const double value =
                Amplitude * envelope * std::sin(2.0 * std::numbers::pi * frequency * t);
            samples.push_back(static_cast<std::int16_t>(std::lround(value * 32767.0)));
        }
    }
    return samples;
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::string WaveFile(const std::vector<std::int16_t>& samples) {
    constexpr std::uint16_t channels = 1;
    constexpr std::uint16_t bitsPerSample = 16;
    constexpr std::uint16_t blockAlign = channels * bitsPerSample / 8;
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * blockAlign);
    std::string out = "RIFF";
    PutLittleEndian(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    PutLittleEndian(out, 16, 4); // size of the format chunk
    PutLittleEndian(out, 1, 2);  // PCM
    PutLittleEndian(out, channels, 2);
    PutLittleEndian(out, SampleRate, 4);
    PutLittleEndian(out, SampleRate * blockAlign, 4);
    PutLittleEndian(out, blockAlign, 2);
    PutLittleEndian(out, bitsPerSample, 2);
    out += "data";
    PutLittleEndian(out, dataSize, 4);
    for (std::int16_t sample : samples) {
        PutLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeAlarmWav <output file>\n");
        return 2;
    }
    const std::string file = argv[1];
    // Written beside the target and renamed, so an interrupted build never leaves half a file.
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string bytes = WaveFile(Samples());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "MakeAlarmWav: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::perror("MakeAlarmWav: rename");
        return 1;
    }
    return 0;
}
