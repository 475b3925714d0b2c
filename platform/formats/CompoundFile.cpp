/*
 * Reads and writes the compound file container: a header sector, then fixed-size sectors linked
 * into chains by the FAT, with a directory of 128-byte entries naming the streams. Reader parses
 * the header and FAT in its constructor and reads the directory chain. It loads the mini FAT and
 * mini stream only when a stream below the cutoff is asked for. Every sector number is
 * bounds-checked and every chain checked for loops, and damage raises FormatError. write() builds
 * a version 3 file with 512-byte sectors holding one stream, laid out as stream sectors, one
 * directory sector, FAT sectors, then any DIFAT sectors.
 */
#include "platform/formats/CompoundFile.h"

#include <QtEndian>
#include <algorithm>
#include <vector>

namespace ole2
{

namespace
{

constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kMaxRegularSector = 0xFFFFFFFA;
constexpr int kSector = 512;
constexpr int kIdsPerSector = kSector / 4;
// Number of FAT sector numbers the header itself holds, from offset 76 to its end: 76 + 109 * 4 =
// 512.
constexpr int kHeaderDifat = 109;
constexpr int kHeaderSize = 512;
constexpr int kDirectoryEntry = 128;
constexpr quint32 kMiniStreamCutoff = 4096;
constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Builds one 128-byte entry: 64 bytes of UTF-16 name with terminator, name byte length at 64, type
// at 66, colour, sibling and child links, 36 zero bytes, then start at 116 and size at 120, the
// offsets that find() and stream() read.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray d;
    if (!name.isEmpty()) {
        // At most 31 characters fit, because the terminator takes the 32nd two-byte slot; "Root
        // Entry" gives a length of (10 + 1) * 2 = 22.
        for (QChar c : name.left(31))
            put16(d, c.unicode());
        put16(d, 0);
    }
    d.append(QByteArray(64 - d.size(), '\0'));
    put16(d, name.isEmpty() ? 0 : quint16((std::min<qsizetype>(name.size(), 31) + 1) * 2));
    d.append(char(type));
    d.append(char(type == 0 ? 0 : 1)); // black
    put32(d, kFree);                   // left sibling
    put32(d, kFree);                   // right sibling
    put32(d, child);
    d.append(QByteArray(16 + 4 + 8 + 8, '\0')); // class, state, times
    put32(d, start);
    put32(d, size);
    put32(d, 0);
    return d;
}

[[noreturn]] void damaged(const char* what)
{
    throw FormatError(std::string("damaged compound file: ") + what);
}

quint16 get16(QByteArrayView data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.data() + at);
}

quint32 get32(QByteArrayView data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.data() + at);
}

