/*
 * Keeps a line edit's hint in its own text, so an empty field and one showing the hint both count
 * as unfilled. Enter and Exit swap the hint out and in, and Recolour matches the colour to the
 * current text. The hint property is read afresh at each use, while shownHint_ remembers the
 * wording last followed.
 */
#include "ui/login/PlaceholderField.h"

#include <QLineEdit>
#include <QProxyStyle>
#include <utility>

#include "ui/look/Look.h"

namespace login {

namespace {

const QColor kHintColour(0x80, 0x80, 0x80);
const QColor kTextColour(Qt::black);

class StarMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

// Hint() reads edit_, so edit_ must stay declared before shownHint_.
PlaceholderField::PlaceholderField(QLineEdit* edit) : edit_(edit), shownHint_(Hint()) {
    look::SetTextColour(edit, kHintColour);
}

QString PlaceholderField::Hint() const {
    return edit_->property("hint").toString();
}

bool PlaceholderField::Unfilled() const {
    return edit_->text().isEmpty() || edit_->text() == Hint();
}

void PlaceholderField::Put(const QString& text) {
    edit_->setText(text);
    edit_->setCursorPosition(0);
}

void PlaceholderField::Enter() {
    if (edit_->text() == Hint()) edit_->clear();
}

void PlaceholderField::Exit() {
    if (edit_->text().isEmpty()) Put(Hint());
}

bool PlaceholderField::Recolour() {
    const QString text = edit_->text();
    const QString hint = Hint();
    look::SetTextColour(edit_, text == hint ? kHintColour : kTextColour);
    return !text.isEmpty() && text != hint;
}

void PlaceholderField::FollowHint() {
    const QString hint = Hint();
    if (hint == shownHint_) return;
    const QString old = std::exchange(shownHint_, hint);
    // Typed text differs from the old hint and stays; an empty field stays empty until Exit puts
    // in the new wording.
    if (edit_->text() == old) Put(hint);
}

void PlaceholderField::MaskWithStars() {
    auto* style = new StarMaskStyle;
    // setStyle takes no ownership, so the edit becomes the style's parent and deletes it.
    style->setParent(edit_);
    edit_->setStyle(style);
}

}  // namespace login
