#pragma once

#include "Records.h"

class QWidget;

// The sign-in followed by the institution choice, as the start-up runs it and as
// the main window runs it again after a sign-in on another device: the Login
// dialog; "你不是学生！" for a non-student; the one institution taken as it is,
// else the choice in SwitchInstitution, whose cancel button reads "退出".
// Returns false when the student leaves on the way (any notice has been shown);
// otherwise loginMode holds the dialog's result (1 or 2) and chosen the
// institution. Modal, GUI thread.
bool SignInAndChooseInstitution(int& loginMode, InstitutionInfo& chosen);

// The user record from the chosen institution's schedule list, completed with the
// institution's uid, name and id. A failed request is not examined: the record
// then holds empty texts, server time 0 and no courses. Waits behind the loading
// dialog with the given parent (none: no parent).
UserInfo FetchUserOfInstitution(const InstitutionInfo& institution, QWidget* parent);