// The container's tables, every sector number in them checked against the file before it is followed.
class Reader
{
  public:
    explicit Reader(QByteArrayView file) : file_(file)
    {
        // The size check keeps every fixed header offset read below, up to the header's DIFAT
        // slots that end at 512, inside the data.
        if (!isCompoundFile(file) || file.size() < kHeaderSize)
            throw FormatError("not a compound file");
        const quint16 major = get16(file, 26);
        const quint16 shift = get16(file, 30);
        const quint16 miniShift = get16(file, 32);
        // Only version 3 with 512-byte sectors (shift 9) or version 4 with 4096-byte sectors
        // (shift 12) pass, each with 64-byte mini sectors.
        if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || miniShift != 6)
            damaged("unsupported sector size");
        sector_ = qsizetype(1) << shift;
        miniSector_ = qsizetype(1) << miniShift;
        // Sectors are counted after the header and rounded up, so a partial last sector counts: a
        // 4700-byte file with 512-byte sectors has 4188 bytes after the header and 9 sectors.
        const quint64 available = quint64(file.size()) > quint64(sector_) ? quint64(file.size()) - sector_ : 0;
        sectorCount_ = quint32(std::min<quint64>((available + sector_ - 1) / sector_, kMaxRegularSector));
        readFat();
        const quint32 firstDirectory = get32(file, 48);
        miniCutoff_ = get32(file, 56);
        directory_ = chain(
            fat_, firstDirectory, [this](quint32 s, QByteArray& out) { appendSector(s, out); }, sectorCount_);
        if (directory_.size() < kDirectoryEntry)
            damaged("no directory");
        firstMiniFat_ = get32(file, 60);
    }

    // The index of the directory entry of stream `name`, or -1.
    qsizetype find(const QString& name) const
    {
        // Only stream entries (type 2) whose name length is even and between 2 and 64 are
        // compared, so the root, storages and empty entries never match.
        for (qsizetype at = 0; at + kDirectoryEntry <= directory_.size(); at += kDirectoryEntry) {
            const quint8 type = quint8(directory_[at + 66]);
            const quint16 nameBytes = get16(directory_, at + 64);
            if (type != 2 || nameBytes < 2 || nameBytes > 64 || nameBytes % 2)
                continue;
            QString entry;
            for (int i = 0; i + 2 < nameBytes; i += 2)
                entry.append(QChar(get16(directory_, at + i)));
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return at;
        }
        return -1;
    }

    QByteArray stream(qsizetype entry)
    {
        const quint32 start = get32(directory_, entry + 116);
        const quint32 size = get32(directory_, entry + 120); // the high half is not used by version 3 files
        QByteArray data;
        // Streams below the header's cutoff live in the mini stream and are chained through the
        // mini FAT in 64-byte units; larger ones use the FAT and whole sectors.
        if (size < miniCutoff_) {
            loadMiniStream();
            const quint32 miniSectors = quint32(miniStream_.size() / miniSector_);
            data = chain(
                miniFat_, start,
                [this](quint32 s, QByteArray& out) {
                    // s is below miniSectors here because chain() rejects numbers beyond its
                    // count, and the mini stream was cut to whole mini sectors, so this read stays
                    // in bounds.
                    out.append(miniStream_.constData() + s * miniSector_, miniSector_);
                },
                miniSectors, size);
        } else {
            data = chain(
                fat_, start, [this](quint32 s, QByteArray& out) { appendSector(s, out); }, sectorCount_, size);
        }
        if (quint32(data.size()) < size)
            damaged("stream shorter than its size");
        data.truncate(size);
        return data;
    }

  private:
    void appendSector(quint32 s, QByteArray& out) const
    {
        // Sector s begins after the header sector; with s below sectorCount_, `at` always lies
        // inside the file, and only the last sector can be short.
        const qsizetype at = (qsizetype(s) + 1) * sector_;
        const qsizetype length = std::min<qsizetype>(sector_, file_.size() - at);
        out.append(file_.data() + at, length);
        if (length < sector_)
            out.append(QByteArray(sector_ - length, '\0')); // a last sector cut short reads as zeros
    }

    void readFat()
    {
        const quint32 fatSectors = get32(file_, 44);
        quint32 difat = get32(file_, 68);
        const quint32 difatSectors = get32(file_, 72);
        // Both counts are bounded by the file's sector count before anything is sized from them.
        if (fatSectors > sectorCount_ || difatSectors > sectorCount_)
            damaged("too many table sectors");
        std::vector<quint32> fatIds;
        for (int i = 0; i < kHeaderDifat && fatIds.size() < fatSectors; ++i)
            fatIds.push_back(get32(file_, 76 + 4 * i));
        const int perSector = int(sector_ / 4);
        for (quint32 n = 0; n < difatSectors && fatIds.size() < fatSectors; ++n) {
            if (difat >= sectorCount_)
                damaged("DIFAT sector outside the file");
            QByteArray sector;
            appendSector(difat, sector);
            // Each DIFAT sector holds perSector - 1 FAT sector numbers; its last slot names the
            // next DIFAT sector.
            for (int i = 0; i + 1 < perSector && fatIds.size() < fatSectors; ++i)
                fatIds.push_back(get32(sector, 4 * i));
            difat = get32(sector, 4 * (perSector - 1));
        }
        if (fatIds.size() < fatSectors)
            damaged("FAT sectors missing");
        fat_.reserve(fatIds.size() * perSector);
        for (quint32 id : fatIds) {
            if (id >= sectorCount_)
                damaged("FAT sector outside the file");
            QByteArray sector;
            appendSector(id, sector);
            for (int i = 0; i < perSector; ++i)
                fat_.push_back(get32(sector, 4 * i));
        }
    }

    void loadMiniStream()
    {
        if (miniLoaded_)
            return;
        // Marked before loading, so loading runs at most once per Reader, even when it throws.
        miniLoaded_ = true;
        const quint32 miniFatSectors = get32(file_, 64);
        if (miniFatSectors > sectorCount_)
            damaged("too many mini FAT sectors");
        const QByteArray table = chain(
            fat_, firstMiniFat_, [this](quint32 s, QByteArray& out) { appendSector(s, out); }, sectorCount_,
            quint64(miniFatSectors) * sector_);
        for (qsizetype at = 0; at + 4 <= table.size(); at += 4)
            miniFat_.push_back(get32(table, at));
        // The root entry's stream is the mini stream's container.
        const quint32 rootStart = get32(directory_, 116);
        const quint32 rootSize = get32(directory_, 120);
        miniStream_ = chain(
            fat_, rootStart, [this](quint32 s, QByteArray& out) { appendSector(s, out); }, sectorCount_, rootSize);
        miniStream_.truncate(miniStream_.size() - miniStream_.size() % miniSector_);
    }

    // The sectors of a chain from `start` until at least `limit` bytes are read or the chain ends; among the
    // first `count` sectors, each at most once.
    template <typename Append>
    QByteArray chain(const std::vector<quint32>& table, quint32 start, Append append, quint32 count,
                     quint64 limit = ~quint64(0)) const
    {
        QByteArray out;
        // Reserved up to what the chain can hold at most, never to a size that the file merely claims.
        if (limit != ~quint64(0))
            out.reserve(qsizetype(std::min<quint64>(limit + quint64(sector_), quint64(count) * quint64(sector_))));
        // seen covers only sectors that both exist in the file and have a table entry, so the
        // bounds check on s also guards table[s].
        std::vector<bool> seen(std::min<std::size_t>(count, table.size()), false);
        // Following stops at kEndOfChain or once limit bytes are gathered; kFree or any other
        // special value exceeds seen's size and is reported as outside the file.
        for (quint32 s = start; s != kEndOfChain && quint64(out.size()) < limit; s = table[s]) {
            if (s >= seen.size())
                damaged("sector chain outside the file");
            if (seen[s])
                damaged("sector chain that loops");
            seen[s] = true;
            append(s, out);
        }
        return out;
    }

    QByteArrayView file_;
    qsizetype sector_ = kSector;
    qsizetype miniSector_ = 64;
    quint32 sectorCount_ = 0;
    quint32 miniCutoff_ = kMiniStreamCutoff;
    quint32 firstMiniFat_ = kEndOfChain;
    std::vector<quint32> fat_;
    std::vector<quint32> miniFat_;
    QByteArray directory_;
    QByteArray miniStream_;
    bool miniLoaded_ = false;
};

} // namespace

