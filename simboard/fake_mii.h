// The PHY of the wired interface behind the fake kernel: an Internet datagram socket (serve it with
// FakeKernel::addSocket(AF_INET, 0, phy)) whose SIOCGMIIPHY and SIOCGMIIREG requests on "eth0"
// answer from here, so a test never asks the machine's own interface.
#pragma once

#include "fake_kernel.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fake {

class FakeMiiPhy : public FakeDevice {
public:
    static constexpr uint16_t kLinkUp = 0x786d;    // a basic status register with link
    static constexpr uint16_t kLinkDown = 0x7869;  // the same without link
    static constexpr uint16_t kNoPhy = 0xffff;     // what reads give when no PHY answers

    struct Request {
        unsigned long request;
        std::string interface;
        uint16_t phy;
        uint16_t reg;
    };

    explicit FakeMiiPhy(uint16_t basicStatus, uint16_t address = 1) : m_basicStatus(basicStatus), m_address(address) {}
    // What the basic status register reads from now on (a cable plugged or pulled).
    void setBasicStatus(uint16_t basicStatus) { m_basicStatus = basicStatus; }
    // The next `reads` reads of the basic status register show no link, as while the PHY negotiates
    // after the interface came up (and once more for the link bit latched low).
    void negotiateFor(int reads) { m_negotiatingReads = reads; }
    // `request` fails with `error`.
    void refuse(unsigned long request, int error = EOPNOTSUPP) { m_refused[request] = error; }
    // socket() fails.
    void refuseSockets() { m_refuseSockets = true; }

    const std::vector<Request>& requests() const { return m_requests; }

    int onOpen(int fd, int flags) override;
    int ioctl(int fd, unsigned long request, void* arg) override;

private:
    uint16_t m_basicStatus;
    uint16_t m_address;
    int m_negotiatingReads = 0;
    bool m_refuseSockets = false;
    std::map<unsigned long, int> m_refused;
    std::vector<Request> m_requests;
};

}  // namespace fake
