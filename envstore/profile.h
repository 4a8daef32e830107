// How the store behaves in the program that contains it. Both programs call the same
// kel_getsyspara / kel_setsyspara; they differ in the flash driver's node and request numbers,
// in which back-end they use and in how much they report. A program picks its profile once at
// start; the library starts with kiosker's, so only bootenv has to choose.
#pragma once

#include <cstdint>
#include <vector>

// Chip families: the upper 16 bits of a chip identifier.
using ChipFamilies = std::vector<uint16_t>;

// True when `chipId` belongs to one of `families`. An identifier of 0 (unreadable) belongs to none.
bool chip_in_families(uint32_t chipId, const ChipFamilies& families);

struct EnvProfile {
    // Every diagnostic (bootenv), or only the few that the boot log of kiosker keeps.
    bool verbose = false;
    // kiosker always asks the flash driver; bootenv only on the kernel-store chip families.
    bool alwaysKernelStore = true;
    const char* kernelStoreNode = "/dev/mtd0";
    unsigned long getRequest = 0;
    unsigned long setRequest = 0;
    ChipFamilies singleCopyFamilies;
    ChipFamilies kernelStoreFamilies;
};

// The two programs' profiles, with the chip families of the build configuration.
EnvProfile env_bootenv_profile();
EnvProfile env_kiosker_profile();

const EnvProfile& env_profile();
void env_use_profile(const EnvProfile& profile);
