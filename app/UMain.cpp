#include "app/UMain.h"

#include "app/CompressionJob.h"
#include "app/Config.h"
#include "app/MainKeyboard.h"
#include "app/MessageDragSource.h"
#include "app/MessageExport.h"
#include "app/RecorderDisplay.h"
#include "app/SaveCommand.h"
#include "app/SendCommand.h"
#include "app/TakeKeeper.h"
#include "app/UHelp.h"
#include "app/USetCodec.h"
#include "app/WindowActivation.h"
#include "app/Windows.h"
#include "diagnostics/BugReport.h"
#include "i18n/FileTypes.h"
#include "i18n/IniLang.h"
#include "i18n/USearchLanguage.h"
#include "i18n/WindowFit.h"
#include "icons/Icons.h"
#include "mail/AFQuickMail.h"
#include "mail/handover/LateOutcomes.h"
#include "mixer/AMyMixer.h"
#include "mixer/InputChoice.h"
#include "mixer/MicSetup.h"
#include "mixer/UMicrophone.h"
#include "mixer/VolumePanels.h"
#include "mixer/server/LiveServerMixer.h"
#include "platform/BackgroundTask.h"
#include "platform/DesktopWindows.h"
#include "platform/FileHandOff.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/TitleStrip.h"
#include "platform/widgets/UserDialogs.h"
#include "platform/widgets/WindowHints.h"
#include "sound/LevelMeter.h"
#include "sound/RecordingDevice.h"
#include "sound/SoundPlayer.h"
#include "sound/pulse/AudioServer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

QString text(const char* s) { return QString::fromUtf8(s); }

// How long the start's question to the sound server may take before the
// user is told that no microphone can be used. A busy server answers late;
// only one that says it has none, or says nothing at all, brings the message.
constexpr int kMicrophoneCheckTimeoutMs = 5000;

// The lines the status area keeps room for: the status and a notice.
constexpr int kStatusLines = 3;

// A whole decimal number as the settings store it, or the error text the
// user is shown for anything else.
std::optional<int> decimalInteger(const QString& value) {
    bool ok = false;
    const int n = value.toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString notAnInteger(const QString& value) { return QStringLiteral("'%1' is not a valid integer value").arg(value); }

// A widget of a designed size that grows when its content needs more room
// (a longer caption in another language, a larger font). The designed size
// goes into its size hints rather than its minimum size, since layouts take
// an explicit minimum as the whole truth.
template <class Widget>
class AtLeast : public Widget {
public:
    template <class... Args>
    explicit AtLeast(QSize designed, Args&&... args) : Widget(std::forward<Args>(args)...), designed_(designed) {
        this->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return Widget::sizeHint().expandedTo(designed_); }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QSize designed_;
};

} // namespace

TFMain::TFMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FMain"));
    WindowHints::MainWindow(this);
    setWindowTitle(QStringLiteral("Parlora  "));
    activation_ = new WindowActivation(this);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainPanel"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    buildDisplay(central);
    buildButtons(central);
    setCentralWidget(central);
    buildMenus();
    MainKeyboard::Install(this);

    MediaPlayer1 = new RecordingDevice(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    connect(MediaPlayer1, &RecordingDevice::notify, this, &TFMain::DisplayEnBlanco);
    AudioLevel = new LevelMeter(this);
    AudioLevel->setObjectName(QStringLiteral("AudioLevel"));
    connect(AudioLevel, &LevelMeter::level, this, &TFMain::AudioLevelLevel);
    BeepPlayer = new SoundPlayer(this);
    keeper_ = std::make_unique<TakeKeeper>(*MediaPlayer1, this);
    export_ = std::make_unique<MessageExport>();

    CompressionJob::Hooks jobHooks;
    jobHooks.showCodecDialog = [this] { SetCoedec1Click(); };
    jobHooks.setStatus = [this](const QString& status) { setStatusText(status); };
    job_ = std::make_unique<CompressionJob>(*MediaPlayer1, this, jobHooks);
    SaveCommand::Hooks saveHooks;
    saveHooks.hasTake = [this] { return HasTake; };
    saveHooks.setStatus = [this](const QString& status) { setStatusText(status); };
    saveHooks.keepCompressedFile = [this](const QString& file) { HeldCompressedFile = file; };
    save_ = std::make_unique<SaveCommand>(this, saveHooks);

    AFQuickMail1 = new TAFQuickMail(this);
    AFQuickMail1->setObjectName(QStringLiteral("AFQuickMail1"));
    AFQuickMail1->SetErrorMessage(QStringLiteral("Error sending mail"));
    AFQuickMail1->ShowDialog = false;
    AFQuickMail1->ReceiptRequested = false;
    SendCommand::Hooks sendHooks;
    sendHooks.hasTake = [this] { return HasTake; };
    sendHooks.setStatus = [this](const QString& status) { setStatusText(status); };
    // The compose window opens on top either way; the main window steps
    // aside only where it can come back by itself.
    sendHooks.minimise = [this] {
        if (DesktopWindows::canRestoreMinimised())
            showMinimized();
    };
    sendHooks.restore = [this] {
        showNormal();
        activateWindow();
    };
    sendHooks.pickRecipient = [] {
        if (Windows::FSendMail)
            Windows::FSendMail->exec();
    };
    send_ = std::make_unique<SendCommand>(this, *AFQuickMail1, sendHooks);
    help_ = std::make_unique<HelpCommands>(*AFQuickMail1);

    mixerService_ = new LiveServerMixer(this);
    // What the start and the activations ask of the sound server runs beside
    // the window: a slow server never holds up its first paint.
    microphoneCheck_ = new BackgroundTask(this);
    microphoneCheck_->setObjectName(QStringLiteral("MicrophoneCheck"));
    micSetUp_ = new BackgroundTask(this);
    micSetUp_->setObjectName(QStringLiteral("MicSetUp"));
    // A client that took the message may still fail with it after the send
    // counted it as handed over: the user is told, and the take is unsent
    // again.
    connect(&MailHandover::LateOutcomes::instance(), &MailHandover::LateOutcomes::clientFailed, this, [this] {
        keeper_->sendFailed();
        AFQuickMail1->ShowFailure(MailCode::Failure);
    });

    FormmCreate();
}

