// guesttool flashenv VARIABLES LOG: the device's flash driver route for kiosker's boot variables,
// which the guest's kernel does not have, as a character device served from user space (CUSE):
// /dev/mtd0 answers kiosker's get request (_IOR('M', 0x14, 408-byte record)) from the lines
// NAME=VALUE of VARIABLES and takes its set request (0x15) into memory. Every request is logged as
// "get NAME -> VALUE", "get NAME -> not found", "set NAME=VALUE" or "delete NAME". Runs until killed.
//
// The requests encode only the read direction although the driver reads the name from the record:
// the record is copied both ways (guesttool_cuse.h).
#include "guesttool.h"
#include "guesttool_cuse.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>


namespace {

constexpr size_t kTextSize = 200;

struct EnvRequest {
    char name[kTextSize];
    uint32_t valuePresent;
    char value[kTextSize];
    uint32_t length;
};
static_assert(sizeof(EnvRequest) == 408, "the flash driver's record");

constexpr uint32_t kGetRequest = 0x81984d14;
constexpr uint32_t kSetRequest = 0x81984d15;

std::map<std::string, std::string> s_variables;
FILE* s_log = nullptr;

void logLine(const std::string& line)
{
    std::fprintf(s_log, "%s\n", line.c_str());
    std::fflush(s_log);
}

// The record handed in; the answer for a get is written back into it.
int handleRecord(uint32_t command, EnvRequest& request)
{
    std::string name(request.name, strnlen(request.name, kTextSize));
    if (command == kSetRequest) {
        if (request.valuePresent) {
            s_variables[name] = std::string(request.value, strnlen(request.value, kTextSize));
            logLine("set " + name + "=" + s_variables[name]);
        } else {
            s_variables.erase(name);
            logLine("delete " + name);
        }
        return 0;
    }
    auto found = s_variables.find(name);
    if (found == s_variables.end()) {
        logLine("get " + name + " -> not found");
        return ENOENT;
    }
    std::memset(request.value, 0, kTextSize);
    std::memcpy(request.value, found->second.data(), std::min(found->second.size(), kTextSize - 1));
    request.length = static_cast<uint32_t>(found->second.size());
    logLine("get " + name + " -> " + found->second + " (the caller's buffer: " + std::to_string(request.length) + " bytes)");
    return 0;
}

}  // namespace

int guest::flashEnv(const char* variables, const char* log)
{
    s_log = std::fopen(log, "a");
    if (!s_log) return fail(log);
    std::ifstream lines(variables);
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) s_variables[line.substr(0, equals)] = line.substr(equals + 1);
    }
    guest::CuseDriver driver;
    driver.name = "mtd0";
    driver.sizes = [](uint32_t command, guest::CuseRequestSize& size) {
        if (command != kGetRequest && command != kSetRequest) {
            logLine("refused request " + std::to_string(command));
            return false;
        }
        size = {sizeof(EnvRequest), sizeof(EnvRequest)};
        return true;
    };
    driver.handle = [](uint32_t command, const uint8_t* in, std::vector<uint8_t>& out) {
        EnvRequest request;
        std::memcpy(&request, in, sizeof request);
        const int error = handleRecord(command, request);
        std::memcpy(out.data(), &request, sizeof request);
        return error;
    };
    driver.ready = [] { logLine("ready /dev/mtd0"); };
    return guest::serveCuse(driver);
}
