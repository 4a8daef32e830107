/*
 * Serves get and set requests through one ioctl that edits the caller's record in place and works
 * on vars, so a set shows in the next get.
 */
#include "fake_flash_env.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fake {

namespace {

std::string field(const char (&text)[ENV_REQUEST_TEXT_SIZE]) { return std::string(text, strnlen(text, sizeof text)); }

}  // namespace

int FakeFlashEnv::ioctl(int, unsigned long request, void* arg)
{
    auto* record = static_cast<EnvRequest*>(arg);
    // Copied before the refusal check and before a get fills in the value, so refused requests are
    // recorded too, as the caller passed them.
    if (keepsHistory()) m_requests.push_back({request, *record});
    if (m_refusal != 0) {
        errno = m_refusal;
        return -1;
    }
    if (request == KIOSKER_MEMGETENV || request == MEMGETENV) {
        auto it = vars.find(field(record->name));
        if (it == vars.end()) {
            errno = ENOENT;
            return -1;
        }
        std::memset(record->value, 0, sizeof record->value);
        // Copying at most one byte less than the zeroed field keeps a final NUL; length still
        // gives the uncut size.
        std::memcpy(record->value, it->second.data(), std::min(it->second.size(), sizeof record->value - 1));
        record->length = static_cast<uint32_t>(it->second.size());
        return 0;
    }
    if (request == KIOSKER_MEMSETENV || request == MEMSETENV) {
        if (record->valuePresent)
            vars[field(record->name)] = field(record->value);
        else if (vars.erase(field(record->name)) == 0) {
            errno = ENOENT;
            return -1;
        }
        return 0;
    }
    errno = ENOTTY;
    return -1;
}

}  // namespace fake
