#include "TestFolder.h"

#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString runtimeDir() { return QStringLiteral(PARLORA_RUNTIME_DIR); }
QString sourceDir() { return QStringLiteral(PARLORA_SOURCE_DIR); }

TestFolder::TestFolder(bool withShippedFiles)
    : previousFolder_(ProgramFolder::path()), previousState_(qgetenv("XDG_STATE_HOME")),
      stateWasSet_(qEnvironmentVariableIsSet("XDG_STATE_HOME")) {
    qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
    if (withShippedFiles) {
        // The help pages (over two hundred files) are only read: a link to
        // the laid-out ones spares each test that many safe copies, each
        // synced to disk. Removing the folder removes the link, not them.
        QFile::link(runtimeDir() + QStringLiteral("/help"), dir_.path() + QStringLiteral("/help"));
        ProgramFolder::seed(runtimeDir(), dir_.path());
    }
    ProgramFolder::setPath(dir_.path());
    ProgramFolder::makeCurrent();
}

TestFolder::~TestFolder() {
    if (stateWasSet_)
        qputenv("XDG_STATE_HOME", previousState_);
    else
        qunsetenv("XDG_STATE_HOME");
    if (!previousFolder_.isEmpty())
        ProgramFolder::setPath(previousFolder_);
    QDir::setCurrent(QDir::tempPath());
}

QString TestFolder::stateFolder() const { return QDir(state_.path()).absolutePath() + u'/'; }

QString TestFolder::path() const { return QDir(dir_.path()).absolutePath() + u'/'; }

bool TestFolder::write(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(file(name)).absolutePath());
    QFile f(file(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray TestFolder::read(const QString& name) const {
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
