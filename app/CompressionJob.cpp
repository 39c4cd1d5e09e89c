#include "app/CompressionJob.h"

#include "app/Config.h"
#include "audio/Mp3InfoTag.h"
#include "i18n/IniLang.h"
#include "platform/ProcessRunner.h"
#include "platform/ProgramFolder.h"
#include "platform/QtSafeFile.h"
#include "platform/widgets/UserDialogs.h"
#include "sound/RecordingDevice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

QString CompressedFileName(CompressedFile kind) { return QStringLiteral("Temp2.") + CompressedExtension(kind); }

QString CompressedExtension(CompressedFile kind) {
    switch (kind) {
    case CompressedFile::Mp3: return QStringLiteral("mp3");
    case CompressedFile::Opus: return QStringLiteral("opus");
    case CompressedFile::Wave: break;
    }
    return QStringLiteral("wav");
}

std::optional<CodecChoice> ChooseCodec(const QString& storedCodec) {
    auto mp3 = [](const char* arguments) {
        CodecChoice choice;
        choice.mp3Arguments = QString::fromUtf8(arguments).split(u' ');
        return choice;
    };
    if (storedCodec == u"DSP TrueSpeech")
        return CodecChoice{34, {}};
    if (storedCodec == u"GSM 6.10")
        return CodecChoice{49, {}};
    if (storedCodec == u"MP3 LQ")
        return mp3("-b 8 -m m --resample 11.025 temp1.wav temp2.mp3");
    if (storedCodec == u"MP3 MQ")
        return mp3("-b 16 -m m --resample 11.025 temp1.wav temp2.mp3");
    if (storedCodec == u"MP3 HQ")
        return mp3("-b 24 -m m --resample 22.050 temp1.wav temp2.mp3");
    if (storedCodec == u"Opus (voice)")
        return CodecChoice{0, {}, true};
    return std::nullopt;
}

QString Mp3EncoderProgram() {
    const QString bundled = ProgramFolder::resolve(QStringLiteral("Lame.exe"));
    if (QFileInfo(bundled).isFile())
        return bundled;
    return QStandardPaths::findExecutable(QStringLiteral("lame"));
}

namespace {

// The encoder is given the names "temp1.wav" and "temp2.mp3" as they stand,
// and file names on this system have a letter case: the input must carry
// exactly that name, and no older output in another case may stay beside
// the new one (the save and send commands would find the old one first).
bool prepareEncoderFiles() {
    const QString folder = ProgramFolder::path();
    const QString input = ProgramFolder::resolve(QStringLiteral("temp1.wav"));
    if (input != folder + QStringLiteral("temp1.wav") && !QFile::rename(input, folder + QStringLiteral("temp1.wav")))
        return false;
    for (const QString& old : ProgramFolder::matching(QStringLiteral("temp2.mp3")))
        QFile::remove(old);
    ProgramFolder::noteOwnFile(folder + QStringLiteral("temp2.mp3"));
    return true;
}

// The encoder leaves out the record of its delay and padding at the bit
// rates of voice messages (see Mp3InfoTag); without it players start the
// message late and end it long. The take's samples are counted at the
// stream's rate, to which the encoder resampled them. A file that cannot be
// given the record stays as the encoder wrote it: it plays all the same.
void addGaplessInfo(const QString& mp3File, const PcmFormat& take, qint64 takeFrames) {
    QFile file(mp3File);
    if (!take.isValid() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    const std::vector<uint8_t> stream(bytes.cbegin(), bytes.cend());
    const uint32_t rate = Mp3InfoTag::SampleRate(stream);
    if (rate == 0)
        return;
    const auto samples = static_cast<uint64_t>(std::llround(static_cast<double>(takeFrames) * rate / take.sampleRate));
    if (const std::optional<std::vector<uint8_t>> tagged = Mp3InfoTag::WithGaplessInfo(stream, samples))
        files::ReplaceFile(mp3File,
                           QByteArray(reinterpret_cast<const char*>(tagged->data()), qsizetype(tagged->size())));
}

} // namespace

CompressionJob::CompressionJob(RecordingDevice& device, QWidget* parent, Hooks hooks)
    : device_(device), parent_(parent), hooks_(std::move(hooks)) {}

namespace {

// A busy cursor while the job works; gone before any dialog shows.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { release(); }
    void release() {
        if (active_)
            QApplication::restoreOverrideCursor();
        active_ = false;
    }

private:
    bool active_ = true;
};

} // namespace

std::optional<CompressedFile> CompressionJob::CompressTake(const QString& defaultCodec) {
    BusyCursor busy;
    failureText_ = LookupMessage(QStringLiteral("Error, Incompatible Format. Please, Select Other Codec"),
                                 QStringLiteral("ErCodFormat"));
    const std::optional<CompressedFile> output = work(defaultCodec);
    busy.release();
    if (!output)
        errorPath();
    return output;
}

std::optional<CompressedFile> CompressionJob::work(const QString& defaultCodec) {
    ProgramFolder::makeCurrent();
    if (!device_.save(ProgramFolder::resolve(QStringLiteral("temp1.wav"))))
        return std::nullopt;
    const std::optional<CodecChoice> choice =
        ChooseCodec(Config::read(QStringLiteral("Compressor"), QStringLiteral("Codec"), defaultCodec));
    if (hooks_.codecDecided)
        hooks_.codecDecided(choice ? choice->output() : CompressedFile::Wave);
    if (!choice)
        return std::nullopt;
    const QString input = ProgramFolder::resolve(QStringLiteral("Temp1.wav"));
    const QString output = ProgramFolder::resolve(CompressedFileName(choice->output()));
    if (choice->opus) {
        if (!EncodeOpusVoice(input, output))
            return std::nullopt;
        return CompressedFile::Opus;
    }
    if (choice->isMp3()) {
        // A missing encoder is told before the user chooses a file name. An
        // encoder that fails leaves no "temp2.mp3"; the command that uses
        // it reports the missing file.
        const QString encoder = Mp3EncoderProgram();
        if (encoder.isEmpty()) {
            failureText_ = LookupMessage(QStringLiteral("MP3 needs the encoder \"lame\", which is not installed. "
                                                        "Install the package \"lame\" or choose another codec."),
                                         QStringLiteral("NoMp3Encoder"));
            return std::nullopt;
        }
        ProgramFolder::makeCurrent();
        if (runEncoder(encoder, choice->mp3Arguments))
            addGaplessInfo(ProgramFolder::resolve(QStringLiteral("temp2.mp3")), device_.format(),
                           device_.samples().size() / std::max(device_.format().bytesPerFrame(), 1));
        return CompressedFile::Mp3;
    }
    if (!ConvertWithCodecManager(choice->formatTag, input, output))
        return std::nullopt;
    return CompressedFile::Wave;
}

bool CompressionJob::runEncoder(const QString& encoder, const QStringList& arguments) {
    if (!prepareEncoderFiles())
        return false;
    return ProcessRunner::runAndWait(encoder, arguments, ProgramFolder::path());
}

void CompressionJob::errorPath() {
    UserDialogs::current().message(parent_, failureText_);
    if (hooks_.showCodecDialog)
        hooks_.showCodecDialog();
    if (hooks_.setStatus)
        hooks_.setStatus(LookupMessage(QStringLiteral("Delete > for New File"), QStringLiteral("DelXNewF")));
    for (const QString& name : {QStringLiteral("Temp2.wav"), QStringLiteral("Temp2.mp3"), QStringLiteral("Temp2.opus")})
        for (const QString& file : ProgramFolder::matching(name))
            QFile::remove(file);
}
