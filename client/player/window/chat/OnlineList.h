#pragma once

#include "OnlineMember.h"

#include <QVector>
#include <QWidget>

#include <string>

class OnLine;
class QListWidget;

// The popup list of the chat room's members online, one OnLine row each, the
// teacher marked with a badge. GUI thread only.
class OnlineList : public QWidget {
    Q_OBJECT
public:
    // Rows the popup holds at most: a lesson's member list comes from outside and
    // may be far longer than anyone scrolls through; members past it get no row.
    static constexpr int kMaxRows = 500;

    explicit OnlineList(QWidget* parent = nullptr);

    // Appends a row for one member (texts UTF-8), unless the popup is full.
    void AddMember(const std::string& account, const std::string& name, const std::string& teacherAccount);
    // Appends a row for every member whose online state is not 0, in order, up to
    // the bound; what is left out is logged.
    void SetMembers(const QVector<OnlineMember>& members, const std::string& teacherAccount);
    // Deletes every row.
    void Clear();
    // Deletes the first row of account; nothing when there is none.
    void RemoveMember(const std::string& account);

    QList<OnLine*> Rows() const;
    // The members online: one per row, and those the bound left without one (a
    // member leaving without a row is taken as one of those). Never negative.
    int OnlineCount() const;

private:
    void BuildForm();

    bool AddRow(const std::string& account, const std::string& name, const std::string& teacherAccount);

    QListWidget* onlineListWid_ = nullptr;
    bool fullReported_ = false;
    // Members online past the bound, who got no row.
    int unlisted_ = 0;
};
