// Keeps widgets where a form drew them as the form is resized: each follows the edges it is
// anchored to, as a designer's anchors do (always the top; the left, the right or both; the
// bottom as well, which stretches it).
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

class Anchors {
public:
    enum Edge { Left = 1, Right = 2, Bottom = 4 };

    // For a form drawn at drawnSize.
    explicit Anchors(const QSize& drawnSize) : drawnSize_(drawnSize) {}

    // Takes the widget's geometry now as where it was drawn.
    void Add(QWidget* widget, int edges);
    // Makes the widget as wide as wanted, but never narrower than drawn, growing away from the
    // edge it is anchored to. Takes effect at the next Apply.
    void FitWidth(const QWidget* widget, int wanted);
    // Places every widget for the form's size now.
    void Apply(const QSize& formSize) const;

private:
    struct Item {
        QWidget* widget;
        QRect drawn;
        QRect place;  // in a form of drawnSize_
        int edges;
    };

    QSize drawnSize_;
    std::vector<Item> items_;
};
