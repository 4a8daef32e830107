/*
 * Writes small config texts into a temporary directory, opens them with IniFile and checks the
 * values read back as well as the warnings printed. openCapturing takes a text through the file
 * system into open(), and valueOf turns a lookup into a string that can be compared, with
 * "<absent>" for a failed one. Lines that cannot be parsed are reported and skipped, while a file
 * that cannot be opened gives a negative result without output.
 */
#include "stdout_capture.h"

#include "lumo/inifile.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using testsupport::TempDir;

namespace {

const char kConfig[] =
    "top = before any section\r\n"
    "; a comment\r\n"
    "# another comment\n"
    "\n"
    "[function]\r\n"
    "test_lcd=1\r\n"
    "  test_wifi   =   2  \n"
    "test_audio =\n"
    "test_lcd = 0\n"
    "path = a = b ; kept\n"
    "not a pair\n"
    "[ Log ]\n"
    "log_path = res/logo.png\n"
    "= no key\n"
    "[unclosed\n"
    "[]\n"
    "[function]\n"
    "test_camera = -1\n";

// Opens `content` as config.ini and returns what open() printed.
std::string openCapturing(IniFile& ini, const TempDir& dir, const std::string& content, int& result)
{
    std::string path = dir.write("config.ini", content);
    testsupport::StdoutCapture captured;
    result = ini.open(path.c_str());
    return captured.finish();
}

std::string valueOf(const IniFile& ini, const char* section, const char* key)
{
    // The marker would show up in a comparison if readString reported success without writing
    // anything.
    char buffer[64] = "untouched";
    return ini.readString(section, key, buffer, sizeof buffer) == 0 ? buffer : "<absent>";
}

TEST(IniFile, ReadsSectionsKeysAndValues)
{
    TempDir dir;
    IniFile ini;
    int result = -1;
    std::string printed = openCapturing(ini, dir, kConfig, result);
    ASSERT_EQ(result, 0);

    struct Expect {
        const char* section;
        const char* key;
        const char* value;
    };
    // Only the first '=' splits a line, and a ';' after the value has started belongs to the
    // value, hence "a = b ; kept". A null section means the same as "", the pairs before the first
    // header.
    const Expect expectations[] = {
        {"function", "test_lcd", "0"},       // the last duplicate wins
        {"function", "test_wifi", "2"},      // blanks trimmed
        {"function", "test_audio", ""},      // present but empty
        {"function", "path", "a = b ; kept"},
        {"function", "test_camera", "-1"},   // a section may come back
        {"Log", "log_path", "res/logo.png"}, // blanks inside the brackets trimmed
        {"", "top", "before any section"},
        {nullptr, "top", "before any section"},
        {"function", "top", "<absent>"},
        {"log", "log_path", "<absent>"},     // names are case-sensitive
        {"function", "TEST_LCD", "<absent>"},
        {"Log", "test_lcd", "<absent>"},
        {"function", "not a pair", "<absent>"},
    };
    for (const Expect& e : expectations) {
        SCOPED_TRACE(std::string(e.section ? e.section : "(null)") + "/" + e.key);
        EXPECT_EQ(valueOf(ini, e.section, e.key), e.value);
    }

    // The path is the one given to open(), as callers name it.
    std::string path = dir.file("config.ini");
    // The whole output is compared, so comments, blank lines and the repeated test_lcd must pass
    // without a warning.
    EXPECT_EQ(printed, "[IniFile] " + path + ":11: ignored: no '=' in line\n"
                       "[IniFile] " + path + ":14: ignored: empty key\n"
                       "[IniFile] " + path + ":15: ignored: section header without ']'\n"
                       "[IniFile] " + path + ":16: ignored: empty section name\n");
}

TEST(IniFile, CutsLongValuesToTheBuffer)
{
    TempDir dir;
    IniFile ini;
    int result = -1;
    openCapturing(ini, dir, "[s]\nkey = 123456789012\n", result);
    ASSERT_EQ(result, 0);

    const struct {
        int length;
        const char* expected;
    } cuts[] = {{1, ""}, {2, "1"}, {10, "123456789"}, {13, "123456789012"}, {64, "123456789012"}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.length);
        // One byte more than the largest length, 64, so that the byte behind the limit exists in
        // each round.
        char buffer[65];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(ini.readString("s", "key", buffer, cut.length), 0);
        EXPECT_STREQ(buffer, cut.expected);
        EXPECT_EQ(buffer[cut.length], 'x');  // nothing written past the length
    }

    // Refused arguments leave the buffer alone.
    char buffer[4] = "abc";
    EXPECT_EQ(ini.readString("s", "key", buffer, 0), -1);
    EXPECT_EQ(ini.readString("s", "key", buffer, -1), -1);
    EXPECT_EQ(ini.readString("s", "missing", buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(ini.readString("s", "key", nullptr, 4), -1);
}

TEST(IniFile, OpenReplacesAndFailuresForget)
{
    TempDir dir;
    IniFile ini;
    int result = -1;
    openCapturing(ini, dir, "[a]\nold = 1\n", result);
    ASSERT_EQ(result, 0);
    // Uses the same section name again, so merging the new file into the old content would leave
    // the key `old` readable.
    openCapturing(ini, dir, "[a]\nnew = 2\n", result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(valueOf(ini, "a", "old"), "<absent>");
    EXPECT_EQ(valueOf(ini, "a", "new"), "2");

    ini.close();
    EXPECT_EQ(valueOf(ini, "a", "new"), "<absent>");

    // close() has emptied the object, so it is filled again to give the failing opens something to
    // forget.
    openCapturing(ini, dir, "[a]\nnew = 2\n", result);
    testsupport::StdoutCapture captured;
    EXPECT_LT(ini.open(dir.file("missing.ini").c_str()), 0);
    EXPECT_LT(ini.open(dir.path().c_str()), 0);  // a directory is not a file
    EXPECT_EQ(captured.finish(), "");  // callers print their own message
    EXPECT_EQ(valueOf(ini, "a", "new"), "<absent>");
}

TEST(IniFile, EmptyFileAndByteOrderMark)
{
    TempDir dir;
    IniFile ini;
    int result = -1;
    EXPECT_EQ(openCapturing(ini, dir, "", result), "");
    EXPECT_EQ(result, 0);
    // The mark's three bytes come before the '['. If they were kept, the line would not be seen as
    // a section header and test_lcd would not be found under "function".
    EXPECT_EQ(openCapturing(ini, dir, "\xEF\xBB\xBF[function]\ntest_lcd = 1", result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(valueOf(ini, "function", "test_lcd"), "1");  // also without a final line end
}

}  // namespace
