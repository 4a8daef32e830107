// Conversions between the double-byte Chinese encodings (GBK, Big5) and UTF-8, and the probe that
// tells UTF-8 from legacy text. The tables are four sorted conversion maps compiled into the program.
#pragma once

#include <cstddef>
#include <cstdint>

// Code page identifiers.
enum : unsigned short {
    CP_UNICODE = 1,  // UTF-8 in byte strings, UCS-2 inside the maps
    CP_GBK = 2,      // code page 936
    CP_BIG5 = 3,     // code page 950
};

// What a lookup gives for a code without an entry, and the UTF-8 decoder for what it cannot represent.
constexpr unsigned short CVT_NO_MAPPING = 0xFEFF;

// Converts the first *len bytes of `src` from `codePage` to UTF-8. A NUL byte ends the text early;
// a lead byte without its trail byte (the limit or a NUL follows) gives '?' and ends it too.
// Returns a NUL-terminated heap buffer that the caller releases with free(), and sets *len to its
// length. Double-byte codes without a mapping (and every one, for a code page without a map) become
// '?'. The result is null when *len is below 2 and nothing comes out (*len becomes 0), and when
// the first allocation fails (*len is left as it was). *len must not be negative.
char* str2utf8(char const* src, int* len, unsigned short codePage);

// Converts the NUL-terminated UTF-8 string `src` to a NUL-terminated byte string in `codePage`
// (CP_GBK or CP_BIG5), released with free(); null only when memory runs out. ASCII and malformed
// bytes pass through unchanged; a well-formed character that the target lacks becomes '?'.
char* utf82str(char const* src, unsigned short codePage);

// Whether utf82str(src, codePage) keeps every character of the NUL-terminated `src`: true when
// each is well-formed UTF-8 and either ASCII or held by the code page. Otherwise false, with the
// byte offset of the first one that would be lost (malformed, or turned into '?') in *badOffset.
bool utf8FitsCodePage(char const* src, unsigned short codePage, size_t* badOffset);

// CP_UNICODE when the first `len` bytes (len -1: up to the NUL) are well-formed UTF-8, pure ASCII
// included; CP_GBK when a malformed or unrepresentable sequence comes first.
int judgeCharset(char const* text, int len);

// One map entry: a source code and its target code.
struct CvtMapEntry {
    uint16_t m_source;
    uint16_t m_target;
};

// The registry record of one conversion map; m_entries null marks an empty record.
struct CvtMapFile {
    char m_magic[2] = {0, 0};
    uint16_t m_version = 0;
    uint16_t m_sourcePage = 0;
    uint16_t m_targetPage = 0;
    uint32_t m_count = 0;
    const CvtMapEntry* m_entries = nullptr;
    // m_slices[h] is the first entry whose source code has the high byte h, m_slices[256] the
    // count: the search for a code starts on its high byte's slice of the map.
    const uint16_t* m_slices = nullptr;
    // Maps from a double-byte code page only: m_direct[code - 0x8000] is the target of every code
    // whose lead byte is 0x80 or more, CVT_NO_MAPPING where the map has none. Converting legacy
    // text then takes one load per character instead of a search.
    const uint16_t* m_direct = nullptr;
};

constexpr int CVT_MAP_RECORDS = 4;

// Registers the compiled-in maps: record 0 Big5 to Unicode, 1 GBK to Unicode, 2 Unicode to GBK,
// 3 Unicode to Big5. Idempotent; every conversion calls it first.
void MapTable2List();

// Record `index` of the registry (0 to CVT_MAP_RECORDS - 1), empty until MapTable2List ran.
const CvtMapFile& cvtMapRecord(int index);

// The first registered map from one code page to another, or null.
const CvtMapFile* cvtFindMap(unsigned short fromPage, unsigned short toPage);

// The target code of `code` in `map` (null: no map), or CVT_NO_MAPPING. Read from the map's direct
// index where it has one, else a binary search over the code's high-byte slice of the sorted entries.
unsigned short cvtMapSearch(const CvtMapFile* map, unsigned short code);
