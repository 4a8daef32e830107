/*
 * Keeps the settings in force and prints the diagnostics they control. Two factories combine fixed
 * node and request values with the build's chip family lists; env_use_profile puts a profile in
 * force and env_profile lends it out by reference. Both note functions check the verbose flag at
 * each call, so a program must pick its profile before the first message it wants to see.
 */
#include "envstore/profile.h"

#include "envstore/diag.h"
#include "envstore/kernelstore.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Build configuration (envstore/CMakeLists.txt): comma-separated hex prefixes, empty by default.
const ChipFamilies s_singleCopyFamilies = {KIOSKER_SINGLE_COPY_FAMILIES};
const ChipFamilies s_kernelStoreFamilies = {KIOSKER_KERNEL_STORE_FAMILIES};

// Must stay below the two family lists: initialization runs from top to bottom here, and the
// factory copies both.
EnvProfile s_profile = env_kiosker_profile();

}  // namespace

bool chip_in_families(uint32_t chipId, const ChipFamilies& families)
{
    if (chipId == 0) return false;
    // Only the upper half counts: 0x12345678 matches family 0x1234. An empty list matches nothing.
    for (uint16_t family : families)
        if (chipId >> 16 == family) return true;
    return false;
}

EnvProfile env_bootenv_profile()
{
    EnvProfile profile;
    profile.verbose = true;
    profile.alwaysKernelStore = false;
    profile.kernelStoreNode = "/dev/mtd/mtd0";
    profile.getRequest = MEMGETENV;
    profile.setRequest = MEMSETENV;
    profile.singleCopyFamilies = s_singleCopyFamilies;
    profile.kernelStoreFamilies = s_kernelStoreFamilies;
    return profile;
}

EnvProfile env_kiosker_profile()
{
    EnvProfile profile;
    profile.verbose = false;
    profile.alwaysKernelStore = true;
    profile.kernelStoreNode = "/dev/mtd0";
    profile.getRequest = KIOSKER_MEMGETENV;
    profile.setRequest = KIOSKER_MEMSETENV;
    profile.singleCopyFamilies = s_singleCopyFamilies;
    profile.kernelStoreFamilies = s_kernelStoreFamilies;
    return profile;
}

const EnvProfile& env_profile() { return s_profile; }

// The node name is copied as a pointer, so its text must outlive the profile.
void env_use_profile(const EnvProfile& profile) { s_profile = profile; }

void env_note(const char* format, ...)
{
    if (!s_profile.verbose) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void env_note_line(const char* text)
{
    if (s_profile.verbose) std::puts(text);
}
