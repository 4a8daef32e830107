#include "standin_tools.h"

#include <filesystem>
#include <fstream>

namespace testsupport {

// m_path is built from m_dir, so m_dir must be declared first.
StandinTools::StandinTools() : m_path("PATH", m_dir.file("bin") + ":/usr/bin:/bin")
{
    std::filesystem::create_directories(m_dir.file("bin"));
}

void StandinTools::add(const std::string& name, const std::string& body) { addAt(m_dir.file("bin/" + name), name, body); }

void StandinTools::addAt(const std::string& fullPath, const std::string& name, const std::string& body)
{
    std::filesystem::create_directories(std::filesystem::path(fullPath).parent_path());
    {
        // The inner scope closes the stream, so the script is complete before it becomes
        // executable.
        std::ofstream script(fullPath, std::ios::binary | std::ios::trunc);
        script << "#!/bin/sh\n"
               << "echo \"" << name << " $*\" >>'" << m_dir.file("calls") << "'\n"
               << body << "\n";
    }
    std::filesystem::permissions(fullPath, std::filesystem::perms::owner_all);
}

std::string StandinTools::calls() const { return m_dir.read("calls"); }

void StandinTools::clearCalls() { std::filesystem::remove(m_dir.file("calls")); }

}  // namespace testsupport
