/*
 * Answers MII ioctls on a fake socket: each request passes the log, then the set refusals, then
 * the interface check, before the PHY's state fills the reply.
 */
#include "fake_mii.h"

#include <cstring>
#include <string>
#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>

namespace fake {

int FakeMiiPhy::onOpen(int, int)
{
    if (!m_refuseSockets) return 0;
    errno = EACCES;
    return -1;
}

int FakeMiiPhy::ioctl(int, unsigned long request, void* arg)
{
    auto* ifr = static_cast<struct ifreq*>(arg);
    // The MII data overlays the ifreq's union, so replies land in the caller's own struct.
    auto* mii = reinterpret_cast<struct mii_ioctl_data*>(&ifr->ifr_ifru);
    const std::string interface(ifr->ifr_name, strnlen(ifr->ifr_name, IFNAMSIZ));
    // Logged before any check or reply, so refused requests count too and phy_id is still the
    // caller's value.
    if (keepsHistory()) m_requests.push_back(Request{request, interface, mii->phy_id, mii->reg_num});
    if (auto refused = m_refused.find(request); refused != m_refused.end()) {
        errno = refused->second;
        return -1;
    }
    if (interface != "eth0") {
        errno = ENODEV;
        return -1;
    }
    switch (request) {
    case SIOCGMIIPHY:
        mii->phy_id = m_address;
        return 0;
    case SIOCGMIIREG:
        if (mii->phy_id != m_address) {
            errno = EINVAL;
            return -1;
        }
        mii->val_out = 0;
        if (mii->reg_num == MII_BMSR) {
            mii->val_out = m_basicStatus;
            // Only status reads use up the countdown: after negotiateFor(2), a PHY at 0x786d reads
            // 0x7869 twice, then 0x786d.
            if (m_negotiatingReads > 0) {
                --m_negotiatingReads;
                mii->val_out &= ~BMSR_LSTATUS;
            }
        }
        return 0;
    default:
        errno = ENOTTY;
        return -1;
    }
}

}  // namespace fake
