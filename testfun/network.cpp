/*
 * Tests Ethernet and WiFi by running shell tools under time limits and judging the text they
 * leave. The Ethernet test brings the interface up, waits for a link, requests an address and then
 * reads it back from ifconfig, each step relying on the one before. The link state comes straight
 * from the PHY through socket ioctls. The WiFi test goes through a listing file, which it removes
 * before scanning and searches afterwards.
 */
#include "testfun/network.h"

#include "testfun/devfile.h"
#include "testfun/network_texts.h"
#include "lumo/clock.h"
#include "platform/shellcmd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <string_view>
#include <sys/socket.h>

namespace {

constexpr const char* kEthernet = "eth0";
constexpr size_t kUpOutputBytes = 200;
constexpr size_t kShowOutputBytes = 65536;  // far more than ifconfig prints for one interface
constexpr size_t kLineBytes = 200;
constexpr size_t kAddressChars = 49;
constexpr const char* kApList = "/data/wifi_aplist";
constexpr size_t kApListBytes = 1024;

// A command that had to be ended at its limit fails the test, saying which.
int commandTimedOut(Log* log, const char* text)
{
    log->Message("%s%s", TXT_COMMAND_TIMED_OUT, text);
    return TEST_FAILED;
}

// Asks the PHY of "eth0" for its basic status register; false when a request is refused.
bool readBasicStatus(int sock, uint16_t& status)
{
    // Both requests share this one structure: the first leaves the PHY address in it and the
    // second reads the register at that address, so their order matters and it must not be cleared
    // between them.
    struct ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, kEthernet, IFNAMSIZ - 1);
    auto* mii = reinterpret_cast<struct mii_ioctl_data*>(&request.ifr_ifru);
    if (sysio::ioctl(sock, SIOCGMIIPHY, &request) < 0) return false;  // the driver fills in the PHY address
    mii->reg_num = MII_BMSR;
    if (sysio::ioctl(sock, SIOCGMIIREG, &request) < 0) return false;
    status = mii->val_out;
    return true;
}

// What the PHY of "eth0" reports: Unknown when no PHY answers and on every error.
enum class LinkState { Up, Down, Unknown };

LinkState cableLinkState()
{
    sysio::Fd sock(sysio::socket(AF_INET, SOCK_DGRAM, 0));
    if (!sock.valid()) {
        std::puts("socket error");
        return LinkState::Unknown;
    }
    uint16_t status = 0;
    if (!readBasicStatus(sock.get(), status)) {
        std::puts("ioctl error");
        return LinkState::Unknown;
    }
    // Checked before the link bit, which is set in 0xFFFF too. As Unknown it also ends the waiting
    // in cableLinkWithin() at once.
    if (status == 0xFFFF) return LinkState::Unknown;
    return miiLinkUp(status) ? LinkState::Up : LinkState::Down;
}

}  // namespace

// BMSR_LSTATUS is 0x0004, so 0x796D means link up and 0x7949 means no link.
bool miiLinkUp(uint16_t basicStatus) { return basicStatus != 0xFFFF && (basicStatus & BMSR_LSTATUS) != 0; }

bool cableLink() { return cableLinkState() == LinkState::Up; }

bool cableLinkWithin(int limitMs)
{
    Clock& clock = lumo::clock();
    const int64_t deadline = clock.monotonicMs() + limitMs;
    // The state is read before the time is checked, so even a limit of 0 gives one reading. With
    // 40 ms left the sleep is cut to 40 ms and one last reading follows.
    for (;;) {
        const LinkState state = cableLinkState();
        if (state != LinkState::Down) return state == LinkState::Up;
        const int64_t left = deadline - clock.monotonicMs();
        if (left <= 0) return false;
        clock.sleepMs(static_cast<int>(std::min<int64_t>(kLinkPollMs, left)));
    }
}

