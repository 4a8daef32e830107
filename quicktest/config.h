// The quick test's configuration file: "config.ini" in the working directory.
#pragma once

class IniFile;

constexpr const char* QUICKTEST_CONFIG_FILE = "config.ini";
// How a run goes: "runall" (go on after a failure), "demo_items" (0 leaves the demonstration items out).
constexpr const char* QUICKTEST_AUTORUN_SECTION = "autorun";

// The number that `key` of `section` holds: the value's first 9 characters parsed as a decimal
// number. A key that is absent, empty or does not start with a number counts as 0.
int readConfigNumber(const IniFile& ini, const char* section, const char* key);
