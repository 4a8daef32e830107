#include "platform/programoptions.h"

#include <cstdio>
#include <cstring>

int answerProgramOptions(int argc, char** argv, const char* program, const char* usage)
{
    if (argc < 2 || std::strncmp(argv[1], "--", 2) != 0) return -1;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", program, KIOSKER_VERSION);
        return 0;
    }
    std::fprintf(stderr, "%s: unknown option \"%s\"\n%s", program, argv[1], usage);
    return 2;
}
