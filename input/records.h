// Kernel input records, decoded from the bytes an evdev descriptor gives: plain functions over bytes.
#pragma once

#include <linux/input.h>

#include <cstddef>
#include <cstdint>

// What the system uses of one kernel record (struct input_event). The record's timestamp, whose
// layout differs between the device (16-byte records) and a 64-bit PC (24 bytes), is never read:
// sizes and field places come from the kernel's own structure.
struct InputRecord {
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;
};

constexpr size_t kInputRecordSize = sizeof(struct input_event);

// Whole records in `length` bytes; a trailing part of a record does not count.
constexpr size_t wholeRecords(size_t length) { return length / kInputRecordSize; }
// Record `index` of `bytes`, which hold at least index + 1 whole records.
InputRecord recordAt(const uint8_t* bytes, size_t index);
// The bytes of a record as the kernel writes it, timestamp zero (tests, the simulated board).
void encodeRecord(const InputRecord& record, uint8_t* out);
