#include "quicktest/appendfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file's new name reaches storage with its directory's.
void syncDirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // A file system that cannot sync a directory keeps its names by itself.
    if (sysio::Fd dir(sysio::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.valid())
        sysio::fsync(dir.get());
}

}  // namespace

const char* openAppendFile(const std::string& path, AppendFile& file)
{
    // Whoever may make an entry on the way must not choose what a root process appends to.
    file.fd = sysio::Fd(sysio::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
    if (!file.fd.valid()) return errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    const int fd = file.fd.get();
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        file.fd.reset();
        return "not a regular file";
    }
    const off_t end = sysio::lseek(fd, 0, SEEK_END);
    char last = '\n';
    if (end > 0 && sysio::lseek(fd, end - 1, SEEK_SET) == end - 1 && sysio::read(fd, &last, 1) == 1)
        file.endsInTornLine = last != '\n';
    if (end == 0) syncDirectoryOf(path);
    return nullptr;
}

int appendWhole(AppendFile& file, const std::string& text)
{
    const std::string whole = (file.endsInTornLine ? "\n" : "") + text;
    ssize_t written;
    do {
        written = sysio::write(file.fd.get(), whole.data(), whole.size());
    } while (written < 0 && errno == EINTR);
    // A short write to a file means the storage is full.
    if (written < 0) return errno;
    if (static_cast<size_t>(written) < whole.size()) {
        file.endsInTornLine = true;
        return ENOSPC;
    }
    file.endsInTornLine = false;
    int synced;
    do {
        synced = sysio::fsync(file.fd.get());
    } while (synced < 0 && errno == EINTR);
    return synced < 0 ? errno : 0;
}
