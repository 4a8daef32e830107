// The faults that the simulated board can be given, one or more for each item of the quick test,
// so that a run can show red names, the failure verdict and a re-test. They are set at start from
// KIOSKER_BOARD_FAULTS (names separated by commas or blanks) and changed at run time through the
// board's control channel; the board keeps that variable equal to its faults, so that its stand-in
// tools, which kiosker starts, see them too.
#pragma once

#include <bitset>
#include <string>
#include <vector>

namespace simboard {

constexpr const char* kFaultsVariable = "KIOSKER_BOARD_FAULTS";

enum class Fault {
    NandMissing,
    UsbDiskMissing,
    NoAccessPoint,
    TouchNoisy,
    NoCable,
    CameraBroken,
    MicDead,
    VibratorMissing,
    GsensorFailing,
    BatteryNotCharging,
    KeysDead,
};
constexpr size_t kFaultCount = static_cast<size_t>(Fault::KeysDead) + 1;

struct FaultInfo {
    Fault fault;
    const char* name;  // as the variable and the control channel write it
    const char* test;  // the key of [function] whose test it fails
    const char* effect;
};

// Every fault, in the order of the quick test's items.
const std::vector<FaultInfo>& faultTable();
// Null for a name that is no fault.
const FaultInfo* findFault(const std::string& name);

using FaultSet = std::bitset<kFaultCount>;

// The faults a text names (commas or blanks between names); names that are no fault go to
// `unknown`.
FaultSet parseFaults(const std::string& text, std::vector<std::string>& unknown);
// The names of the faults in `faults`, in the table's order, separated by commas.
std::string faultNames(const FaultSet& faults);

}  // namespace simboard
