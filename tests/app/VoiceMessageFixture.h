#pragma once
// The main window in a temporary program folder, with the codec dialog it
// opens when a job has no codec, scripted file dialogs and a destination
// folder for saved messages: the start of the tests that save or send a
// take end to end. They need the test sound server (scripts/test-audio.sh).
#include "app/UMain.h"
#include "app/USetCodec.h"
#include "app/Windows.h"
#include "platform/IniFile.h"
#include "sound/RecordingDevice.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

class VoiceMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        speech = qEnvironmentVariable("PARLORA_TEST_SPEECH");
        ASSERT_FALSE(speech.isEmpty()) << "the test sound server is not running (scripts/test-audio.sh)";
        window = std::make_unique<TFMain>();
        codecDialog = std::make_unique<TFSetCodec>(window.get(), window->lbCodec);
        Windows::FSetCodec = codecDialog.get();
    }
    void TearDown() override { Windows::FSetCodec = nullptr; }

    void setCodec(const char* codec) { IniFile(folder.file("Config.ini")).writeString("Compressor", "Codec", codec); }

    // The test speech as the take: the device opened on a recording behaves
    // as after recording it.
    void takeTheTestSpeech() {
        ASSERT_TRUE(window->MediaPlayer1->open(speech));
        window->MediaPlayer1->seekToEnd();
        window->HasTake = true;
        takeSeconds = window->MediaPlayer1->length() / 1000.0;
    }

    // Speaks the test sentence into the virtual microphone while recording.
    void recordFromTheMicrophone(int milliseconds) {
        window->show();
        window->xpbRecClick();
        QProcess feeder;
        feeder.start("paplay", {"-d", "micfeed", speech});
        QTest::qWait(milliseconds);
        window->xpbStopClick();
        feeder.kill();
        feeder.waitForFinished();
        takeSeconds = window->MediaPlayer1->length() / 1000.0;
    }

    // Saves the take with the codec through the menu item (which keeps it).
    QString saveAs(const char* codec, const QString& name) {
        setCodec(codec);
        dialogs.saveAnswers = {destination.filePath(name)};
        window->SalvarGrabacion1Click();
        return destination.filePath(name);
    }

    TestFolder folder;
    ScriptedDialogs dialogs;
    QTemporaryDir destination;
    std::unique_ptr<TFMain> window;
    std::unique_ptr<TFSetCodec> codecDialog;
    QString speech;
    double takeSeconds = 0;
};
