// GBK, Big5 and UTF-8: any bytes through both directions and the probe.
#include "scratch.h"

#include "charset/charset.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Well-formed UTF-8 (what str2utf8 promises), without checking which characters.
bool wellFormedUtf8(const unsigned char* s, size_t length)
{
    for (size_t i = 0; i < length;) {
        unsigned char c = s[i];
        size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (extra == 9 || i + extra >= length) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const unsigned short s_pages[] = {CP_GBK, CP_BIG5, CP_UNICODE, 0, 7};
    unsigned short page = s_pages[data[0] % 5];
    ++data;
    --size;
    // Exactly the input's bytes on the heap, no NUL after them: the conversion must keep to *len.
    std::unique_ptr<char[]> copy = fuzzsupport::heapCopy(data, size);
    char* text = copy.get();

    int length = static_cast<int>(size);
    char* utf8 = str2utf8(text, &length, page);
    if (utf8 && page == CP_UNICODE) {
        // UTF-8 in: an exact copy of all the bytes, NULs included.
        FUZZ_EXPECT(length == static_cast<int>(size) && std::memcmp(utf8, text, size) == 0 && utf8[size] == '\0');
    } else if (utf8) {
        FUZZ_EXPECT(length >= 0 && std::strlen(utf8) == static_cast<size_t>(length));
        if (page == CP_GBK || page == CP_BIG5)
            FUZZ_EXPECT(wellFormedUtf8(reinterpret_cast<unsigned char*>(utf8), static_cast<size_t>(length)));
    }
    std::free(utf8);
    judgeCharset(text, static_cast<int>(size));

    // The other way takes a NUL-terminated string.
    std::unique_ptr<char[]> terminatedCopy = fuzzsupport::heapString(data, size);
    char* terminated = terminatedCopy.get();
    judgeCharset(terminated, -1);
    for (unsigned short target : {CP_GBK, CP_BIG5}) {
        char* legacy = utf82str(terminated, target);
        FUZZ_EXPECT(legacy != nullptr);
        FUZZ_EXPECT(std::strlen(legacy) <= std::strlen(terminated));
        std::free(legacy);
    }
    return 0;
}
