// A label used as a tab, link or button: reports clicks, double clicks, right clicks and the
// mouse entering and leaving. Disabled labels report no clicks and no entering; a hovered label
// that is disabled or left reports leaving, so its normal look always comes back.
//
// From the keyboard, a label that takes the focus reports Space and Return as a click and shows
// the focus mark of the look rules. Tabs and choices (Kind::Tab, Kind::Choice) are groups among
// their siblings of the same kind: the chosen one is the group's one Tab stop, and the arrow
// keys move the focus within the group without choosing.
#pragma once

#include <QLabel>

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    // What the label stands for, for the keyboard and for screen readers.
    enum class Kind { Plain, Button, MenuButton, Link, Tab, Choice };

    explicit ClickableLabel(QWidget* parent = nullptr);

    Kind LabelKind() const { return kind_; }
    // Plain takes no focus; Button, MenuButton and Link are Tab stops; Tab and Choice are Tab
    // stops while chosen.
    void SetKind(Kind kind);
    // The selected tab, the current choice.
    bool Chosen() const { return chosen_; }
    void SetChosen(bool chosen);
    // What a click does, for the keyboard and for screen readers: clicked, when enabled.
    void Activate();
    // Where a menu the label opens appears: at the mouse when the mouse is on the label (it was
    // clicked), else just below it (a key opened it).
    QPoint MenuPosition() const;

signals:
    void clicked();
    void doubleClicked();
    void rightClicked(const QPoint& globalPos);
    void mouseEntered();
    void mouseLeft();

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void EndHover();
    bool InGroup() const { return kind_ == Kind::Tab || kind_ == Kind::Choice; }
    void UpdateFocusPolicy();
    // QLabel builds a text document of its own (about 19 kB) for a label that takes the focus,
    // when it is polished or focused; it serves only text the keyboard can select or follow.
    bool NeedsTextDocument() const;
    // The next (step 1) or previous (-1) label of the group that can take the focus, in the
    // order of the siblings; itself when there is none.
    ClickableLabel* Neighbour(int step);

    bool hovered_ = false;  // mouseEntered reported, mouseLeft not yet
    Kind kind_ = Kind::Plain;
    bool chosen_ = false;
};
