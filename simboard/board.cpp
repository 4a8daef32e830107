#include "simboard/board.h"

#include "platform/check.h"
#include "platform/devroot.h"
#include "testfun/camera_regs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/input.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

static const char s_checkSource[] = "simboard/board";

namespace simboard {

namespace {

namespace fs = std::filesystem;

// key() sends these codes through event0 and any other code through the keyboard on event2.
const int s_boardKeys[] = {KEY_MENU, KEY_BACK, KEY_VOLUMEUP, KEY_VOLUMEDOWN, KEY_POWER};

// Where the USB mouse sits in the kernel's device tree, and its nodes.
const std::string s_mouseDevice = "/devices/platform/ehci-platform/usb1/1-1/1-1:1.0/0003:093A:2510.0001/input/input4";
constexpr const char* kMouseNode = "event3";

// The device root without a trailing slash: devroot::path("/x") is this and "/x". Never the
// machine's own root: the board makes and removes nodes in it.
std::string rootDirectory()
{
    std::string root = devroot::path("/");
    root.pop_back();
    // Without a device root the string was just "/", so nothing is left at this point and the
    // check fails before a node is touched.
    KIOSKER_CHECK(!root.empty());
    return root;
}

std::string node(const char* systemPath) { return devroot::path(systemPath); }

bool isBoardKey(int code)
{
    for (int key : s_boardKeys)
        if (key == code) return true;
    return false;
}

fake::FakeEvdev::Description keysDescription()
{
    return fake::FakeEvdev::Description{"board keys", {EV_KEY}, {std::begin(s_boardKeys), std::end(s_boardKeys)},
                                        {}, {}, {}};
}

}  // namespace

// Hands the camera a frame every kFrameMs while it streams.
class SimulatedBoard::CameraPace : public Activity {
public:
    explicit CameraPace(fake::FakeV4l2& camera) : m_camera(camera) {}
    // -1 means that nothing is due. The time of the last frame survives a stop, so after a pause
    // longer than kFrameMs the first frame is due at once.
    int64_t dueAt() const override { return m_camera.streaming() ? m_last + kFrameMs : -1; }
    void run(int64_t now) override
    {
        m_camera.deliverFrame();
        // Counting from `now` rather than from the due time means that a late run shifts the later
        // frames instead of causing a burst to catch up.
        m_last = now;
    }

private:
    fake::FakeV4l2& m_camera;
    int64_t m_last = 0;
};

// The commands of the control channel, one after the other, each when the one before is done.
class SimulatedBoard::Script : public Activity {
public:
    explicit Script(SimulatedBoard& board) : m_board(board) {}

    // `line` is printed when the command starts; an empty one is not.
    void add(const Command& command, const std::string& line) { m_queue.push_back(Entry{command, line}); }

