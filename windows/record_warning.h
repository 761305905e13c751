// Telling the player when the record is not being saved, and why.
#pragma once

#include "record/record_store.h"

#include <QBasicTimer>
#include <QObject>

#include <chrono>

// The record could not be opened, or not begun, so this run lives in
// memory only.
void WarnRecordNotSaved(const RecordStore& record);

// The record's saving as the player last knew it.
struct RecordSaving {
    bool persistent = false;
    UnsavedChanges waiting;  // what the file refused, kept for it

    static RecordSaving Of(const RecordStore& record);
};

// Tells the player what changed since `before`: a change that has to wait
// for the file, the first time one does, or the file lost, once. Changes
// that reach the file later need no word.
void TellSavingChanges(const RecordStore& record, RecordSaving before);

// Runs `step`, which counts, writes or reads the record, and tells the
// player what it changed in the record's saving.
template <typename Step>
void SaveOrWarn(RecordStore& record, Step step)
{
    const RecordSaving before = RecordSaving::Of(record);
    step();
    TellSavingChanges(record, before);
}

// Closes the record at the game's end. When the file has still not taken
// some changes, or was given up during the run, the player is told in one
// box how many rounds are not saved, and which of the two it was.
void CloseRecordOrWarn(RecordStore& record);

// Writes what the file could not take before, a few seconds apart while
// anything waits, so that it reaches the file soon after the program that
// held the file lets go, without another round. Each try waits for the
// file's lock no longer than any other write does.
class RecordRetry : public QObject {
public:
    static constexpr std::chrono::milliseconds kInterval{3000};

    explicit RecordRetry(RecordStore& record, std::chrono::milliseconds interval = kInterval);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    RecordStore& record_;
    QBasicTimer timer_;
    bool trying_ = false;  // a warning of its own try is open
};