TFMain::~TFMain() {
    if (!closed_)
        BorrarTempw();
    // The faceless components go first, while this window is still whole:
    // what they signal on their way out must not reach a half-destroyed one.
    keeper_.reset();
    for (QObject* component : std::initializer_list<QObject*>{microphoneCheck_, micSetUp_, DisplayTimer, AudioLevel,
                                                              BeepPlayer, MediaPlayer1, Mixer, mixerService_}) {
        if (component != nullptr) {
            component->disconnect(this);
            delete component;
        }
    }
}

void TFMain::buildDisplay(QWidget* parent) {
    // The strip is 56 high unless larger texts need more.
    auto* strip = new AtLeast<QWidget>(QSize(0, 56), parent);
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    strip->setObjectName(QStringLiteral("DisplayStrip"));
    PaintWhite(strip);
    new MessageDragSource(strip, [this] { return messageMimeData(); });

    auto makeLabel = [strip](const char* name, const char* caption, const char* hint) {
        auto* label = new QLabel(text(caption), strip);
        label->setObjectName(text(name));
        label->setToolTip(text(hint));
        return label;
    };
    lbCodec = makeLabel("lbCodec", "Codec", "Codec");
    lbPeso = makeLabel("lbPeso", "0 Sec.", "Time");
    lbSize = makeLabel("lbSize", "0 KB", "File size");
    lbSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbEstado = makeLabel("lbEstado", "New File -> Rec", "Display");
    lbEstado->setAlignment(Qt::AlignCenter);
    lbEstado->setWordWrap(true);
    QFont bigger = lbEstado->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.3);
    bigger.setBold(true);
    lbEstado->setFont(bigger);
    // Room for the status and a notice of up to two lines under it, kept
    // whether a notice shows or not: a notice never moves the buttons.
    lbEstado->setMinimumHeight(kStatusLines * QFontMetrics(bigger).lineSpacing());

    ProgressBar1 = new QProgressBar(parent);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(10);
    ProgressBar1->setAccessibleName(QStringLiteral("Level and position"));

    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->addWidget(lbCodec, 0, 0);
    grid->addWidget(lbPeso, 0, 1, Qt::AlignHCenter);
    grid->addWidget(lbSize, 0, 2);
    grid->addWidget(lbEstado, 1, 0, 1, 3);

    auto* column = static_cast<QVBoxLayout*>(parent->layout());
    column->addWidget(strip);
    column->addWidget(ProgressBar1);
}

