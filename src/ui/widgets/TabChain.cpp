#include "ui/widgets/TabChain.h"

#include <QWidget>

namespace widgets {

void SetTabChain(const QList<QWidget*>& order) {
    QList<Qt::FocusPolicy> policies;
    for (QWidget* widget : order) {
        policies.append(widget->focusPolicy());
        if (widget->focusPolicy() == Qt::NoFocus) widget->setFocusPolicy(Qt::TabFocus);
    }
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    for (qsizetype i = 0; i < order.size(); ++i) order[i]->setFocusPolicy(policies[i]);
}

}  // namespace widgets
