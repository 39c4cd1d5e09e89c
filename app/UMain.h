#pragma once
// The main window: the recorder display, its buttons and menus. Handlers
// are named after the component and the event; each one runs the steps of
// its command and leaves the work to the device, the display rules and the
// command classes.

#include "app/RecorderDisplay.h"
#include "sound/RecordingDevice.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class CompressionJob;
class HelpCommands;
class SaveCommand;
class SendCommand;
enum class SaveOutcome;
enum class SendOutcome;
class TAFQuickMail;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class LevelMeter;
class MessageExport;
class QMimeData;
class BackgroundTask;
class LiveServerMixer;
class TMyAudioMixer;
class SoundPlayer;
class TakeKeeper;
class WindowActivation;

class TFMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFMain(QWidget* parent = nullptr);
    ~TFMain() override;

    // State of the take.
    bool HasTake = false;
    bool IsRecording = false;
    bool IsPlaying = false;
    // Set at start when the user had not chosen a language yet.
    bool FirstRunLanguage = false;

    // Display strip.
    QLabel* lbCodec = nullptr;
    QLabel* lbPeso = nullptr;
    QLabel* lbSize = nullptr;
    QLabel* lbEstado = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    // Buttons.
    QPushButton* xpbRec = nullptr;
    QPushButton* xpbStop = nullptr;
    QPushButton* xpbPlay = nullptr;
    QPushButton* xpbDelete = nullptr;
    QPushButton* xpbSend = nullptr;
    QPushButton* xpbSave = nullptr;
    QPushButton* xpbtWave = nullptr;
    QPushButton* xpbtMic = nullptr;
    // Menus.
    QMenu* PopupMenu1 = nullptr;
    // Components without a face.
    RecordingDevice* MediaPlayer1 = nullptr;
    LevelMeter* AudioLevel = nullptr;
    SoundPlayer* BeepPlayer = nullptr;
    TAFQuickMail* AFQuickMail1 = nullptr;
    QTimer* DisplayTimer = nullptr;
    // The mixer component opens its first device when it is made, which
    // asks the sound server: it is made at its first use (the bug report),
    // so that a slow server never holds up the window's first paint.
    TMyAudioMixer& mixer();

    QAction* menuAction(const QString& objectName) const;

    // Recording and playback.
    void xpbRecClick();
    void xpbStopClick();
    void xpbPlayClick();
    void xpbDeleteClick();
    void NuevaGrabacion2Click();
    void NuevaGrabacion1Click();
    void Descartar();
    void DisplayTick();
    void DisplayEnBlanco(RecordingDevice::Notify result);
    void AudioLevelLevel(int percent);

    // Start, activation and end.
    void FormShow();
    void FMainOnActivate();
    void BorrarTempw();
    void Salir1Click();
    void SetLanguage();

    // Language.
    void Language1Click();
    void ChangeLanguage();
    void ShowTranslatorNotice();

    // Configuration.
    void SetCoedec1Click();
    void TextosdelMail1Click();
    void AdressBook1Click();
    // Microphone set-up and volume panels.
    void BuscarMic();
    void MicWaveControls1Click();
    void xpbtWaveClick();
    // The input device choice.
    void Microphone1Click();
    // Bug report.
    void BugReport1Click();

    // Send.
    void xpbSendClick();
    void Enviar1Click();
    SendCommand& sendCommand() { return *send_; }

    // The compressed message for other programs: File > Copy message puts
    // it on the clipboard, a drag from the display carries it. The take is
    // compressed first when no message of it was saved or sent yet.
    void CopyMessage1Click();
    // The data a drag from the display carries (owned by the caller);
    // nullptr when there is no message to give.
    QMimeData* messageMimeData();

    // Help and information.
    HelpCommands& helpCommands() { return *help_; }
    void AlertMeAboutUpdates1Click();

    // Save.
    void xpbSaveClick();
    void SalvarGrabacion1Click();
    SaveCommand& saveCommand() { return *save_; }
    // The journal of the take, the recovery offer, the close question and
    // the silent-microphone warning.
    TakeKeeper& takeKeeper() { return *keeper_; }
    void OfferRecoveredTake();
    CompressionJob& compressionJob() { return *job_; }
    // The compressed file kept after a failed copy; the clean-up spares it.
    QString HeldCompressedFile;

    // Waits while timers and the sound server keep running; input waits.
    static void Pause(int ms);

signals:
    // The window has been painted for the first time: it is on screen.
    void firstPainted();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormmCreate();
    void buildDisplay(QWidget* parent);
    void buildButtons(QWidget* parent);
    void buildMenus();
    void applyStoredPosition();
    void showCodec();
    void openDevice();
    void checkMicrophone();
    void setStatus(const QString& defaultText, const QString& key);
    void setStatusText(const QString& status);
    void showStatus();
    void showLengthAndSize();
    void contextHelp(QPushButton* button, const QPoint& click);
    void runAutoNewFile(const QString& defaultValue);
    void afterSave(SaveOutcome outcome);
    void afterSend(SendOutcome outcome, const QString& autoNewFileDefault);
    std::optional<QString> exportedMessage();
    std::optional<QString> compressForExport();
    void showCompressing();
    void stopRecordingFirst();
    void reportDeviceFailure();
    void showNotice(const RecorderDisplay::StatusArea::Message& notice);
    void keepRoomForNotices();

    RecorderDisplay::StatusArea status_;
    std::unique_ptr<CompressionJob> job_;
    std::unique_ptr<SaveCommand> save_;
    std::unique_ptr<SendCommand> send_;
    std::unique_ptr<HelpCommands> help_;
    std::unique_ptr<TakeKeeper> keeper_;
    std::unique_ptr<MessageExport> export_;
    LiveServerMixer* mixerService_ = nullptr;
    TMyAudioMixer* Mixer = nullptr; // see mixer()
    BackgroundTask* microphoneCheck_ = nullptr;
    BackgroundTask* micSetUp_ = nullptr;
    bool closed_ = false;
    bool firstPaintDone_ = false;
    WindowActivation* activation_ = nullptr;
};
