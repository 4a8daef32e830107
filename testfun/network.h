// The network tests: Ethernet (the interface comes up, the PHY sees a cable, DHCP gives a real
// address) and WiFi (a scan finds an access point), with the system's own tools run through the
// shell and their output read back.
#pragma once

#include "testfun/log.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TestNetWork : public TestItem {
public:
    explicit TestNetWork(const char* name) : TestItem(name, true) {}
    // Works on "eth0"; keeps its verdict as the item's result too.
    int execute(Log* log) override;
};

class TestWIFI : public TestItem {
public:
    explicit TestWIFI(const char* name) : TestItem(name, true) {}
    // Works on "ra0"; the scan listing goes to "/data/wifi_aplist".
    int execute(Log* log) override;
};

// True when the PHY of "eth0" reports link up; false otherwise and on every error ("socket error"
// or "ioctl error" on standard output).
bool cableLink();

// Bringing the interface up starts the PHY's auto-negotiation, which takes a while (qemu's e1000
// about half a second, a gigabit PHY up to three), and its link bit stays low until read after
// the link came: the Ethernet test asks again every kLinkPollMs while the PHY says "no link", for
// at most kLinkSettleMs on the layer's clock (lumo/clock.h), before it calls the cable missing. No
// PHY, or a refused request, is an answer at once.
constexpr int kLinkSettleMs = 3000;
constexpr int kLinkPollMs = 100;
bool cableLinkWithin(int limitMs);

// The link state in the PHY's basic status register; 0xFFFF is what reads give when no PHY answers.
bool miiLinkUp(uint16_t basicStatus);

// What the first "inet addr:" line of ifconfig's output says.
struct InetAddress {
    std::string line;     // from "inet addr:" to the end of its line; empty without such a line
    bool usable = false;  // "Bcast" follows the address on that line, and the address is no loopback
};
InetAddress parseInetAddress(const std::string& ifconfigOutput);

// True when the first `length` bytes of a scan listing name an access point ("Cell").
bool scanFoundCell(const char* listing, size_t length);
