#pragma once

#include "catalogues/CounterpartyEditor.h"

#include "context/ModuleContext.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vorlan {

// The counterparty editor: code, names, tax numbers, address, phone, comment and the main
// bank account of one counterparty.
class TfrmEditKAm : public QDialog
{
    Q_OBJECT
public:
    TfrmEditKAm(ModuleContext &context, Prompter &prompter, QWidget *parent = nullptr);
    // value > 0 loads that counterparty; 0 or less starts a new one in group -value.
    bool LoadKA(qint64 value);
    CounterpartyEditor &editor() { return m_editor; }

    void done(int result) override;

    QLineEdit *leKod = nullptr, *leName = nullptr, *leFulName = nullptr, *leINN = nullptr;
    QLineEdit *leKPP = nullptr, *leAdres = nullptr, *lePhone = nullptr, *leKoment = nullptr;
    QComboBox *cbRS = nullptr;
    QPushButton *btnSave = nullptr, *btnCancel = nullptr;

private:
    void toFields();
    void run(const std::function<void()> &handler);

    Prompter &m_prompter;
    CounterpartyEditor m_editor;
    bool m_userChanged = false; // name, full name or comment typed by the user
    bool m_closing = false;
};

} // namespace vorlan
