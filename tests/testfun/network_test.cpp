#include "device_root.h"
#include "fake_mii.h"
#include "gui_harness.h"
#include "standin_tools.h"
#include "stdout_capture.h"

#include "platform/shellcmd.h"
#include "testfun/network.h"
#include "testfun/network_texts.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <linux/sockios.h>
#include <string>
#include <sys/socket.h>
#include <vector>

using fake::FakeMiiPhy;
using Lines = std::vector<std::string>;

TEST(ParseInetAddress, TheFirstAddressLineDecides)
{
    const std::string spaces40(40, ' ');
    struct Case {
        const char* name;
        std::string output;
        // The text from "inet addr:" to the end of that line, its newline included if there is
        // one; empty when no address is found.
        std::string line;
        // True only if a broadcast address follows on the same line and the address is not the
        // loopback one.
        bool usable;
    } cases[] = {
        {"lease",
         "eth0      Link encap:Ethernet  HWaddr 02:00:00:4B:49:4F\n"
         "          inet addr:192.168.1.77  Bcast:192.168.1.255  Mask:255.255.255.0\n"
         "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n",
         "inet addr:192.168.1.77  Bcast:192.168.1.255  Mask:255.255.255.0\n", true},
        {"loopback", "  inet addr:127.0.0.1  Bcast:127.255.255.255  Mask:255.0.0.0\n",
         "inet addr:127.0.0.1  Bcast:127.255.255.255  Mask:255.0.0.0\n", false},
        {"no broadcast", "  inet addr:10.0.0.2  Mask:255.0.0.0\n", "inet addr:10.0.0.2  Mask:255.0.0.0\n", false},
        {"broadcast on the next line", "  inet addr:10.0.0.2  Mask:255.0.0.0\n  Bcast:10.255.255.255\n",
         "inet addr:10.0.0.2  Mask:255.0.0.0\n", false},
        {"broadcast before the address", "Bcast:10.0.0.255  inet addr:10.0.0.2\n", "inet addr:10.0.0.2\n", false},
        {"only the first line counts", "inet addr:127.0.0.1 Bcast:a\ninet addr:10.0.0.2 Bcast:b\n",
         "inet addr:127.0.0.1 Bcast:a\n", false},
        {"no address line", "eth0      Link encap:Ethernet\n", "", false},
        {"nothing", "", "", false},
        // The address text is looked at for 49 characters.
        {"loopback within 49 characters", "inet addr:" + spaces40 + "127.0.0.1Bcast:x",
         "inet addr:" + spaces40 + "127.0.0.1Bcast:x", false},
        {"loopback past 49 characters", "inet addr:" + spaces40 + " 127.0.0.1Bcast:x",
         "inet addr:" + spaces40 + " 127.0.0.1Bcast:x", true},
    };
    for (const Case& c : cases) {
        InetAddress address = parseInetAddress(c.output);
        EXPECT_EQ(address.line, c.line) << c.name;
        EXPECT_EQ(address.usable, c.usable) << c.name;
    }
}

TEST(MiiLinkUp, ReadsTheLinkBitUnlessNoPhyAnswered)
{
    EXPECT_TRUE(miiLinkUp(FakeMiiPhy::kLinkUp));
    // Bit 2 alone, the link status bit of the MII basic status register: no other bit is needed
    // for a link.
    EXPECT_TRUE(miiLinkUp(0x0004));
    EXPECT_FALSE(miiLinkUp(FakeMiiPhy::kLinkDown));
    EXPECT_FALSE(miiLinkUp(0));
    EXPECT_FALSE(miiLinkUp(FakeMiiPhy::kNoPhy));
}

class NetworkTest : public DeviceRoot {
protected:
    // The base class has set up the root by now. The data directory must exist because the Wi-Fi
    // scan writes its listing there; one test removes it again on purpose.
    NetworkTest() : m_previousClock(lumo::setClock(&clock)) { std::filesystem::create_directories(root.file("data")); }
    // Restores the former clock before the member it replaced is destroyed.
    ~NetworkTest() override { lumo::setClock(m_previousClock); }

    // Serves the Internet datagram socket of the MII requests with a PHY of this status.
    std::shared_ptr<FakeMiiPhy> phy(uint16_t basicStatus)
    {
        // The PHY sits at address 3, not 0, so a test can tell whether the address from the first
        // request is really passed on in the second.
        auto device = std::make_shared<FakeMiiPhy>(basicStatus, 3);
        // Tests call this once per case and count the requests on the device returned, so each new
        // device has to take the place of the one before.
        kernel.addSocket(AF_INET, 0, device);
        return device;
    }

