/*
 * Runs the Login dialog, keeps its results beyond its scope, then takes the single institution or
 * asks through SwitchInstitution; the user record is then fetched from the chosen institution's
 * schedule list.
 */
#include "SignInFlow.h"

#include "AskDlg.h"
#include "JsonAnswer.h"
#include "Login.h"
#include "SwitchInstitution.h"
#include "WebServiceRequests.h"

#include <QDebug>

bool SignInAndChooseInstitution(int& loginMode, InstitutionInfo& chosen)
{
    bool isStudent = false;
    std::vector<InstitutionInfo> institutions;
    {
        Login login;
        loginMode = login.exec();
        if (loginMode != 1 && loginMode != 2)
            return false;
        qDebug().nospace() << "ret: " << loginMode;
        isStudent = login.IsStudent();
        institutions = login.Institutions();
    }

    if (!isStudent) {
        AskDlg notice;
        notice.SetHintMsg(QStringLiteral("你不是学生！"));
        notice.exec();
        return false;
    }

    // An empty list fails this check, so SwitchInstitution opens with no rows.
    if (institutions.size() == 1) {
        chosen = institutions.front();
        return true;
    }
    SwitchInstitution dialog(institutions);
    dialog.SetCancelButtonText(QStringLiteral("退出"));
    // SwitchInstitution gives 0 only on confirm; cancel and Escape give 1.
    if (dialog.exec() != 0)
        return false;
    chosen = dialog.ChosenInstitution();
    return true;
}

UserInfo FetchUserOfInstitution(const InstitutionInfo& institution, QWidget* parent)
{
    const HttpResult schedule = GetUserScheduleList(QString::fromStdString(institution.uid), parent);
    UserInfo user = JsonAnswer(schedule.body.toByteArray().toStdString()).ParseUserInfo();
    user.uid = institution.uid;
    user.jg_name = institution.jg_name;
    user.jg_id = institution.jg_id;
    return user;
}
