#pragma once

#include "GoodsInstruction.h"
#include "platform/Prompter.h"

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
    TfrmDopInfoG(Connection &db, Prompter &prompter, QWidget *parent = nullptr);
    void LoadGoods(qint64 goodsId);
    GoodsInstruction &instruction() { return m_instruction; }
    bool isMemoRed() const { return m_red; }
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
