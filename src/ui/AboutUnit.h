// The about window: version over a background picture, links to the website and the source.
#pragma once

#include <QDialog>
#include <memory>

#include "i18n/LocalizedForms.h"

namespace Ui {
class TAboutForm;
}

class TAboutForm : public QDialog, public i18n::TLocalizedForm {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;

private slots:
    void FormCreate();
    void LabelMouseEnter();
    void LabelMouseLeave();
    void LabelVersion2Click();
    void LabelVersion3Click();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<Ui::TAboutForm> ui;
};
