#include "quicktest/config.h"

#include "lumo/inifile.h"

#include <cstdio>

int readConfigNumber(const IniFile& ini, const char* section, const char* key)
{
    char value[10] = {};  // at most 9 characters and the NUL
    int number = 0;       // stays when the value is no number
    if (ini.readString(section, key, value, sizeof value) == 0) std::sscanf(value, "%d", &number);
    return number;
}
