// Telling the player that the record is not being saved, and why.
#pragma once

#include "record_store.h"

// The record could not be opened, so this run lives in memory only.
void WarnRecordNotSaved(const RecordStore& record);
// A count could not reach the file.
void WarnCountNotSaved(const RecordStore& record);

// Makes one count, `(record.*count)(arguments...)`. When that count is the one
// that lost the file, the player is told; once the store is memory-only no
// later count can be, so the warning comes once per run.
template <typename Count, typename... Arguments>
void CountOrWarn(RecordStore& record, Count count, Arguments... arguments)
{
    const bool saved = record.persistent();
    (record.*count)(arguments...);
    if (saved && !record.persistent())
        WarnCountNotSaved(record);
}
