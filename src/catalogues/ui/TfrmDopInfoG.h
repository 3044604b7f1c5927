#pragma once

#include "catalogues/GoodsInstruction.h"
#include "platform/Prompter.h"
#include "report_engine/ui/ReportViewer.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vorlan {

// "Инструкция": a goods item's instruction text and standard number, checked against the
// capacity of the chosen label format.
class TfrmDopInfoG : public QDialog
{
    Q_OBJECT
public:
    TfrmDopInfoG(Connection &db, Prompter &prompter, QWidget *parent = nullptr,
                 const QString &hostDir = QString());
    void LoadGoods(qint64 goodsId);
    GoodsInstruction &instruction() { return m_instruction; }
    bool isMemoRed() const { return m_red; }
    // "Печать": the first lines of the memo, as many as the chosen label holds, and the
    // standard's number on the labels of "RepCenniks.rav".
    void btnPrintClick();
    // Where the labels go: the print preview of the host directory's project by default.
    ReportViewer viewer;
    QSize sizeHint() const override;

    QPlainTextEdit *MemoTXT = nullptr;
    QLineEdit *leNumRS = nullptr;
    QComboBox *cbTypeRep = nullptr;
    QPushButton *btnSave = nullptr, *btnPrint = nullptr, *btnCancel = nullptr;

private:
    void MemoTXTChange();

    GoodsInstruction m_instruction;
    Prompter &m_prompter;
    bool m_red = false;
};

} // namespace vorlan