void TFMain::buildButtons(QWidget* parent) {
    auto makeButton = [this, parent](const char* name, const char* caption, const char* hint, QSize size) {
        // The designed size, unless the caption needs more room.
        QPushButton* button = new AtLeast<QPushButton>(size, text(caption), parent);
        button->setObjectName(text(name));
        button->setToolTip(text(hint));
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, button](const QPoint& click) { contextHelp(button, click); });
        return button;
    };
    const QSize large(104, 50), small(84, 35), square(35, 35);
    xpbRec = makeButton("xpbRec", "Rec", "Rec file", large);
    xpbStop = makeButton("xpbStop", "Stop", "Stop file", large);
    xpbPlay = makeButton("xpbPlay", "Play", "Play file", large);
    xpbDelete = makeButton("xpbDelete", "Delete", "Delete file and open a new one", small);
    xpbSend = makeButton("xpbSend", "Send", "Send compressed file with your e-mail client", small);
    xpbSave = makeButton("xpbSave", "Save", "Save compressed voice file to hard disk", small);
    xpbtWave = makeButton("xpbtWave", "", "Config wave volume control", square);
    xpbtMic = makeButton("xpbtMic", "", "Config mic volume control", square);
    xpbtWave->setIcon(Icons::speakers());
    xpbtMic->setIcon(Icons::microphone());
    xpbtWave->setIconSize(QSize(22, 22));
    xpbtMic->setIconSize(QSize(22, 22));
    // Screen readers have no caption to read on these two.
    xpbtWave->setAccessibleName(QStringLiteral("Speakers volume"));
    xpbtMic->setAccessibleName(QStringLiteral("Microphone volume"));

    connect(xpbRec, &QPushButton::clicked, this, &TFMain::xpbRecClick);
    connect(xpbStop, &QPushButton::clicked, this, &TFMain::xpbStopClick);
    connect(xpbPlay, &QPushButton::clicked, this, &TFMain::xpbPlayClick);
    connect(xpbDelete, &QPushButton::clicked, this, &TFMain::xpbDeleteClick);
    connect(xpbSave, &QPushButton::clicked, this, &TFMain::xpbSaveClick);
    connect(xpbSend, &QPushButton::clicked, this, &TFMain::xpbSendClick);
    connect(xpbtWave, &QPushButton::clicked, this, &TFMain::xpbtWaveClick);
    connect(xpbtMic, &QPushButton::clicked, this, &TFMain::MicWaveControls1Click);

    auto* top = new QHBoxLayout;
    top->addWidget(xpbRec);
    top->addWidget(xpbStop);
    top->addWidget(xpbPlay);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(xpbDelete);
    bottom->addWidget(xpbSend);
    bottom->addWidget(xpbSave);
    bottom->addWidget(xpbtWave);
    bottom->addWidget(xpbtMic);
    auto* column = static_cast<QVBoxLayout*>(parent->layout());
    column->addLayout(top);
    column->addLayout(bottom);
}

