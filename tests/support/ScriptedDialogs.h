#pragma once
// Message boxes answered from a script: every text shown is recorded, and
// questions take the answers queued beforehand (No when none is left).

#include "platform/UserDialogs.h"

#include <QList>
#include <QStringList>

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

    QStringList shown;
    QList<Answer> answers;
};
