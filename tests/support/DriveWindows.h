// What tests of the real windows do as the user or the synchronisation would: sign in by hand,
// and bring a first page of a list.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "api/PlenkoAPIUnit.h"
#include "ui/LoginFormUnit.h"

namespace testsupport {

// Fills in the login window as a user does (the account the stand-in knows) and clicks the
// button.
inline void SignInByHand(TLoginForm& login, const std::string& url) {
    login.findChild<QLineEdit*>("EditAddress")->setText(QString::fromStdString(url));
    login.findChild<QLineEdit*>("EditUsername")->setText("demo");
    login.findChild<QLineEdit*>("EditPassword")->setText("demo123");
    QTest::mouseClick(login.findChild<QPushButton*>("BitBtnLogin"), Qt::LeftButton);
}

// A first page of tab's list with the given ids, in that order, as a load brings it.
inline plenko::TDataResult FirstPage(plenko::BrowseType tab, const std::vector<int>& ids) {
    plenko::TDataResult result;
    result.Success = true;
    result.Type = tab;
    result.IsFirstPage = true;
    result.Data = std::make_unique<plenko::TListData>();
    result.Data->HasList = true;
    for (int id : ids) {
        plenko::TListRow row;
        row.Id = std::to_string(id);
        row.Title = "演示条目 " + std::to_string(id);
        row.Status = "wait";
        result.Data->Rows.push_back(row);
    }
    return result;
}

}  // namespace testsupport
