// The results record's JSON: strings that stay valid JSON whatever their bytes, the objects and
// arrays around them, and the times they carry.
#include "quicktest/jsonline.h"
#include "quicktest/runrecorder.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <random>
#include <string>

namespace {

// `count` times U+FFFD.
std::string replaced(int count)
{
    std::string text;
    while (count-- > 0) text += "\xEF\xBF\xBD";
    return text;
}

// Whether `text` is well-formed UTF-8, as the C library's converter judges it.
bool wellFormedUtf8(std::string text)
{
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    char* in = text.data();
    size_t inLeft = text.size();
    std::string out(4 * text.size() + 4, '\0');
    char* outPos = out.data();
    size_t outLeft = out.size();
    const bool converted = iconv(cd, &in, &inLeft, &outPos, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    return converted;
}

}  // namespace

TEST(JsonString, EscapesWhatJsonRequiresKeepsUtf8AndReplacesEveryByteThatIsNone)
{
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"", "\"\""},
        {"plain text 123", "\"plain text 123\""},
        {"say \"yes\"", "\"say \\\"yes\\\"\""},
        {"C:\\dir", "\"C:\\\\dir\""},
        {"a\nb\tc\rd\be\ff", "\"a\\nb\\tc\\rd\\be\\ff\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1b\x1f", "\"\\u0001\\u001b\\u001f\""},
        {"\x7f/", "\"\x7f/\""},
        // Two-, three- and four-byte characters, the first and the last of each length.
        {"内部储存 U盘 \xC2\x80\xDF\xBF \xE0\xA0\x80\xEF\xBF\xBF \xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "\"内部储存 U盘 \xC2\x80\xDF\xBF \xE0\xA0\x80\xEF\xBF\xBF \xF0\x90\x80\x80\xF4\x8F\xBF\xBF\""},
        // GBK that never went through the conversion, "成功": B3 C9 B9 A6, of which C9 B9 is UTF-8.
        {"\xB3\xC9\xB9\xA6", "\"" + replaced(1) + "\xC9\xB9" + replaced(1) + "\""},
        {"a\x80" "b", "\"a" + replaced(1) + "b\""},  // a stray trail byte
        {"\xE5\x86", "\"" + replaced(2) + "\""},      // cut at the end
        {"\xE5\x86x", "\"" + replaced(2) + "x\""},    // cut by an ASCII byte
        {"\xC0\xAF", "\"" + replaced(2) + "\""},      // overlong '/'
        {"\xE0\x80\xAF", "\"" + replaced(3) + "\""},  // overlong '/' again
        {"\xED\xA0\x80", "\"" + replaced(3) + "\""},  // a surrogate
        {"\xF4\x90\x80\x80", "\"" + replaced(4) + "\""},      // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", "\"" + replaced(5) + "\""},  // no such lead byte
        {"\xFF\"", "\"" + replaced(1) + "\\\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.in;
}

// Whatever the bytes, the result is one well-formed UTF-8 string with no raw control character and
// no quote that ends it early.
TEST(JsonString, AnyBytesGiveOneWellFormedString)
{
    std::mt19937 random(20240517);
    std::uniform_int_distribution<int> byte(0, 255), size(0, 24);
    const std::string pieces[] = {"\"", "\\", "\n", "\xE6\x98\xAF", "\xE6\x98", "\xF0\x9F\x98\x80", "\xC3"};
    for (int round = 0; round < 20000; ++round) {
        std::string in;
        for (int n = size(random); n > 0; --n)
            in += byte(random) < 64 ? pieces[byte(random) % std::size(pieces)]
                                    : std::string(1, static_cast<char>(byte(random)));
        const std::string out = jsonString(in);
        ASSERT_TRUE(wellFormedUtf8(out)) << in;
        ASSERT_GE(out.size(), 2u);
        ASSERT_EQ(out.front(), '"');
        ASSERT_EQ(out.back(), '"');
        bool escaped = false;
        for (size_t i = 1; i + 1 < out.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(out[i]);
            ASSERT_GE(c, 0x20) << in;
            if (!escaped) {
                ASSERT_NE(c, '"') << in;
            }
            escaped = !escaped && c == '\\';
        }
        ASSERT_FALSE(escaped) << "the closing quote is escaped: " << in;
    }
}

TEST(JsonObject, FieldsInTheirOrderWithArraysAndObjectsInside)
{
    EXPECT_EQ(JsonObject().str(), "{}");
    EXPECT_EQ(jsonArray({}), "[]");
    const std::string item = JsonObject().text("key", "test_wifi").text("name", "无线").str();
    EXPECT_EQ(JsonObject()
                  .text("event", "run")
                  .number("attempt", 2)
                  .number("below", -7)
                  .flag("operator", true)
                  .flag("other", false)
                  .value("items", jsonArray({item, item}))
                  .value("log", jsonArray({jsonString("a\"b")}))
                  .str(),
              "{\"event\":\"run\",\"attempt\":2,\"below\":-7,\"operator\":true,\"other\":false,"
              "\"items\":[{\"key\":\"test_wifi\",\"name\":\"无线\"},{\"key\":\"test_wifi\",\"name\":\"无线\"}],"
              "\"log\":[\"a\\\"b\"]}");
}

TEST(UtcTime, IsoDateAndTimeToTheMillisecond)
{
    struct Case {
        timespec time;
        const char* text;
    } cases[] = {
        {{0, 0}, "1970-01-01T00:00:00.000Z"},
        {{951782400, 999999999}, "2000-02-29T00:00:00.999Z"},  // a leap day; milliseconds cut, not rounded
        {{1715934605, 123456789}, "2024-05-17T08:30:05.123Z"},
        {{4102444799, 1000000}, "2099-12-31T23:59:59.001Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(utcTime(c.time), c.text);
}