void TFMain::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("Menu"));
    int separator = 0;
    auto addMenu = [this, bar](const char* name, const char* caption) {
        QMenu* menu = bar->addMenu(text(caption));
        menu->setObjectName(text(name));
        menu->menuAction()->setObjectName(text(name) + QStringLiteral("Action"));
        return menu;
    };
    auto addItem = [](QMenu* menu, const char* name, const char* caption) {
        QAction* action = menu->addAction(text(caption));
        action->setObjectName(text(name));
        return action;
    };
    auto addSeparator = [&separator](QMenu* menu) {
        QAction* action = menu->addSeparator();
        action->setObjectName(QStringLiteral("N%1").arg(++separator));
    };

    QMenu* file = addMenu("File1", "&File");
    connect(addItem(file, "NuevaGrabacion2", "&New"), &QAction::triggered, this, &TFMain::NuevaGrabacion2Click);
    connect(addItem(file, "NuevaGrabacion1", "&Delete"), &QAction::triggered, this, &TFMain::NuevaGrabacion1Click);
    addSeparator(file);
    connect(addItem(file, "SalvarGrabacion1", "&Save"), &QAction::triggered, this, &TFMain::SalvarGrabacion1Click);
    addSeparator(file);
    connect(addItem(file, "Enviar1", "S&end"), &QAction::triggered, this, &TFMain::Enviar1Click);
    connect(addItem(file, "CopyMessage1", "&Copy message"), &QAction::triggered, this, &TFMain::CopyMessage1Click);
    addSeparator(file);
    connect(addItem(file, "Salir1", "E&xit"), &QAction::triggered, this, &TFMain::Salir1Click);

    QMenu* configuration = addMenu("Configuracion1", "&Configuration");
    connect(addItem(configuration, "Language1", "&Language"), &QAction::triggered, this, &TFMain::Language1Click);
    addSeparator(configuration);
    connect(addItem(configuration, "AdressBook1", "&AdressBook"), &QAction::triggered, this, &TFMain::AdressBook1Click);
    addSeparator(configuration);
    connect(addItem(configuration, "TextosdelMail1", "&Mail text"), &QAction::triggered, this,
            &TFMain::TextosdelMail1Click);
    addSeparator(configuration);
    connect(addItem(configuration, "SetCoedec1", "&Codec"), &QAction::triggered, this, &TFMain::SetCoedec1Click);
    addSeparator(configuration);
    connect(addItem(configuration, "WaveControl1", "&Speakers control"), &QAction::triggered, this,
            &TFMain::xpbtWaveClick);
    connect(addItem(configuration, "MicWaveControls1", "M&icrophone control"), &QAction::triggered, this,
            &TFMain::MicWaveControls1Click);
    connect(addItem(configuration, "Microphone1", "Mic&rophone..."), &QAction::triggered, this,
            &TFMain::Microphone1Click);

    QMenu* help = addMenu("Help1", "&Help");
    connect(addItem(help, "AyudaDeParlora1", "PRL &help"), &QAction::triggered, this, [this] { help_->OpenHelp(); });
    connect(addItem(help, "FAQ1", "&F.A.Q."), &QAction::triggered, this, [this] { help_->OpenFaq(); });
    addSeparator(help);
    connect(addItem(help, "HomePage1", "Home&page"), &QAction::triggered, this, [this] { help_->OpenHomePage(); });
    connect(addItem(help, "ellToAFriend1", "&Tell to a friend"), &QAction::triggered, this,
            [this] { help_->TellToAFriend(); });
    connect(addItem(help, "AlertMeAboutUpdates1", "Check For &Update"), &QAction::triggered, this,
            &TFMain::AlertMeAboutUpdates1Click);
    addSeparator(help);
    connect(addItem(help, "BugReport1", "&Bug report"), &QAction::triggered, this, &TFMain::BugReport1Click);
    addSeparator(help);
    connect(addItem(help, "License1", "&License"), &QAction::triggered, this, [this] { help_->OpenLicense(); });
    connect(addItem(help, "AcercaDeParlora1", "&About  ..."), &QAction::triggered, this,
            [this] { help_->OpenAbout(); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(addItem(PopupMenu1, "Help2", "&Help"), &QAction::triggered, this, [this] { help_->OpenContextHelp(); });
}

QAction* TFMain::menuAction(const QString& objectName) const { return findChild<QAction*>(objectName); }

// --- Start, activation and end ---------------------------------------------

void TFMain::FormmCreate() {
    ProgramFolder::makeCurrent();
    HasTake = false;
    InputChoice::Apply(Config::file());
    openDevice();

    setWindowTitle(QStringLiteral("Parlora  v ") +
                   Config::read(QStringLiteral("PRL"), QStringLiteral("Version"), QString()));
    applyStoredPosition();
    showCodec();

    ActiveLanguage = Config::read(QStringLiteral("PRL"), QStringLiteral("UserLanguage"), QString());
    FirstRunLanguage = ActiveLanguage == kLanguageNotChosen;
    if (FirstRunLanguage) {
        ActiveLanguage = InstallerLanguage();
        Config::write(QStringLiteral("PRL"), QStringLiteral("UserLanguage"), ActiveLanguage);
    }

    DisplayTimer = new QTimer(this);
    DisplayTimer->setObjectName(QStringLiteral("DisplayTimer"));
    DisplayTimer->setInterval(1000);
    DisplayTimer->setTimerType(Qt::PreciseTimer);
    connect(DisplayTimer, &QTimer::timeout, this, &TFMain::DisplayTick);
    DisplayTimer->start();
}

// The codec dialog's OK shows its choice in the label itself.
void TFMain::showCodec() {
    lbCodec->setText(
        RecorderDisplay::codecCaption(Config::read(QStringLiteral("Compressor"), QStringLiteral("Codec"), QString())));
}

void TFMain::openDevice() {
    if (!MediaPlayer1->open(ProgramFolder::resolve(QStringLiteral("00.Wav"))))
        UserDialogs::current().error(this, MediaPlayer1->errorText());
}

void TFMain::checkMicrophone() {
    // Told at once, so that the user does not find out by recording silence.
    auto devices = std::make_shared<AudioServer::Devices>();
    microphoneCheck_->start([devices] { *devices = AudioServer::query(kMicrophoneCheckTimeoutMs); },
                            [this, devices] {
                                if (!AudioServer::hasMicrophone(*devices))
                                    UserDialogs::current().error(this, RecorderDisplay::noMicrophoneText());
                            });
}

void TFMain::applyStoredPosition() {
    // Each value is applied on its own: one bad value is reported and the
    // window still opens with the others.
    const struct {
        const char* key;
        const char* fallback;
    } keys[] = {{"Top", "150"}, {"Left", "150"}, {"Height", "274"}, {"Width", "368"}};
    int top = 150, left = 150, height = 274, width = 368;
    int* targets[] = {&top, &left, &height, &width};
    for (int i = 0; i < 4; ++i) {
        const QString value = Config::read(QStringLiteral("Position"), text(keys[i].key), text(keys[i].fallback));
        if (const auto n = decimalInteger(value))
            *targets[i] = *n;
        else
            UserDialogs::current().error(this, notAnInteger(value));
    }
    move(left, top);
    setFixedSize(qMax(width, minimumSizeHint().width()), qMax(height, minimumSizeHint().height()));
}

void TFMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFMain::FormShow() { SetLanguage(); }

void TFMain::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (firstPaintDone_)
        return;
    firstPaintDone_ = true;
    emit firstPainted();
    // Asking the sound server takes a moment: the window is on screen first.
    // So is the offer of a take that an earlier run left unsaved, which
    // comes before any word about the microphone.
    QTimer::singleShot(0, this, [this] {
        OfferRecoveredTake();
        checkMicrophone();
    });
}

