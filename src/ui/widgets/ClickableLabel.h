// A label used as a tab, link or button: reports clicks, double clicks, right clicks and the
// mouse entering and leaving. Disabled labels report no clicks and no entering; a hovered label
// that is disabled or left reports leaving, so its normal look always comes back.
#pragma once

#include <QLabel>

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);

signals:
    void clicked();
    void doubleClicked();
    void rightClicked(const QPoint& globalPos);
    void mouseEntered();
    void mouseLeft();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void EndHover();

    bool hovered_ = false;  // mouseEntered reported, mouseLeft not yet
};
