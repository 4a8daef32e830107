/*
 * Holds the one table that ties a fault to its name, its test and its effect, and converts between
 * text and fault sets with it. parseFaults looks names up through findFault and faultNames walks
 * the table, so a fault without a row could be neither named in a text nor listed.
 */
#include "simboard/board_faults.h"

namespace simboard {

const std::vector<FaultInfo>& faultTable()
{
    // Built at the first call and constant afterwards, so the pointers that findFault returns stay
    // good for the rest of the run.
    static const std::vector<FaultInfo> s_table = {
        {Fault::NandMissing, "nand_missing", "test_nandflash", "/proc/partitions lists no flash partition"},
        {Fault::UsbDiskMissing, "usb_disk_missing", "test_USBDisk", "no USB disk: /dev/sda does not open"},
        {Fault::NoAccessPoint, "no_access_point", "test_wifi", "the WiFi scan finds no access point"},
        {Fault::TouchNoisy, "touch_noisy", "test_calts",
         "the touch panel's raw points scatter by about 40 pixels, so every calibration fit is rejected"},
        {Fault::NoCable, "no_cable", "test_ethernet", "no Ethernet cable: the PHY reports no link"},
        {Fault::CameraBroken, "camera_broken", "test_camera", "the camera stops after three frames"},
        {Fault::MicDead, "mic_dead", "test_audio", "the microphone hears nothing: the recording is silent"},
        {Fault::VibratorMissing, "vibrator_missing", "test_motor", "the vibrator's switch does not open"},
        {Fault::GsensorFailing, "gsensor_failing", "test_sensor", "the G-sensor's self-test fails"},
        {Fault::BatteryNotCharging, "battery_not_charging", "test_charge",
         "the charger reports no supply (supply_power=0)"},
        {Fault::KeysDead, "keys_dead", "test_keypress", "the board's keys and keyboard report nothing"},
    };
    return s_table;
}

const FaultInfo* findFault(const std::string& name)
{
    for (const FaultInfo& info : faultTable())
        if (name == info.name) return &info;
    return nullptr;
}

FaultSet parseFaults(const std::string& text, std::vector<std::string>& unknown)
{
    FaultSet faults;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of(", \t\n", at);
        if (end == std::string::npos) end = text.size();
        // Separators in a row leave an empty piece, which is skipped. In "no_cable, mic_dead" the
        // first name ends at 8, the piece at 9 is empty, and the second name starts at 10.
        if (end > at) {
            const std::string name = text.substr(at, end - at);
            if (const FaultInfo* info = findFault(name))
                faults.set(static_cast<size_t>(info->fault));
            else
                unknown.push_back(name);
        }
        at = end + 1;
    }
    return faults;
}

std::string faultNames(const FaultSet& faults)
{
    std::string names;
    // The order is the table's, whatever the order in which the faults were set:
    // "mic_dead,no_cable" parsed and written again gives "no_cable,mic_dead". An empty set gives
    // an empty string.
    for (const FaultInfo& info : faultTable()) {
        if (!faults.test(static_cast<size_t>(info.fault))) continue;
        if (!names.empty()) names += ',';
        names += info.name;
    }
    return names;
}

}  // namespace simboard
