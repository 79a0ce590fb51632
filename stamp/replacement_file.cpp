#include "replacement_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string Reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

std::string ReplacementFile::TemporaryFor(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    return folder + "." + name + ".orvane-stamp";
}

ReplacementFile::ReplacementFile(const std::string& target, const std::string& like)
    : target_(target), temporary_(TemporaryFor(target)) {
    // A run killed midway left its temporary file: it was never the user's, and goes.
    if (::unlink(temporary_.c_str()) != 0 && errno != ENOENT) {
        error_ = Reason("cannot remove the temporary file " + temporary_);
        return;
    }
    struct stat original {};
    const bool hasOriginal = !like.empty() && ::stat(like.c_str(), &original) == 0;
    const mode_t mode = hasOriginal ? (original.st_mode & 07777) : 0644;
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = Reason("cannot write in " + FolderOf(target_));
        return;
    }
    // The new file is the user's file: its mode and, where we may, its owner.
    if (hasOriginal && ::fchown(fd_, original.st_uid, original.st_gid) != 0 && errno != EPERM) {
        error_ = Reason("cannot give the new file the original's owner");
    }
    if (::fchmod(fd_, mode) != 0) {
        error_ = Reason("cannot give the new file the original's mode");
    }
    if (!error_.empty()) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temporary_.c_str());
    }
}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_) {
        ::unlink(temporary_.c_str());
    }
}

bool ReplacementFile::Write(const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            error_ = w < 0 ? Reason("cannot write the new file") : "cannot write the new file";
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool ReplacementFile::WriteAt(std::uint64_t offset, const void* data, std::size_t n) {
    const ssize_t w = ::pwrite(fd_, data, n, static_cast<off_t>(offset));
    if (w != static_cast<ssize_t>(n)) {
        error_ = w < 0 ? Reason("cannot write the new file") : "cannot write the new file";
        return false;
    }
    return true;
}

bool ReplacementFile::Commit() {
    if (::fsync(fd_) != 0) {
        error_ = Reason("cannot sync the new file");
        return false;
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        error_ = Reason("cannot close the new file");
        return false;
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = Reason("cannot put the new file in place of " + target_);
        return false;
    }
    committed_ = true;
    // The rename itself is made durable by syncing the folder.
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace orvane
