#pragma once

#include "Records.h"

#include <QWidget>

class CustomCheckBox;
class QMouseEvent;

// One row of the institution choice: the institution's name and a tick box.
// A press of any mouse button anywhere on the row chooses it. GUI thread only.
class InstitutionWid : public QWidget {
    Q_OBJECT
public:
    // Copies the institution's texts; the name is shown as plain text.
    explicit InstitutionWid(const InstitutionInfo& institution, QWidget* parent = nullptr);

    // Sets the tick and repaints the box.
    void SetCheckStatus(bool checked);
    bool IsChecked() const;

    const InstitutionInfo& Institution() const { return institution_; }

signals:
    // The user chose this row.
    void UpdateSwitchInstChBoxStatus();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SetupForm();

    InstitutionInfo institution_;
    CustomCheckBox* checkBox_ = nullptr;
};
