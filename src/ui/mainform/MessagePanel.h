// The coloured panel over the top of the current tab that reports refusals and errors; the
// kind of a message chooses its colours, and "danger" also shows the row of help links.
#pragma once

#include <string>

class QPlainTextEdit;
class QWidget;

namespace mainform {

class MessagePanel {
public:
    MessagePanel(QWidget* panel, QPlainTextEdit* text);

    // Replaces whatever the panel showed; kind is matched without regard to case.
    void Display(const std::string& text, const std::string& kind);
    void Hide();
    // Over the tab panels, which come into view beneath it.
    void KeepOnTop();

private:
    void FitTexts();

    QWidget* panel_;
    QPlainTextEdit* text_;
};

}  // namespace mainform
