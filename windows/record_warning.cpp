#include "windows/record_warning.h"

#include "resources/texts.h"
#include "dialogs/win_app.h"

#include <QString>
#include <QTimerEvent>

#include <cerrno>

namespace {

using Kind = RecordFailure::Kind;

struct KindText {
    Kind kind;
    const char* text;
};

// The kinds that are their own reason; the others give an error number.
constexpr KindText kKindTexts[] = {
    {Kind::NotOpened, kReasonNotOpened},
    {Kind::Closed, kReasonClosed},
    {Kind::Directory, kReasonDirectory},
    {Kind::SymbolicLink, kReasonSymbolicLink},
    {Kind::NotRegularFile, kReasonNotRegularFile},
    {Kind::HardLinked, kReasonHardLinked},
    {Kind::OtherOwner, kReasonOtherOwner},
    {Kind::SharedFolder, kReasonSharedFolder},
    {Kind::FileReplaced, kReasonReplaced},
    {Kind::FileShrunk, kReasonShrunk},
};

struct ErrorText {
    int error;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {0, kReasonUnknown},
    {ENOSPC, kReasonNoSpace},
    {EDQUOT, kReasonQuota},
    {EIO, kReasonInputOutput},
    {EACCES, kReasonAccessDenied},
    {EPERM, kReasonAccessDenied},
    {EROFS, kReasonReadOnly},
    {EFBIG, kReasonTooLarge},
    {ENOENT, kReasonNoPlace},
    {ENOTDIR, kReasonNoPlace},
    {ENOLCK, kReasonNoLock},
    {EMFILE, kReasonTooManyFiles},
    {ENFILE, kReasonTooManyFiles},
    {ENAMETOOLONG, kReasonNameTooLong},
    {EBUSY, kReasonBusy},
    {ETXTBSY, kReasonBusy},
    {EINTR, kReasonInterrupted},
    // A lock held too long by someone else; EWOULDBLOCK is the same number.
    {EAGAIN, kReasonInUse},
};

QString Reason(const RecordFailure& failure)
{
    for (const KindText& entry : kKindTexts)
        if (entry.kind == failure.kind)
            return QString::fromUtf8(entry.text);
    for (const ErrorText& entry : kErrorTexts)
        if (entry.error == failure.error)
            return QString::fromUtf8(entry.text);
    return QString::fromUtf8(kFormatReasonErrno).arg(failure.error);
}

// A warning's lines: `text`, then the file's path and the reason.
void Warn(const QString& text, const RecordStore& record)
{
    const QString detail = QString::fromUtf8(kFormatRecordDetail)
                               .arg(QString::fromStdString(record.path()), Reason(record.failure()));
    AfxMessageBox(text + u'\n' + detail, MessageIcon::Exclamation, MessageButtons::Ok);
}

void Warn(const char* text, const RecordStore& record)
{
    Warn(QString::fromUtf8(text), record);
}

// Unsaved changes in the words of the box at the game's end: the rounds,
// or the clear alone, then the clear beside the rounds.
QString UnsavedText(const UnsavedChanges& changes, const char* clearAlone, const char* roundsFormat)
{
    if (changes.rounds == 0)
        return QString::fromUtf8(clearAlone);
    QString text = QString::fromUtf8(roundsFormat).arg(changes.rounds);
    if (changes.clear)
        text += QString::fromUtf8(kTextClearAlsoNotSaved);
    return text;
}

// What the file never took.
QString NotSavedText(const UnsavedChanges& unsaved)
{
    return UnsavedText(unsaved, kTextClearNotSaved, kFormatRoundsNotSaved);
}

// What went with the file given up.
QString LostText(const UnsavedChanges& lost)
{
    return UnsavedText(lost, kTextClearLost, kFormatRoundsLost);
}

}  // namespace

void WarnRecordNotSaved(const RecordStore& record)
{
    Warn(kTextRecordNotSaved, record);
}

RecordSaving RecordSaving::Of(const RecordStore& record)
{
    return {record.persistent(), record.waiting()};
}

void TellSavingChanges(const RecordStore& record, RecordSaving before)
{
    const UnsavedChanges& waiting = record.waiting();
    if (before.persistent && !record.persistent()) {
        // What the file took with it: this step's change, what was waiting
        // before it, or neither, when only the run's start was to be written.
        const bool thisChange = waiting.rounds > before.waiting.rounds || (waiting.clear && !before.waiting.clear);
        const bool earlier = before.waiting.any();
        if (thisChange)
            Warn(earlier ? kTextCountsNotSaved : kTextCountNotSaved, record);
        else if (earlier)
            Warn(kTextWaitingNotSaved, record);
        else
            Warn(kTextRecordNotSaved, record);
        return;
    }
    if (record.persistent() && waiting.any() && !before.waiting.any())
        Warn(kTextCountWaiting, record);
}

void CloseRecordOrWarn(RecordStore& record)
{
    const bool open = record.persistent();
    record.CloseRecord();
    if (record.lost().any())
        Warn(LostText(record.lost()), record);
    else if (open && record.waiting().any())
        Warn(NotSavedText(record.waiting()), record);
}

RecordRetry::RecordRetry(RecordStore& record, std::chrono::milliseconds interval) : record_(record)
{
    timer_.start(static_cast<int>(interval.count()), this);
}

void RecordRetry::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_.timerId() || trying_ || !record_.unwritten())
        return;
    trying_ = true;
    SaveOrWarn(record_, [this] { record_.WritePending(); });
    trying_ = false;
}
