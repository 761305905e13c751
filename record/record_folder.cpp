#include "record/record_folder.h"

#include <cerrno>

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
    // A name that was there already may be a file, not a folder.
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

bool EnterRecordFolder(const std::string& folder, RecordStore& record)
{
    int error = MakeFolders(folder);
    if (error == 0 && ::chdir(folder.c_str()) != 0)
        error = errno;
    if (error == 0)
        return true;
    record.RefuseFile({RecordFailure::Kind::CannotOpen, error}, folder + '/' + RecordStore::kFileName);
    return false;
}
