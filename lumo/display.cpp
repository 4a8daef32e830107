#include "lumo/display.h"

#include "lumo/guirt.h"
#include "lumo/screen.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 480;
constexpr int kMaxSide = 8192;

// "headless" or "headless:WxH"; null when the size is malformed.
std::unique_ptr<DisplayBackend> openHeadless(const char* spec)
{
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    const char* size = std::strchr(spec, ':');
    if (size) {
        char tail = 0;
        if (std::sscanf(size + 1, "%dx%d%c", &width, &height, &tail) != 2 || width < 1 || height < 1 ||
            width > kMaxSide || height > kMaxSide)
            return nullptr;
    }
    return std::make_unique<HeadlessDisplay>(width, height);
}

}  // namespace

std::unique_ptr<DisplayBackend> openDisplay(const char* spec)
{
    if (!spec || !*spec) spec = "fbdev";
    if (std::strncmp(spec, "headless", 8) == 0 && (spec[8] == 0 || spec[8] == ':')) {
        if (auto display = openHeadless(spec)) return display;
        std::printf("[Display] bad display \"%s\"; running headless %dx%d\n", spec, kDefaultWidth, kDefaultHeight);
    } else {
        std::printf("[Display] no display \"%s\" here; running headless %dx%d\n", spec, kDefaultWidth, kDefaultHeight);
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
