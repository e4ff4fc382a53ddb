// The common base of every window: language switching for the whole interface. A mixin beside
// the Qt window class (QWidget or QDialog), so that dialogs keep their modal result.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class QWidget;

namespace i18n {

// Raised for a language code that GetLCIDFromLangCode does not know; the message is
// "Language \"<code>\" not supported. Please add to GetLCIDFromLangCode."
class LanguageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int32_t GetLCIDFromLangCode(const std::string& code);
bool IsRightToLeftLanguage(const std::string& code);

class TLocalizedForm {
public:
    // window: the Qt window this form is; className: its catalogue prefix ("TLoginForm").
    // The first form created is the application's main window.
    TLocalizedForm(QWidget* window, std::string className);
    virtual ~TLocalizedForm();
    TLocalizedForm(const TLocalizedForm&) = delete;
    TLocalizedForm& operator=(const TLocalizedForm&) = delete;

    // Loads the catalogue of code, translates the named texts and every open window, sets the
    // locale formats and the text direction, then runs this window's LanguageChanged.
    // Throws LanguageError for an unknown code (after the catalogue was applied).
    void ApplyLanguage(const std::string& code);

    // Base version: the main window passes the code on to every other open form; a change of
    // text direction mirrors this window's children.
    virtual void LanguageChanged(const std::string& code);

    QWidget* Window() const { return window_; }
    const std::string& ClassName() const { return className_; }

    static const std::string& CurrentLanguage();
    static const std::vector<TLocalizedForm*>& OpenForms();  // in creation order
    static TLocalizedForm* MainForm();                       // the first created

    // Folders searched for catalogues, in order. Default: DefaultCatalogueFolders of the
    // program's folder (beside the program, then the installed catalogues). Tests override.
    static void SetCatalogueFolders(std::vector<std::string> folders);
    static std::vector<std::string> CatalogueFolders();
    // File name of catalogues without extension (default: the program file's name).
    static void SetCatalogueName(std::string name);
    // Resets CurrentLanguage, the translation state and the texts (tests).
    static void ResetForTesting();

private:
    QWidget* window_;
    std::string className_;
};

// Applies the loaded catalogue's window texts to one form (used by ApplyLanguage; exposed for
// forms that rebuild texts). Keys are "<class>.<objectname>.<property>" in lower case with
// properties caption, hint, text.
void TranslateForm(TLocalizedForm& form);

}  // namespace i18n
