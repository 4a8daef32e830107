// The simulated board: every driver of the device behind one kernel (BoardKernel), under the device
// root that KIOSKER_ROOT names (never "/": the board makes and removes nodes there), with the
// board's input as a person gives it: a finger on the touch screen, the board's keys and a USB
// keyboard, a USB mouse that is plugged in and pulled out, and faults that make the quick test's
// items fail. A program installs the board's kernel as the kernel seam for its lifetime
// (the kernel installs itself when the board is made) and feeds it the window's input; a script
// drives it through the control channel (board_commands.h).
//
// What it serves, under the root (dev/fb0 is the program's: a screen, or a test's framebuffer):
//   dev/input/event0..3  the board's keys, the touch screen (type-A multi-touch, or type B or single
//                        touch as the setup says), the USB keyboard,
//                        the USB mouse while plugged in; NETLINK_KOBJECT_UEVENT sockets get the
//                        kernel's device events of the mouse
//   dev/ts_lumo          the touch driver's calibration requests (touch_panel.h)
//   dev/video0, dev/mem, dev/mtd0   the camera: moving colour bars, 25 frames a second; the sensor
//                        interface's registers; the boot environment with the camera's variables
//   dev/dsp, dev/mixer   the sound card in loopback: the microphone hears what the loudspeaker
//                        plays; all that is played goes to played.wav in the output directory
//   proc/partitions, dev/sda, proc/batt_config, proc/gsensor_config,
//   sys/class/timed_output/vibrator/enable   NAND flash, USB disk, charger, G-sensor, motor
//   AF_INET datagram sockets   the MII requests of eth0, answered by the board's PHY
// The rest of the root (proc/mtd, sys/class/net/eth0/address, ...) is files, and the tools are the
// stand-ins of sim/bin.
#pragma once

#include "fake_evdev.h"
#include "fake_flash_env.h"
#include "fake_gsensor.h"
#include "fake_driver_file.h"
#include "fake_mem.h"
#include "fake_mii.h"
#include "fake_oss.h"
#include "fake_ts.h"
#include "fake_uevent.h"
#include "fake_v4l2.h"
#include "simboard/board_commands.h"
#include "simboard/board_devices.h"
#include "simboard/board_faults.h"
#include "simboard/board_kernel.h"
#include "simboard/played_audio.h"
#include "simboard/touch_panel.h"

#include <deque>
#include <memory>
#include <string>

namespace simboard {

struct BoardSetup {
    std::string outputDir;  // where the board keeps its own files (played.wav)
    ScreenSize screenSize;  // the display's, for the touch panel
    FaultSet faults;        // at power-on
    // How the touch screen reports the finger: type-A multi-touch (the board's own), type B, or
    // single touch (the panels of other boards).
    fake::TouchReports touchReports = fake::TouchReports::TypeA;
};

// The variable that names the touch screen's reports at power-on: "type-a", "type-b", "single".
constexpr const char* kTouchVariable = "KIOSKER_BOARD_TOUCH";
// The reports a name gives; false for no such name.
bool touchReportsNamed(const std::string& name, fake::TouchReports& reports);

class SimulatedBoard {
public:
    // The camera's pace and the distance its bars move from one frame to the next.
    static constexpr int kFrameMs = 40;
    static constexpr int kBarShift = 8;

    explicit SimulatedBoard(BoardSetup setup);
    ~SimulatedBoard();
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    BoardKernel& kernel() { return m_kernel; }

    // A finger on the touch screen at screen point (x, y) while `down`, lifted otherwise.
    void pointer(int x, int y, bool down);
    // A Linux key code pressed or released: the board's keys (KEY_MENU, KEY_BACK, KEY_VOLUMEUP,
    // KEY_VOLUMEDOWN, KEY_POWER) report theirs, the USB keyboard every other.
    void key(int code, bool down);
    // The USB mouse comes or goes (nothing when it already is as asked), with the kernel's events.
    void plugMouse(bool plugged);
    bool mousePlugged() const { return m_mousePlugged; }
    // The plugged mouse moves, or its left button goes down or up.
    void moveMouse(int dx, int dy);
    void mouseButton(bool down);

    void setFault(Fault fault, bool on);
    const FaultSet& faults() const { return m_faults; }

    // Queues one command of the control channel; it runs when the commands before it are done. False,
    // with the reason, when the line is no command.
    bool command(const std::string& line, std::string& error);
    // Reads commands from the named pipe `path` (made if missing) while the program waits. False,
    // with the reason printed, when it cannot.
    bool listen(const std::string& path);

    // The drivers, for those who look at what the program did with them.
    fake::FakeTouchDriver& touchDriver() { return *m_touchDriver; }
    fake::FakeV4l2& camera() { return *m_camera; }
    fake::FakeFlashEnv& environment() { return *m_environment; }
    fake::FakeMem& cameraRegisters() { return *m_registers; }
    fake::FakeGsensor& gsensor() { return *m_gsensor; }
    Keyboard& keyboard() { return *m_keyboard; }
    Vibrator& vibrator() { return *m_vibrator; }

private:
    class CameraPace;
    class Script;

    // Gives every driver the faults as they are now and tells the stand-in tools.
    void applyFaults();
    // Runs one parsed command at once; the time it takes before the next may run, in ms.
    int execute(const Command& command);
    void readControl();
    void uevent(const char* action, const std::string& path, const std::vector<std::string>& variables);

    BoardSetup m_setup;
    BoardKernel m_kernel;
    fake::EvdevNodes m_nodes;

    std::shared_ptr<fake::FakeEvdev> m_keys;
    std::shared_ptr<fake::FakeEvdev> m_touchScreen;
    std::shared_ptr<Keyboard> m_keyboard;
    std::shared_ptr<fake::FakeEvdev> m_mouse;
    std::shared_ptr<fake::FakeUeventSource> m_uevents;
    std::shared_ptr<fake::FakeTouchDriver> m_touchDriver;
    TouchPanel m_panel;
    bool m_mousePlugged = false;
    int m_ueventNumber = 0;

    std::shared_ptr<fake::FakeV4l2> m_camera;
    std::shared_ptr<fake::FakeMem> m_registers;
    std::shared_ptr<fake::FakeFlashEnv> m_environment;
    std::unique_ptr<CameraPace> m_cameraPace;

    fake::FakeOss m_sound;
    PlayedAudio m_played;

    std::shared_ptr<fake::FakeMiiPhy> m_phy;
    std::shared_ptr<fake::FakeGsensor> m_gsensor;
    std::shared_ptr<fake::FakeDriverFile> m_battery;
    std::shared_ptr<Vibrator> m_vibrator;
    std::shared_ptr<fake::FakeDriverFile> m_partitions;
    std::shared_ptr<UsbDisk> m_disk;

    FaultSet m_faults;

    std::unique_ptr<Script> m_script;
    int m_control = -1;
    std::string m_controlText;  // read, not yet a whole line
};

}  // namespace simboard
