#pragma once
// Message boxes answered from a script: every text shown is recorded, and
// questions take the answers queued beforehand (No or Cancel when none is
// left).

#include "platform/widgets/UserDialogs.h"

#include <QList>

#include <QStringList>
#include <functional>

class ScriptedDialogs : public UserDialogs {
public:
    ScriptedDialogs() { install(this); }
    ~ScriptedDialogs() override { install(nullptr); }

    void message(QWidget*, const QString& text) override { shown.append(text); }
    void error(QWidget*, const QString& text) override { shown.append(text); }
    Answer askYesNo(QWidget*, const QString& text) override {
        shown.append(text);
        return answers.isEmpty() ? Answer::No : answers.takeFirst();
    }
    // Answered from the same queue; Cancel when none is left.
    Answer askOkCancel(QWidget*, const QString& text) override {
        shown.append(text);
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }

    // Choices: the text and the buttons offered are recorded; the answer is
    // the next queued index (the safe one, as when the box is closed, when
    // none is left).
    int askChoice(QWidget*, const QString& text, const QStringList& buttons, int safe) override {
        shown.append(text);
        choiceButtons.append(buttons);
        return choices.isEmpty() ? safe : choices.takeFirst();
    }

    QString askSaveFileName(QWidget*, const SaveDialogSetup& setup) override {
        saveSetups.append(setup);
        if (beforeSaveDialog)
            beforeSaveDialog();
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }

    QString askOpenFileName(QWidget*, const OpenDialogSetup& setup) override {
        openSetups.append(setup);
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }

    QStringList shown;
    // Save dialogs: how each was set up, and the file names to answer with
    // (an empty name cancels; cancel when none is left).
    QList<SaveDialogSetup> saveSetups;
    QStringList saveAnswers;
    // Runs when a save dialog opens (to change the world under the command).
    std::function<void()> beforeSaveDialog;
    QList<Answer> answers;
    QList<int> choices;
    QList<QStringList> choiceButtons;
    // Open dialogs: how each was set up, and the file names to answer with
    // (an empty name cancels; cancel when none is left).
    QList<OpenDialogSetup> openSetups;
    QStringList openAnswers;
};
