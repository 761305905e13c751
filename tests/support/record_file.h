// NumApp.dat as bytes: the five counters, each a little-endian 32-bit
// integer, in file order; and the file's bytes read and written directly.
#pragma once

#include "record/record_store.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>

struct RecordCounters {
    std::int32_t runWins = 0;
    std::int32_t runLosses = 0;
    std::int32_t totalWins = 0;
    std::int32_t totalLosses = 0;
    std::int32_t winTrySum = 0;

    bool operator==(const RecordCounters&) const = default;
};

// For QCOMPARE: "{runWins, runLosses, totalWins, totalLosses, winTrySum}".
char* toString(const RecordCounters& counters);

inline constexpr int kRecordSize = 20;

// The 20 bytes that hold these counters.
QByteArray EncodeRecord(const RecordCounters& counters);
// The counters in the first 20 bytes; bytes missing at the end read as zero.
RecordCounters DecodeRecord(const QByteArray& bytes);

// What stopped a store's last write, for the message of a failed check.
QByteArray Describe(const RecordFailure& failure);

// The counters a store shows now, read as the score window reads them.
RecordCounters CountersOf(RecordStore& store);

// The lock patience of the stores in tests that hold NumApp.dat's lock:
// long enough for a store to find the lock held, short enough that the
// waits of a whole suite add up to a fraction of a second.
inline constexpr std::chrono::milliseconds kTestLockPatience{10};

// The file's bytes as read() returns them, so that nothing but the file
// itself accounts for what a test sees; empty when it cannot be opened.
QByteArray ReadFileBytes(const char* name = RecordStore::kFileName);
// Replaces the file's contents; false when any step fails.
bool WriteFileBytes(const QByteArray& bytes, const char* name = RecordStore::kFileName);

// The record file of the current directory, decoded.
inline RecordCounters ReadRecordFile()
{
    return DecodeRecord(ReadFileBytes());
}
inline bool WriteRecordFile(const RecordCounters& counters)
{
    return WriteFileBytes(EncodeRecord(counters));
}
