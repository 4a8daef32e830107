/*
 * Splits the choice at its first colon into a name and options, finds the name in the program's
 * table and lets that backend open itself; a failed open ends the search with null.
 */
#include "lumo/display.h"


#include <cstdio>
#include <cstring>
#include <string>

std::unique_ptr<DisplayBackend> openDisplay(const char* choice)
{
    const auto& table = displayBackends();
    if (table.empty()) {
        std::printf("[Display] this build has no display backend\n");
        return nullptr;
    }
    std::string text = choice && *choice ? choice : table.front()->name;
    // "headless:640x480" gives the name "headless" and the options "640x480"; without a colon,
    // substr(0, npos) keeps the whole text as the name.
    size_t colon = text.find(':');
    std::string name = text.substr(0, colon);
    std::string options = colon == std::string::npos ? "" : text.substr(colon + 1);
    for (const DisplayBackendType* type : table) {
        if (name != type->name) continue;
        std::string error;
        std::unique_ptr<DisplayBackend> display = type->open(options, error);
        if (!display)
            std::printf("[Display] %s; KIOSKER_DISPLAY=headless runs without a screen\n", error.c_str());
        return display;
    }
    std::string names;
    for (const DisplayBackendType* type : table) names += std::string(names.empty() ? "" : ", ") + type->name;
    std::printf("[Display] no display \"%s\" here; there are: %s\n", name.c_str(), names.c_str());
    return nullptr;
}
