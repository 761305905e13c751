// A fresh, empty directory made current, for code that opens NumApp.dat
// relative to the current directory.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// The directory is current for the object's life; the previous one is
// current again afterwards, and the directory and its contents are gone.
class ScratchDir {
public:
    ScratchDir();
    // Made under `parent` instead of the system's temporary directory, for a
    // test that needs a given filesystem (a tmpfs, say).
    explicit ScratchDir(const QString& parent);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool entered() const { return entered_; }
    QString path() const { return dir_.path(); }

private:
    QString previous_;
    QTemporaryDir dir_;
    bool entered_;
};

// A test object whose every test function runs in a scratch directory of
// its own. Subclasses put their own per-function set-up and tear-down in
// initEach() and cleanupEach(), which run inside the directory; a slot named
// init() or cleanup() in a subclass would hide the directory's.
class ScratchDirTest : public QObject {
    Q_OBJECT

protected:
    QString scratchPath() const;
    virtual void initEach() {}
    virtual void cleanupEach() {}

protected slots:
    void init();
    void cleanup();

private:
    std::optional<ScratchDir> scratch_;
};
