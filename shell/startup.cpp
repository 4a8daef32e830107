#include "shell/startup.h"

#include "lumo/debug.h"
#include "lumo/guirt.h"
#include "shell/qorguiapp.h"

#include <cstdio>
#include <cstdlib>

int kioskerMain(int argc, char** argv)
{
    if (argc <= 1) {
        std::puts("ERROR: application parameter error!");
        return 0;
    }
    install_sigchk();
    GuiRT runtime;
    runtime.init();
    QorGuiApp app;
    app.init("kiosker");

    int startupType = std::atoi(argv[1]);
    std::printf("[--I] receive startup type=%d \n", startupType);

    app.run();
    app.term();
    return 0;
}
