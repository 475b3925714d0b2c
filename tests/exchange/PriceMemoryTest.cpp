// The price update's memory, measured as the peak resident size of a fresh process that runs one step of it:
// a decompression bomb is refused as it inflates, and a large list loads without memory growing with it.
#include "app/exchange/PriceList.h"
#include "app/exchange/PriceText.h"

#include "app/shell/Schema.h"
#include "platform/core/Database.h"
#include "support/ChildTest.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>
#include <zlib.h>

namespace
{

const char* const kChildVariable = "ZELVANO_PRICE_MEMORY_STEP";

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 statusKib(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The peak resident size from here on. getrusage's ru_maxrss would carry the parent's peak over fork and exec;
// the high-water mark of the process's own memory map starts with it and is reset here to its current size.
qint64 startPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusKib("VmRSS");
}

struct StepResult {
    QString outcome;
    qint64 growthKib = -1;
};

// Runs one step ("unpack" or "load" on the files in `dir`) in a fresh copy of this test program.
StepResult runStep(const QString& step, const QString& dir)
{
    QProcess child;
    QProcessEnvironment environment = childTestEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), step + QLatin1Char(':') + dir);
    // The address sanitizer's quarantine would count freed memory as held.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PriceMemoryStep.Run")});
    EXPECT_TRUE(child.waitForFinished(240000));
    EXPECT_EQ(child.exitCode(), 0);
    StepResult result;
    const QByteArray output = child.readAllStandardOutput();
    std::printf("%s", output.constData());
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("outcome "))
            result.outcome = QString::fromUtf8(line.mid(8)).trimmed();
        if (line.startsWith("growth_kib "))
            result.growthKib = line.mid(11).trimmed().toLongLong();
    }
    return result;
}

// A zlib stream of `size` zero bytes: some hundred KiB that inflate to `size`.
QByteArray bomb(qint64 size)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, 9), Z_OK);
    std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> out(1 << 16);
    QByteArray stream;
    qint64 left = size;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        const uInt chunk = uInt(std::min<qint64>(left, qint64(zeros.size())));
        zs.next_in = zeros.data();
        zs.avail_in = chunk;
        left -= chunk;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = out.data();
            zs.avail_out = uInt(out.size());
            ret = deflate(&zs, flush);
            stream.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return stream;
}

// The child's side: does nothing unless started by runStep.
TEST(PriceMemoryStep, Run)
{
    const QString request = qEnvironmentVariable(kChildVariable);
    if (request.isEmpty())
        GTEST_SKIP() << "run by the price memory tests in a process of its own";
    const QString step = request.section(u':', 0, 0);
    const QString dir = request.section(u':', 1);
    const auto database = db::open(dir + QStringLiteral("/base.abs"));
    schema::createStartupTables(*database);
    const qint64 before = startPeak();
    QString outcome;
    try {
        if (step == u"unpack") {
            pricelist::UnpackStream(dir + QStringLiteral("/Price.abs"), dir + QStringLiteral("/Price.txt"));
            outcome = QStringLiteral("inflated");
        } else {
            const auto result = pricelist::LoadPrice(*database, dir + QStringLiteral("/Price.txt"), -5, 25);
            outcome = QStringLiteral("loaded %1").arg(result.lines);
        }
    } catch (const pricelist::PriceError& e) {
        outcome = QStringLiteral("refused ") + QString::fromUtf8(e.what());
    }
    std::printf("outcome %s\ngrowth_kib %lld\nsqlite_kib %lld\n", outcome.toUtf8().constData(),
                statusKib("VmHWM") - before, (long long)(sqlite3_memory_highwater(0) / 1024));
    std::fflush(stdout);
}

TEST(PriceMemory, ADecompressionBombIsRefusedAsItInflates)
{
    TempDir dir;
    const QByteArray stream = bomb(600LL * 1024 * 1024);
    ASSERT_LT(stream.size(), 1024 * 1024);
    dir.write(QStringLiteral("Price.abs"), stream);
    dir.write(QStringLiteral("Price.txt"), "the text of an earlier attempt");

    const StepResult result = runStep(QStringLiteral("unpack"), dir.path());
    EXPECT_TRUE(result.outcome.startsWith(QStringLiteral("refused Распакованный прайс-лист больше 512 МБ")))
        << result.outcome.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Price.txt"))));
    ASSERT_GE(result.growthKib, 0);
    EXPECT_LT(result.growthKib, 16 * 1024);
}

TEST(PriceMemory, ALargeListLoadsWithoutMemoryGrowingWithIt)
{
    // 48 MiB of text in lines of 2 KiB; a load that held the text, decoded or split, would grow by more.
    TempDir dir;
    const QByteArray note(2000, 'n');
    QByteArray text;
    const int lines = 24 * 1024;
    text.reserve(qsizetype(lines) * 2100);
    for (int i = 0; i < lines; ++i)
        text += "\xD2\xEE\xE2\xE0\xF0 " + QByteArray::number(i) + ";" + QByteArray::number(100000 + i) +
                ";1;01.01.2026;Maker;10;12.50;10;;0;1;2;;" + note + ";;4600000000001;;;0;0\r\n";
    ASSERT_GT(text.size(), 48 * 1024 * 1024);
    dir.write(QStringLiteral("Price.txt"), text);
    text.clear();

    const StepResult result = runStep(QStringLiteral("load"), dir.path());
    EXPECT_EQ(result.outcome, QStringLiteral("loaded %1").arg(lines));
    ASSERT_GE(result.growthKib, 0);
    EXPECT_LT(result.growthKib, 24 * 1024);
    std::printf("peak growth of the load: %lld KiB\n", result.growthKib);
}

} // namespace
