// The take's WAVE files as the recording device reads them: through the
// audio library's reader, so that every file the device accepts is one the
// compression road accepts too, and every file it refuses the road refuses.

#include "support/AudioTestSupport.h"

#include "audio/UDSObject.h"
#include "audio/UDSWaveFormat.h"
#include "audio/WaveFileConversion.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace audiotest;

namespace {

QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray bytes(id, 4);
    const quint32 size = quint32(body.size());
    bytes.append(char(size & 0xFF))
        .append(char((size >> 8) & 0xFF))
        .append(char((size >> 16) & 0xFF))
        .append(char(size >> 24));
    bytes.append(body);
    if (body.size() % 2)
        bytes.append('\0');
    return bytes;
}

QByteArray riff(const QByteArray& chunks) { return chunk("RIFF", "WAVE" + chunks); }

// The chunks of a file after "WAVE", by id.
struct Chunks {
    QByteArray fmt, data;
};
Chunks chunksOf(const QByteArray& file) {
    Chunks found;
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + at + 4);
        const QByteArray id = file.mid(at, 4);
        if (id == "fmt ")
            found.fmt = file.mid(at + 8, size);
        else if (id == "data")
            found.data = file.mid(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return found;
}

// Compresses a file the way the program does; false when the road refuses it.
bool compresses(const QString& input, const QString& output, uint16_t tag) {
    TDSWaveFormat target;
    target.SetFormatTag(tag);
    std::string error;
    try {
        return ConvertWaveFile(QFile::encodeName(input).toStdString(), QFile::encodeName(output).toStdString(), target,
                               error);
    } catch (const EDSError&) {
        return false;
    }
}

} // namespace

TEST(AudioWave, TheDeviceAcceptsExactlyTheFilesTheCompressionRoadAccepts) {
    TestFolder folder(false);
    const QByteArray samples = tone(1000);
    const QString take = folder.file("take.wav");
    ASSERT_TRUE(writePcmWave(take, recordingFormat(), samples)) << "the recorder writes its take";

    const QString soxFile = folder.file("sox.wav");
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"),
                                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                                 QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                 soxFile, QStringLiteral("synth"), QStringLiteral("0.5"), QStringLiteral("sine"),
                                 QStringLiteral("440")}),
              0);
    const Chunks sox = chunksOf(folder.read("sox.wav"));
    ASSERT_EQ(sox.fmt.size(), 16);
    const QByteArray list = chunk("LIST", "INFOISFT" + QByteArray("\x05\0\0\0sox\0\0", 9));

    const struct {
        const char* name;
        QByteArray file; // empty: the recorder's take as written
        bool accepted;
    } cases[] = {
        {"recorder_take", {}, true},
        {"sox_list_before_fmt", riff(list + chunk("fmt ", sox.fmt) + chunk("data", sox.data)), true},
        {"sox_fact_between",
         riff(chunk("fmt ", sox.fmt) + chunk("fact", QByteArray("\x10\0\0\0", 4)) + chunk("data", sox.data)), true},
        // Orders that the library's reader refuses: data before "fmt ", and
        // a "fact" behind "data" (the search for "data" starts after it).
        {"data_before_fmt", riff(chunk("data", sox.data) + chunk("fmt ", sox.fmt)), false},
        {"fact_after_data",
         riff(chunk("fmt ", sox.fmt) + chunk("data", sox.data) + chunk("fact", QByteArray("\x10\0\0\0", 4))), false},
        {"not_wave", "RIFF\x04\0\0\0AVI ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name) + ".wav";
        if (!c.file.isEmpty()) {
            ASSERT_TRUE(folder.write(name, c.file));
        } else {
            ASSERT_TRUE(QFile::copy(take, folder.file(name)));
        }
        QString error;
        const auto wave = readPcmWave(folder.file(name), &error);
        EXPECT_EQ(wave.has_value(), c.accepted) << error.toStdString();
        for (uint16_t tag : {uint16_t(34), uint16_t(49)})
            EXPECT_EQ(compresses(folder.file(name), folder.file("out.wav"), tag), c.accepted) << "tag " << tag;
        if (wave) {
            EXPECT_EQ(wave->samples, c.file.isEmpty() ? samples : sox.data);
        }
    }
}
