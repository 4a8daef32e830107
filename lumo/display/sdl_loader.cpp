#include "lumo/display/sdl_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {

// The window of the module, loaded once for the life of the process (SDL keeps threads and handlers
// of its own, so it is never unloaded); null, with the reason in `error`, when it cannot be loaded.
const DisplayBackendType* loadWindow(std::string& error)
{
    static const DisplayBackendType* s_window = nullptr;
    if (s_window) return s_window;
    std::error_code readError;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", readError);
    if (readError) {
        error = "cannot find the desktop window's module: /proc/self/exe: " + readError.message();
        return nullptr;
    }
    const std::string path = (program.parent_path() / KIOSKER_SDL_MODULE).string();
    // Every symbol now, so that one the program lacks is this error rather than a crash later.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = std::string("cannot load the desktop window: ") + dlerror();
        return nullptr;
    }
    s_window = static_cast<const DisplayBackendType*>(dlsym(module, "kiosker_sdl_window"));
    if (!s_window) {
        error = "cannot load the desktop window: " + path + " has no kiosker_sdl_window";
        dlclose(module);
    }
    return s_window;
}

std::unique_ptr<DisplayBackend> openSdl(const std::string& options, std::string& error)
{
    const DisplayBackendType* window = loadWindow(error);
    return window ? window->open(options, error) : nullptr;
}

}  // namespace

const DisplayBackendType g_sdlDisplay{"sdl", openSdl};