    // A wait outlives the queue: if it was the last command, one added before m_resumeAt still has
    // to sit out the rest of it.
    int64_t dueAt() const override { return m_queue.empty() ? -1 : m_resumeAt; }
    void run(int64_t now) override
    {
        // Commands that take no time run in the same call. For a tap of 50 ms started at 1000, the
        // touch returns 0, the wait sets m_resumeAt to 1050 and ends the loop, and the lift runs
        // in a call at 1050 or later.
        while (!m_queue.empty() && now >= m_resumeAt) {
            Entry entry = std::move(m_queue.front());
            m_queue.pop_front();
            if (!entry.line.empty()) std::printf("[board] %s\n", entry.line.c_str());
            int ms = m_board.execute(entry.command);
            if (ms > 0) m_resumeAt = now + ms;
        }
    }

private:
    struct Entry {
        Command command;
        std::string line;
    };
    SimulatedBoard& m_board;
    std::deque<Entry> m_queue;
    int64_t m_resumeAt = 0;
};

bool touchReportsNamed(const std::string& name, fake::TouchReports& reports)
{
    static const struct {
        const char* name;
        fake::TouchReports reports;
    } kNames[] = {{"type-a", fake::TouchReports::TypeA},
                  {"type-b", fake::TouchReports::TypeB},
                  {"single", fake::TouchReports::SingleTouch}};
    for (const auto& entry : kNames)
        if (name == entry.name) {
            reports = entry.reports;
            return true;
        }
    return false;
}

SimulatedBoard::SimulatedBoard(BoardSetup setup)
    : m_setup(std::move(setup)),
      m_nodes(m_kernel, rootDirectory()),
      m_keys(std::make_shared<fake::FakeEvdev>(keysDescription())),
      m_touchScreen(fake::FakeEvdev::touchScreen(m_setup.touchReports, "lumo touch screen")),
      m_keyboard(std::make_shared<Keyboard>()),
      m_mouse(fake::FakeEvdev::mouse("USB Optical Mouse")),
      m_uevents(std::make_shared<fake::FakeUeventSource>()),
      m_touchDriver(std::make_shared<fake::FakeTouchDriver>()),
      m_panel(*m_touchDriver, *m_touchScreen, m_setup.screenSize),
      m_camera(std::make_shared<fake::FakeV4l2>()),
      m_registers(std::make_shared<fake::FakeMem>(CAMERA_REG_WINDOW_BASE, 0)),
      m_environment(std::make_shared<fake::FakeFlashEnv>()),
      m_cameraPace(std::make_unique<CameraPace>(*m_camera)),
      m_played(m_setup.outputDir + "/played.wav"),
      m_phy(std::make_shared<fake::FakeMiiPhy>(fake::FakeMiiPhy::kLinkUp)),
      m_gsensor(std::make_shared<fake::FakeGsensor>()),
      m_battery(std::make_shared<fake::FakeDriverFile>()),
      m_vibrator(std::make_shared<Vibrator>()),
      m_partitions(std::make_shared<fake::FakeDriverFile>()),
      m_disk(std::make_shared<UsbDisk>()),
      m_faults(m_setup.faults),
      m_script(std::make_unique<Script>(*this))
{
    // The program uses the devices for as long as it runs (every rescan opens each input device and
    // writes its LED records, every camera test streams): a record of each use would grow without end.
    m_kernel.forgetDeviceHistories();
    // Nodes of an earlier run (a mouse left plugged in) would be opened as plain files.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(node("/dev/input"), ignored))
        if (entry.path().filename().string().rfind("event", 0) == 0) fs::remove(entry.path(), ignored);
    m_nodes.plug("event0", m_keys);
    m_nodes.plug("event1", m_touchScreen);
    m_nodes.plug("event2", m_keyboard);
    m_kernel.addSocket(AF_NETLINK, NETLINK_KOBJECT_UEVENT, m_uevents);
    m_kernel.add(node("/dev/ts_lumo"), m_touchDriver);

    m_camera->framesOnDemand = true;
    m_camera->barShift = kBarShift;
    m_environment->vars = {{"camera_chip", "cmos_vga"}, {"camera_up", "10=1,14|80,20&~1"}};
    m_kernel.add(node("/dev/video0"), m_camera);
    m_kernel.add(node("/dev/mem"), m_registers);
    m_kernel.add(node("/dev/mtd0"), m_environment);
    m_kernel.addActivity(m_cameraPace.get());

    m_sound.install(m_kernel, node("/dev/dsp"), node("/dev/mixer"));
    m_sound.forgetHistory();
    m_sound.setPlayListener([this](const fake::FakeOss::Format& format, const unsigned char* bytes, size_t len) {
        m_played.add(format, bytes, len);
    });

    m_kernel.addSocket(AF_INET, 0, m_phy);
    m_kernel.add(node("/proc/gsensor_config"), m_gsensor);
    m_kernel.add(node("/proc/batt_config"), m_battery);
    m_kernel.add(node("/sys/class/timed_output/vibrator/enable"), m_vibrator);
    m_kernel.add(node("/proc/partitions"), m_partitions);
    m_kernel.add(node("/dev/sda"), m_disk);

    m_kernel.addActivity(m_script.get());
    applyFaults();
}

SimulatedBoard::~SimulatedBoard()
{
    if (m_control >= 0) {
        // The kernel stops watching before the descriptor is closed, so it never watches a number
        // that is closed or reused for another file.
        m_kernel.unwatch(m_control);
        ::close(m_control);
    }
    // These were registered as bare pointers while the board owns the objects, so they must be
    // gone from the kernel before the members are destroyed.
    m_kernel.removeActivity(m_script.get());
    m_kernel.removeActivity(m_cameraPace.get());
    for (const char* node : {"event0", "event1", "event2", kMouseNode}) m_nodes.unplug(node);
}

// Coordinates count for a touch alone; a lift ignores them, which is why execute() can pass 0, 0.
void SimulatedBoard::pointer(int x, int y, bool down)
{
    if (down)
        m_panel.finger(x, y);
    else
        m_panel.lift();
}

void SimulatedBoard::key(int code, bool down)
{
    // The fault silences the board keys and the keyboard alike. It is tested here and not in
    // applyFaults(), as it changes no state of a device.
    if (m_faults.test(static_cast<size_t>(Fault::KeysDead))) return;
    fake::FakeEvdev& device = isBoardKey(code) ? *m_keys : *m_keyboard;
    device.key(code, down ? 1 : 0);
}

// Builds the datagram's variables in a fixed order, with those of the caller between SUBSYSTEM and
// SEQNUM. The sequence number is shared by all paths and grows by one with each event.
void SimulatedBoard::uevent(const char* action, const std::string& path, const std::vector<std::string>& variables)
{
    std::vector<std::string> all = {std::string("ACTION=") + action, "DEVPATH=" + path, "SUBSYSTEM=input"};
    all.insert(all.end(), variables.begin(), variables.end());
    all.push_back("SEQNUM=" + std::to_string(++m_ueventNumber));
    m_uevents->inject(fake::ueventDatagram(action, path, all));
}

void SimulatedBoard::plugMouse(bool plugged)
{
    // Asking for the present state again does nothing, so listeners never get a second "add" or
    // "remove" in a row for the same mouse.
    if (plugged == m_mousePlugged) return;
    m_mousePlugged = plugged;
    const std::vector<std::string> device = {"PRODUCT=3/93a/2510/110", "NAME=\"USB Optical Mouse\"", "EV=17",
                                             "KEY=70000 0 0 0 0", "REL=103", "MSC=10"};
    const std::vector<std::string> mouseNode = {"MAJOR=13", "MINOR=32", "DEVNAME=input/mouse0"};
    // The minor number has to agree with kMouseNode: Linux numbers its event nodes from 64, so
    // event3 is 64 + 3 = 67.
    const std::vector<std::string> eventNode = {"MAJOR=13", "MINOR=67", "DEVNAME=input/event3"};
    if (plugged) {
        // The node is there before the first event, so a program that reacts to "add" can open it
        // at once. The parent device is announced before its children.
        m_nodes.plug(kMouseNode, m_mouse);
        uevent("add", s_mouseDevice, device);
        uevent("add", s_mouseDevice + "/mouse0", mouseNode);
        uevent("add", s_mouseDevice + "/event3", eventNode);
        std::printf("[board] the USB mouse is plugged in (dev/input/%s)\n", kMouseNode);
    } else {
        // Pulling out mirrors plugging in: the children go before their parent, and the node goes
        // last.
        uevent("remove", s_mouseDevice + "/event3", eventNode);
        uevent("remove", s_mouseDevice + "/mouse0", mouseNode);
        uevent("remove", s_mouseDevice, device);
        m_nodes.unplug(kMouseNode);
        std::printf("[board] the USB mouse is pulled out\n");
    }
}

void SimulatedBoard::moveMouse(int dx, int dy)
{
    // The closing SYN_REPORT makes both axes one movement; without it a reader would not know that
    // the packet is complete.
    if (m_mousePlugged) m_mouse->send({{EV_REL, REL_X, dx}, {EV_REL, REL_Y, dy}, {EV_SYN, SYN_REPORT, 0}});
}

void SimulatedBoard::mouseButton(bool down)
{
    if (m_mousePlugged) m_mouse->key(BTN_LEFT, down ? 1 : 0);
}

void SimulatedBoard::setFault(Fault fault, bool on)
{
    const size_t bit = static_cast<size_t>(fault);
    // Bits that already have the wanted value are skipped without a line, so mending "all" prints
    // just the faults that were on.
    if (m_faults.test(bit) == on) return;
    m_faults.set(bit, on);
    // The fault's number is also its index, so the table must list the faults in the order of the
    // enum.
    const FaultInfo& info = faultTable()[bit];
    if (on)
        std::printf("[board] fault %s: %s\n", info.name, info.effect);
    else
        std::printf("[board] mended %s\n", info.name);
    applyFaults();
}

// Sets the devices for the whole bit set, the healthy state as well as the faulty one, so that the
// same call serves to break and to mend. A fault added here needs both sides, or mending it would
// leave the device broken.
void SimulatedBoard::applyFaults()
{
    auto has = [this](Fault fault) { return m_faults.test(static_cast<size_t>(fault)); };
    m_partitions->setAnswers({partitionsText(!has(Fault::NandMissing))});
    m_disk->setPresent(!has(Fault::UsbDiskMissing));
    m_panel.setNoisy(has(Fault::TouchNoisy));
    m_phy->setBasicStatus(has(Fault::NoCable) ? fake::FakeMiiPhy::kLinkDown : fake::FakeMiiPhy::kLinkUp);
    m_camera->stallAfter = has(Fault::CameraBroken) ? 3 : -1;
    // A dead microphone still fills the whole buffer, with zero bytes, so the reader gets silence
    // and not an error.
    if (has(Fault::MicDead))
        m_sound.setCapture([](uint64_t, unsigned char* out, size_t len) { std::memset(out, 0, len); });
    else
        m_sound.loopBack();
    m_vibrator->setPresent(!has(Fault::VibratorMissing));
    m_gsensor->setWorking(!has(Fault::GsensorFailing));
    m_battery->setAnswers({batteryText(has(Fault::BatteryNotCharging) ? 0 : 2)});
    // The stand-in tools (the WiFi scan) learn the faults from the environment kiosker hands them.
    setenv(kFaultsVariable, faultNames(m_faults).c_str(), 1);
}

// True means that the command was accepted, not that it has run: it is queued behind the earlier
// ones. On false, `error` holds the reason and nothing was queued.
bool SimulatedBoard::command(const std::string& line, std::string& error)
{
    Command parsed;
    if (!parseCommand(line, parsed, error)) return false;
    switch (parsed.kind) {
    case Command::Nothing:
        break;
    case Command::Tap: {
        // A tap becomes three queue entries. The copies carry the position to the touch and the
        // duration to the wait, and just the first has the text, so the log shows the tap once.
        Command touch = parsed, wait = parsed, lift;
        touch.kind = Command::Touch;
        wait.kind = Command::Wait;
        lift.kind = Command::Lift;
        m_script->add(touch, line);
        m_script->add(wait, "");
        m_script->add(lift, "");
        break;
    }
    case Command::SetFault:
    case Command::MendFault:
        // Checking the name now reports a wrong one when its line is read, not when its turn
        // comes. "all" is accepted for mending alone.
        if (!findFault(parsed.text) && !(parsed.kind == Command::MendFault && parsed.text == "all")) {
            error = "\"" + line + "\": no fault \"" + parsed.text + "\"";
            return false;
        }
        m_script->add(parsed, line);
        break;
    default:
        m_script->add(parsed, line);
        break;
    }
    return true;
}

// Returns the milliseconds for which the script must hold back the next command; every kind but
// Wait gives 0.
int SimulatedBoard::execute(const Command& command)
{
    switch (command.kind) {
    case Command::Touch:
        pointer(command.x, command.y, true);
        break;
    case Command::Lift:
        pointer(0, 0, false);
        break;
    case Command::Key:
        // A press that is neither Up nor Down passes both tests and so sends the key down and up
        // again.
        if (command.press != Command::Up) key(command.code, true);
        if (command.press != Command::Down) key(command.code, false);
        break;
    case Command::PlugMouse:
    case Command::UnplugMouse:
        plugMouse(command.kind == Command::PlugMouse);
        break;
    case Command::MouseMove:
        moveMouse(command.x, command.y);
        break;
    case Command::MouseButton:
        mouseButton(command.press == Command::Down);
        break;
    case Command::SetFault:
    case Command::MendFault:
        for (const FaultInfo& info : faultTable())
            if (command.text == info.name || command.text == "all")
                setFault(info.fault, command.kind == Command::SetFault);
        break;
    case Command::Wait:
        return command.ms;
    // None of these has work to do here: command() queues no Nothing and splits each Tap, and an
    // Echo is done once the script has printed its line.
    case Command::Nothing:
    case Command::Tap:
    case Command::Echo:
        break;
    }
    return 0;
}

bool SimulatedBoard::listen(const std::string& path)
{
    struct stat info;
    // Anything already at the path is left in place, so a pipe from an earlier run is used again;
    // whether it really is a pipe is tested on the open descriptor below.
    if (::stat(path.c_str(), &info) != 0 && ::mkfifo(path.c_str(), 0600) != 0) {
        std::printf("[board] cannot make the control pipe %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // Open for writing too, so that the pipe never reads as ended between two writers.
    m_control = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_control < 0 || ::fstat(m_control, &info) != 0 || !S_ISFIFO(info.st_mode)) {
        std::printf("[board] %s is no pipe that the board can read\n", path.c_str());
        if (m_control >= 0) ::close(m_control);
        m_control = -1;
        return false;
    }
    m_kernel.watch(m_control, [this] { readControl(); });
    return true;
}

void SimulatedBoard::readControl()
{
    char block[4096];
    ssize_t n;
    while ((n = ::read(m_control, block, sizeof block)) > 0) m_controlText.append(block, static_cast<size_t>(n));
    size_t end;
    // Text after the last newline stays in m_controlText for the next call: from "ab\ncd" the line
    // "ab" is handled now, and "cd" waits until its newline arrives.
    while ((end = m_controlText.find('\n')) != std::string::npos) {
        const std::string line = m_controlText.substr(0, end);
        m_controlText.erase(0, end + 1);
        std::string error;
        if (!command(line, error)) std::printf("[board] %s\n", error.c_str());
    }
}

}  // namespace simboard