InetAddress parseInetAddress(const std::string& ifconfigOutput)
{
    static const std::string kMarker = "inet addr:";
    InetAddress found;
    // A line longer than kLineBytes arrives in pieces, and a marker split between two of them is
    // not found.
    for (const std::string& line : devfile::lines(ifconfigOutput, kLineBytes)) {
        size_t marker = line.find(kMarker);
        if (marker == std::string::npos) continue;
        found.line = line.substr(marker);
        size_t address = marker + kMarker.size();
        size_t broadcast = line.find("Bcast", address);
        if (broadcast != std::string::npos) {
            std::string text = line.substr(address, std::min(broadcast - address, kAddressChars));
            found.usable = text.find("127.0.0.1") == std::string::npos;
        }
        break;  // the first such line decides
    }
    return found;
}

bool scanFoundCell(const char* listing, size_t length)
{
    return std::string_view(listing, length).find("Cell") != std::string_view::npos;
}

int TestNetWork::execute(Log* log)
{
    // Set first, so that each early return of getResult() below reports a failure.
    setResult(TEST_FAILED);
    // Bringing the interface up prints nothing when it works; its errors come on standard error.
    std::string output;
    const char* const up = "/sbin/ifconfig eth0 up";
    const int upStatus = shellcmd::capture(up, kUpOutputBytes, output, true, shellcmd::kQuickMs);
    if (upStatus == shellcmd::TIMED_OUT) return commandTimedOut(log, up);
    // Output counts as an error only when the capture itself worked; after -1 the test goes on and
    // the link check decides.
    if (upStatus != -1 && !output.empty()) {
        log->Message(TXT_ETHERNET_DEVICE_ERROR);
        return getResult();
    }
    if (!cableLinkWithin(kLinkSettleMs)) {
        log->Message(TXT_CABLE_MISSING);
        return getResult();
    }
    const char* const dhcp = "udhcpc eth0 -t 2";
    // Only a timeout ends the test here. Any other outcome of the DHCP client is judged by the
    // address that ifconfig shows next.
    if (shellcmd::run(dhcp, shellcmd::kDhcpMs) == shellcmd::TIMED_OUT) return commandTimedOut(log, dhcp);
    const char* const show = "/sbin/ifconfig eth0";
    const int shown = shellcmd::capture(show, kShowOutputBytes, output, false, shellcmd::kQuickMs);
    if (shown == shellcmd::TIMED_OUT) return commandTimedOut(log, show);
    if (shown == -1) return getResult();
    InetAddress address = parseInetAddress(output);
    if (address.usable) setResult(TEST_PASSED);
    log->Message("%s", address.line.c_str());
    return getResult();
}

int TestWIFI::execute(Log* log)
{
    log->Message(TXT_WIFI_WAIT);
    // An old list must not pass a scan that did not end.
    const struct {
        const char* text;
        int limitMs;
    } steps[] = {{"rm -f /data/wifi_aplist", shellcmd::kQuickMs},
                 {"ifconfig ra0 up", shellcmd::kQuickMs},
                 {"./iwlist ra0 scanning >/data/wifi_aplist", shellcmd::kScanMs}};
    for (const auto& step : steps) {
        // A command that fails in time does not stop the loop: with the old list removed, a failed
        // scan leaves no "Cell" to find.
        if (shellcmd::run(step.text, step.limitMs) != shellcmd::TIMED_OUT) continue;
        commandTimedOut(log, step.text);
        log->Message(TXT_WIFI_FAILED);
        return TEST_FAILED;
    }

    bool found = false;
    if (sysio::Fd listing = devfile::open(kApList, O_RDONLY); listing.valid()) {
        // The extra byte keeps room for the NUL after a full read of 1024 bytes. Cells listed
        // beyond those bytes are not seen.
        char text[kApListBytes + 1] = {};
        size_t length = devfile::readUpTo(listing.get(), text, kApListBytes);
        text[length] = '\0';
        std::printf("wifi read %s\n", text);
        found = scanFoundCell(text, length);
    }
    if (!found) {
        std::puts("not find cell");
        log->Message(TXT_WIFI_FAILED);
        return TEST_FAILED;
    }
    std::puts("find cell");
    log->Message(TXT_WIFI_PASSED);
    return TEST_PASSED;
}
