#include "i18n/LocalizedForms.h"

#include "i18n/PlainToolTip.h"

#include "strings/Catalogue.h"
#include "strings/StringsUnit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace i18n {
namespace {

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Module state; the window thread only.
struct State {
    std::vector<TLocalizedForm*> forms;  // creation order
    std::string currentLanguage;
    std::optional<Catalogue> catalogue;
    std::optional<std::vector<std::string>> folders;
    std::optional<std::string> name;
    QPointer<QTranslator> qtTranslator;  // owned by the application object
    std::optional<QLocale> originalLocale;
};

State& TheState() {
    static State state;
    return state;
}

// The default locale as the program found it, kept before the first switch replaces it.
void RememberOriginalLocale() {
    State& state = TheState();
    if (!state.originalLocale) state.originalLocale = QLocale();
}

struct LcidRow {
    const char* code;
    int32_t lcid;
};

// Compared in this order.
constexpr std::array<LcidRow, 20> kLcids = {{
    {"zh_tw", 1028}, {"zh_cn", 2052}, {"zh-tw", 1028}, {"zh-cn", 2052}, {"tr", 1055},
    {"ru", 1049},    {"pt", 2070},    {"pl", 1045},    {"jp", 1041},    {"it", 1040},
    {"he", 1037},    {"fr", 1036},    {"fi", 1035},    {"es", 1034},    {"en", 1033},
    {"de", 1031},    {"cs", 1029},    {"ca", 1027},    {"bg", 1026},    {"ar", 1025},
}};

struct LocaleRow {
    int32_t lcid;
    const char* locale;
};

constexpr std::array<LocaleRow, 18> kLocales = {{
    {1028, "zh_TW"},
    {2052, "zh_CN"},
    {1055, "tr_TR"},
    {1049, "ru_RU"},
    {2070, "pt_PT"},
    {1045, "pl_PL"},
    {1041, "ja_JP"},
    {1040, "it_IT"},
    {1037, "he_IL"},
    {1036, "fr_FR"},
    {1035, "fi_FI"},
    {1034, "es_ES"},
    {1033, "en_US"},
    {1031, "de_DE"},
    {1029, "cs_CZ"},
    {1027, "ca_ES"},
    {1026, "bg_BG"},
    {1025, "ar_SA"},
}};

QLocale LocaleForLcid(int32_t lcid) {
    for (const LocaleRow& row : kLocales) {
        if (row.lcid == lcid) return QLocale(QString::fromLatin1(row.locale));
    }
    return QLocale::c();
}

// The name of Qt's translation files for a code: the locale of its LCID ("jp" -> "ja_JP"), or
// else the code itself in Qt's form ("xx-yy" -> "xx_YY"). The loader falls back to "ja".
QString QtLanguageName(const std::string& code) {
    try {
        return LocaleForLcid(GetLCIDFromLangCode(code)).name();
    } catch (const LanguageError&) {
    }
    std::string name = LowerAscii(code);
    std::replace(name.begin(), name.end(), '-', '_');
    const size_t separator = name.find('_');
    if (separator != std::string::npos) {
        for (size_t i = separator + 1; i < name.size(); ++i) {
            if (name[i] >= 'a' && name[i] <= 'z') name[i] = static_cast<char>(name[i] - 'a' + 'A');
        }
    }
    return QString::fromStdString(name);
}

// Qt's own texts (standard dialog buttons and the like) for the language, replacing those of
// the previous switch.
void LoadQtTranslations(const std::string& code) {
    State& state = TheState();
    if (state.qtTranslator) {
        QCoreApplication::removeTranslator(state.qtTranslator);
        delete state.qtTranslator;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    auto* translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QStringLiteral("qtbase_") + QtLanguageName(code), folder)) {
        QCoreApplication::installTranslator(translator);
        state.qtTranslator = translator;
    } else {
        delete translator;
    }
}

