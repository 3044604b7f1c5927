#pragma once

#include "catalogues/GroupTree.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vorlan {

// The group dialog: code, name and comment of a new or an existing group.
class TfrmGroupEditGMF : public QDialog
{
    Q_OBJECT
public:
    TfrmGroupEditGMF(DataServices &services, Prompter &prompter, int kind, qint64 parentGroup,
                     QWidget *parent = nullptr);
    // id > 0 edits that group, -1 creates one. False when the group is gone.
    bool LoadGroup(qint64 id);
    GroupEditor &editor() { return m_editor; }

    QLineEdit *leKod = nullptr;
    QLineEdit *leName = nullptr;
    QLineEdit *leKoment = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    GroupEditor m_editor;
    Prompter &m_prompter;
};

} // namespace vorlan
