#pragma once
// The compression job that saving and sending share: the device saves the
// take to "temp1.wav"; the codec setting decides between the codec manager
// road (TrueSpeech or GSM 6.10 into "Temp2.wav"), the MP3 encoder road
// ("temp2.mp3") and the Opus road ("Temp2.opus"). Every failure ends in one error path: a message, the codec
// dialog, the status "Delete > for New File", and the compressed
// temporaries removed. The take and "Temp1.wav" are never touched by it.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class RecordingDevice;

// The kinds of file the job leaves in the program folder.
enum class CompressedFile { Wave, Mp3, Opus };

// The job's output of that kind in the program folder: "Temp2.wav",
// "Temp2.mp3" or "Temp2.opus".
QString CompressedFileName(CompressedFile kind);
// The extension that names what a file of that kind holds: "wav", "mp3", "opus".
QString CompressedExtension(CompressedFile kind);

// What the stored codec name asks for.
struct CodecChoice {
    int formatTag = 0;        // 34 or 49 on the codec manager road
    QStringList mp3Arguments; // the encoder's arguments on the MP3 road
    bool opus = false;        // the Opus road
    bool isMp3() const { return !mp3Arguments.isEmpty(); }
    CompressedFile output() const {
        return opus ? CompressedFile::Opus : isMp3() ? CompressedFile::Mp3 : CompressedFile::Wave;
    }
};

// The codec names compare exactly; anything else is no choice at all.
std::optional<CodecChoice> ChooseCodec(const QString& storedCodec);

// The encoder program: "Lame.exe" in the program folder when there is one
// (in any letter case), else "lame" from the system; empty when neither is there.
QString Mp3EncoderProgram();

// Converts a PCM WAVE file into a WAVE file of the given format tag through
// the wave stream factory. False when any step fails; every stream and file
// is released on every path.
bool ConvertWithCodecManager(int formatTag, const QString& inputFile, const QString& outputFile);

// Encodes a WAVE file into an Ogg Opus voice file whose comment header
// names the program. False when any step fails; an existing output file is
// then left as it was.
bool EncodeOpusVoice(const QString& inputFile, const QString& outputFile);

class CompressionJob {
public:
    struct Hooks {
        // Called when the codec is known, before any conversion (the save
        // command prepares its dialog here).
        std::function<void(CompressedFile output)> codecDecided;
        // The error path's codec dialog and status text.
        std::function<void()> showCodecDialog;
        std::function<void(const QString&)> setStatus;
    };

    CompressionJob(RecordingDevice& device, QWidget* parent, Hooks hooks);

    // Replaces the hook called when the codec is known (each command sets
    // up its own).
    void setCodecDecided(std::function<void(CompressedFile output)> hook) { hooks_.codecDecided = std::move(hook); }

    // Runs the job. Gives the kind of file it left when it completed, or
    // nothing after the error path ran (the caller then ends).
    std::optional<CompressedFile> CompressTake(const QString& defaultCodec);

private:
    std::optional<CompressedFile> work(const QString& defaultCodec);
    bool runEncoder(const QString& encoder, const QStringList& arguments);
    void errorPath();

    RecordingDevice& device_;
    QWidget* parent_;
    Hooks hooks_;
    // What the error path tells the user.
    QString failureText_;
};
