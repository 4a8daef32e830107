// Stand-ins for the board's shell tools (ifconfig, udhcpc, rm, ./iwlist): small sh scripts that
// record each call and then do what the test wrote for them. Their folder comes first on PATH, and
// the rest of PATH holds only /usr/bin and /bin, so no real network tool of the machine can run.
#pragma once

#include "temp_dir.h"

#include <string>

namespace testsupport {

class StandinTools {
public:
    StandinTools();
    StandinTools(const StandinTools&) = delete;
    StandinTools& operator=(const StandinTools&) = delete;

    // A tool on PATH: `name` runs the sh `body` after recording "name args".
    void add(const std::string& name, const std::string& body);
    // The same at a full path (a tool named by its path, "$KIOSKER_ROOT/sbin/ifconfig", "./iwlist").
    void addAt(const std::string& fullPath, const std::string& name, const std::string& body);
    // Every call so far, one "name args" line each.
    std::string calls() const;
    void clearCalls();

private:
    TempDir m_dir;
    ScopedEnv m_path;
};

}  // namespace testsupport
