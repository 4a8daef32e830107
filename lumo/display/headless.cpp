/*
 * Reads an optional size from the options text, checks it, and hands back a display that stores
 * that size and nothing else.
 */
#include "lumo/display/headless.h"

#include <cstdio>

namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 480;

std::unique_ptr<DisplayBackend> openHeadless(const std::string& options, std::string& error)
{
    long long width = kDefaultWidth;
    long long height = kDefaultHeight;
    if (!options.empty()) {
        char tail = 0;
        // The count must be exactly 2: "1024x600" gives 2, "1024" gives 1, and "1024x600p" gives 3
        // because %c catches the leftover.
        if (std::sscanf(options.c_str(), "%lldx%lld%c", &width, &height, &tail) != 2 || width < 1 || height < 1 ||
            width > kMaxScreenSide || height > kMaxScreenSide || width * height > kMaxScreenPixels) {
            error = "bad headless size \"" + options + "\" (WxH, at most " + std::to_string(kMaxScreenPixels) +
                    " pixels)";
            return nullptr;
        }
    }
    return std::make_unique<HeadlessDisplay>(static_cast<int>(width), static_cast<int>(height));
}

}  // namespace

const DisplayBackendType g_headlessDisplay{"headless", openHeadless};