// The language file's captions are those of a new take: the display then
// shows again what it showed, in the new language.
void TFMain::SetLanguage() {
    ApplyActiveLanguage(this);
    showCodec();
    showStatus();
    showLengthAndSize();
    MainKeyboard::ShowKeysInHints(this);
    // The codec label's default mark is a text of the language too.
    FitFixedSizeWindow(this);
    keepRoomForNotices();
}

// The status area holds, at the width the window gives it, the status with
// any one of its notices under it, wrapped as the label wraps them (the
// silent microphone named by the default entry's text, a name of the usual
// length); never less than the status and a notice of two lines. The room
// is kept whether a notice shows or not, so that none moves the buttons; at
// a large text size the window grows to hold it.
void TFMain::keepRoomForNotices() {
    QLabel probe;
    probe.setFont(lbEstado->font());
    probe.setWordWrap(true);
    probe.setAlignment(lbEstado->alignment());
    const QString status = status_.text().section(u'\n', 0, 0);
    int room = kStatusLines * QFontMetrics(lbEstado->font()).lineSpacing();
    for (const QString& notice : {TakeKeeper::notProtectedText(), InputChoice::GoneNotice(),
                                  TakeKeeper::silentMicrophoneText(InputChoice::DefaultEntryText())}) {
        probe.setText(status + u'\n' + notice);
        room = qMax(room, probe.heightForWidth(lbEstado->width()));
    }
    if (room == lbEstado->minimumHeight())
        return;
    lbEstado->setMinimumHeight(room);
    FitFixedSizeWindow(this);
}

void TFMain::Language1Click() { ChangeLanguage(); }

void TFMain::ChangeLanguage() {
    OpenDialogSetup setup;
    setup.title = LookupMessage(QStringLiteral("Select Your Language"), QStringLiteral("OpenD"));
    setup.filters = {
        FileTypeFilter(QStringLiteral("Language ini file"), QStringLiteral("LangFile"), QStringLiteral("*.ini"))};
    setup.initialFolder = ProgramFolder::resolve(QStringLiteral("languages"));
    const QString chosen = UserDialogs::current().askOpenFileName(this, setup);
    if (chosen.isEmpty())
        return;
    // Only the name is kept: the file is always read from the program's
    // own "Languages" folder.
    ActiveLanguage = QFileInfo(chosen).fileName();
    Config::write(QStringLiteral("PRL"), QStringLiteral("UserLanguage"), ActiveLanguage);
    SetLanguage();
    ShowTranslatorNotice();
}

void TFMain::ShowTranslatorNotice() { UserDialogs::current().message(this, TranslatorNotice()); }

void TFMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    const WindowActivation::Kind kind = activation_->classify();
    if (kind == WindowActivation::Kind::First || kind == WindowActivation::Kind::FromOwnWindow)
        FMainOnActivate();
}

void TFMain::FMainOnActivate() {
    for (const QString& pattern : {QStringLiteral("PLO*.wav"), QStringLiteral("*.mp3"), QStringLiteral("PLO*.opus")})
        for (const QString& file : ProgramFolder::matching(pattern))
            if (file != HeldCompressedFile && ProgramFolder::isOwnFile(file))
                QFile::remove(file);
    // The Opus job's output goes by its one name, never by a pattern.
    if (const QString opus = ProgramFolder::resolve(QStringLiteral("Temp2.opus")); opus != HeldCompressedFile)
        QFile::remove(opus);
    ProgramFolder::forgetMissingOwnFiles();
    if (MicSetup::Requested(Config::file()))
        BuscarMic();
    if (FirstRunLanguage) {
        FirstRunLanguage = false;
        if (ActiveLanguage != u"English.ini")
            ShowTranslatorNotice();
    }
}

void TFMain::closeEvent(QCloseEvent* event) {
    // A take recorded and not saved or sent is not dropped without asking.
    if (!closed_ && !keeper_->mayClose()) {
        event->ignore();
        return;
    }
    BorrarTempw();
    QMainWindow::closeEvent(event);
}

