#include "testfun/camera_regs.h"

#include <cstring>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A hexadecimal number at `p`, with leading blanks and an optional 0x; `p` moves past it. Without
// digits the number is 0 and `p` stays. Numbers too large for 64 bits read as UINT64_MAX.
uint64_t readHex(const char*& p, const char* end)
{
    const char* q = p;
    while (q < end && isBlank(*q)) ++q;
    if (end - q >= 3 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && hexDigit(q[2]) >= 0) q += 2;
    if (q == end || hexDigit(*q) < 0) return 0;
    uint64_t value = 0;
    for (; q < end && hexDigit(*q) >= 0; ++q) {
        uint64_t digit = static_cast<uint64_t>(hexDigit(*q));
        value = value > (UINT64_MAX - digit) / 16 ? UINT64_MAX : value * 16 + digit;
    }
    p = q;
    return value;
}

void apply(volatile uint8_t& reg, char op, uint8_t operand)
{
    switch (op) {
    case '=':
        reg = operand;
        break;
    case '|':
        reg = reg | operand;
        break;
    case '&':
        reg = reg & operand;
        break;
    default:
        break;
    }
}

}  // namespace

void excute_reg_op(const char* text, size_t length, bool cut, volatile uint8_t* window)
{
    const char* p = text;
    const char* end = text + strnlen(text, length);
    for (;;) {
        uint64_t offset = readHex(p, end);
        if (p == end) return;  // an offset without an operator
        char op = *p++;
        bool inverted = p < end && *p == '~';
        if (inverted) ++p;
        uint64_t operand = readHex(p, end);
        if (inverted) operand = ~operand;
        if (p == end && cut) return;
        if (offset < CAMERA_REG_WINDOW_SIZE) apply(window[offset], op, static_cast<uint8_t>(operand));
        if (p == end) return;  // no separator
        ++p;
    }
}
