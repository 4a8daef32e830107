// Ini files (config.ini), and the keypad values read from them.
#include "scratch.h"

#include "input/keymap.h"
#include "lumo/inifile.h"

#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The parser names every line it skips; the fuzzer's own output is what matters.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzsupport::writeScratch("config.ini", data, size);
    IniFile ini;
    if (ini.open(path.c_str()) != 0) return 0;

    // The sections and keys the programs ask for, into buffers of the programs' sizes.
    static const char* const s_keys[][2] = {
        {"function", "test_wifi"}, {"autorun", "runall"}, {"keypad", "KEY_F1"}, {"report", "path"}, {"", "a"},
    };
    for (const auto& key : s_keys) {
        for (int length : {1, 2, 8, 64}) {
            char* buffer = new char[length];
            std::memset(buffer, 'x', length);
            if (ini.readString(key[0], key[1], buffer, length) == 0) {
                FUZZ_EXPECT(std::memchr(buffer, '\0', length) != nullptr);
                KeyMap map{};
                applyKeypadOverride(map, parseKeypadValue(buffer), kCustomKey);
            }
            delete[] buffer;
        }
    }
    return 0;
}
