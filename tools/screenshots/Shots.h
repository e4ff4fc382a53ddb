// What both screenshot programs do around their pictures: the one argument (the output
// folder), the application, waiting for windows to settle and saving what they drew.
#pragma once

#include <QString>
#include <functional>

class QImage;
class QWidget;

namespace shots {

// Makes the output folder named by the one argument and runs `draw` with it under a
// QApplication; the exit status: 2 without a folder (after the usage), 1 when a picture
// failed, else 0.
int Run(int argc, char** argv, const std::function<bool(const QString& out)>& draw);

// Runs the events for `ms` milliseconds in a local loop: QApplication::quit() would close
// every window first.
void Settle(int ms);

// Saves the picture and says on stdout whether it was written.
bool Save(const QImage& image, const QString& path);
bool Save(QWidget* widget, const QString& path);

}  // namespace shots
