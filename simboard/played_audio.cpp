/*
 * Converts played sound to 16-bit mono and appends it to a WAV file whose header is rewritten
 * after each piece. add() sends the bytes through monoSamples(), writes the result at the end of
 * the file, then returns to the start and replaces the header with one for the new size. The
 * constructor writes a header for zero bytes first, which reserves the 44 bytes that later headers
 * overwrite. If the file cannot be opened, m_file stays null and add() does nothing.
 */
#include "simboard/played_audio.h"

#include <algorithm>
#include <linux/soundcard.h>

namespace simboard {

namespace {

constexpr uint32_t kMaxDataBytes = 0x7fff0000;  // what a WAV file's 32-bit sizes still count

void put16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, uint32_t value)
{
    put16(out, static_cast<uint16_t>(value & 0xffff));
    put16(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

std::vector<int16_t> monoSamples(const fake::FakeOss::Format& format, const unsigned char* bytes, size_t len)
{
    const bool wide = format.sampleFormat == AFMT_S16_LE;
    const size_t sampleBytes = wide ? 2 : 1;
    const size_t channels = format.channels > 0 ? static_cast<size_t>(format.channels) : 1;
    const size_t frames = len / (sampleBytes * channels);
    const int rate = format.rate > 0 ? format.rate : kWavRate;
    // Keeps the duration, rounded down: 441 frames at 44100 give 441 * 8000 / 44100 = 80 samples.
    const size_t count = static_cast<size_t>(uint64_t{frames} * kWavRate / static_cast<uint64_t>(rate));
    std::vector<int16_t> samples(count, 0);
    if (!wide && format.sampleFormat != AFMT_U8) return samples;
    for (size_t i = 0; i < count; ++i) {
        // Rounds down, so the frame stays inside the input: in that example the last sample, 79,
        // reads frame 435 of 441.
        const size_t frame = static_cast<size_t>(uint64_t{i} * static_cast<uint64_t>(rate) / kWavRate);
        const unsigned char* sample = bytes + frame * sampleBytes * channels;
        // 8-bit samples are centred on 128: 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
        samples[i] = wide ? static_cast<int16_t>(sample[0] | sample[1] << 8)
                          : static_cast<int16_t>((sample[0] - 128) * 256);
    }
    return samples;
}

std::string wavHeader(uint32_t dataBytes)
{
    std::string header = "RIFF";
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes.
    put32(header, 36 + dataBytes);
    header += "WAVEfmt ";
    put32(header, 16);               // the format chunk's size
    put16(header, 1);                // PCM
    put16(header, 1);                // mono
    put32(header, kWavRate);
    put32(header, kWavRate * 2);     // bytes a second
    put16(header, 2);                // bytes a frame
    put16(header, 16);               // bits a sample
    header += "data";
    put32(header, dataBytes);
    return header;
}

PlayedAudio::PlayedAudio(const std::string& path) : m_file(std::fopen(path.c_str(), "wb"))
{
    if (!m_file) return;
    const std::string header = wavHeader(0);
    std::fwrite(header.data(), 1, header.size(), m_file);
    std::fflush(m_file);
}

PlayedAudio::~PlayedAudio()
{
    if (m_file) std::fclose(m_file);
}

void PlayedAudio::add(const fake::FakeOss::Format& format, const unsigned char* bytes, size_t len)
{
    if (!m_file) return;
    const std::vector<int16_t> samples = monoSamples(format, bytes, len);
    const uint32_t room = kMaxDataBytes - m_dataBytes;
    // Counts whole samples; once the limit is reached this is 0 and later pieces are dropped.
    size_t count = std::min<size_t>(samples.size(), room / 2);
    if (count == 0) return;
    std::string data;
    data.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) put16(data, static_cast<uint16_t>(samples[i]));
    // The header written last left the position at byte 44, over the first samples.
    std::fseek(m_file, 0, SEEK_END);
    std::fwrite(data.data(), 1, data.size(), m_file);
    m_dataBytes += static_cast<uint32_t>(data.size());
    // The sizes in the header follow, so that the file is whole after every piece.
    const std::string header = wavHeader(m_dataBytes);
    std::fseek(m_file, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), m_file);
    std::fflush(m_file);
}

}  // namespace simboard