    testsupport::StandinTools tools;
    testsupport::TempDir work;
    // Needs the path of `work`, so it is declared after it. Commands given as "./iwlist" and the
    // file names in the scripts are resolved here.
    testsupport::ScopedCwd cwd{work.path()};
    testsupport::ManualClock clock;  // the waits for the link

private:
    Clock* m_previousClock;
};

TEST_F(NetworkTest, CableLinkAsksThePhyOfEth0)
{
    struct Case {
        const char* name;
        uint16_t status;
        // The request that the fake refuses, either the one for the PHY's address or the one for
        // its register.
        unsigned long refused;  // 0: none
        bool link;
        const char* printed;
    } cases[] = {
        {"link up", FakeMiiPhy::kLinkUp, 0, true, ""},
        {"link down", FakeMiiPhy::kLinkDown, 0, false, ""},
        {"no PHY", FakeMiiPhy::kNoPhy, 0, false, ""},
        {"no PHY address", FakeMiiPhy::kLinkUp, SIOCGMIIPHY, false, "ioctl error\n"},
        {"register refused", FakeMiiPhy::kLinkUp, SIOCGMIIREG, false, "ioctl error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = phy(c.status);
        if (c.refused) device->refuse(c.refused);
        testsupport::StdoutCapture out;
        EXPECT_EQ(cableLink(), c.link);
        EXPECT_EQ(out.finish(), c.printed);
        // The socket must be closed on every path, also after a refused request.
        EXPECT_EQ(kernel.openCount(), 0);
        ASSERT_FALSE(device->requests().empty());
        EXPECT_EQ(device->requests()[0].request, static_cast<unsigned long>(SIOCGMIIPHY));
        EXPECT_EQ(device->requests()[0].interface, "eth0");
        // Without an address there is no register to read, so that case ends after the first
        // request.
        if (c.refused == SIOCGMIIPHY) continue;
        ASSERT_EQ(device->requests().size(), 2u);
        EXPECT_EQ(device->requests()[1].request, static_cast<unsigned long>(SIOCGMIIREG));
        EXPECT_EQ(device->requests()[1].phy, 3);
        // Register 1 is the MII basic status register, where the link bit lives.
        EXPECT_EQ(device->requests()[1].reg, 1);
    }

    // Here the socket itself cannot be had, so no request is made and the message is a different
    // one.
    phy(FakeMiiPhy::kLinkUp)->refuseSockets();
    testsupport::StdoutCapture out;
    EXPECT_FALSE(cableLink());
    EXPECT_EQ(out.finish(), "socket error\n");
}

TEST_F(NetworkTest, EthernetComesUpFindsTheCableAndNeedsARealAddress)
{
    const std::string lease = "eth0      Link encap:Ethernet  HWaddr 02:00:00:4B:49:4F\n"
                              "          inet addr:192.168.1.77  Bcast:192.168.1.255  Mask:255.255.255.0\n";
    // The calls of a run that stops at the device or at the cable; `all` continues with the DHCP
    // client and a second ifconfig that shows the address.
    const std::string up = "/sbin/ifconfig eth0 up\n";
    const std::string all = up + "udhcpc eth0 -t 2\n/sbin/ifconfig eth0\n";
    struct Case {
        const char* name;
        const char* upErrors;  // what bringing eth0 up writes on standard error
        uint16_t status;
        std::string shown;  // what ifconfig shows of eth0 after DHCP
        int code;
        Lines log;
        std::string calls;
        bool probed;  // the link was asked for
        int negotiatingReads = 0;  // reads of the PHY that show no link before it comes
    } cases[] = {
        {"no device", "ifconfig: SIOCGIFFLAGS: No such device", FakeMiiPhy::kLinkUp, lease, TEST_FAILED,
         {TXT_ETHERNET_DEVICE_ERROR}, up, false},
        {"no cable", "", FakeMiiPhy::kLinkDown, lease, TEST_FAILED, {TXT_CABLE_MISSING}, up, true},
        {"no PHY", "", FakeMiiPhy::kNoPhy, lease, TEST_FAILED, {TXT_CABLE_MISSING}, up, true},
        {"lease", "", FakeMiiPhy::kLinkUp, lease, TEST_PASSED,
         {"inet addr:192.168.1.77  Bcast:192.168.1.255  Mask:255.255.255.0\n"}, all, true},
        // The PHY still negotiating right after the interface came up (a real one takes seconds).
        {"link while negotiating", "", FakeMiiPhy::kLinkUp, lease, TEST_PASSED,
         {"inet addr:192.168.1.77  Bcast:192.168.1.255  Mask:255.255.255.0\n"}, all, true, 5},
        {"loopback only", "", FakeMiiPhy::kLinkUp, "lo  inet addr:127.0.0.1  Bcast:0.0.0.0  Mask:255.0.0.0\n",
         TEST_FAILED, {"inet addr:127.0.0.1  Bcast:0.0.0.0  Mask:255.0.0.0\n"}, all, true},
        {"no lease", "", FakeMiiPhy::kLinkUp, "eth0      Link encap:Ethernet\n", TEST_FAILED, {""}, all, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools.clearCalls();
        // The script prints this file, so the output with its quotes and newlines needs no
        // escaping inside the shell text.
        work.write("shown", c.shown);
        // One script plays both uses of ifconfig: with "up" as its second argument it writes the
        // errors and ends, otherwise it prints the prepared listing.
        tools.addAt(root.file("sbin/ifconfig"), "/sbin/ifconfig",
                    std::string("if [ \"$2\" = up ]; then printf '%s' '") + c.upErrors + "' >&2; exit 0; fi\ncat '" +
                        work.file("shown") + "'");
        tools.add("udhcpc", "echo 'udhcpc: lease obtained'");
        auto device = phy(c.status);
        device->negotiateFor(c.negotiatingReads);
        log.lines.clear();

        TestNetWork ethernet("ethernet");
        // The manual clock carries on from case to case, so only the difference counts.
        const int64_t start = clock.monotonicMs();
        EXPECT_EQ(ethernet.execute(&log), c.code);
        const int64_t waited = clock.monotonicMs() - start;
        EXPECT_EQ(ethernet.getResult(), c.code);
        EXPECT_EQ(log.lines, c.log);
        EXPECT_EQ(tools.calls(), c.calls);
        // A device error ends the item before the PHY is asked at all.
        EXPECT_EQ(!device->requests().empty(), c.probed);
        EXPECT_EQ(kernel.openCount(), 0);
        // A PHY that says "no link" is asked again every kLinkPollMs until the link settles or the
        // time is over; one that does not answer is an answer at once (two requests for each
        // reading: its address, its register).
        if (c.status == FakeMiiPhy::kLinkDown) {
            EXPECT_EQ(waited, kLinkSettleMs);
            // One reading at once and one after each interval until the time is over, hence the +
            // 1.
            EXPECT_EQ(device->requests().size(), 2u * (kLinkSettleMs / kLinkPollMs + 1));
        }
        if (c.status == FakeMiiPhy::kNoPhy) {
            EXPECT_EQ(waited, 0);
            EXPECT_EQ(device->requests().size(), 2u);
        }
        if (c.negotiatingReads) {
            // Five readings without a link cost five intervals, and the sixth finds it: twelve
            // requests in all.
            EXPECT_EQ(waited, c.negotiatingReads * kLinkPollMs);
            EXPECT_EQ(device->requests().size(), 2u * (c.negotiatingReads + 1));
        }
    }
}

// Without a DHCP server the client keeps trying for ever: it is ended at its limit, and the test
// fails saying which command did not end, instead of holding the screen for good.
TEST_F(NetworkTest, ADhcpClientThatNeverEndsFailsTheTestAtItsLimit)
{
    // Silent and successful, so the item gets past the device check and reaches the DHCP client.
    tools.addAt(root.file("sbin/ifconfig"), "/sbin/ifconfig", "exit 0");
    // The shell writes its own process number and exec then turns it into the sleep, so the file
    // names the very process that has to be ended.
    tools.add("udhcpc", "echo $$ > '" + work.file("udhcpc.pid") + "'; exec sleep 600");
    phy(FakeMiiPhy::kLinkUp);
    testsupport::StdoutCapture out;
    const auto start = std::chrono::steady_clock::now();
    TestNetWork ethernet("ethernet");
    EXPECT_EQ(ethernet.execute(&log), TEST_FAILED);
    // The child runs in real time, so this test really takes as long as the limit; the manual
    // clock does not shorten it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(shellcmd::kDhcpMs));
    EXPECT_EQ(log.lines, Lines{std::string(TXT_COMMAND_TIMED_OUT) + "udhcpc eth0 -t 2"});
    // After the timeout the address is not looked up, since there is no second ifconfig.
    EXPECT_EQ(tools.calls(), "/sbin/ifconfig eth0 up\nudhcpc eth0 -t 2\n");
    EXPECT_NE(out.finish().find("[Shell] \"udhcpc eth0 -t 2\" did not end within"), std::string::npos);
    std::ifstream pidFile(work.file("udhcpc.pid"));
    pid_t pid = 0;
    ASSERT_TRUE(pidFile >> pid);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field, name, state;
    // The third field of the stat file is the process state. If the process is gone the file
    // cannot be read and the condition is false; Z means it has ended and only waits to be
    // collected, which counts as ended too.
    EXPECT_FALSE(stat >> field >> name >> state && state != "Z") << "the DHCP client still runs";
}

TEST_F(NetworkTest, WifiPassesWhenTheFirst1024BytesOfTheScanNameACell)
{
    // Deletes only arguments below the device root and ignores the rest, so a wrongly built path
    // cannot remove a file of the machine running the tests.
    tools.add("rm", "for a; do case \"$a\" in \"$KIOSKER_ROOT\"/*) /bin/rm -f -- \"$a\";; esac; done");
    tools.add("ifconfig", "");
    // The scan is read from the working directory at each call, so a case only has to rewrite
    // scan.txt.
    tools.addAt(work.file("iwlist"), "./iwlist", "cat scan.txt");
    // The old listing goes first; otherwise a scan that writes nothing could be judged by the
    // results of the previous one.
    const std::string calls = "rm -f " + root.file("data/wifi_aplist") + "\nifconfig ra0 up\n./iwlist ra0 scanning\n";
    const std::string cell = "ra0       Scan completed :\n          Cell 01 - Address: 02:00:00:57:49:46\n";
    struct Case {
        const char* name;
        // After 1020 dots "Cell" fills bytes 1021 to 1024 and is found; after 1021 only "Cel" is
        // read.
        std::string scan;
        bool found;
    } cases[] = {
        {"an access point", cell, true},
        {"none in range", "ra0       No scan results\n", false},
        {"nothing at all", "", false},
        {"Cell ends the bytes read", std::string(1020, '.') + "Cell 01", true},
        {"Cell just past them", std::string(1021, '.') + "Cell 01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools.clearCalls();
        work.write("scan.txt", c.scan);
        log.lines.clear();
        testsupport::StdoutCapture out;

        TestWIFI wifi("wifi");
        EXPECT_EQ(wifi.execute(&log), c.found ? TEST_PASSED : TEST_FAILED);
        EXPECT_EQ(log.lines, (Lines{TXT_WIFI_WAIT, c.found ? TXT_WIFI_PASSED : TXT_WIFI_FAILED}));
        // The program prints just the part it read, at most 1024 bytes, while the file checked
        // below holds the whole scan.
        EXPECT_EQ(out.finish(), "wifi read " + c.scan.substr(0, 1024) + "\n" + (c.found ? "find cell\n" : "not find cell\n"));
        EXPECT_EQ(tools.calls(), calls);
        // The listing lands in the device root, not in the working directory.
        EXPECT_EQ(root.read("data/wifi_aplist"), c.scan);
        // Guards against a scan redirected to a relative path, which would leave a data directory
        // here.
        EXPECT_FALSE(std::filesystem::exists(work.file("data")));
    }
}

TEST_F(NetworkTest, WifiWithoutAListingFails)
{
    // No /data on the board: the scan has nowhere to go.
    std::filesystem::remove_all(root.file("data"));
    tools.add("rm", "");
    tools.add("ifconfig", "");
    // The scan would name a cell, so the failure can come only from the listing that could not be
    // written.
    tools.addAt(work.file("iwlist"), "./iwlist", "echo 'Cell 01'");
    testsupport::StdoutCapture out;
    TestWIFI wifi("wifi");
    EXPECT_EQ(wifi.execute(&log), TEST_FAILED);
    // The log is the same as for a scan without access points: the item does not tell the two
    // apart.
    EXPECT_EQ(log.lines, (Lines{TXT_WIFI_WAIT, TXT_WIFI_FAILED}));
    EXPECT_NE(out.finish().find("not find cell\n"), std::string::npos);
}
