#include "tests/support/scratch_dir.h"

#include <QDir>
#include <QTest>

ScratchDir::ScratchDir()
    : previous_(QDir::currentPath()), entered_(dir_.isValid() && QDir::setCurrent(dir_.path()))
{
}

ScratchDir::ScratchDir(const QString& parent)
    : previous_(QDir::currentPath()),
      dir_(parent + QStringLiteral("/scratch-XXXXXX")),
      entered_(dir_.isValid() && QDir::setCurrent(dir_.path()))
{
}

ScratchDir::~ScratchDir()
{
    QDir::setCurrent(previous_);
}

QString ScratchDirTest::scratchPath() const
{
    return scratch_ ? scratch_->path() : QString();
}

void ScratchDirTest::init()
{
    scratch_.emplace();
    QVERIFY2(scratch_->entered(), "cannot make and enter a scratch directory");
    initEach();
}

void ScratchDirTest::cleanup()
{
    cleanupEach();
    scratch_.reset();
}
