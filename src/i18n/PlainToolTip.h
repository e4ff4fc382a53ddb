// Tool tips that show text from outside (server, settings file, catalogues) as it is.
#pragma once

#include <QString>

namespace plenko::ui {

// Qt reads a tool tip as rich text whenever it looks like markup (Qt::mightBeRichText), and
// would then draw "<b>" as bold and load the file of an "<img>"; such a text goes escaped, as
// rich text that reads as the text itself. Any other text is returned as it is.
QString PlainToolTip(const QString& text);

}  // namespace plenko::ui
