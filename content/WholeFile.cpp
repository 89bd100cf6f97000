#include "content/WholeFile.h"

#include <QFile>

#include <cstring>

namespace {

// The file's bytes, read-only.
class Bytes {
public:
    Bytes(const uchar* data, qint64 size) : data_(data), size_(size) {}

    qint64 Size() const { return size_; }
    uint At(qint64 i) const { return data_[i]; }
    bool Has(qint64 from, qint64 count) const { return from >= 0 && count >= 0 && from <= size_ - count; }
    bool Is(qint64 at, const char* text) const
    {
        const auto n = qint64(std::strlen(text));
        return Has(at, n) && std::memcmp(data_ + at, text, size_t(n)) == 0;
    }
    quint32 Big32(qint64 at) const { return At(at) << 24 | At(at + 1) << 16 | At(at + 2) << 8 | At(at + 3); }
    quint32 Little32(qint64 at) const { return At(at) | At(at + 1) << 8 | At(at + 2) << 16 | At(at + 3) << 24; }
    quint64 Big64(qint64 at) const { return quint64(Big32(at)) << 32 | Big32(at + 4); }
    // The first place of byte at or after from; -1 when there is none.
    qint64 Find(uchar byte, qint64 from) const
    {
        if (from >= size_)
            return -1;
        const void* found = std::memchr(data_ + from, byte, size_t(size_ - from));
        return found ? static_cast<const uchar*>(found) - data_ : -1;
    }

private:
    const uchar* data_;
    qint64 size_;
};

bool WholeJpeg(const Bytes& b)
{
    qint64 pos = 2; // after the start-of-image marker
    for (;;) {
        if (!b.Has(pos, 2) || b.At(pos) != 0xFF)
            return false;
        while (b.Has(pos, 1) && b.At(pos) == 0xFF)
            ++pos; // fill bytes before a marker
        if (!b.Has(pos, 1))
            return false;
        const uint marker = b.At(pos++);
        if (marker == 0xD9)
            return true; // end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // markers without a segment
        if (!b.Has(pos, 2))
            return false;
        const qint64 length = qint64(b.At(pos)) << 8 | b.At(pos + 1);
        if (length < 2 || !b.Has(pos, length))
            return false;
        pos += length;
        if (marker != 0xDA)
            continue;
        // A scan's compressed data: in it 0xFF is followed by 0x00 (a data
        // byte) or a restart marker; any other marker ends it.
        for (;;) {
            const qint64 ff = b.Find(0xFF, pos);
            if (ff < 0 || !b.Has(ff, 2))
                return false;
            const uint next = b.At(ff + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                pos = ff + 2;
                continue;
            }
            pos = ff;
            break;
        }
    }
}

bool WholePng(const Bytes& b)
{
    qint64 pos = 8; // after the signature
    while (b.Has(pos, 12)) {
        const qint64 length = b.Big32(pos);
        if (length > 0x7FFFFFFF || !b.Has(pos, 12 + length))
            return false;
        if (b.Is(pos + 4, "IEND"))
            return true;
        pos += 12 + length;
    }
    return false;
}

bool WholeWav(const Bytes& b)
{
    qint64 pos = 12; // after "RIFF", its size and "WAVE"
    while (b.Has(pos, 8)) {
        const qint64 length = b.Little32(pos + 4);
        if (b.Is(pos, "data"))
            return b.Has(pos + 8, length);
        pos += 8 + length + (length & 1);
    }
    return false;
}

// The length in bytes of the MPEG audio frame whose header is at pos; 0 when
// there is no frame header there, -1 for a frame of free bit rate (whose
// length its header does not tell).
qint64 MpegFrameLength(const Bytes& b, qint64 pos)
{
    if (!b.Has(pos, 4) || b.At(pos) != 0xFF || (b.At(pos + 1) & 0xE0) != 0xE0)
        return 0;
    const uint version = (b.At(pos + 1) >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const uint layer = (b.At(pos + 1) >> 1) & 3;   // 3 layer I, 2 layer II, 1 layer III
    const uint rateIndex = b.At(pos + 2) >> 4;
    const uint frequencyIndex = (b.At(pos + 2) >> 2) & 3;
    const uint padding = (b.At(pos + 2) >> 1) & 1;
    if (version == 1 || layer == 0 || rateIndex == 0xF || frequencyIndex == 3)
        return 0;
    if (rateIndex == 0)
        return -1;
    static const int kRates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2 and 2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2 and 2.5 layers II, III
    };
    static const int kFrequencies[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int row = mpeg1 ? 3 - int(layer) : (layer == 3 ? 3 : 4);
    const qint64 rate = kRates[row][rateIndex] * 1000;
    const qint64 frequency = kFrequencies[frequencyIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 3)
        return (12 * rate / frequency + padding) * 4;
    const qint64 perSecond = (layer == 1 && !mpeg1) ? 72 : 144;
    return perSecond * rate / frequency + padding;
}

// The number of bytes of frames that the Xing or Info header in the frame at
// pos announces (the encoder writes it in the first frame); -1 when it has
// none.
qint64 AnnouncedMpegBytes(const Bytes& b, qint64 pos)
{
    const bool mpeg1 = ((b.At(pos + 1) >> 3) & 3) == 3;
    const bool mono = (b.At(pos + 3) >> 6) == 3;
    const qint64 tag = pos + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (!b.Is(tag, "Xing") && !b.Is(tag, "Info"))
        return -1;
    if (!b.Has(tag + 8, 4))
        return -1;
    const quint32 flags = b.Big32(tag + 4);
    if (!(flags & 2))
        return -1;
    const qint64 bytesAt = tag + 8 + ((flags & 1) ? 4 : 0);
    return b.Has(bytesAt, 4) ? qint64(b.Big32(bytesAt)) : -1;
}

bool WholeMpegAudio(const Bytes& b)
{
    qint64 start = 0;
    if (b.Is(0, "ID3")) {
        if (!b.Has(0, 10))
            return false;
        const auto byte = [&b](int i) { return qint64(b.At(i) & 0x7F); };
        start = 10 + (byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9));
        if (b.At(5) & 0x10)
            start += 10;
    }
    qint64 pos = start;
    while (b.Has(pos, 1)) {
        const qint64 length = MpegFrameLength(b, pos);
        if (length < 0)
            return true; // free bit rate: the frames cannot be walked
        if (length == 0) {
            // Whatever follows the frames (a tag at the end) is not sound;
            // before the first frame, there is no sound at all.
            if (pos == start)
                return false;
            break;
        }
        if (!b.Has(pos, length))
            return false; // the last frame is cut
        pos += length;
    }
    if (pos == start)
        return false;
    const qint64 announced = AnnouncedMpegBytes(b, start);
    return announced < 0 || pos - start >= announced;
}

bool WholeIsoMedia(const Bytes& b)
{
    qint64 pos = 0;
    bool movie = false; // the box that describes the tracks, without which nothing plays
    while (b.Has(pos, 1)) {
        if (!b.Has(pos, 8))
            return false;
        qint64 length = b.Big32(pos);
        if (length == 1) {
            if (!b.Has(pos, 16))
                return false;
            const quint64 large = b.Big64(pos + 8);
            if (large > quint64(b.Size()))
                return false;
            length = qint64(large);
        } else if (length == 0) {
            length = b.Size() - pos; // the last box, up to the end of the file
        }
        if (length < 8 || !b.Has(pos, length))
            return false;
        movie = movie || b.Is(pos + 4, "moov");
        pos += length;
    }
    return movie;
}

} // namespace

bool LooksWhole(const QString& path)
{
    // Far larger than any file of the game: not read whole into memory.
    constexpr qint64 kLargestJudged = 64 * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return false;
    if (file.size() > kLargestJudged)
        return true;
    // Read, not mapped: a mapping is cheaper to make than to undo in a
    // process with many threads (the mixer's, GStreamer's, Qt's).
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return false;
    const Bytes b(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    if (b.Is(0, "\xFF\xD8\xFF"))
        return WholeJpeg(b);
    if (b.Is(0, "\x89PNG\r\n\x1A\n"))
        return WholePng(b);
    if (b.Is(0, "RIFF") && b.Is(8, "WAVE"))
        return WholeWav(b);
    if (b.Is(4, "ftyp"))
        return WholeIsoMedia(b);
    if (b.Is(0, "ID3") || MpegFrameLength(b, 0) != 0)
        return WholeMpegAudio(b);
    return true;
}
