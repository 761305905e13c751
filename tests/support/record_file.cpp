#include "tests/support/record_file.h"

#include <QString>
#include <QTest>

#include <array>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::array<std::int32_t, 5> Fields(const RecordCounters& c)
{
    return {c.runWins, c.runLosses, c.totalWins, c.totalLosses, c.winTrySum};
}

}  // namespace

char* toString(const RecordCounters& counters)
{
    const auto fields = Fields(counters);
    return QTest::toString(QString::asprintf("{%d, %d, %d, %d, %d}", fields[0], fields[1], fields[2],
                                             fields[3], fields[4]));
}

QByteArray EncodeRecord(const RecordCounters& counters)
{
    QByteArray bytes;
    for (const std::int32_t value : Fields(counters)) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(static_cast<char>((bits >> shift) & 0xFFu));
    }
    return bytes;
}

RecordCounters DecodeRecord(const QByteArray& bytes)
{
    std::array<std::int32_t, 5> fields{};
    for (int field = 0; field < 5; ++field) {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            const int at = 4 * field + i;
            const auto byte = at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : std::uint8_t{0};
            bits |= std::uint32_t{byte} << (8 * i);
        }
        fields[field] = static_cast<std::int32_t>(bits);
    }
    return {fields[0], fields[1], fields[2], fields[3], fields[4]};
}

QByteArray Describe(const RecordFailure& failure)
{
    return "kind " + QByteArray::number(static_cast<int>(failure.kind)) + ", errno " +
           QByteArray::number(failure.error);
}

RecordCounters CountersOf(RecordStore& store)
{
    const ScoreRecord record = store.Read();
    return {record.runWins, record.runLosses, record.totalWins, record.totalLosses, record.winTrySum};
}

QByteArray ReadFileBytes(const char* name)
{
    QByteArray bytes;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[64];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, count);
    ::close(fd);
    return bytes;
}

bool WriteFileBytes(const QByteArray& bytes, const char* name)
{
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(fd) == 0 && written;
}