// The catalogue's file name without extension: the program file's, unless set.
std::string CatalogueName() {
    const State& state = TheState();
    if (state.name) return *state.name;
    if (QCoreApplication::instance() == nullptr) return std::string();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

bool IsAlive(const TLocalizedForm* form) {
    const auto& forms = TheState().forms;
    return std::find(forms.begin(), forms.end(), form) != forms.end();
}

// A window parented to another (a dialog owned by the main window) is a form of its own, with
// its own keys.
bool InsideOtherForm(const QObject* object, const QWidget* window) {
    for (const QObject* up = object; up != nullptr && up != window; up = up->parent()) {
        for (const TLocalizedForm* form : TheState().forms) {
            if (form->Window() == up) return true;
        }
    }
    return false;
}

// Positions count from the left edge in either direction, so a change of direction moves
// every child to the mirror place in its parent, on all levels.
void MirrorChildren(QWidget* parent) {
    const int width = parent->width();
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow()) continue;
        child->move(width - child->x() - child->width(), child->y());
        if (auto* label = qobject_cast<QLabel*>(child)) {
            const Qt::Alignment alignment = label->alignment();
            const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
            Qt::Alignment flipped = horizontal;
            if (horizontal & Qt::AlignLeft)
                flipped = (horizontal & ~Qt::AlignLeft) | Qt::AlignRight;
            else if (horizontal & Qt::AlignRight)
                flipped = (horizontal & ~Qt::AlignRight) | Qt::AlignLeft;
            label->setAlignment((alignment & ~Qt::AlignHorizontal_Mask) | flipped);
        }
        MirrorChildren(child);
    }
}

// ---- what each catalogue property means for a Qt object -------------------------------------

// A catalogue's texts are shown as they are: never read as markup.
bool SetCaption(QObject* object, const QString& text) {
    if (auto* w = qobject_cast<QLabel*>(object)) {
        w->setTextFormat(Qt::PlainText);
        w->setText(text);
    } else if (auto* w = qobject_cast<QAbstractButton*>(object))
        w->setText(text);
    else if (auto* w = qobject_cast<QAction*>(object))
        w->setText(text);
    else if (auto* w = qobject_cast<QMenu*>(object))
        w->setTitle(text);
    else if (auto* w = qobject_cast<QGroupBox*>(object))
        w->setTitle(text);
    else if (auto* w = qobject_cast<QPlainTextEdit*>(object))
        w->setPlainText(text);
    else if (auto* w = qobject_cast<QTextEdit*>(object))
        w->setPlainText(text);
    else
        return false;
    return true;
}

bool SetHint(QObject* object, const QString& text) {
    // Hints that carry data (language codes, page requests) are no words to translate.
    if (object->property("hintIsData").toBool()) return false;
    object->setProperty("hint", text);
    if (auto* tray = qobject_cast<QSystemTrayIcon*>(object)) {
        tray->setToolTip(plenko::ui::PlainToolTip(text));
    } else if (object->property("hintIsToolTip").toBool()) {
        if (auto* w = qobject_cast<QWidget*>(object))
            w->setToolTip(plenko::ui::PlainToolTip(text));
        else if (auto* a = qobject_cast<QAction*>(object))
            a->setToolTip(plenko::ui::PlainToolTip(text));
    }
    return true;
}

bool SetEditText(QObject* object, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (edit == nullptr) return false;
    edit->setText(text);
    return true;
}

struct PropertyRule {
    const char* property;
    bool (*apply)(QObject*, const QString&);
};

constexpr std::array<PropertyRule, 3> kProperties = {{
    {"caption", SetCaption},
    {"hint", SetHint},
    {"text", SetEditText},
}};

}  // namespace

int32_t GetLCIDFromLangCode(const std::string& code) {
    const std::string lower = LowerAscii(code);
    for (const LcidRow& row : kLcids) {
        if (lower == row.code) return row.lcid;
    }
    throw LanguageError("Language \"" + code +
                        "\" not supported. Please add to GetLCIDFromLangCode.");
}

bool IsRightToLeftLanguage(const std::string& code) {
    std::string lower = LowerAscii(code);
    size_t cut = lower.find('-');
    if (cut == std::string::npos) cut = lower.find('_');
    if (cut != std::string::npos) lower.resize(cut);
    static constexpr std::array<const char*, 14> kRightToLeft = {
        "ar", "he", "yi", "dv", "ps", "az", "fa", "ks", "ku", "pa", "sd", "tk", "ug", "ur"};
    return std::any_of(kRightToLeft.begin(), kRightToLeft.end(),
                       [&](const char* rtl) { return lower == rtl; });
}

TLocalizedForm::TLocalizedForm(QWidget* window, std::string className)
    : window_(window), className_(std::move(className)) {
    TheState().forms.push_back(this);
}

