#pragma once

#include "catalogues/GoodsEditor.h"

#include "context/ModuleContext.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vorlan {

// The goods editor: one goods item with its units, properties, barcode, prices and
// instruction.
class TfrmEditTovG : public QDialog
{
    Q_OBJECT
public:
    TfrmEditTovG(ModuleContext &context, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmEditTovG() override;

    // value > 0 loads that item; 0 or less starts a new one in group -value.
    bool LoadGoods(qint64 value);
    GoodsEditor &editor() { return m_editor; }

    QLineEdit *leName = nullptr, *leKod = nullptr, *leArtic = nullptr, *leShtrihKod = nullptr;
    QComboBox *cbVidNom = nullptr;
    std::array<QLineEdit *, 3> leSV{};
    std::array<QToolButton *, 3> btnSV{};
    QLineEdit *leProisvod = nullptr, *leKoment = nullptr, *leOtdelKas = nullptr;
    QLineEdit *leBasEd = nullptr, *leRasdSkl = nullptr, *leNDS = nullptr, *leOsnEd = nullptr;
    QLineEdit *leShirRulona = nullptr; // the roll width (restrictions of products)
    QLineEdit *leKoefEdIsm = nullptr;
    QToolButton *btnBasEd = nullptr, *btnOsnEd = nullptr, *btnCrteateShtrih = nullptr;
    QCheckBox *CheckBasEI = nullptr;
    QPushButton *btnSave = nullptr, *btnClose = nullptr, *btnCena = nullptr, *btnNote = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toFields();
    void fromFields();
    void updateState();
    void btnSaveClick();
    void run(const std::function<void()> &handler);

    ModuleContext &m_context;
    Prompter &m_prompter;
    GoodsEditor m_editor;
};

} // namespace vorlan
