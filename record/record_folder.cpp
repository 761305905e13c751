#include "record/record_folder.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each folder on the way, then `folder` itself; 0 or the error that stopped it.
int MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return ENOENT;
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (end == std::string::npos)
            break;
    }
    return 0;
}

// Why the open folder `fd` cannot hold the record, after making it private
// when it is the user's own; kind None when it can.
RecordFailure CheckFolder(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return {RecordFailure::Kind::CannotOpen, errno};
    constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
    if ((status.st_mode & kOthersWrite) == 0)
        return {};
    if (status.st_uid != ::geteuid())
        return {RecordFailure::Kind::SharedFolder};
    if (::fchmod(fd, S_IRWXU) != 0)
        return {RecordFailure::Kind::CannotOpen, errno};
    return {};
}

}  // namespace

bool UseRecordFolder(const std::string& folder, RecordStore& record)
{
    const std::string path = folder + '/' + RecordStore::kFileName;
    if (const int error = MakeFolders(folder); error != 0) {
        record.RefuseFile({RecordFailure::Kind::CannotOpen, error}, path);
        return false;
    }
    // A name that was there already may be a file, not a folder.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        record.RefuseFile({RecordFailure::Kind::CannotOpen, errno}, path);
        return false;
    }
    if (const RecordFailure failure = CheckFolder(fd)) {
        ::close(fd);
        record.RefuseFile(failure, path);
        return false;
    }
    // The path the player is shown, should the file fail later: absolute,
    // as the working directory may be anywhere.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    record.UseFolder(fd, error ? folder : absolute.string());
    return true;
}
