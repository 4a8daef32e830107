// A temporary directory that lives as long as the object, for device roots and scratch files.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + relative
    std::string file(const std::string& relative) const;
    // Writes `content` to `relative`, creating the directories on the way; returns the full path.
    std::string write(const std::string& relative, const std::string& content) const;
    // The whole content of `relative`, or an empty string.
    std::string read(const std::string& relative) const;

private:
    std::string m_path;
};

// Sets an environment variable for the life of the object and restores the old value after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    // Unsets it for the life of the object.
    explicit ScopedEnv(const char* name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    bool m_had;
    std::string m_old;
};

// The device root of a test: a temporary directory that KIOSKER_ROOT names for the life of the
// object, with an empty tmp/ (where the autorun socket lives).
class DeviceRoot : public TempDir {
public:
    DeviceRoot();

private:
    ScopedEnv m_env;
};

// Runs in a working directory for as long as the object lives.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::string m_previous;
};

}  // namespace testsupport
