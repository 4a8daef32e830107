#include "shell/startup.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Line by line, so that the lines written straight from the SIGCHLD handler keep their place.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return kioskerMain(argc, argv);
}
