#include "SettingsLocation.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kFileName = QStringLiteral("config.json");

// Makes the folder and its missing parents; the last one readable by the user alone. A folder
// that is already there keeps the mode its owner gave it.
void MakeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return;
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent)) return;
    const QByteArray path = QFile::encodeName(folder);
    // chmod as well: a strict umask must not leave the owner without access either.
    if (::mkdir(path.constData(), S_IRWXU) == 0) ::chmod(path.constData(), S_IRWXU);
}

}  // namespace

QString ChooseSettingsFile(const QString& settingsDir) {
    if (!settingsDir.isEmpty()) {
        const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(settingsDir));
        MakeFolder(folder);
        return QDir(folder).absoluteFilePath(kFileName);
    }
    const QFileInfo here(QDir::current().absoluteFilePath(kFileName));
    if (here.exists() && !here.isDir()) return here.absoluteFilePath();

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/plenko-notifier");
    MakeFolder(folder);
    return QDir(folder).absoluteFilePath(kFileName);
}
