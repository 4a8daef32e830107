// The quick test's configuration file: "config.ini" in the working directory.
#pragma once

class IniFile;

constexpr const char* QUICKTEST_CONFIG_FILE = "config.ini";

// The number that `key` of `section` holds: the value's first 9 characters parsed as a decimal
// number. A key that is absent, empty or does not start with a number counts as 0.
int readConfigNumber(const IniFile& ini, const char* section, const char* key);
