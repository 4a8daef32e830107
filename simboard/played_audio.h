// What the board's loudspeaker plays, kept as a WAV file that a person can listen to: 16-bit mono
// at 8000 samples a second, whatever format each piece was played in. The file grows with every
// piece and is a whole WAV file after each one, so it can be played while the board runs.
#pragma once

#include "fake_oss.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace simboard {

constexpr int kWavRate = 8000;

// Bytes played in `format` as 16-bit mono samples at kWavRate: the first channel of several,
// nearest samples for another rate. 8-bit unsigned and 16-bit little-endian samples are heard;
// another format comes out as silence of the same length.
std::vector<int16_t> monoSamples(const fake::FakeOss::Format& format, const unsigned char* bytes, size_t len);

// The 44-byte header of a WAV file of `dataBytes` bytes of 16-bit mono samples at kWavRate.
std::string wavHeader(uint32_t dataBytes);

class PlayedAudio {
public:
    // Starts the file `path` afresh; nothing is kept if it cannot be written.
    explicit PlayedAudio(const std::string& path);
    ~PlayedAudio();
    PlayedAudio(const PlayedAudio&) = delete;
    PlayedAudio& operator=(const PlayedAudio&) = delete;

    void add(const fake::FakeOss::Format& format, const unsigned char* bytes, size_t len);

private:
    std::FILE* m_file = nullptr;
    uint32_t m_dataBytes = 0;
};

}  // namespace simboard
