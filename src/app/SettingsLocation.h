// Where this run keeps its settings file.
#pragma once

#include <QString>

// The absolute path of config.json for this run: in settingsDir when one is given; else in the
// current folder when one is there at start (older files, portable use) and it is this
// program's settings file, the user's own, in a folder (and, through a link, at a target) that
// no one else can write; else in $XDG_CONFIG_HOME/plenko-notifier (default ~/.config). Why a
// file in the current folder is passed over goes to the trace. A folder made here is the
// user's alone (0700). A folder that cannot be made is left to the first save, which reports
// why.
QString ChooseSettingsFile(const QString& settingsDir);
