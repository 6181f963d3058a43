/*
 * Reads dictzip files. The constructor checks the gzip header, takes the chunk length and the
 * compressed chunk sizes from the "RA" extra subfield, and turns the sizes into file offsets.
 * read() finds the chunks a stretch of text spans by dividing by the chunk length and copies from
 * each in turn. chunk() inflates one chunk on its own and keeps it as a one-chunk cache. Every
 * kind of damage ends in an Exception thrown through damaged().
 */
#include "DictzipFile.h"

#include "Exception.h"

#include <zlib.h>

namespace {

constexpr unsigned char kGzipMagic0 = 0x1f;
constexpr unsigned char kGzipMagic1 = 0x8b;
constexpr unsigned char kDeflate = 8;
constexpr unsigned char kHeaderCrc = 0x02;
constexpr unsigned char kExtraField = 0x04;
constexpr unsigned char kFileName = 0x08;
constexpr unsigned char kComment = 0x10;
constexpr unsigned char kReservedFlags = 0xe0;

const QString kCutHeader = QStringLiteral("la cabecera está cortada");

quint16 littleEndian16(const QByteArray& bytes, qsizetype at)
{
    return quint16(quint8(bytes.at(at)) | (quint8(bytes.at(at + 1)) << 8));
}

} // namespace

DictzipFile::DictzipFile(const QString& path)
    : m_path(path)
    , m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw Exception(vexa::unreadableFileMessage(path));
    const QString notDictzip = QStringLiteral("%1 no es un archivo dictzip").arg(path);
    // The fixed gzip header is ten bytes; with an extra field, its two-byte little-endian length
    // follows at offset 10, so twelve bytes are read at once.
    const QByteArray head = m_file.read(12);
    if (head.size() < 12 || quint8(head.at(0)) != kGzipMagic0 || quint8(head.at(1)) != kGzipMagic1
        || quint8(head.at(2)) != kDeflate)
        throw Exception(notDictzip);
    const quint8 flags = quint8(head.at(3));
    if (!(flags & kExtraField) || (flags & kReservedFlags))
        throw Exception(notDictzip);
    const quint16 extraLength = littleEndian16(head, 10);
    const QByteArray extra = m_file.read(extraLength);
    if (extra.size() < extraLength)
        damaged(kCutHeader);

    // Subfields: two identifying letters, a length, the data.
    QList<quint16> sizes;
    // Each subfield has a four-byte head. Fewer than four bytes left at the end are ignored, and
    // subfields other than RA are skipped.
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const quint16 length = littleEndian16(extra, at + 2);
        if (at + 4 + length > extra.size())
            damaged(kCutHeader);
        if (extra.at(at) == 'R' && extra.at(at + 1) == 'A') {
            const QByteArray ra = extra.mid(at + 4, length);
            // RA data is a version, a chunk length and a chunk count of two bytes each, then one
            // size per chunk; a count of 3 needs exactly 6 + 2·3 = 12 bytes.
            if (ra.size() < 6 || littleEndian16(ra, 0) != 1)
                damaged(QStringLiteral("la tabla de bloques no es de la versión 1"));
            m_chunkLength = littleEndian16(ra, 2);
            const quint16 count = littleEndian16(ra, 4);
            if (ra.size() != 6 + 2 * qsizetype(count) || m_chunkLength == 0)
                damaged(QStringLiteral("la tabla de bloques está cortada"));
            for (int i = 0; i < count; ++i)
                sizes << littleEndian16(ra, 6 + 2 * i);
        }
        at += 4 + length;
    }
    // Without an RA subfield the length stays zero: this is plain gzip.
    if (m_chunkLength == 0)
        throw Exception(notDictzip);

    auto skipZeroTerminated = [&] {
        char c = 1;
        while (c != 0) {
            if (!m_file.getChar(&c))
                damaged(kCutHeader);
        }
    };
    // The name and the comment come after the extra field, in this order, and then the header CRC;
    // all must be passed to reach the first chunk.
    if (flags & kFileName)
        skipZeroTerminated();
    if (flags & kComment)
        skipZeroTerminated();
    if ((flags & kHeaderCrc) && m_file.read(2).size() != 2)
        damaged(kCutHeader);

    // The offsets are running sums: data at 100 with sizes 10 and 20 gives 100, 110 and 130, one
    // more offset than chunks.
    qint64 start = m_file.pos();
    m_chunkStarts.reserve(sizes.size() + 1);
    m_chunkStarts << start;
    for (const quint16 size : std::as_const(sizes))
        m_chunkStarts << (start += size);
    if (m_file.size() < start)
        damaged(QStringLiteral("el archivo está cortado"));
}

