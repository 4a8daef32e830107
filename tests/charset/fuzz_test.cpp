// Random input: the conversions must never read outside their input, must always give well-formed
// results, and must give back what they were given where they can. The suite runs a fixed seed and
// a fixed number of rounds, so that every run checks the same inputs whatever the machine's load;
// KIOSKER_FUZZ_SEED=<n> and KIOSKER_FUZZ_ROUNDS=<n> explore further by hand.
#include "charset/charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr unsigned s_defaultSeed = 20240611;
constexpr long s_defaultRounds = 200000;

class Fuzzer {
public:
    explicit Fuzzer(unsigned seed) : m_random(seed)
    {
        MapTable2List();
        m_gbk = &cvtMapRecord(1);
    }

    // Bytes that hit the interesting cases often: NULs, ASCII, lead bytes at the end, mapped and
    // unmapped pairs, UTF-8 sequences whole and cut.
    std::string anyBytes()
    {
        std::string bytes;
        const int pieces = pick(0, 12);
        for (int i = 0; i < pieces; ++i) {
            switch (pick(0, 5)) {
            case 0: bytes += static_cast<char>(pick(0, 255)); break;
            case 1: bytes += static_cast<char>(pick(1, 127)); break;
            case 2: bytes += gbkPair(); break;
            case 3: bytes += "\xE6\x98\xAF\xF0\x9F\x98\x80" + pick(0, 6); break;
            case 4: bytes += static_cast<char>(pick(0, 1) ? 0x80 : 0xFF); break;
            default: bytes += '\0'; break;
            }
        }
        return bytes;
    }

    // Text that GBK can hold: ASCII without NUL and mapped pairs.
    std::string gbkText()
    {
        std::string text;
        const int pieces = pick(0, 20);
        for (int i = 0; i < pieces; ++i) text += pick(0, 2) ? gbkPair() : std::string(1, static_cast<char>(pick(1, 127)));
        return text;
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

private:
    std::string gbkPair()
    {
        const unsigned short code = m_gbk->m_entries[pick(0, static_cast<int>(m_gbk->m_count) - 1)].m_source;
        return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    }

    std::mt19937 m_random;
    const CvtMapFile* m_gbk;
};

// The bytes in a heap block of exactly their size, so that the sanitizers catch a read past them.
std::unique_ptr<char[]> exactCopy(const std::string& bytes)
{
    std::unique_ptr<char[]> copy(new char[bytes.size()]);
    memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

void checkStr2Utf8(const std::string& bytes, unsigned short codePage)
{
    const auto src = exactCopy(bytes);
    int len = static_cast<int>(bytes.size());
    char* result = str2utf8(src.get(), &len, codePage);
    if (codePage == CP_UNICODE) {
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(std::string(result, len), bytes);
    } else if (!result) {
        EXPECT_LT(bytes.size(), 2u);
        EXPECT_EQ(len, 0);
    } else {
        EXPECT_EQ(len, static_cast<int>(strlen(result)));
        EXPECT_EQ(judgeCharset(result, -1), CP_UNICODE) << "the result is always well-formed UTF-8";
    }
    free(result);
}

void checkUtf82Str(const std::string& bytes, unsigned short codePage)
{
    const std::string text = bytes.c_str();
    const auto src = exactCopy(text + '\0');
    char* result = utf82str(src.get(), codePage);
    ASSERT_NE(result, nullptr);
    EXPECT_LE(strlen(result), text.size());
    free(result);
}

void checkJudgeCharset(const std::string& bytes)
{
    const auto text = exactCopy(bytes);
    const int judged = judgeCharset(text.get(), static_cast<int>(bytes.size()));
    EXPECT_TRUE(judged == CP_UNICODE || judged == CP_GBK);
}

void checkRoundTrip(const std::string& gbk)
{
    int len = static_cast<int>(gbk.size());
    char* utf8 = str2utf8(gbk.c_str(), &len, CP_GBK);
    const std::string converted = utf8 ? utf8 : "";
    free(utf8);
    EXPECT_EQ(judgeCharset(converted.c_str(), -1), CP_UNICODE);
    char* back = utf82str(converted.c_str(), CP_GBK);
    EXPECT_EQ(std::string(back), gbk);
    free(back);
}

unsigned fuzzSeed()
{
    const char* chosen = getenv("KIOSKER_FUZZ_SEED");
    return chosen ? static_cast<unsigned>(strtoul(chosen, nullptr, 10)) : s_defaultSeed;
}

long fuzzRounds()
{
    const char* chosen = getenv("KIOSKER_FUZZ_ROUNDS");
    return chosen ? strtol(chosen, nullptr, 10) : s_defaultRounds;
}

}  // namespace

TEST(CharsetFuzz, RandomInputIsHandledSafely)
{
    const unsigned seed = fuzzSeed();
    SCOPED_TRACE("KIOSKER_FUZZ_SEED=" + std::to_string(seed));
    Fuzzer fuzzer(seed);
    const long rounds = fuzzRounds();
    for (long round = 0; round < rounds && !HasFailure(); ++round) {
        const std::string bytes = fuzzer.anyBytes();
        checkStr2Utf8(bytes, static_cast<unsigned short>(fuzzer.pick(CP_UNICODE, 4)));
        checkUtf82Str(bytes, static_cast<unsigned short>(fuzzer.pick(CP_GBK, CP_BIG5)));
        checkJudgeCharset(bytes);
        checkRoundTrip(fuzzer.gbkText());
    }
}
