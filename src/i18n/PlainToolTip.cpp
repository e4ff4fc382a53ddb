#include "i18n/PlainToolTip.h"

#include <QTextDocument>

namespace plenko::ui {

// One paragraph that keeps its spaces and lines and never wraps, as a plain tool tip does.
QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

}  // namespace plenko::ui
