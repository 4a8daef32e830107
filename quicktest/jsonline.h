// One JSON object on one line, for the results record that a factory line's own tools read. Texts
// go in as UTF-8 and come out as valid JSON whatever their bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// `text` as a JSON string, quotes included: '"' and '\' escaped, control characters as \n, \t, \r,
// \b, \f or \u00XX, well-formed UTF-8 kept as it is, and every byte that does not belong to a
// well-formed UTF-8 character (a stray trail byte, a cut sequence, an overlong form, a surrogate,
// a code above U+10FFFF) replaced by U+FFFD, one for each such byte.
std::string jsonString(std::string_view text);

// `values`, each already JSON, as a JSON array.
std::string jsonArray(const std::vector<std::string>& values);

// Builds an object field by field, in the order the fields are added.
class JsonObject {
public:
    JsonObject& text(const char* name, std::string_view utf8);
    JsonObject& number(const char* name, long long value);
    JsonObject& flag(const char* name, bool value);
    // `json` is a value that is JSON already: an array, another object.
    JsonObject& value(const char* name, const std::string& json);

    // The object, "{...}", without a line break.
    std::string str() const { return "{" + m_fields + "}"; }

private:
    JsonObject& field(const char* name, const std::string& json);

    std::string m_fields;
};