bool isCompoundFile(QByteArrayView file)
{
    return file.size() >= 8 && std::equal(file.begin(), file.begin() + 8, kSignature);
}

bool hasStream(QByteArrayView file, const QString& name)
{
    // Building the Reader parses the header, FAT and directory, so a damaged file raises
    // FormatError here rather than reading as having no such stream.
    return Reader(file).find(name) >= 0;
}

QByteArray readStream(QByteArrayView file, const QString& name)
{
    Reader reader(file);
    const qsizetype entry = reader.find(name);
    if (entry < 0)
        throw FormatError("no stream " + name.toStdString());
    return reader.stream(entry);
}

QByteArray write(const QString& name, const QByteArray& content)
{
    // A stream below the cutoff would belong in the mini stream; padding it keeps one kind of sector.
    QByteArray stream = content;
    if (stream.size() < qsizetype(kMiniStreamCutoff))
        stream.append(QByteArray(kMiniStreamCutoff - stream.size(), '\0'));
    // The size is taken after padding to the cutoff, so the entry records at least 4096 bytes and
    // readers follow the FAT rather than the absent mini stream; 10 bytes of content read back as
    // 4096, with zeros after it.
    const quint32 streamSize = quint32(stream.size());
    if (stream.size() % kSector)
        stream.append(QByteArray(kSector - stream.size() % kSector, '\0'));
    const quint32 streamSectors = quint32(stream.size() / kSector);

    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    // The FAT must also describe the FAT and DIFAT sectors, so their counts only grow until they
    // cover every sector, themselves included. 8 stream sectors give a total of 8 + 1 + 1 = 10,
    // one FAT sector, and the loop stops at once; 200 give 202, two FAT sectors, then 203, still
    // two.
    for (;;) {
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 needFat = (total + kIdsPerSector - 1) / kIdsPerSector;
        const quint32 needDifat =
            needFat > kHeaderDifat ? (needFat - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = std::max(fatSectors, needFat);
        difatSectors = std::max(difatSectors, needDifat);
    }
    const quint32 directorySector = streamSectors;
    const quint32 firstFat = directorySector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    std::vector<quint32> fat(std::size_t(fatSectors) * kIdsPerSector, kFree);
    // The stream is one straight chain from sector 0, which its directory entry names as start, to
    // kEndOfChain.
    for (quint32 i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
    fat[directorySector] = kEndOfChain;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = kFatSector;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = kDifatSector;

    QByteArray out;
    out.reserve(kSector * (1 + streamSectors + 1 + fatSectors + difatSectors));
    // The header fields below fill exactly 512 bytes, ending with the 109 DIFAT slots from offset
    // 76, at the offsets Reader reads.
    out.append(kSignature, 8);
    out.append(QByteArray(16, '\0'));
    put16(out, 0x003E);
    put16(out, 0x0003);
    put16(out, 0xFFFE);
    put16(out, 9); // 512-byte sectors
    put16(out, 6); // 64-byte mini sectors
    out.append(QByteArray(6, '\0'));
    put32(out, 0); // directory sectors (not counted in version 3)
    put32(out, fatSectors);
    put32(out, directorySector);
    put32(out, 0);
    put32(out, kMiniStreamCutoff);
    put32(out, kEndOfChain); // no mini FAT
    put32(out, 0);
    put32(out, difatSectors ? firstDifat : kEndOfChain);
    put32(out, difatSectors);
    for (quint32 i = 0; i < kHeaderDifat; ++i)
        put32(out, i < fatSectors ? firstFat + i : kFree);

    out.append(stream);

    QByteArray directory;
    // The root's child 1 is the stream's entry, and the root has no start or size because there is
    // no mini stream; two empty entries pad the directory to 4 * 128 = 512 bytes, one sector.
    directory.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0));
    directory.append(directoryEntry(name, 2, kFree, 0, streamSize));
    directory.append(directoryEntry(QString(), 0, kFree, 0, 0));
    directory.append(directoryEntry(QString(), 0, kFree, 0, 0));
    out.append(directory);

    // fatSectors * 128 entries fill exactly fatSectors sectors; entries past the used sectors stay
    // kFree.
    for (quint32 id : fat)
        put32(out, id);

    for (quint32 s = 0; s < difatSectors; ++s) {
        // DIFAT sector s carries FAT sector numbers from index 109 + s * 127 on, and its last slot
        // holds the next DIFAT sector or kEndOfChain.
        for (quint32 i = 0; i < kIdsPerSector - 1; ++i) {
            const quint32 index = kHeaderDifat + s * (kIdsPerSector - 1) + i;
            put32(out, index < fatSectors ? firstFat + index : kFree);
        }
        put32(out, s + 1 < difatSectors ? firstDifat + s + 1 : kEndOfChain);
    }
    return out;
}

} // namespace ole2