void TFMain::BorrarTempw() {
    if (closed_)
        return;
    closed_ = true;
    MediaPlayer1->close();
    ProgramFolder::removeFile(QStringLiteral("Temp1.wav"));
    ProgramFolder::removeFile(QStringLiteral("Temp2.wav"));
    Config::write(QStringLiteral("Position"), QStringLiteral("Left"), QString::number(x()));
    Config::write(QStringLiteral("Position"), QStringLiteral("Top"), QString::number(y()));
    Config::write(QStringLiteral("Position"), QStringLiteral("Height"), QString::number(height()));
    Config::write(QStringLiteral("Position"), QStringLiteral("Width"), QString::number(width()));
}

void TFMain::Salir1Click() { close(); }

// --- Recording and playback ------------------------------------------------

void TFMain::Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TFMain::setStatus(const QString& defaultText, const QString& key) {
    status_.setStatus(defaultText, key);
    showStatus();
}

void TFMain::setStatusText(const QString& status) {
    status_.setStatusText(status);
    showStatus();
}

void TFMain::showStatus() { lbEstado->setText(status_.text()); }

void TFMain::xpbRecClick() {
    BeepPlayer->play(ProgramFolder::resolve(QStringLiteral("beep.wav")));
    Pause(350);
    HasTake = true;
    IsRecording = true;
    setStatus(QStringLiteral("Recording..."), QStringLiteral("Recg"));
    keeper_->recordingStarts();
    export_->forget();
    // A chosen microphone that is gone: the default one records, and the
    // user is told so.
    const QByteArray chosen = AudioServer::preferredInput();
    if (!chosen.isEmpty() && !AudioServer::query().sources.contains(chosen))
        showNotice(&InputChoice::GoneNotice);
    MediaPlayer1->record();
    AudioLevel->setActive(true);
}

void TFMain::xpbStopClick() {
    keeper_->recordingStops();
    IsRecording = false;
    IsPlaying = false;
    if (HasTake) {
        QApplication::processEvents();
        Pause(200);
        MediaPlayer1->stop();
        MediaPlayer1->seekToEnd();
    } else {
        UserDialogs::current().message(this, LookupMessage(QStringLiteral("Empty file, Please record your voice first"),
                                                           QStringLiteral("EmpRecFirst")));
    }
    AudioLevel->setActive(false);
    ProgressBar1->setValue(0);
}

void TFMain::xpbPlayClick() {
    if (!HasTake) {
        UserDialogs::current().message(this, LookupMessage(QStringLiteral("Empty file, Please record your voice first"),
                                                           QStringLiteral("EmpRecFirst")));
        return;
    }
    stopRecordingFirst();
    const qint64 position = MediaPlayer1->position();
    if (position == 0 || position == MediaPlayer1->trackLength(1)) {
        IsPlaying = true;
        setStatus(QStringLiteral("Playing..."), QStringLiteral("Palyg"));
        MediaPlayer1->rewind();
        MediaPlayer1->play();
    }
}

void TFMain::xpbDeleteClick() {
    if (!keeper_->mayDiscard())
        return;
    AudioLevel->setActive(false);
    Descartar();
}

// New and Delete drop the take only once the user agreed to lose it.
void TFMain::NuevaGrabacion2Click() {
    if (keeper_->mayDiscard())
        Descartar();
}

void TFMain::NuevaGrabacion1Click() {
    if (keeper_->mayDiscard())
        Descartar();
}

void TFMain::Descartar() {
    ProgramFolder::makeCurrent();
    keeper_->takeEnded();
    MediaPlayer1->close();
    ProgramFolder::removeFile(QStringLiteral("Temp1.wav"));
    openDevice();
    setStatus(QStringLiteral("New File -> Rec"), QStringLiteral("NewF"));
    lbPeso->setText(QStringLiteral("0 ") + LookupMessage(QStringLiteral("Sec."), QStringLiteral("Sec")));
    lbSize->setText(QStringLiteral("0 ") + LookupMessage(QStringLiteral("KB"), QStringLiteral("KB")));
    HasTake = false;
    HeldCompressedFile.clear();
    export_->forget();
    QApplication::beep();
    xpbRec->setFocus();
}

void TFMain::DisplayTick() {
    if (!keeper_->protectionNotice().isEmpty())
        showNotice(&TakeKeeper::notProtectedText);
    showLengthAndSize();
}

