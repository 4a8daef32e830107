/*
 * Builds JSON text by appending to strings. jsonString() walks its input one UTF-8 character at a
 * time, and utf8CharLength() decides whether the next bytes are copied or replaced. The adders of
 * JsonObject turn their value into JSON and end in field(), which joins it to the members so far.
 * Names are escaped like texts, while ready-made JSON goes in unchecked, and a name added twice
 * appears twice.
 */
#include "quicktest/jsonline.h"

#include <cstdio>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 character at the start of `text`, or 0 when its first byte
// does not start one.
size_t utf8CharLength(std::string_view text)
{
    // Does not check the size, so `text` must not be empty; the loop in jsonString() guarantees
    // that.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The size comes first, so a cut sequence returns before byte(1) reads past the end. E0 80 80
    // fails here: 0x80 is below the 0xA0 set in `low`.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    out.reserve(text.size() + 2);
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        size_t length = utf8CharLength(text);
        if (length == 0) {
            out += kReplacement;
            // Skips the one bad byte, as the next may start a good character: E2 82 41 gives two
            // replacements, then "A".
            length = 1;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default: {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
            }
        } else {
            out.append(text.data(), length);
        }
        text.remove_prefix(length);
    }
    out += '"';
    return out;
}

std::string jsonArray(const std::vector<std::string>& values)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += values[i];
    }
    out += ']';
    return out;
}

JsonObject& JsonObject::text(const char* name, std::string_view utf8) { return field(name, jsonString(utf8)); }

JsonObject& JsonObject::number(const char* name, long long value) { return field(name, std::to_string(value)); }

JsonObject& JsonObject::flag(const char* name, bool value) { return field(name, value ? "true" : "false"); }

JsonObject& JsonObject::value(const char* name, const std::string& json) { return field(name, json); }

JsonObject& JsonObject::field(const char* name, const std::string& json)
{
    if (!m_fields.empty()) m_fields += ',';
    m_fields += jsonString(name);
    m_fields += ':';
    m_fields += json;
    return *this;
}
