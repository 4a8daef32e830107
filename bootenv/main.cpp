// bootenv kel_get <name>           prints the variable
// bootenv kel_set <name> [words]   sets it to the words joined by blanks, or deletes it
#include "envstore/profile.h"
#include "envstore/syspara.h"
#include "envstore/textutil.h"
#include "platform/programoptions.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t s_bufferSize = 200;

void printUsage(const char* program)
{
    std::printf("get enviroment variable:");
    std::printf(" %s kel_get 'variable_name'\n", program);
    std::printf("set enviroment variable:");
    std::printf(" %s kel_set 'variable_name' 'variable_value'\n", program);
    std::puts("enviroment variable name can't be NULL ");
}

void refuseLong(const char* what) { std::printf("variable %s is too long for the %zu-byte buffer\n", what, s_bufferSize); }

// Copies the name with its NUL into `name`; false when it does not fit.
bool takeName(const char* argument, char (&name)[s_bufferSize])
{
    size_t length = std::strlen(argument);
    if (length >= s_bufferSize) {
        refuseLong("name");
        return false;
    }
    std::memcpy(name, argument, length);
    return true;
}

// Joins the value words with single blanks into `value`; false when the result does not fit.
bool joinValue(int count, char** words, char (&value)[s_bufferSize])
{
    size_t length = 0;
    for (int i = 0; i < count; ++i) {
        size_t wordLength = std::strlen(words[i]);
        size_t needed = (i > 0 ? 1 : 0) + wordLength;
        if (needed >= s_bufferSize - length) {
            refuseLong("value");
            return false;
        }
        if (i > 0) value[length++] = ' ';
        std::memcpy(value + length, words[i], wordLength);
        length += wordLength;
    }
    return true;
}

int get(const char* argument)
{
    char name[s_bufferSize] = {};
    char value[s_bufferSize] = {};
    uint32_t size = s_bufferSize;
    if (!takeName(argument, name)) return 1;
    std::printf("varname = %s \n", name);
    if (kel_getsyspara(name, value, &size) != 0) {
        std::puts("input paremeter not found!");
        return 1;
    }
    // A value that fills the whole buffer has no room for the NUL it is printed up to.
    if (!std::memchr(value, '\0', sizeof value)) {
        refuseLong("value");
        return 1;
    }
    std::printf("varval = %s \n", value);
    std::printf("variable length = %d \n", static_cast<int>(size));
    return 0;
}

int set(const char* argument, int wordCount, char** words)
{
    char name[s_bufferSize] = {};
    char value[s_bufferSize] = {};
    if (!takeName(argument, name)) return 1;
    std::printf("varname = %s \n", name);
    const char* newValue = nullptr;
    if (wordCount > 0) {
        if (!joinValue(wordCount, words, value)) return 1;
        std::printf("varval = %s \n", value);
        newValue = value;
    }
    if (kel_setsyspara(name, newValue) != 0) {
        std::puts("input\tparemeter\terror!");
        return 1;
    }
    return 0;
}

constexpr const char* kUsage =
    "Usage: bootenv kel_get NAME           prints the boot environment variable NAME\n"
    "       bootenv kel_set NAME [VALUE...] sets NAME to the values joined by blanks; without one, deletes it\n"
    "bootenv --help, bootenv --version: this text, the version.\n";

}  // namespace

int main(int argc, char** argv)
{
    const int optionStatus = answerProgramOptions(argc, argv, "bootenv", kUsage);
    if (optionStatus >= 0) return optionStatus;
    if (argc < 3) {
        printUsage(argc > 0 ? argv[0] : "bootenv");
        return 0;
    }
    env_use_profile(env_bootenv_profile());
    if (strnicmp(argv[1], "kel_get", 7) == 0) return get(argv[2]);
    if (strnicmp(argv[1], "kel_set", 7) == 0) return set(argv[2], argc - 3, argv + 3);
    std::puts("please set paremeter kel_set or kel_get or kel_get_ioctl");
    return 1;
}
