// A line edit whose placeholder is its text: while nothing is typed the field holds its hint
// (the edit's "hint" property, which the catalogues translate), in grey. The form calls these
// from its handlers; this keeps the rules in one place.
#pragma once

#include <QString>

class QLineEdit;

namespace login {

class PlaceholderField {
public:
    explicit PlaceholderField(QLineEdit* edit);

    QLineEdit* Edit() const { return edit_; }
    QString Hint() const;
    // Empty, or the hint itself: nothing the user gave.
    bool Unfilled() const;
    // Text put in by the program, shown from its start rather than scrolled to its end.
    void Put(const QString& text);
    // Entering clears the hint; leaving an empty field puts it back.
    void Enter();
    void Exit();
    // Greys the hint and shows any other text in black. True when the text is neither empty
    // nor the hint.
    bool Recolour();
    // After a language switch: a field still showing the hint it showed before shows the new
    // one.
    void FollowHint();
    // Masks with "*" whatever the platform style would use.
    void MaskWithStars();

private:
    QLineEdit* edit_;
    QString shownHint_;  // the hint when the field was made or last followed
};

}  // namespace login
