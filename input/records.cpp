/*
 * Converts between raw kernel event bytes and InputRecord field by field, taking offsets from
 * struct input_event so both directions agree on the layout.
 */
#include "input/records.h"

#include <cstddef>
#include <cstring>

InputRecord recordAt(const uint8_t* bytes, size_t index)
{
    const uint8_t* at = bytes + index * kInputRecordSize;
    InputRecord record;
    // Copied with memcpy because a plain byte buffer promises no alignment for reading the fields
    // in place.
    std::memcpy(&record.type, at + offsetof(struct input_event, type), sizeof record.type);
    std::memcpy(&record.code, at + offsetof(struct input_event, code), sizeof record.code);
    std::memcpy(&record.value, at + offsetof(struct input_event, value), sizeof record.value);
    return record;
}

void encodeRecord(const InputRecord& record, uint8_t* out)
{
    // Zeroes the timestamp and any padding, so equal records encode to equal bytes.
    std::memset(out, 0, kInputRecordSize);
    std::memcpy(out + offsetof(struct input_event, type), &record.type, sizeof record.type);
    std::memcpy(out + offsetof(struct input_event, code), &record.code, sizeof record.code);
    std::memcpy(out + offsetof(struct input_event, value), &record.value, sizeof record.value);
}