void TFMain::showLengthAndSize() {
    if (IsPlaying) {
        const qint64 position = MediaPlayer1->position();
        const qint64 length = MediaPlayer1->length();
        lbPeso->setText(RecorderDisplay::secondsText(position));
        ProgressBar1->setValue(RecorderDisplay::playbackPercent(position, length));
    }
    if (IsRecording || !IsPlaying) {
        const qint64 length = MediaPlayer1->length();
        lbPeso->setText(RecorderDisplay::secondsText(length));
        const bool zeroSeconds = lbPeso->text() == RecorderDisplay::secondsText(0);
        if (const auto kb =
                RecorderDisplay::sizeEstimateKB(RecorderDisplay::codecOfCaption(lbCodec->text()), length, zeroSeconds))
            lbSize->setText(RecorderDisplay::sizeText(*kb));
    }
}

void TFMain::DisplayEnBlanco(RecordingDevice::Notify result) {
    // The command that took over has put up its own status ("Recording..."
    // when Rec interrupts a playback); the old command's end must not hide it.
    if (result == RecordingDevice::Notify::Superseded)
        return;
    setStatus(QStringLiteral("< Ready >"), QStringLiteral("Ready"));
    if (result == RecordingDevice::Notify::Failure)
        reportDeviceFailure();
}

// A failed record or play command is told, not just ended. A recording that
// failed leaves the display as Stop would; if it failed before anything was
// recorded, there is still no take, and Save and Send say so.
void TFMain::reportDeviceFailure() {
    const RecordingDevice::Failure failure = MediaPlayer1->failure();
    const bool recordingFailed =
        failure != RecordingDevice::Failure::NoOutput && failure != RecordingDevice::Failure::OutputLost;
    if (recordingFailed && !MediaPlayer1->isRecording()) {
        IsRecording = false;
        keeper_->recordingStops();
        AudioLevel->setActive(false);
        ProgressBar1->setValue(0);
        if (MediaPlayer1->length() == 0) {
            // Nothing was recorded: there is no take to keep or to warn about.
            HasTake = false;
            keeper_->takeEnded();
            setStatus(QStringLiteral("New File -> Rec"), QStringLiteral("NewF"));
        }
    }
    UserDialogs::current().message(this, RecorderDisplay::deviceFailureText(failure));
}

void TFMain::AudioLevelLevel(int percent) {
    ProgressBar1->setValue(percent);
    // The warning names the microphone as it was then, in the language of
    // that moment.
    const QString warning = keeper_->levelReading(percent, LevelMeter::kBufferMs);
    if (!warning.isEmpty())
        showNotice([warning] { return warning; });
}

// A notice goes under the status for as long as the status stands.
void TFMain::showNotice(const RecorderDisplay::StatusArea::Message& notice) {
    status_.addNotice(notice);
    showStatus();
}

void TFMain::OfferRecoveredTake() {
    if (!keeper_->offerRecovery())
        return;
    export_->forget();
    // As after Stop: Play plays it all, Rec adds to its end.
    MediaPlayer1->seekToEnd();
    HasTake = true;
    setStatus(QStringLiteral("< Ready >"), QStringLiteral("Ready"));
    DisplayTick();
}

void TFMain::SetCoedec1Click() {
    if (Windows::FSetCodec)
        Windows::FSetCodec->exec();
}

// --- Save ------------------------------------------------------------------

// The statuses are on screen before the work starts.
void TFMain::showCompressing() {
    AudioLevel->setActive(false);
    QApplication::processEvents();
    setStatus(QStringLiteral("Compressing..."), QStringLiteral("Comp1"));
    QApplication::processEvents();
    lbPeso->setText(LookupMessage(QStringLiteral(">>>"), QStringLiteral("Comp2")));
    lbPeso->repaint();
    lbEstado->repaint();
}

// Compressing or playing while the microphone still records would work on
// a take that goes on growing: the recording ends first, as Stop ends it,
// and its completion notice is shown now rather than over the statuses of
// the command that follows.
void TFMain::stopRecordingFirst() {
    if (!IsRecording)
        return;
    xpbStopClick();
    QCoreApplication::sendPostedEvents(MediaPlayer1, QEvent::MetaCall);
}

// The new take follows a finished command only: a cancelled save or a
// failed compression leaves the take as it was, whatever the setting says.
void TFMain::runAutoNewFile(const QString& defaultValue) {
    if (Config::read(QStringLiteral("Mail"), QStringLiteral("AutoNewFile"), defaultValue) == u"1")
        Descartar();
}

void TFMain::xpbSaveClick() {
    stopRecordingFirst();
    showCompressing();
    const SaveOutcome outcome = save_->Salvar(*job_);
    afterSave(outcome);
    if (outcome == SaveOutcome::Saved || outcome == SaveOutcome::NoTake)
        runAutoNewFile(QStringLiteral("1"));
}

void TFMain::SalvarGrabacion1Click() {
    stopRecordingFirst();
    afterSave(save_->Salvar(*job_));
}

