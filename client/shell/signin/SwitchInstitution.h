#pragma once

#include "FramelessDialog.h"
#include "Records.h"

#include <string>
#include <vector>

class InstitutionWid;
class QLabel;
class QListWidget;
class QPushButton;

// The modal choice of one institution among those the student belongs to.
// Exactly one row shows a tick (or none, see the constructors); the footer names
// the ticked one. GUI thread only.
//
// exec() returns 0 after "确定" with a ticked row (ChosenInstitution() is then
// filled) and 1 after cancel, Escape or a window close: the caller never goes on
// with an empty institution.
class SwitchInstitution : public FramelessDialog {
    Q_OBJECT
public:
    // Pre-selects every row whose jg_id equals currentJgId; none when no row
    // matches. Used by the main window.
    SwitchInstitution(const std::string& currentJgId, const std::vector<InstitutionInfo>& institutions,
                      QWidget* parent = nullptr);
    // Pre-selects the first row (none for an empty list). Used after sign-in.
    explicit SwitchInstitution(const std::vector<InstitutionInfo>& institutions, QWidget* parent = nullptr);

    // The text of the cancel button ("取消" unless the caller changes it).
    void SetCancelButtonText(const QString& text);

    // Empty until the dialog was confirmed.
    const InstitutionInfo& ChosenInstitution() const { return chosen_; }

public slots:
    // Cancel, Escape and a window close all end the dialog with 1.
    void reject() override;

private slots:
    void RecvUpdateInstitutionCheckBox();
    void on_confirmBtn_clicked();
    void on_cancelBtn_clicked();

private:
    void Build(const std::vector<InstitutionInfo>& institutions, bool preselectFirst, const std::string& currentJgId);
    void SetupForm();
    void ShowCurrent(const InstitutionInfo& institution);

    QListWidget* listWidget_ = nullptr;
    QLabel* currentLab_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
    std::vector<InstitutionWid*> rows_;
    InstitutionInfo chosen_;
};
