// The score record: NumApp.dat in the current directory, its first 20 bytes
// mapped shared so that every running copy counts into the same record, live.
#pragma once

#include <cstdint>
#include <string>

// The file's layout: five little-endian signed 32-bit counters, no header.
struct ScoreRecord {
    std::int32_t runWins;      // offset 0
    std::int32_t runLosses;    // offset 4
    std::int32_t totalWins;    // offset 8
    std::int32_t totalLosses;  // offset 12
    std::int32_t winTrySum;    // offset 16
};
static_assert(sizeof(ScoreRecord) == 20);

class RecordStore {
public:
    static constexpr const char* kFileName = "NumApp.dat";

    RecordStore();
    ~RecordStore();  // unmaps and closes, like CloseRecord
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Opens and maps NumApp.dat in the current directory. When that fails the
    // run goes on with a memory-only record of zeros: see persistent().
    void OpenRecord();
    void BeginRun();
    void CountWin(std::int32_t tries);
    void CountLoss();
    void ClearRecord();
    double AverageTries() const;
    // Unmaps the file; harmless when called twice. The store then holds the
    // last values in memory only, so reading it afterwards is safe, and
    // counting goes on there without reaching the file.
    void CloseRecord();

    std::int32_t runWins() const;
    std::int32_t runLosses() const;
    std::int32_t totalWins() const;
    std::int32_t totalLosses() const;
    std::int32_t winTrySum() const;

    // False when the record lives in memory only; failure() then says why
    // (for example "NumApp.dat: is not a regular file").
    bool persistent() const;
    const std::string& failure() const;

private:
    using Counter = std::int32_t ScoreRecord::*;

    std::int32_t Load(Counter counter) const;
    void Store(Counter counter, std::int32_t value);
    void Add(Counter counter, std::int32_t amount);
    void DropTrySumWithoutWins();
    void Flush();

    ScoreRecord memory_{};            // the record when no file is mapped
    ScoreRecord* record_ = &memory_;  // the mapped view, or memory_
    std::string failure_;
};
