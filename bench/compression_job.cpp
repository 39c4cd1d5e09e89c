// Times the compression job as the program runs it: the recording device
// holds a take (opened on a long speech file), saves it to "temp1.wav" and
// the job compresses it with the codec given on the command line. Prints
// the job's wall time in seconds on standard output.
//
// usage: bench_compression_job "GSM 6.10" take.wav
#include "app/CompressionJob.h"
#include "platform/ProgramFolder.h"
#include "sound/RecordingDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CODEC take.wav\n", argv[0]);
        return 2;
    }
    QTemporaryDir folder;
    ProgramFolder::setPath(folder.path());
    QFile config(folder.filePath("Config.ini"));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write("[Compressor]\nCodec=" + QByteArray(argv[1]) + "\n");
    config.close();

    RecordingDevice device;
    if (!device.open(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot open the take: %s\n", qPrintable(device.errorText()));
        return 1;
    }
    bool failed = false;
    CompressionJob job(device, nullptr, {{}, [&] { failed = true; }, {}});
    QElapsedTimer clock;
    clock.start();
    const std::optional<CompressedFile> output = job.CompressTake(QStringLiteral("GSM 6.10"));
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!output || failed) {
        std::fprintf(stderr, "the job failed\n");
        return 1;
    }
    const QString result = ProgramFolder::resolve(CompressedFileName(*output));
    if (!QFile::exists(result)) {
        std::fprintf(stderr, "the job left no %s\n", qPrintable(result));
        return 1;
    }
    std::printf("%.4f\n", seconds);
    return 0;
}
