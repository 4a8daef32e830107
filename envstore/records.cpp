#include "envstore/records.h"

#include "envstore/diag.h"
#include "envstore/envblock.h"
#include "platform/check.h"

#include <cstring>

static const char s_checkSource[] = "envstore/records";

namespace {

// Scans from `index` up to (not including) the last byte of the block, as the boot loader does.
int findAfter(int index, const unsigned char* block, unsigned char wanted)
{
    for (int i = index; i < ENV_BLOCK_SIZE - 1; ++i)
        if (block[i] == wanted) return i + 1;
    return 0;
}

// Index of the NUL of the terminating empty record, searching from the record at `index`;
// -1 when the block ends first.
int terminatorFrom(int index, const unsigned char* block)
{
    while (block[index] != 0) {
        index = env_find_next_pos(index, block);
        if (index == 0) return -1;
    }
    return index;
}

// Start of the record named `name`, or -1 when the records end (or the block does) first.
int searchRecord(const unsigned char* block, const char* name)
{
    int pos = env_data_start();
    for (;;) {
        if (env_cmp_name(pos, block, name) == 0) return pos;
        // A data area that starts with the empty record holds no records; what follows is filler.
        if (block[pos] == 0) return -1;
        pos = env_find_next_pos(pos, block);
        if (pos == 0 || block[pos] == 0) return -1;
    }
}

bool validName(const char* name) { return name[0] != '\0' && std::strchr(name, '=') == nullptr; }

}  // namespace

int env_cmp_name(int start, const unsigned char* block, const char* name)
{
    KIOSKER_CHECK(start >= 0 && start < ENV_BLOCK_SIZE);
    int afterEquals = env_find_para_pos(start, block);
    if (afterEquals == 0) {
        env_note_line("can't search '=' character in flash");
        return -1;
    }
    size_t nameLength = std::strlen(name);
    size_t recordNameLength = static_cast<size_t>(afterEquals - 1 - start);
    if (nameLength == 0 || nameLength != recordNameLength) return -1;
    return std::memcmp(block + start, name, nameLength) == 0 ? 0 : -1;
}

int env_find_next_pos(int index, const unsigned char* block)
{
    KIOSKER_CHECK(index >= 0 && index < ENV_BLOCK_SIZE);
    return findAfter(index, block, '\0');
}

int env_find_para_pos(int index, const unsigned char* block)
{
    KIOSKER_CHECK(index >= 0 && index < ENV_BLOCK_SIZE);
    return findAfter(index, block, '=');
}

int calculate_uboot_var_overall_length(const unsigned char* block)
{
    int start = env_data_start();
    if (block[start] == 0) return 1;
    int terminator = terminatorFrom(start, block);
    return terminator < 0 ? -1 : terminator - start;
}

int erase_env_buf(int start, int nulIndex, unsigned char* block)
{
    KIOSKER_CHECK(start >= env_data_start() && start <= nulIndex && nulIndex < ENV_BLOCK_SIZE);
    int next = nulIndex + 1;
    if (next >= ENV_BLOCK_SIZE) return -1;
    int terminator = terminatorFrom(next, block);
    if (terminator < 0) return -1;
    std::memmove(block + start, block + next, static_cast<size_t>(terminator - next + 1));
    return 0;
}

int new_env_buf(unsigned char* block, const char* name, const char* value)
{
    int used = calculate_uboot_var_overall_length(block);
    if (used < 0) return -1;
    int start = env_data_start();
    size_t pos = static_cast<size_t>(block[start] == 0 ? start : start + used);
    size_t nameLength = std::strlen(name);
    size_t valueLength = std::strlen(value);
    // name, '=', value, its NUL and the NUL of the new terminating empty record
    size_t needed = nameLength + valueLength + 3;
    if (needed > ENV_BLOCK_SIZE - pos) {
        env_note("variable %s doesn't fit into the environment block: %zu bytes needed, %zu free\n", name, needed,
                 ENV_BLOCK_SIZE - pos);
        return -1;
    }
    unsigned char* out = block + pos;
    std::memcpy(out, name, nameLength);
    out += nameLength;
    *out++ = '=';
    std::memcpy(out, value, valueLength);
    out += valueLength;
    *out++ = '\0';
    *out = '\0';
    return 0;
}

int env_write_para_byte(const char* name, const char* value, unsigned char* block)
{
    if (!name) return -1;
    // Such a name would write a record that reads back under another name.
    if (!validName(name)) {
        env_note("invalid variable name '%s': empty or with '='\n", name);
        return -1;
    }
    int start = searchRecord(block, name);
    if (start < 0) {
        if (!value) return -1;
        return new_env_buf(block, name, value) == 0 ? 0 : 2;
    }
    int next = env_find_next_pos(env_find_para_pos(start, block), block);
    if (next == 0 || erase_env_buf(start, next - 1, block) != 0) return 1;
    if (value && new_env_buf(block, name, value) != 0) return 2;
    return 0;
}

int env_read_para(const char* name, char* buffer, const unsigned char* block, uint32_t* size)
{
    if (!name) return -1;
    int start = searchRecord(block, name);
    int valueStart = start < 0 ? 0 : env_find_para_pos(start, block);
    int next = start < 0 ? 0 : env_find_next_pos(valueStart, block);
    if (next == 0) {
        env_note("%s not found...\n", name);
        return -1;
    }
    uint32_t length = static_cast<uint32_t>(next - 1 - valueStart);
    if (length > *size) {
        env_note("variable length %x is great than buffer size %x\n", length, *size);
        *size = length;
        return -1;
    }
    std::memcpy(buffer, block + valueStart, length);
    *size = length;
    return 0;
}
