/*
 * Starts commands with system() or popen() after mapping their paths with devroot::command, and
 * waits for the command it started.
 */
#include "testfun/shellcmd.h"

#include "platform/devroot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace shellcmd {

int run(const char* text)
{
    // The command writes to our standard output too: what we printed comes first.
    std::fflush(stdout);
    return std::system(devroot::command(text).c_str());
}

bool capture(const char* text, size_t limit, std::string& output, bool withErrors)
{
    std::string command = devroot::command(text);
    if (withErrors) command += " 2>&1";
    std::fflush(stdout);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    output.clear();
    char block[512];
    while (output.size() < limit) {
        // A limit of 200 is one read of 200 bytes, 65536 takes up to 128 blocks. fread comes back
        // short only at the end of the output or on an error, so that ends the loop.
        size_t want = std::min(sizeof block, limit - output.size());
        size_t n = std::fread(block, 1, want, pipe);
        output.append(block, n);
        if (n < want) break;
    }
    pclose(pipe);
    return true;
}

}  // namespace shellcmd
