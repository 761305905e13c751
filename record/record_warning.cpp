/*
 * Shows the warning box for a record that is not being saved. Each exported function supplies a
 * first line and hands the store to Warn, which reads the store's failure and has
 * RecordWarningText add the path and the reason. Reason searches two tables, by kind and then by
 * error number.
 */
#include "record_warning.h"

#include "texts.h"
#include "win_app.h"

#include <QString>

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
    {Kind::FileReplaced, kReasonReplaced},
    {Kind::FileShrunk, kReasonShrunk},
};

struct ErrorText {
    int error;
    const char* text;
};

// Number 0 has its own entry, so a failure without an error number reads as unknown, not as "error
// number 0". Different numbers may share a text, as EACCES and EPERM do.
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
    // A lock held too long by someone else; EWOULDBLOCK is the same number.
    {EAGAIN, kReasonInUse},
};

QString Reason(const RecordFailure& failure)
{
    // Kinds go first: a listed kind settles the reason whatever failure.error holds.
    for (const KindText& entry : kKindTexts)
        if (entry.kind == failure.kind)
            return QString::fromUtf8(entry.text);
    for (const ErrorText& entry : kErrorTexts)
        if (entry.error == failure.error)
            return QString::fromUtf8(entry.text);
    // An unlisted number is shown as it is: EINVAL, 22 on Linux, gives エラー番号 22.
    return QString::fromUtf8(kFormatReasonErrno).arg(failure.error);
}

// A warning's two lines: `firstLine`, then the file's path and the reason.
QString RecordWarningText(const char* firstLine, const RecordFailure& failure)
{
    // One arg() call fills %1 and %2 in a single pass. With chained calls, a path containing "%2"
    // would have the reason inserted into it.
    const QString detail = QString::fromUtf8(kFormatRecordDetail)
                               .arg(QString::fromStdString(failure.path), Reason(failure));
    return QString::fromUtf8(firstLine) + u'\n' + detail;
}

void Warn(const char* firstLine, const RecordStore& record)
{
    AfxMessageBox(RecordWarningText(firstLine, record.failure()), MessageIcon::Exclamation,
                  MessageButtons::Ok);
}

}  // namespace

void WarnRecordNotSaved(const RecordStore& record)
{
    Warn(kTextRecordNotSaved, record);
}

void WarnCountNotSaved(const RecordStore& record)
{
    Warn(kTextCountNotSaved, record);
}
