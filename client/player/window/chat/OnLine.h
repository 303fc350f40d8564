#pragma once

#include <QWidget>

#include <string>

class QLabel;

// One row of the online list: a member's name and, for the teacher, a badge.
// The name is shown as plain text without direction controls, cut past
// kMaxNameChars (ShownMemberName). GUI thread only.
class OnLine : public QWidget {
    Q_OBJECT
public:
    explicit OnLine(QWidget* parent = nullptr);

    // All three texts are UTF-8. The badge shows exactly when account equals
    // teacherAccount.
    void SetInfo(const std::string& name, const std::string& account, const std::string& teacherAccount);

    const std::string& Account() const { return account_; }

private:
    void BuildForm();

    std::string account_;
    QLabel* userName_ = nullptr;
    QLabel* logo_ = nullptr;
};