void TFMain::afterSave(SaveOutcome outcome) {
    if (outcome != SaveOutcome::Saved)
        return;
    keeper_->takeSaved();
    export_->remember(save_->lastSavedFile());
}

// --- Send --------------------------------------------------------------------

void TFMain::xpbSendClick() {
    stopRecordingFirst();
    showCompressing();
    // "true" is not "1": with the key absent the button keeps the take.
    afterSend(send_->Enviar(*job_), QStringLiteral("true"));
}

void TFMain::Enviar1Click() {
    stopRecordingFirst();
    afterSend(send_->Enviar(*job_), QStringLiteral("1"));
}

// After a failed hand-over or compression the take stays, whatever the
// setting says, so that the user can send it again once the mail program
// works.
void TFMain::afterSend(SendOutcome outcome, const QString& autoNewFileDefault) {
    if (outcome == SendOutcome::HandedOver || outcome == SendOutcome::HandOverFailed)
        export_->remember(send_->lastAttachment());
    if (outcome == SendOutcome::HandedOver)
        keeper_->takeSent();
    if (outcome == SendOutcome::HandedOver || outcome == SendOutcome::NoTake)
        runAutoNewFile(autoNewFileDefault);
}

// --- Copy and drag ---------------------------------------------------------

void TFMain::CopyMessage1Click() {
    if (const std::optional<QString> file = exportedMessage())
        FileHandOff::putOnClipboard({*file});
}

QMimeData* TFMain::messageMimeData() {
    const std::optional<QString> file = exportedMessage();
    return file ? FileHandOff::filesAsMimeData({*file}) : nullptr;
}

std::optional<QString> TFMain::exportedMessage() {
    return export_->file([this] { return compressForExport(); });
}

// As Send compresses, with its statuses, and then back to the status the
// take had: nothing else of the take changes.
std::optional<QString> TFMain::compressForExport() {
    if (!HasTake) {
        setStatus(QStringLiteral("New File -> Rec"), QStringLiteral("NewF"));
        UserDialogs::current().message(this, LookupMessage(QStringLiteral("Empty file, Please record your voice first"),
                                                           QStringLiteral("EmpRecFirst")));
        return std::nullopt;
    }
    stopRecordingFirst();
    const QString status = lbEstado->text();
    const QString seconds = lbPeso->text();
    showCompressing();
    const std::optional<CompressedFile> output = job_->CompressTake(QStringLiteral("DSP TrueSpeech"));
    if (!output)
        return std::nullopt;
    setStatusText(status);
    lbPeso->setText(seconds);
    return ProgramFolder::resolve(CompressedFileName(*output));
}

void TFMain::AdressBook1Click() {
    if (Windows::FAddressBook)
        Windows::FAddressBook->exec();
}

void TFMain::TextosdelMail1Click() {
    if (Windows::FSetMail)
        Windows::FSetMail->exec();
}

// --- Microphone set-up and volume panels --------------------------------------

TMyAudioMixer& TFMain::mixer() {
    if (!Mixer) {
        Mixer = new TMyAudioMixer(*mixerService_, this);
        Mixer->setObjectName(QStringLiteral("Mixer"));
    }
    return *Mixer;
}

void TFMain::BuscarMic() {
    // The set-up asks the server many times: it runs beside the window, on a
    // mixer of its own, and only its "done" is written here.
    micSetUp_->start([] { MicSetup::SetUpLiveServer(); }, [] { MicSetup::MarkDone(Config::file()); });
}

void TFMain::MicWaveControls1Click() { VolumePanels::Open(VolumePanels::Page::Input, this); }

void TFMain::xpbtWaveClick() { VolumePanels::Open(VolumePanels::Page::Output, this); }

void TFMain::Microphone1Click() {
    TFMicrophone dialog(this);
    dialog.exec();
}

// --- Bug report ----------------------------------------------------------------

void TFMain::BugReport1Click() {
    BugReport::Environment environment{ProgramFolder::path(), BugReport::SystemName(), QString(), {}};
    environment.describeSoundServer = [this] {
        const SoundServer::Image& server = mixerService_->image();
        return BugReport::SoundServerLine(server.serverName, server.serverVersion);
    };
    BugReport::Run(environment, mixer(), *AFQuickMail1, this);
}

// --- Help ---------------------------------------------------------------------

void TFMain::AlertMeAboutUpdates1Click() {
    if (Windows::FCheckUpdate)
        Windows::FCheckUpdate->exec();
}

void TFMain::contextHelp(QPushButton* button, const QPoint& click) {
    help_->ButtonRightClicked(button->objectName());
    PopupMenu1->popup(button->mapToGlobal(click));
}
