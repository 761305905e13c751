// The few steps of the record tests that only root may take: giving a file to
// another user, mounting a small tmpfs. The suite runs as root or as an
// ordinary user with sudo (a desktop's administrator); for an ordinary user
// each step alone is taken through `sudo -n`, so the tests run either way
// and fail, with sudo's reason on standard error, where neither is at hand.
#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

// A user id that is not the one the tests run as.
uid_t AnotherUser();

// Gives the file to AnotherUser() (owner and group), then, when given, sets
// its mode as that user would; false when either fails.
bool GiveToAnotherUser(const QString& path, std::optional<mode_t> mode = std::nullopt);

// A tmpfs of one page, owned by the user the tests run as, mounted on `path`
// (made when missing) for the object's life.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const QString& path);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }

private:
    QString path_;
    bool mounted_ = false;
};
