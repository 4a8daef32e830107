// kiosker with the quick test's list less its five demonstration items: the program's own list always
// holds a demonstration item that fails, so a whole-program test of a run that passes needs this one.
// Everything else is the program: the same start, the same window, config.ini's [function].
#include "quicktest/testitems.h"
#include "shell/startup.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return kioskerMain(argc, argv, initTestItemsWithoutDemos);
}
