/*
 * Turns four compiled-in conversion maps into registry records and looks codes up in them.
 * MapTable2List must run first, because cvtFindMap sees only filled records; the record it returns
 * then goes to cvtMapSearch, which answers from a direct table or by binary search. The records
 * point into the static map blocks, so no entries are copied or freed.
 */
#include "charset/charset.h"

#include "platform/check.h"

#include <cstddef>

static const char s_checkSource[] = "cvtmap";

// A conversion map as one contiguous little-endian block: the magic "CT", version 0x0101, source
// and target code pages, the entry count, then the entries sorted by source code.
struct CvtMapHeader {
    char m_magic[2];
    uint16_t m_version;
    uint16_t m_sourcePage;
    uint16_t m_targetPage;
    uint32_t m_count;
};

template <size_t N>
struct CvtMapBlock {
    CvtMapHeader m_header;
    CvtMapEntry m_entries[N];
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the maps are stored little-endian");
static_assert(sizeof(CvtMapHeader) == 12 && offsetof(CvtMapHeader, m_count) == 8);
static_assert(sizeof(CvtMapEntry) == 4 && offsetof(CvtMapBlock<1>, m_entries) == 12);
// A 12-byte header plus 4 bytes per entry, 12 + 13503 * 4 = 54024, shows that no padding surrounds
// the entries.
static_assert(sizeof(CvtMapBlock<13503>) == 54024 && sizeof(CvtMapBlock<21791>) == 87176);

#include "cvtmaps.inc"

static CvtMapFile s_cvtMapList[CVT_MAP_RECORDS];

template <size_t N>
static CvtMapFile registryRecord(const CvtMapBlock<N>& block, const uint16_t* slices, const uint16_t* direct)
{
    CvtMapFile record;
    record.m_magic[0] = block.m_header.m_magic[0];
    record.m_magic[1] = block.m_header.m_magic[1];
    record.m_version = block.m_header.m_version;
    record.m_sourcePage = block.m_header.m_sourcePage;
    record.m_targetPage = block.m_header.m_targetPage;
    record.m_count = block.m_header.m_count;
    record.m_entries = block.m_entries;
    record.m_slices = slices;
    record.m_direct = direct;
    return record;
}

void MapTable2List()
{
    s_cvtMapList[0] = registryRecord(s_pBig5ToUcs2Map, s_big5ToUcs2Slices, s_big5ToUcs2Direct);
    s_cvtMapList[1] = registryRecord(s_pGbkToUcs2Map, s_gbkToUcs2Slices, s_gbkToUcs2Direct);
    s_cvtMapList[2] = registryRecord(s_pUcs2ToGbkMap, s_ucs2ToGbkSlices, nullptr);
    s_cvtMapList[3] = registryRecord(s_pUcs2toBig5Map, s_ucs2ToBig5Slices, nullptr);
}

const CvtMapFile& cvtMapRecord(int index)
{
    KIOSKER_CHECK(index >= 0 && index < CVT_MAP_RECORDS);
    return s_cvtMapList[index];
}

const CvtMapFile* cvtFindMap(unsigned short fromPage, unsigned short toPage)
{
    for (const CvtMapFile& record : s_cvtMapList) {
        // Records are filled from index 0 without gaps, so the first empty one ends the search;
        // before MapTable2List has run that is record 0, and the result is null.
        if (!record.m_entries) break;
        if (record.m_sourcePage == fromPage && record.m_targetPage == toPage) return &record;
    }
    return nullptr;
}

unsigned short cvtMapSearch(const CvtMapFile* map, unsigned short code)
{
    if (!map) return CVT_NO_MAPPING;
    // The direct table starts at 0x8000, so code 0xB0A1 reads element 0x30A1; lower codes go on to
    // the search.
    if (map->m_direct && code >= 0x8000) return map->m_direct[code - 0x8000];
    const CvtMapEntry* entries = map->m_entries;
    // Only the code's high-byte slice can hold it; searching that slice takes about 8 probes
    // instead of 15, on a few cache lines instead of the whole map.
    long low = map->m_slices[code >> 8];
    // Signed, because an empty first slice gives 0 - 1 = -1 and the loop must then not run. For
    // high byte 0xFF the upper bound comes from m_slices[256], the entry count.
    long high = static_cast<long>(map->m_slices[(code >> 8) + 1]) - 1;
    while (low <= high) {
        const long middle = (low + high) / 2;
        if (code > entries[middle].m_source)
            low = middle + 1;
        else if (code < entries[middle].m_source)
            high = middle - 1;
        else
            return entries[middle].m_target;
    }
    return CVT_NO_MAPPING;
}