TLocalizedForm::~TLocalizedForm() {
    auto& forms = TheState().forms;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

void TLocalizedForm::ApplyLanguage(const std::string& code) {
    State& state = TheState();
    RememberOriginalLocale();

    // 1. The catalogue; a missing (or unreadable) one changes no text.
    if (const auto path = FindCatalogue(CatalogueFolders(), CatalogueName(), code)) {
        if (auto catalogue = Catalogue::Load(*path)) {
            state.catalogue = std::move(*catalogue);
            // Texts the new catalogue leaves out fall back to their defaults, not to the
            // previous language's wording.
            StringsUnit::ResetTexts();
            ApplyToStrings(*state.catalogue);
            const std::vector<TLocalizedForm*> forms = state.forms;
            for (TLocalizedForm* form : forms) {
                if (IsAlive(form)) TranslateForm(*form);
            }
            LoadQtTranslations(code);
        }
    }

    // 2. Formats; an unknown code stops the switch here.
    QLocale::setDefault(LocaleForLcid(GetLCIDFromLangCode(code)));

    // 3. Text direction.
    QApplication::setLayoutDirection(IsRightToLeftLanguage(code) ? Qt::RightToLeft
                                                                 : Qt::LeftToRight);
    // 4, 5.
    LanguageChanged(code);
    state.currentLanguage = code;
}

void TLocalizedForm::LanguageChanged(const std::string& code) {
    if (MainForm() == this) {
        const std::vector<TLocalizedForm*> forms = TheState().forms;
        for (TLocalizedForm* form : forms) {
            if (form != this && IsAlive(form)) form->LanguageChanged(code);
        }
    }
    // CurrentLanguage still holds the previous code here.
    if (window_ != nullptr &&
        IsRightToLeftLanguage(code) != IsRightToLeftLanguage(CurrentLanguage())) {
        MirrorChildren(window_);
    }
}

const std::string& TLocalizedForm::CurrentLanguage() {
    return TheState().currentLanguage;
}

const std::vector<TLocalizedForm*>& TLocalizedForm::OpenForms() {
    return TheState().forms;
}

TLocalizedForm* TLocalizedForm::MainForm() {
    const auto& forms = TheState().forms;
    return forms.empty() ? nullptr : forms.front();
}

void TLocalizedForm::SetCatalogueFolders(std::vector<std::string> folders) {
    TheState().folders = std::move(folders);
}

std::vector<std::string> TLocalizedForm::CatalogueFolders() {
    const State& state = TheState();
    if (state.folders) return *state.folders;
    if (QCoreApplication::instance() == nullptr) return {};
    return DefaultCatalogueFolders(QCoreApplication::applicationDirPath().toStdString());
}

void TLocalizedForm::SetCatalogueName(std::string name) {
    TheState().name = std::move(name);
}

void TLocalizedForm::ResetForTesting() {
    State& state = TheState();
    RememberOriginalLocale();
    state.catalogue.reset();
    state.currentLanguage.clear();
    StringsUnit::ResetTexts();
    if (state.qtTranslator) {
        QCoreApplication::removeTranslator(state.qtTranslator);
        delete state.qtTranslator;
    }
    QLocale::setDefault(*state.originalLocale);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void TranslateForm(TLocalizedForm& form) {
    const State& state = TheState();
    QWidget* window = form.Window();
    if (!state.catalogue || window == nullptr) return;
    const Catalogue& catalogue = *state.catalogue;
    const std::string prefix = LowerAscii(form.ClassName()) + ".";

    if (const std::string* title = catalogue.Find(prefix + "caption")) {
        window->setWindowTitle(QString::fromStdString(*title));
    }
    // A text set below may delete helper objects of its widget (a label's text control) that
    // are still in the list: each is checked before it is read.
    QList<QPointer<QObject>> objects;
    for (QObject* object : window->findChildren<QObject*>()) objects.append(object);
    for (const QPointer<QObject>& guarded : objects) {
        QObject* object = guarded.data();
        if (object == nullptr) continue;
        const QString objectName = object->objectName();
        if (objectName.isEmpty() || InsideOtherForm(object, window)) continue;
        const std::string base = prefix + LowerAscii(objectName.toStdString()) + ".";
        for (const PropertyRule& rule : kProperties) {
            if (const std::string* text = catalogue.Find(base + rule.property)) {
                rule.apply(object, QString::fromStdString(*text));
            }
        }
    }
}

}  // namespace i18n
