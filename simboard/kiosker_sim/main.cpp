// kiosker-sim: kiosker on the simulated board. The board's drivers stand behind the kernel seam (the
// board's kernel serves its nodes and passes everything else to the real kernel), the display's
// window feeds the board's touch screen, keys and mouse. Everything else is kiosker: the same start,
// the same windows, the same device code, the same list of tests from config.ini.
//
// Besides kiosker's variables it reads KIOSKER_BOARD_FAULTS (simboard/board_faults.h) and
// KIOSKER_BOARD_TOUCH (the touch screen's reports, simboard/board.h), and commands from the named
// pipe "board-control" in the working directory (simboard/board_commands.h).
#include "lumo/display.h"
#include "lumo/guirt.h"
#include "platform/devroot.h"
#include "shell/startup.h"
#include "simboard/board.h"
#include "simboard/kiosker_sim/screen_framebuffer.h"
#include "simboard/kiosker_sim/window_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kControlPipe = "board-control";

simboard::FaultSet faultsAtPowerOn()
{
    const char* text = std::getenv(simboard::kFaultsVariable);
    std::vector<std::string> unknown;
    simboard::FaultSet faults = simboard::parseFaults(text ? text : "", unknown);
    for (const std::string& name : unknown) {
        std::printf("[board] %s: no fault \"%s\"; there are:", simboard::kFaultsVariable, name.c_str());
        for (const simboard::FaultInfo& info : simboard::faultTable()) std::printf(" %s", info.name);
        std::printf("\n");
    }
    return faults;
}

fake::TouchReports touchAtPowerOn()
{
    fake::TouchReports reports = fake::TouchReports::TypeA;
    const char* name = std::getenv(simboard::kTouchVariable);
    if (name && *name && !simboard::touchReportsNamed(name, reports))
        std::printf("[board] %s: no touch screen \"%s\"; there are type-a, type-b and single\n",
                    simboard::kTouchVariable, name);
    return reports;
}

// Unless KIOSKER_DISPLAY says otherwise, kiosker-sim shows a window on a desktop and runs headless
// elsewhere.
void chooseDisplay()
{
    const char* choice = std::getenv("KIOSKER_DISPLAY");
    if (choice && *choice) return;
    const char* desktop = std::getenv("DISPLAY");
    bool onDesktop = desktop && *desktop;
    for (const DisplayBackendType* type : displayBackends())
        if (std::strcmp(type->name, "sdl") != 0 || onDesktop) {
            setenv("KIOSKER_DISPLAY", type->name, 1);
            return;
        }
}

simboard::ScreenPoint screenSize()
{
    GuiRT* runtime = GuiRT::instance();
    if (!runtime || !runtime->isUp()) return {0, 0};
    return {Display::getParam(Display::WIDTH), Display::getParam(Display::HEIGHT)};
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* root = std::getenv("KIOSKER_ROOT");
    if (!root || !*root || devroot::path("/") == "/") {
        std::puts("kiosker-sim: KIOSKER_ROOT must name the simulated board's device root (a copy of sim/root)");
        return 1;
    }
    chooseDisplay();
    std::error_code error;
    simboard::SimulatedBoard board(
        {std::filesystem::current_path(error).string(), screenSize, faultsAtPowerOn(), touchAtPowerOn()});
    auto screen = std::make_shared<ScreenFramebuffer>();
    board.kernel().add(devroot::path("/dev/fb0"), screen);
    board.kernel().addActivity(screen.get());
    board.listen(kControlPipe);
    WindowInput input(board);
    setDisplayInputHandler(&input);

    int status = kioskerMain(argc, argv);

    setDisplayInputHandler(nullptr);
    board.kernel().removeActivity(screen.get());
    return status;
}
