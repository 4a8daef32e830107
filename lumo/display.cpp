#include "lumo/display.h"

#include "lumo/fbdev.h"
#include "lumo/guirt.h"
#include "lumo/screen.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 480;
constexpr int kMaxSide = 8192;

// "headless" or "headless:WxH"; null when the size is malformed.
std::unique_ptr<DisplayBackend> openHeadless(const char* choice)
{
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    const char* size = std::strchr(choice, ':');
    if (size) {
        char tail = 0;
        if (std::sscanf(size + 1, "%dx%d%c", &width, &height, &tail) != 2 || width < 1 || height < 1 ||
            width > kMaxSide || height > kMaxSide)
            return nullptr;
    }
    return std::make_unique<HeadlessDisplay>(width, height);
}

}  // namespace

std::unique_ptr<DisplayBackend> openDisplay(const char* choice)
{
    if (!choice || !*choice) choice = "fbdev";
    if (std::strncmp(choice, "headless", 8) == 0 && (choice[8] == 0 || choice[8] == ':')) {
        if (auto display = openHeadless(choice)) return display;
        std::printf("[Display] bad display \"%s\"; running headless %dx%d\n", choice, kDefaultWidth, kDefaultHeight);
    } else if (std::strcmp(choice, "fbdev") == 0) {
        if (auto display = FbdevDisplay::open()) return display;
        std::printf("[Display] running headless %dx%d\n", kDefaultWidth, kDefaultHeight);
    } else {
        std::printf("[Display] no display \"%s\" here; running headless %dx%d\n", choice, kDefaultWidth, kDefaultHeight);
    }
    return std::make_unique<HeadlessDisplay>(kDefaultWidth, kDefaultHeight);
}

int Display::getParam(int param)
{
    const Bitmap& frame = GuiRT::instance()->screen().frame();
    switch (param) {
    case WIDTH:
        return frame.width();
    case HEIGHT:
        return frame.height();
    default:
        return 0;
    }
}