QString DictzipFile::pastTheEnd() { return QStringLiteral("una entrada pasa del final del texto"); }

void DictzipFile::damaged(const QString& why) const { throw Exception(vexa::damagedFileMessage(m_path, why)); }

const QByteArray& DictzipFile::chunk(int index)
{
    if (index == m_cachedIndex)
        return m_cached;
    // Forgotten first, so that a throw below, after m_cached is partly overwritten, leaves nothing
    // served as cached.
    m_cachedIndex = -1;
    const qint64 start = m_chunkStarts.at(index);
    const qint64 size = m_chunkStarts.at(index + 1) - start;
    QByteArray compressed;
    if (!m_file.seek(start) || (compressed = m_file.read(size)).size() != size)
        damaged(QStringLiteral("no se puede leer el bloque %1").arg(index));

    m_cached.resize(m_chunkLength);
    z_stream stream {};
    // Negative window bits mean raw deflate, since a chunk has no zlib or gzip header of its own.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw Exception(QStringLiteral("zlib no se pudo iniciar"));
    stream.next_in = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(m_cached.data());
    // The room is exactly one chunk's length, so a chunk that would inflate to more leaves input
    // unread and fails the leftIn test.
    stream.avail_out = uInt(m_cached.size());
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    const uInt leftIn = stream.avail_in;
    const qsizetype produced = m_cached.size() - qsizetype(stream.avail_out);
    inflateEnd(&stream);
    // Every chunk but the last holds exactly a chunk's length of text.
    const bool last = index == chunkCount() - 1;
    if ((result != Z_OK && result != Z_STREAM_END) || leftIn != 0 || (last ? produced == 0 : produced != m_chunkLength))
        damaged(QStringLiteral("el bloque %1 no se puede descomprimir").arg(index));
    m_cached.resize(produced);
    m_cachedIndex = index;
    return m_cached;
}

QByteArray DictzipFile::read(qint64 offset, qint64 length)
{
    if (offset < 0 || length < 0)
        damaged(QStringLiteral("una entrada está fuera del texto"));
    if (length == 0)
        return {};
    // With 1000-byte chunks, offset 1990 and length 20 give chunks 1 and 2: 10 bytes from position
    // 990 of chunk 1, then 10 bytes from chunk 2.
    const qint64 first = offset / m_chunkLength;
    const qint64 last = (offset + length - 1) / m_chunkLength;
    if (last >= chunkCount())
        damaged(pastTheEnd());
    QByteArray text;
    text.reserve(length);
    for (qint64 i = first; i <= last; ++i) {
        // This is a reference to the cache, so it is copied into text before the next chunk() call
        // overwrites it.
        const QByteArray& c = chunk(int(i));
        const qint64 from = i == first ? offset - first * m_chunkLength : 0;
        const qint64 wanted = qMin<qint64>(c.size() - from, length - text.size());
        if (from >= c.size())
            damaged(pastTheEnd());
        text.append(c.constData() + from, wanted);
    }
    // This catches text wanted past the end of the shorter last chunk.
    if (text.size() != length)
        damaged(pastTheEnd());
    return text;
}
