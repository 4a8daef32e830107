// The sending end of kiosker's autorun socket, for whole-program tests: datagrams go out as the
// updater sends them, while the program's output is drained so that it never blocks on it.
#pragma once

#include "process.h"
#include "text_count.h"

#include <string>

namespace testsupport {

class AutorunClient {
public:
    // Connects to the socket "/tmp/autorun_msg.dat" under `root`; kiosker must have bound it.
    explicit AutorunClient(const std::string& root);
    ~AutorunClient();
    AutorunClient(const AutorunClient&) = delete;
    AutorunClient& operator=(const AutorunClient&) = delete;

    bool connected() const { return m_connected; }
    // Sends one datagram, waiting while the socket is full; false when it cannot be sent.
    bool send(const std::string& datagram, Process& kiosker);
    // Returns once kiosker has read every datagram sent so far; a snapshot asked for after it shows
    // what they all carried.
    bool sync(Process& kiosker);
    // Asks kiosker for a snapshot and waits until it is written.
    bool snapshot(Process& kiosker);

private:
    int m_fd;
    bool m_connected = false;
    int m_syncs = 0;
};

}  // namespace testsupport
