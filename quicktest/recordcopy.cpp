/*
 * Gathers a run's lines in memory and appends them in one write to a file named after the device.
 * Until start() has set the path, add() and copy() do nothing.
 */
#include "quicktest/recordcopy.h"

#include "platform/devroot.h"
#include "quicktest/appendfile.h"
#include "testfun/log.h"

#include <cstdio>
#include <cstring>

std::string copyFileName(const std::string& device)
{
    std::string name = device;
    // Works byte by byte: "a:b" gives "a-b.jsonl", and a multi-byte character becomes several
    // dashes.
    for (char& c : name) {
        const bool kept = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!kept) c = '-';
    }
    return name + ".jsonl";
}

void RecordCopy::start(const std::string& directory, const std::string& device, Log& screen)
{
    m_path = devroot::path(directory.c_str()) + "/" + copyFileName(device);
    m_screen = &screen;
}

void RecordCopy::add(const std::string& line)
{
    if (!m_path.empty()) m_pending += line;
}

void RecordCopy::copy()
{
    if (m_path.empty() || m_pending.empty()) return;
    AppendFile file;
    const char* problem = openAppendFile(m_path, file);
    int failure = 0;
    if (!problem && (failure = appendWhole(file, m_pending)) != 0) problem = std::strerror(failure);
    // Lines are dropped only after a flushed write; after a failure they stay, and the next copy()
    // tries them again together with newer ones.
    if (!problem) {
        m_pending.clear();
        return;
    }
    if (m_reported) return;
    m_reported = true;
    std::printf("[Report] cannot copy the record to %s: %s; its lines stay on the device\n", m_path.c_str(), problem);
    m_screen->Message("[Report] cannot copy the record to %s: %s", m_path.c_str(), problem);
}
